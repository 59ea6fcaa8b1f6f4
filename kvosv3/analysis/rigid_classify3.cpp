// The classification of a geometry node for the resolve loop: its case code
// (sixteens digit the class, units digit the variant), the placement measure
// that orders the candidates, and the spreading of a class-2 code over the
// node's group.

#include "analysis/rigid_solving3.h"

#include "analysis/analysis_services3.h"
#include "analysis/walk_equation_system.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "placement/member_rules3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"
#include "placement/placement_set.h"

namespace {

// A code is 16 times the class plus the variant: 17 and 18 are class 1, variants 1 and 2; 33, 34
// and 35 are class 2, variants 1 to 3; 67 is class 4, variant 3.
int code_class(int code) { return code >> 4; }
int code_variant(int code) { return code & 15; }
// True for 18 and 34 among the codes given out here.
bool second_variant(int code)
{
    return (code_class(code) == 1 || code_class(code) == 2) && code_variant(code) == 2;
}

// The walks one classification shares between its case decision and measure.
struct classification3 {
    // P keeps pointers to the two lists and to linking, so these members must stay declared before
    // it. A copied object would still fill the lists of the first one, which is why the helpers
    // take it by reference.
    explicit classification3(g_node* g)
        : node(g), P(g, &p_attached, &p_second, &linking), A(g, 0, 0)
    {
    }
    g_node* node;
    entry_list3 p_attached, p_second;
    d_node* linking = nullptr;
    positional_visitor3 P;
    angular_visitor3 A;

    // The angular walk is made only when a test asks for it, and once per classification. Call
    // this before reading A.
    void walk_angular()
    {
        if (!A.computed)
            A.run(1);
    }
};

bool grouped_reach_one_label(const entry_list3& list)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            const d_node* a = list[i]->constraint;
            const d_node* b = list[j]->constraint;
            if (a->is_positional() && b->is_positional() && a->is_grouped() && b->is_grouped() &&
                partner3(list[i])->same_label(*partner3(list[j])))
                return true;
        }
    return false;
}

// Code 17: a single attached constraint, a parallel, with nothing but parallels in the second
// list. A node whose rigid class is paired with itself is refused.
bool parallel_only(classification3& c)
{
    g_node* g = c.node;
    if (node_without_freedom3(g) || c.p_attached.size() != 1 || c.p_attached[0]->constraint->kind() != ZEM3_PARALLEL)
        return false;
    for (incidence_entry3* e : c.p_second)
        if (e->constraint->kind() != ZEM3_PARALLEL)
            return false;
    return !g->classes_paired(*g);
}

// Code 18: exactly one attached positional constraint, and that one an identity or parallel-like
// join. Attached angular constraints are not counted, so a coincident together with an angle can
// still qualify.
bool single_positional(classification3& c)
{
    if (node_without_freedom3(c.node))
        return false;
    int positional = 0;
    bool identity = false;
    for (incidence_entry3* e : c.p_attached) {
        d_node* d = e->constraint;
        if (!d->is_positional())
            continue;
        ++positional;
        identity = identical_join3(d) || d->is_parallel_like();
    }
    if (positional != 1 || !identity)
        return false;
    // A suspended joint between two members of one set (the set rules make
    // one between a part's elements) is held by the set's rigidity, as a
    // join within one label group is by the identity.
    for (incidence_entry3* e : c.p_second)
        if (!e->constraint->is_angular() && !own_end3(e)->same_label(*partner3(e)) &&
            !(e->constraint->is_grouped() && e->constraint->common_set()))
            return false;
    return true;
}

// Code 33: the node can be turned but has no attached positional constraint. The tests on P's list
// come first because they are cheap and spare the angular walk for nodes that fail them.
bool direction_only(classification3& c)
{
    g_node* g = c.node;
    if (!g->has_kind(directed_kinds3))
        return false;
    for (incidence_entry3* e : c.p_attached)
        if (!e->constraint->is_angular())
            return false;
    c.walk_angular();
    angular_visitor3& A = c.A;
    for (incidence_entry3* e : A.attached)
        if (share_direction_class3(own_end3(e), partner3(e)))
            return false;
    // Two grouped constraints leading to one direction class would fix the same direction twice,
    // so such a node is not taken by direction alone.
    for (std::size_t i = 0; i < A.attached.size(); ++i)
        for (std::size_t j = i + 1; j < A.attached.size(); ++j)
            if (A.attached[i]->constraint->is_grouped() && A.attached[j]->constraint->is_grouped() &&
                share_direction_class3(partner3(A.attached[i]), partner3(A.attached[j])))
                return false;
    if (A.active_member)
        return false;
    // Every node of the angular group could pass the same tests. Only the one chosen from the
    // visited nodes goes on, so the group is placed through a single member.
    if (choose_node_to_place(A.visited, 0) != g)
        return false;
    // Without a known node, the walk has to stay below three. Once it has met one, the node passes
    // only with result 1 and no angular constraint left in either list.
    if (!A.known)
        return A.below(3) != 0;
    return A.result() == 1 && A.attached.empty() && A.second.empty();
}

