// The choice of at most three of a set's rule elements that fix it best: the
// keep-the-best rules with their tie band, and the axis, non-axis and angular
// choices.

#include "placement/element_reduction3.h"

#include "interface/zem3_codes.h"
#include "model/g_node.h"
#include "model/node_base3.h"
#include "model/pointer_stack3.h"
#include "placement/kit_tolerances3.h"
#include "placement/rigid_fits3.h"
#include "placement/strategy_chooser3.h"
#include "placement/vector3.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The length that turns an angular value into a linear one, so both can compete under the same tie
// band. If the resolutions were 1e-5 and 1e-8 it would be 1000, and a cross length of 0.5 would
// count as 500.
double model_size() { return res_linear3() / res_angular3(); }
bool axis_kind(const g_node* g) { return g->has_kind(axis_kinds3); }
bool point_like(const g_node* g) { return g->has_kind(point_like_kinds3); }
bool line_like(const g_node* g) { return g->has_kind(axis_line_kinds3); }
bool plane(const g_node* g) { return g->kind() == ZEM3_PLANE; }
bool directed(const g_node* g) { return g->has_kind(directed_kinds3); }

// a comes before b in the geometry order.
bool before(const g_node* a, const g_node* b) { return a->geometry.order(b->geometry) == 1; }

double distance(const g_node* a, const g_node* b) { return a->geometry.measure(ZEM3_DISTANCE, b->geometry); }
double cross_length(const g_node* a, const g_node* b) { return a->geometry.direction_cross_length(b->geometry); }

// The angular element not of the anchor's rigid class with the largest cross
// length with it.
g_node* widest_angular(const std::vector<g_node*>& angular, const g_node* anchor)
{
    // Without a tie band: among equal values the first in the list stays. Null when no element
    // qualifies.
    g_node* best = nullptr;
    double value = -1.0;
    for (g_node* a : angular) {
        if (!directed(a) || a->same_rigid_class(*anchor))
            continue;
        const double v = cross_length(a, anchor);
        if (v > value) {
            value = v;
            best = a;
        }
    }
    return best;
}

// Fewer than two angular elements make no pair; chosen is then left as it was.
bool pick_angular_pair(const std::vector<g_node*>& angular, std::vector<g_node*>& chosen)
{
    double best = -1.0;
    g_node *x = nullptr, *y = nullptr;
    for (std::size_t i = 0; i < angular.size(); ++i)
        for (std::size_t j = i + 1; j < angular.size(); ++j)
            keep_best_pair(best, x, y, cross_length(angular[i], angular[j]) * model_size(), angular[i], angular[j], 0);
    if (!x)
        return false;
    chosen.push_back(x);
    chosen.push_back(y);
    return true;
}