// Two nodes lie on one line (the known nodes reachable from two axes).
bool on_one_line(g_node* a, g_node* b)
{
    return a->geometry.coincides_with(1, b->geometry, 1) != 0;
}

// Three axis partners of a point are tied together.
bool partners_tied(const entry_list3& list)
{
    std::vector<g_node*> partners;
    for (incidence_entry3* e : list)
        partners.push_back(partner3(e));
    if (partners.size() != 3)
        return false;
    bool all_known = true;
    for (g_node* p : partners) {
        entry_list3 a, b;
        positional_visitor3 v(p, &a, &b, nullptr);
        v.run(1);
        if (!v.known)
            all_known = false;
    }
    if (all_known)
        return true;
    // The lists of the loop above are gone by now, so the first partner is walked again to get its
    // attached entries.
    entry_list3 a, b;
    positional_visitor3 v(partners[0], &a, &b, nullptr);
    v.run(1);
    for (incidence_entry3* e : a) {
        g_node* s = partner3(e);
        if (!s->has_kind(0x38) || !e->constraint->is_coincident_or_concentric())
            continue;
        bool both = true;
        for (int i = 1; i < 3; ++i) {
            bool joined = false;
            for (incidence_entry3_iterator it(s->incidence()); it.current(); it.next())
                if (partner3(it.current()) == partners[static_cast<std::size_t>(i)] ||
                    partner3(it.current())->same_label(*partners[static_cast<std::size_t>(i)]))
                    joined = true;
            both = both && joined;
        }
        if (both)
            return true;
    }
    return false;
}

// Up to one axis partner, or more than three, there is nothing to check here. Two must not have
// mixed labels; three must also be the node's only attached constraints and must not be tied
// together.
bool configuration(classification3& c, const constraint_tally3& t)
{
    if (t.axis_partners < 2)
        return true;
    if (t.axis_partners == 2)
        return !t.mixed_labels;
    if (t.axis_partners == 3) {
        if (t.mixed_labels || c.p_attached.size() != 3)
            return false;
        return !partners_tied(c.p_attached);
    }
    return true;
}

// Code 34: compares the freedoms the positional constraints take with those the node has. Some
// arrangements repeat a condition, so a credit for the repeats is added before the node is refused
// as having too many.
bool position_test(classification3& c)
{
    g_node* g = c.node;
    const bool directional = g->has_kind(directed_kinds3);
    // For a directed node, two freedoms belong to its direction and are judged by the angular walk
    // below. With a dof of 4, a is 2.
    const int a = g->dof() - (directional ? 2 : 0);
    constraint_tally3 t;
    tally_constraints(g, c.p_attached, t);
    if (t.angular_freedoms > 0 && t.positional_freedoms == 0)
        return false;
    // A directional node is placed by its position only once its direction
    // is held: an angular walk that leaves it freedoms to turn (A below 2)
    // fails the test, one that meets a known node (a parallel to a placed
    // plane) or fixes it by two freedoms passes.
    if (directional) {
        c.walk_angular();
        if (c.A.below(2))
            return false;
    }
    const int k = g->kind();
    // Points on the axis partly repeat each other's conditions once the direction is held. Two
    // points and no plane give 0 + 4 - 2 = 2, so with a = 2 up to 4 positional freedoms pass. More
    // than two planes or cylinders give no credit.
    auto line_credit = [&]() {
        const int p = t.point_partners, s = t.plane_or_cylinder_partners;
        return p > 0 && s <= 2 ? s + 2 * p - 2 : 0;
    };
    // Two axes through a point give 1 and three give 3: a point with a = 3 may then take 4 or 6
    // positional freedoms.
    auto point_credit = [&]() { return t.axis_partners == 2 ? 1 : t.axis_partners == 3 ? 3 : 0; };
    int credit = 0;
    if (t.positional_freedoms >= a) {
        switch (k) {
        case ZEM3_POINT:
            credit = point_credit();
            break;
        case ZEM3_SPHERE:
            credit = t.point_like_joins ? 0 : point_credit();
            break;
        case ZEM3_LINE:
        case ZEM3_CIRCLE:
            credit = line_credit();
            break;
        case ZEM3_CYLINDER:
            credit = t.point_like_joins ? 0 : line_credit();
            break;
        case ZEM3_PLANE:
            // A plane through two axes of different directions gets one freedom of credit; axes
            // sharing a direction class give none.
            credit = t.axis_partners == 2 && t.first_axis && t.second_axis &&
                             t.first_axis->has_kind(axis_kinds3) && t.second_axis->has_kind(axis_kinds3) &&
                             !share_direction_class3(t.first_axis, t.second_axis)
                         ? 1
                         : 0;
            break;
        default:
            break;
        }
    }
    if (credit + a < t.positional_freedoms)
        return false;
    if (k == ZEM3_POINT || (k == ZEM3_SPHERE && !t.point_like_joins))
        return configuration(c, t);
    if (k == ZEM3_LINE || k == ZEM3_CIRCLE || (k == ZEM3_CYLINDER && !t.point_like_joins)) {
        int e = 0;
        const int s = t.plane_or_cylinder_partners, p = t.point_partners;
        // A stricter count than line_credit. Two points and no plane passed above with a = 2 and 4
        // freedoms, but e is 0 here and 2 < 4 refuses them. With mixed labels no credit is given
        // at all.
        if (!t.mixed_labels)
            e = s == 1 ? p : s == 0 ? 0 : s + 2 * p - 2;
        if (a + e < t.positional_freedoms)
            return false;
        // With several points and several planes, and no cylinder among the latter, the angular
        // walk has to account for exactly as many freedoms as there are planes.
        if ((k == ZEM3_LINE || k == ZEM3_CYLINDER) && p > 1 && s > 1 && t.plane_partners == s) {
            c.walk_angular();
            return c.A.equals(t.plane_partners) != 0;
        }
        return true;
    }
    // For a plane through two axes, known nodes reached from both that lie on one line are enough.
    // Otherwise the direction must be held by exactly two angular freedoms.
    if (k == ZEM3_PLANE && t.axis_partners == 2 && t.first_axis && t.second_axis) {
        g_node* x = find_reachable_node(t.first_axis, 1);
        g_node* y = find_reachable_node(t.second_axis, 1);
        if (x && y && on_one_line(x, y))
            return true;
        c.walk_angular();
        return c.A.equals(2) != 0;
    }
    return true;
}

// Code 35: weighs position and direction together, so the full dof is used, without the split made
// in position_test. It is tried last, after the more specific codes have failed.
bool direction_test(classification3& c)
{
    g_node* g = c.node;
    if (!g->has_kind(directed_kinds3))
        return false;
    constraint_tally3 t;
    tally_constraints(g, c.p_attached, t);
    // Parallels are taken out at two freedoms each and judged by the walk further down. With 3
    // angular freedoms and one parallel, b is 1 and the test goes on; a remainder of 2 ends it.
    const int b = t.angular_freedoms - 2 * t.parallels;
    if (b > 1)
        return false;
    int d = 0;
    const int k = g->kind();
    const bool all_in_set = t.point_like_joins == t.in_set_plane_distances;
    if (!t.mixed_labels && (k == ZEM3_LINE || k == ZEM3_CIRCLE || (k == ZEM3_CYLINDER && all_in_set))) {
        const int x = t.plane_or_cylinder_partners, y = t.in_set_plane_distances;
        // Points are credited only when there is exactly one plane or cylinder partner or one
        // in-set plane distance, and none of the other.
        if (((x == 1) != (y == 1)) && x + y == 1)
            d = t.point_partners;
    }
    const int f = g->dof();
    if (f + d < b + t.positional_freedoms)
        return false;
    if (t.parallels == 0)
        return true;
    c.walk_angular();
    if (!c.A.below(2))
        return false;
    // A node of status 1 is over defined, so a direction shared with it cannot be used.
    for (g_node* n : c.A.visited)
        if (n->status() == 1)
            return false;
    // The count of the walk now stands in for b, since it includes what reaches the node through
    // its parallels. With f = 4, d = 0 and s = 1, at most 3 positional freedoms pass.
    const int s = c.A.removed;
    return s <= 1 && f + d >= s + t.positional_freedoms;
}