// Looks for the best pair that contains an axis, then for a third element that adds to it. A false
// answer leaves chosen untouched, so the caller can go on to the next choice.
bool pick_axis_elements(const std::vector<g_node*>& positional, const std::vector<g_node*>& angular,
                        std::vector<g_node*>& chosen)
{
    auto first_axis = std::find_if(positional.begin(), positional.end(), axis_kind);
    if (first_axis == positional.end())
        return false;
    double best = -1.0;
    g_node* bs = *first_axis;
    g_node* bt = nullptr;
    g_node *on_axis = nullptr, *paired_plane = nullptr, *contained_plane = nullptr;
    bool informative_met = false, last_informative = false;
    for (std::size_t i = 0; i < positional.size(); ++i) {
        g_node* s = positional[i];
        if (!axis_kind(s))
            continue;
        for (std::size_t j = 0; j < positional.size(); ++j) {
            g_node* t = positional[j];
            // Two axes are compared once, with the earlier one as s. Other elements are compared
            // with each axis wherever they stand in the list.
            if (t == s || (axis_kind(t) && j <= i))
                continue;
            double value = 0.0;
            bool informative = false;
            if (point_like(t)) {
                // A point on the axis says little as a partner, but it is remembered as a possible
                // third element.
                value = distance(s, t);
                informative = value > res_linear3();
                if (!informative)
                    on_axis = t;
            } else if (line_like(t)) {
                value = distance(s, t);
                informative = !s->same_rigid_class(*t);
            } else if (plane(t) && t->classes_paired(*s)) {
                paired_plane = t;
                value = distance(s, t);
            } else if (plane(t) && t->same_rigid_class(*s)) {
                contained_plane = t;
            } else if (plane(t)) {
                // Cosine times sine of the angle between axis and normal: greatest at 45 degrees,
                // where it is 0.5, and zero when they are parallel or perpendicular.
                value = std::fabs(s->geometry.direction_dot(t->geometry)) * cross_length(s, t) * model_size();
                informative = true;
            } else {
                continue;
            }
            last_informative = informative;
            // The first informative pair is forced in, even over an uninformative pair with a
            // larger value. From then on only informative pairs compete; before that the others
            // compete among themselves.
            if (informative && !informative_met) {
                informative_met = true;
                keep_best_pair(best, bs, bt, value, s, t, 1);
            } else if (!informative_met || informative) {
                keep_best_pair(best, bs, bt, value, s, t, 0);
            }
        }
    }
    // Happens when the axis has no partner among the positional elements.
    if (!bt)
        return false;
    chosen.push_back(bs);
    chosen.push_back(bt);
    if (last_informative)
        return true;
    g_node* third = nullptr;
    // The third element comes from a group the pair doesn't cover yet. After a second axis or a
    // paired plane, a plane of the axis's own rigid class is preferred to a point on the axis.
    if (axis_kind(bt) || (plane(bt) && bt->classes_paired(*bs)))
        third = contained_plane ? contained_plane : on_axis;
    else if (point_like(bt) || (plane(bt) && bt->same_rigid_class(*bs)))
        third = paired_plane;
    // With nothing fitting among the positional elements, an angular one has to supply the missing
    // direction.
    if (!third)
        third = widest_angular(angular, bs);
    // The third may already be one of the pair, and then two elements are the whole choice.
    if (third && std::find(chosen.begin(), chosen.end(), third) == chosen.end())
        chosen.push_back(third);
    return true;
}