// The order of the tests matters: the first that fits gives the code, and 0 means the node cannot
// be placed now. The tests for 17 and 18 need the lists of P.run(0), while the later ones may see
// those of the wider walk.
int case_decision(classification3& c)
{
    g_node* g = c.node;
    if (g->status() == 1)
        return 0;
    if (node_without_freedom3(g)) {
        // A node without freedom is taken only when nothing constrains it. A degree of 0 does not
        // rule out suspended entries, so the ring of entries is searched for one.
        bool any = g->degree > 0;
        for (node_link3* l = g->incidence().first3(); l && !any;) {
            if (static_cast<incidence_entry3*>(l)->state == entry_suspended)
                any = true;
            l = l->next3() == g->incidence().first3() ? nullptr : l->next3();
        }
        return any ? 0 : 35;
    }
    c.P.run(0);
    if (parallel_only(c))
        return 17;
    if (single_positional(c))
        return 18;
    bool identity = false;
    for (const entry_list3* l : {&c.p_attached, &c.p_second})
        for (incidence_entry3* e : *l)
            if (identical_join3(e->constraint) || e->constraint->is_parallel_like())
                identity = true;
    // An identity or parallel-like join makes several nodes share one position. The walk is
    // repeated over them, and only the node chosen from the visited ones continues; the others
    // answer 0.
    if (identity) {
        c.P.reset();
        c.P.run(1);
        if (choose_node_to_place(c.P.visited, 1) != g || c.P.aborted)
            return 0;
    }
    if (direction_only(c))
        return 33;
    if (grouped_reach_one_label(c.p_attached))
        return 0;
    if (position_test(c))
        return 34;
    return direction_test(c) ? 35 : 0;
}

// The result orders the candidates: 2.0 is the best, 0.0 is acceptable, and -3.0 refuses the node.
// U collects the constraints to place by and H those held back from it.
double measure_of(classification3& c, int code)
{
    g_node* g = c.node;
    if (g->is_active_member() || (node_without_freedom3(g) && code_class(code) != 2))
        return 2.0;
    if (code == 0)
        return 0.0;
    if (c.P.known)
        return 2.0;
    const bool V = second_variant(code);
    drop_duplicates(g, c.p_attached, c.p_second, V ? 1 : 0);
    entry_list3 U, H;
    for (incidence_entry3* e : c.p_attached)
        if (e->constraint->is_positional())
            U.push_back(e);
    for (incidence_entry3* e : c.p_second)
        if (e->constraint->is_positional())
            H.push_back(e);
    bool angular_from_A = false;
    // Codes 33 and 35 depend on the direction, so the angular constraints come from the angular
    // walk when it stays below three. Other codes, or a walk that reaches three, use the angular
    // entries of P's lists.
    if (code_class(code) == 2 && !V) {
        c.walk_angular();
        angular_from_A = c.A.below(3) != 0;
    }
    if (angular_from_A) {
        U.insert(U.end(), c.A.attached.begin(), c.A.attached.end());
        H.insert(H.end(), c.A.second.begin(), c.A.second.end());
    } else {
        for (incidence_entry3* e : c.p_attached)
            if (e->constraint->is_angular())
                U.push_back(e);
        for (incidence_entry3* e : c.p_second)
            if (e->constraint->is_angular())
                H.push_back(e);
    }
    {
        // The flags are indexed by U as it was handed over, so U is split completely before it is
        // replaced. Duplicates are then dropped again because both lists have changed.
        const std::vector<bool> held = held_back_constraints(g, U);
        entry_list3 keep;
        for (std::size_t i = 0; i < U.size(); ++i)
            (held[i] ? H : keep).push_back(U[i]);
        U.swap(keep);
        drop_duplicates(g, U, H, V ? 1 : 0);
    }
    // Angular constraints of a second-variant code that a direction entry
    // replaces (when more than one).
    std::vector<bool> skip(U.size(), false);
    bool direction_entry = false;
    if (g->has_kind(directed_kinds3) && V) {
        // Two or more angular constraints are all skipped and replaced by one parallel entry on
        // the node's own geometry. A single one is put back and used as it is.
        int newly = 0, last = -1;
        for (std::size_t i = 0; i < U.size(); ++i)
            if (U[i]->constraint->is_angular() && !skip[i]) {
                skip[i] = true;
                ++newly;
                last = static_cast<int>(i);
            }
        if (newly == 1)
            skip[static_cast<std::size_t>(last)] = false;
        direction_entry = newly > 1;
    }
    placement_set set;
    set.init(&g->geometry, 4, g->radius_node ? 0 : 1, g->branch_code);
    bool counted = node_counted_member3(g) != 0;
    for (std::size_t i = 0; i < U.size(); ++i) {
        if (skip[i])
            continue;
        incidence_entry3* e = U[i];
        d_node* d = e->constraint;
        g_node* partner = partner3(e);
        if (partner->owning_set() != g->owning_set())
            counted = false;
        g_node* own = own_end3(e);
        // A constraint may sit on another node of the group. It can be used only if the linking
        // constraint joins exactly that node's label with g's, in either order.
        if (d->is_positional() && !own->same_label(*g) && c.linking) {
            g_node* a = c.linking->first_current();
            g_node* b = c.linking->second_current();
            const bool fits = (a->same_label(*g) && b->same_label(*own)) || (b->same_label(*g) && a->same_label(*own));
            if (!fits)
                return -3.0;
        }
        if (set.count >= set.capacity)
            return -3.0;
        set.add_d_node(g, partner, d, e, 0, nullptr);
    }
    if (direction_entry) {
        if (set.count >= set.capacity)
            return -3.0;
        set.add_entry(&g->geometry, ZEM3_PARALLEL);
    }
    entry_list3 used;
    for (std::size_t i = 0; i < U.size(); ++i)
        if (!skip[i])
            used.push_back(U[i]);
    // Dependent constraints are refused before any measuring. The skipped angular ones are not
    // part of the check, matching what was put into the set.
    double m = constraints_independent(g, used, 0) ? placement_measure(set) : -3.0;
    // A measure strictly between -1.5 and -0.5 is undecided, and with the option on, the equation
    // system settles it: -1.0 becomes 0.0 or -3.0.
    if (numeric_fallback_option3 && m > -1.5 && m < -0.5) {
        pointer_stack3 stack;
        fill_stack(stack, used);
        list_equation_system system(g, &stack, nullptr);
        double conditioning = 0.0;
        m = system.check(&conditioning) == 1 ? 0.0 : -3.0;
    }
    // The top rank is given only when g is a counted member and every partner used lies in its own
    // set.
    if (m > -0.5 && counted)
        m = 2.0;
    return m;
}

// Nodes reached by the walks get the same key and code, so that they are ordered together with g.
// Only class 2 spreads, and only from a node that still has freedom.
void propagate(classification3& c, int code, double measure)
{
    g_node* g = c.node;
    if (code_class(code) != 2 || node_without_freedom3(g))
        return;
    auto give = [&](g_node* n) {
        if (n == g || code_class(n->case_code) == 1)
            return;
        n->placement_key = measure;
        // A class-2 node of another set takes the new key but keeps its own code.
        if (!(code_class(n->case_code) == 2 && n->owning_set() != g->owning_set()))
            n->case_code = code;
    };
    for (g_node* n : c.P.visited)
        give(n);
    // Code 33 concerns the direction, so it also spreads to the nodes of the angular walk.
    if (code_variant(code) == 1) {
        c.walk_angular();
        for (g_node* n : c.A.visited)
            give(n);
    }
}

}  // namespace

// Both limits are exclusive: 0.0 and 2.0 are accepted, -1.0 only with the numeric option, and
// -0.5, -1.5 and -3.0 are not.
int measure_accepted3(double m)
{
    return m > -0.5 || (numeric_fallback_option3 && m > -1.5 && m < -0.5) ? 1 : 0;
}

// Answers 3 for a passive or held member, 1 for a node that can be placed and -1 otherwise; active
// members get the answer of classify_for_set.
int g_node::classify(int forced)
{
    if (is_passive_member() || proxy_of_held_member(this)) {
        case_code = 67;
        return 3;
    }
    if (is_active_member())
        return classify_for_set(forced);
    classification3 c(this);
    case_code = case_decision(c);
    if (case_code == 0)
        return -1;
    const double m = measure_of(c, case_code);
    // The case code stays set after a refused measure, so callers must go by the answer and not by
    // case_code alone.
    if (!measure_accepted3(m))
        return -1;
    // A forced call still sets the node's own case code, but leaves its placement key and the rest
    // of the group untouched.
    if (!forced) {
        placement_key = m;
        propagate(c, case_code, m);
    }
    return 1;
}