bool pick_non_axis_elements(const std::vector<g_node*>& positional, const std::vector<g_node*>& angular,
                            std::vector<g_node*>& chosen)
{
    std::vector<g_node*> others;
    for (g_node* g : positional)
        if (!axis_kind(g))
            others.push_back(g);
    if (others.empty())
        return false;
    double best = -1.0;
    // Preset to the first element, so a lone element is still chosen when the loops form no pair.
    g_node* x = others.front();
    g_node* y = nullptr;
    for (std::size_t i = 0; i < others.size(); ++i)
        for (std::size_t j = i + 1; j < others.size(); ++j) {
            g_node *a = others[i], *b = others[j];
            // Two planes compete by their angle scaled to a length, other pairs by distance, so
            // that one tie band serves both.
            const double v = plane(a) && plane(b) ? cross_length(a, b) * model_size() : distance(a, b);
            keep_best_pair(best, x, y, v, a, b, 0);
        }
    chosen.push_back(x);
    if (!y) {
        if (point_like(x)) {
            // A lone point fixes no direction, so two angular elements are added if there are any.
            // The answer is ignored because the point alone is already a choice.
            pick_angular_pair(angular, chosen);
            return true;
        }
        if (g_node* a = widest_angular(angular, x))
            chosen.push_back(a);
        return true;
    }
    chosen.push_back(y);
    if (!(plane(x) && plane(y))) {
        vector3 dir;
        vector3 at;
        if (point_like(x) && point_like(y)) {
            dir = y->geometry.position() - x->geometry.position();
            const double len = dir.length();
            // Coinciding points leave dir at zero. Every cross product below is then zero too, and
            // no third element is added.
            if (len > 0.0)
                dir = (1.0 / len) * dir;
            at = x->geometry.position();
        } else {
            const g_node* with_direction = directed(x) ? x : y;
            const unit_vector3 u = with_direction->geometry.direction();
            dir = vector3(u.x, u.y, u.z);
            at = point_like(x) ? x->geometry.position() : y->geometry.position();
        }
        double value = -1.0;
        g_node* third = nullptr;
        // Runs each candidate through the tie band of keep_best_single, so near-equal values are
        // settled by the geometry order.
        auto offer = [&](g_node* g, double v) { keep_best_single(value, third, v, g, 0); };
        for (g_node* g : positional) {
            if (g == x || g == y)
                continue;
            if (point_like(g)) {
                const vector3 w = g->geometry.position() - at;
                // With dir of unit length this is the distance of the point from the line through
                // at: w = (3,4,0) and dir = (1,0,0) give 4.
                offer(g, cross3(w, dir).length());
            } else if (directed(g)) {
                const unit_vector3 u = g->geometry.direction();
                offer(g, cross3(vector3(u.x, u.y, u.z), dir).length());
            }
        }
        for (g_node* g : angular)
            if (directed(g)) {
                const unit_vector3 u = g->geometry.direction();
                offer(g, cross3(vector3(u.x, u.y, u.z), dir).length() * model_size());
            }
        // A third element within the linear resolution adds nothing to the pair, so the pair is
        // kept alone.
        if (third && value > res_linear3())
            chosen.push_back(third);
        return true;
    }
    g_node* point = nullptr;
    // Takes the point that comes last in the geometry order.
    for (g_node* g : positional)
        if (point_like(g) && (!point || before(point, g)))
            point = g;
    if (point) {
        chosen.push_back(point);
        return true;
    }
    double value = -1.0;
    g_node* third = nullptr;
    const unit_vector3 d1 = x->geometry.direction(), d2 = y->geometry.direction();
    // With two planes and no point, the third is the direction that stands out most from both
    // normals. The positional list goes first and only a larger value replaces the held one, so a
    // positional element wins an exact tie.
    for (const std::vector<g_node*>* list : {&positional, &angular})
        for (g_node* g : *list) {
            if (g == x || g == y || !directed(g) || g->geometry.directions_coplanar(x->geometry, y->geometry))
                continue;
            const unit_vector3 d3 = g->geometry.direction();
            // The triple product of the three directions: 1 before scaling when they are mutually
            // perpendicular, 0 when they lie in one plane.
            const double v = std::fabs(dot3(vector3(d1.x, d1.y, d1.z), cross3(vector3(d2.x, d2.y, d2.z),
                                                                             vector3(d3.x, d3.y, d3.z)))) *
                             model_size();
            if (v > value) {
                value = v;
                third = g;
            }
        }
    if (third)
        chosen.push_back(third);
    return true;
}

// Moves the chosen entries of a stack to its top, in their order; answers how
// many were moved.
int move_chosen_to_top(pointer_stack3* stack, const std::vector<g_node*>& chosen)
{
    // Both stacks get the same chosen list. Entries that belong to the other stack are not found
    // here and are not counted.
    if (!stack)
        return 0;
    std::vector<g_node*> all = nodes_from_top(stack);
    std::vector<g_node*> picked, rest;
    for (g_node* g : all)
        (std::find(chosen.begin(), chosen.end(), g) != chosen.end() ? picked : rest).push_back(g);
    while (stack->pop(nullptr)) {
    }
    // Pushed in reverse, the rest first, so each group keeps its order with the picked ones on
    // top. From the top, A B C D with D and B chosen becomes B D A C, and the answer is 2.
    for (auto it = rest.rbegin(); it != rest.rend(); ++it)
        stack->push(*it);
    for (auto it = picked.rbegin(); it != picked.rend(); ++it)
        stack->push(*it);
    return static_cast<int>(picked.size());
}

// The value a pair competes by: the distance, or for two planes the cross
// length of their normals times the model size.
double pair_value(const g_node* x, const g_node* y)
{
    return plane(x) && plane(y) ? cross_length(x, y) * model_size() : distance(x, y);
}

int fix_frame(const g_node* x, const g_node* y, const g_node* z)
{
    return three_elements_fix_frame(x->geometry, y->geometry, z->geometry);
}

// x, y and e pin no frame and share a partner.
bool third_element_excluded(int counts, g_node* x, g_node* y, g_node* e)
{
    return fix_frame(x, y, e) == 0 && pair_shares_partner(counts, x, y, e);
}

// The third element for the pair (x, y) at positions i < j of the positional
// elements, with its fit code; null when there is none.
g_node* find_third_element(int counts, g_node* x, g_node* y, std::size_t j, const std::vector<g_node*>& positional,
                           const std::vector<g_node*>& angular, int* code)
{
    // One angular element at most is handled here, and the pair itself must share a partner.
    if (angular.size() > 1 || !pair_shares_partner(counts, x, y, nullptr))
        return nullptr;
    std::vector<g_node*> candidates(angular.begin(), angular.end());
    for (g_node* e : positional)
        if (e != x && e != y && !third_element_excluded(counts, x, y, e))
            candidates.push_back(e);
    // With a single candidate there is nothing to weigh; its fit code alone decides, and -1
    // refuses it.
    if (candidates.size() == 1) {
        *code = triple_fit_code(x->geometry, y->geometry, candidates[0]->geometry);
        return *code == -1 ? nullptr : candidates[0];
    }
    // An angular element together with other candidates leaves the choice open, so no third is
    // given.
    if (candidates.empty() || !angular.empty())
        return nullptr;
    *code = 0;
    if (axis_kind(x) || axis_kind(y))
        return nullptr;
    // Starting after j means each triple is tried in one order only.
    for (std::size_t k = j + 1; k < positional.size(); ++k) {
        g_node* e = positional[k];
        // Two planes need a point as the third element, and the three must fix the frame.
        if (axis_kind(e) || (plane(x) && plane(y) && !point_like(e)) || fix_frame(x, y, e) != 1)
            continue;
        // e is accepted only if every other candidate is excluded once e has joined x or y, so
        // that no rival third element remains.
        const bool alone = std::all_of(candidates.begin(), candidates.end(), [&](g_node* c) {
            return c == e || third_element_excluded(counts, x, e, c) || third_element_excluded(counts, y, e, c);
        });
        if (alone)
            return e;
    }
    return nullptr;
}

}  // namespace

std::vector<g_node*> nodes_from_top(const pointer_stack3* s)
{
    std::vector<g_node*> out;
    // A null stack gives an empty list, so the callers need no test of their own.
    if (!s)
        return out;
    for (int i = 0; i < s->count(); ++i) {
        void* p = nullptr;
        s->get(&p, i);
        out.push_back(static_cast<g_node*>(p));
    }
    return out;
}

// Values within the linear resolution of the best count as a tie. If the resolution were 0.01 and
// best 10, then 9.98 would lose, 10.02 would win, and 9.995 would win unless one of its elements
// comes before the earlier element of the held pair. force skips the comparison, and so does a
// pair not yet complete.
int keep_best_pair(double& best, g_node*& first, g_node*& second, double value, g_node* a, g_node* b, int force)
{
    if (!force && first && second) {
        if (value < best - res_linear3())
            return 0;
        if (value <= best + res_linear3()) {
            const g_node* earlier = before(first, second) ? first : second;
            if (before(a, earlier) || before(b, earlier))
                return 0;
        }
    }
    // Taken over on a tie too, so best can drop slightly, and the next value is measured against
    // the lower one.
    best = value;
    first = a;
    second = b;
    return 1;
}

// The single-element form of keep_best_pair, with the same tie band. An empty node accepts the
// first candidate whatever its value.
int keep_best_single(double& best, g_node*& node, double value, g_node* candidate, int force)
{
    if (!force && node) {
        if (value < best - res_linear3())
            return 0;
        if (value <= best + res_linear3() && before(candidate, node))
            return 0;
    }
    best = value;
    node = candidate;
    return 1;
}

// Tries the three choices in order: pairs with an axis, then the other positional elements, then
// angular ones alone. Each runs only if the one before chose nothing. The lists are copies, so the
// stacks change only at the end. The counts tell the caller how many entries at the top of each
// stack were chosen, and either pointer may be null.
void reduce_elements(int* a, pointer_stack3* positional, int* b, pointer_stack3* angular)
{
    const std::vector<g_node*> pos = nodes_from_top(positional), angs = nodes_from_top(angular);
    std::vector<g_node*> chosen;
    if (!pick_axis_elements(pos, angs, chosen))
        if (!pick_non_axis_elements(pos, angs, chosen))
            pick_angular_pair(angs, chosen);
    const int na = move_chosen_to_top(positional, chosen);
    const int nb = move_chosen_to_top(angular, chosen);
    if (a)
        *a = na;
    if (b)
        *b = nb;
}

int pair_shares_partner(int congruence, g_node* x, g_node* y, g_node* z)
{
    pointer_stack3 elements;
    // Pushed backwards so that x ends on top. A null z is skipped, which makes this a test of the
    // pair alone.
    for (g_node* e : {z, y, x})
        if (e)
            elements.push(e);
    return elements_share_partner(congruence, &elements, nullptr, 0);
}

// Works in two ways. If a or b is null, it answers the fit code of the first triple found and
// leaves the stacks alone. With both given, it compares the triples, moves the winner to the top
// of the stacks and reports how many came from each.
int pick_three_elements(pointer_stack3* positional, pointer_stack3* angular, int* a, int* b)
{
    const bool counts = a && b;
    const std::vector<g_node*> pos = nodes_from_top(positional), angs = nodes_from_top(angular);
    double best = -1.0;
    int best_score = -1;
    g_node *bx = nullptr, *by = nullptr, *br = nullptr;
    int best_code = -1;
    for (std::size_t i = 0; i < pos.size(); ++i) {
        for (std::size_t j = i + 1; j < pos.size(); ++j) {
            g_node *x = pos[i], *y = pos[j];
            if (two_elements_fix_frame(x->geometry, y->geometry) != 0)
                continue;
            int code = 0;
            g_node* r = find_third_element(counts ? 1 : 0, x, y, j, pos, angs, &code);
            if (!r)
                continue;
            if (!counts)
                return code;
            // Counts the directed elements of the pair, 0 to 2. A higher score wins whatever the
            // value; pair_value decides only between equal scores.
            const int score = (directed(x) ? 1 : 0) + (directed(y) ? 1 : 0);
            g_node* on_axis = point_like(x) && axis_kind(y) ? x : point_like(y) && axis_kind(x) ? y : nullptr;
            // A point lying on the third element, itself an axis, settles the search: this triple
            // is taken without comparing scores or values.
            if (axis_kind(r) && on_axis && on_axis->geometry.coincides_with(1, r->geometry, 1)) {
                bx = x;
                by = y;
                br = r;
                best_code = code;
                // The break leaves only the inner loop; this ends the outer one as well.
                i = pos.size();
                break;
            }
            if (score < best_score)
                continue;
            if (keep_best_pair(best, bx, by, pair_value(x, y), x, y, score > best_score ? 1 : 0)) {
                // Updated only when the pair was accepted, so the third element and its code
                // always belong to the held pair.
                best_score = score;
                br = r;
                best_code = code;
            }
        }
    }
    // No triple was found; a and b are not written. The quick form also ends here, so the null
    // pointers are not used below.
    if (!br)
        return -1;
    const std::vector<g_node*> chosen{bx, by, br};
    *a = move_chosen_to_top(positional, chosen);
    *b = move_chosen_to_top(angular, chosen);
    return best_code;
}
