// The freedom analysis of one node: constraint counts, the radius test, the
// ellipse analysis, the rigid-set search and the fallbacks.

#include "constructive/resolve/resolve_analysis.h"
#include "constructive/resolve/resolve_helpers.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "model/node_mark.h"
#include "model/r_node.h"

#include <algorithm>
#include <vector>

using namespace resolve_detail;

namespace resolve_detail {

// Works out how a node can be placed from its active constraints, answering a numeric code and,
// through out, the node that has to be placed. analyse_node_freedoms drives it: owners and
// composites take over first, then count_constraints and radius_test compare what the constraints
// take with what the node has. Ellipses branch off to ellipse_analysis, and nodes whose counts do
// not settle go through a rigid-set search. When no usable anchor comes out, fallback tries
// symmetry and then a local numeric subsystem. The entry stack filled on the way is shared by the
// counting, the search and the degeneracy tests.
int radius_dimensions(g_node* g)
{
    int n = 0;
    for_each_active_entry(g->second_incidence.get(), [&](incidence_entry* e) {
        r_node* r = e->constraint->as_r_node();
        if (r && (r->d_type == ZEM_RADIUS || r->d_type == ZEM_MAJOR_RADIUS || r->d_type == ZEM_MINOR_RADIUS))
            ++n;
    });
    return n;
}

}  // namespace resolve_detail

namespace {

// A set of lines moves as one body, so the constraints that join its lines
// must already hold as drawn; otherwise the set would carry them unsolved.
int line_set_links_hold(g_node* g)
{
    node_mark mark;
    // Without a mark bit the members of the set cannot be told from outsiders, so the answer is 0
    // and the caller gives up this anchor.
    if (!mark.held())
        return 0;
    pointer_stack linked;
    g->collect_linked_nodes(linked, mark.bit(), 3, 0);
    std::vector<g_node*> nodes;
    for (int i = 0; i < linked.count(); ++i) {
        void* p = nullptr;
        linked.get(p, i);
        nodes.push_back(static_cast<g_node*>(p));
    }
    // The collected nodes need not include g, yet its own constraints to the set must be checked
    // as well.
    if (std::find(nodes.begin(), nodes.end(), g) == nodes.end())
        nodes.push_back(g);
    for (g_node* n : nodes)
        n->marks |= mark.bit();
    int hold = 1;
    for (g_node* n : nodes)
        for_each_active_entry(n->incidence.get(), [&](incidence_entry* e) {
            d_node* d = e->constraint->as_d_node();
            g_node* far = e->other_node();
            // A marked far node means that both ends lie inside the set; constraints leading out
            // of it are ignored. Once one link fails, hold stops further checks.
            if (hold && d && far && (far->marks & mark.bit()) && d->test_by_kind(3) && d->check_satisfied(0, 0) != 1)
                hold = 0;
        });
    // The marks are removed before returning, which is why the loop above records a failure in
    // hold instead of leaving early.
    for (g_node* n : nodes)
        n->marks &= ~mark.bit();
    return hold;
}

}  // namespace

int is_directional(const d_node* d)
{
    return d->d_type == ZEM_ANGLE || d->d_type == ZEM_PARALLEL || d->d_type == ZEM_PERPENDICULAR ||
           d->is_directional();
}

int has_variable(const d_node* d) { return d->variable_link != nullptr || d->variable() != nullptr; }

// The radius counts as open when neither a radius dimension nor an equal radius acts on the
// circle. pair_is_degenerate exempts such a circle in mode 4.
int is_free_circle_with_3_freedoms(g_node* g)
{
    if (!is_circle(g) || g->freedoms != 3 || radius_dimensions(g) != 0)
        return 0;
    int equal = 0;
    for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
        if (e->constraint->d_type == ZEM_EQUAL_RADIUS)
            equal = 1;
    });
    return !equal;
}

namespace {

// E sums the freedoms taken by non-directional constraints, D counts directional ones and Q equal
// radii; Pc is the share of E whose entries pass circle_end_test, and V counts constraints with a
// variable. The sums may stop early once the node is overloaded, so large values are lower bounds
// rather than totals.
struct constraint_counts {
    int E = 0, D = 0, Pc = 0, Q = 0, V = 0;
    int sources = 0;
    int driven = 0;
};

// Counts the active constraints of g, pushing each considered entry.
constraint_counts count_constraints(g_node* g, pointer_stack* entries)
{
    constraint_counts c;
    const int k = g->kind();
    const int curve = k == ZEM_ELLIPSE || k == ZEM_PARAMETRIC;
    // V is gathered in passes of its own because the main loop can break off, and fallback later
    // needs to know of each variable.
    for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_of(e);
        if (d && has_variable(d))
            ++c.V;
    });
    for_each_active_entry(g->second_incidence.get(), [&](incidence_entry* e) {
        if (e->constraint->variable_link || e->constraint->variable())
            ++c.V;
    });
    incidence_entry* e = g->incidence ? g->incidence->first_entry() : nullptr;
    for (int left = g->incidence ? g->incidence->active_count : 0; e && left > 0; --left, e = e->next_entry()) {
        d_node* d = d_of(e);
        if (!d)
            continue;
        // Pushed before the type is examined, so dependences and the entry that ends the loop are
        // on the stack as well.
        if (entries)
            entries->push(e);
        const int t = d->d_type;
        if (t == ZEM_DEPENDENCE) {
            // Being the second node of a dependence makes g the driven side, which overrides the
            // other counts; the caller then answers 0.
            if (d->second_g_node() == g) {
                c.driven = 1;
                break;
            }
            ++c.sources;
            continue;
        }
        if (k == ZEM_LINE) {
            if (is_directional(d))
                ++c.D;
            else
                c.E += d->freedom_count();
            // Three conditions are already more than a line can take: E = 2 with D = 1 stops here,
            // as does E = 3 alone.
            if (c.E > 2 || (c.E > 1 && c.D > 0))
                break;
        } else if (curve) {
            if (t == ZEM_INTERNAL_EQUAL_MAJOR_RADIUS || t == ZEM_INTERNAL_EQUAL_MINOR_RADIUS)
                ++c.Q;
            else if (is_directional(d))
                ++c.D;
            else
                c.E += d->freedom_count();
            if (c.E > g->freedoms || (c.E > g->freedoms - 1 && c.D > 0))
                break;
        } else {
            if (t == ZEM_EQUAL_RADIUS) {
                ++c.Q;
            } else {
                c.E += d->freedom_count();
                if (e->circle_end_test())
                    c.Pc += d->freedom_count();
            }
        }
    }
    return c;
}

// The first radius dimension of the given d_type (any radius type for -1).
r_node* radius_dimension(g_node* g, int d_type, int index)
{
    r_node* found = nullptr;
    int seen = 0;
    for_each_active_entry(g->second_incidence.get(), [&](incidence_entry* e) {
        r_node* r = e->constraint->as_r_node();
        if (!r || found)
            return;
        // The visitor cannot end the walk, so found guards against later matches. seen advances on
        // matching types alone, which makes index count among those.
        const int t = r->d_type;
        if ((d_type == -1 && (t == ZEM_RADIUS || t == ZEM_MAJOR_RADIUS || t == ZEM_MINOR_RADIUS)) || t == d_type)
            if (seen++ == index)
                found = r;
    });
    return found;
}

int implied_chain_parallels(g_node* g)
{
    int count = 0;
    for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) { count += is_implied_chain_parallel(e); });
    return count;
}

// Checks that the S radius dimensions and Q equal radii fit the kind and that the dimensions can
// be applied directly, without solver_flag. A circle takes one at most, so S = 1 with Q = 1 fails,
// while a single equal radius passes through S == 0.
int radius_test(g_node* g, int S, int Q)
{
    const int k = g->kind();
    if (k == geometry_type_circle_variant)
        return S == 0 && Q == 0;
    if (k == ZEM_CIRCLE) {
        if (S + Q > 1)
            return 0;
        if (S == 0)
            return 1;
        r_node* r = radius_dimension(g, -1, 0);
        return !(r && r->solver_flag);
    }
    if (k == ZEM_ELLIPSE) {
        if (Q > 0)
            return 0;
        if (S == 0)
            return 1;
        if (S == 1) {
            r_node* r = radius_dimension(g, -1, 0);
            return !(r && r->solver_flag);
        }
        if (S == 2) {
            r_node* major = radius_dimension(g, ZEM_MAJOR_RADIUS, 0);
            r_node* minor = radius_dimension(g, ZEM_MINOR_RADIUS, 0);
            // Two dimensions must be one major and one minor; two majors leave minor null and
            // fail.
            return major && minor && !major->solver_flag && !minor->solver_flag;
        }
        return 0;
    }
    return 1;
}

int any_equation_linked(pointer_stack& entries)
{
    for (int i = 0; i < entries.count(); ++i)
        if (entry_at(entries, i)->constraint->solver_flag)
            return 1;
    return 0;
}

// A drag edge leaving a rigid set is placed by its drag construction, which
// moves a point only.
int drag_edge_off_point(pointer_stack& entries, g_node* anchor)
{
    if (anchor->kind() == ZEM_POINT)
        return 0;
    for (int i = 0; i < entries.count(); ++i)
        if (d_node* d = entry_at(entries, i)->constraint->as_d_node(); d && d->is_drag_edge())
            return 1;
    return 0;
}

// Local numeric fallback after the symmetric analysis.
int fallback(g_node* g, int flag)
{
    if (!g->is_fixed() && g->kind() != ZEM_ELLIPSE) {
        int s = g->analyse_symmetry(nullptr);
        if (s)
            return s;
    }
    // A nonzero flag, such as a variable count, goes straight to the numeric subsystem. Without
    // it, only an ellipse with fewer than 6 removed freedoms or a parametric with fewer than 4
    // gets there; others end with 0.
    if (!flag) {
        const int k = g->kind();
        const int equations = g->removed_freedoms();
        if (!((k == ZEM_ELLIPSE && equations < 6) || (k == ZEM_PARAMETRIC && equations < 4)))
            return 0;
    }
    local_numeric_subsystem local(g);
    return local.count_freedoms();
}

int ellipse_analysis(g_node* g)
{
    int N = 0;
    int major = 0, minor = 0;
    for_each_active_entry(g->second_incidence.get(), [&](incidence_entry* e) {
        r_node* r = e->constraint->as_r_node();
        if (!r)
            return;
        if (r->d_type == ZEM_MAJOR_RADIUS)
            ++major;
        else if (r->d_type == ZEM_MINOR_RADIUS)
            ++minor;
        else
            return;
        ++N;
    });
    if (major > 1 || minor > 1)
        return 0;
    int place_taken = 0, J = 0, I = 0, K = 0, L = 0, plain = 1;
    int entries = g->incidence ? g->incidence->active_count : 0;
    incidence_entry* e = g->incidence ? g->incidence->first_entry() : nullptr;
    for (int left = entries; e && left > 0; --left, e = e->next_entry()) {
        d_node* d = d_of(e);
        if (!d)
            continue;
        switch (d->d_type) {
        case ZEM_CONCENTRIC:
            if (place_taken)
                return 0;
            place_taken = 1;
            N += 2;
            break;
        case ZEM_COINCIDENT:
            // A rigid link is accepted only as the sole entry with no radius dimension; anything
            // beside it gives 0.
            if (d->is_rigid_link())
                return N == 0 && entries == 1 ? 4 : 0;
            [[fallthrough]];
        case ZEM_DISTANCE:
        case ZEM_TANGENT: {
            // Five conditions already fill the ellipse: a concentric (2), both radii (2) and an
            // angle (1) leave no room for a contact.
            if (N >= 5)
                return 0;
            ++J;
            g_node* f = far_node(e);
            // Contact with a curve, or a second contact of any sort, is beyond this count and goes
            // to the fallback.
            if ((f && f->is_curve()) || J > 1)
                return fallback(g, 0);
            break;
        }
        case ZEM_INTERNAL_SYMMETRY_MEMBER: {
            // The intersection part takes the single centre place; the angle
            // part counts as a direction constraint.
            const int parts = (d->intersection_part_active() ? 1 : 0) | (d->angle_part_active() ? 2 : 0);
            if (parts & 1) {
                if (place_taken)
                    return 0;
                place_taken = 1;
            }
            if (parts & 2) {
                ++I;
                // Clearing plain records that a direction came together with a centre condition in
                // a single constraint; this matters below when there are several directions.
                if (parts & 1)
                    plain = 0;
            }
            N += d->freedom_count();
            break;
        }
        case ZEM_INTERNAL_EQUAL_MAJOR_RADIUS:
            if (major)
                return 0;
            ++K;
            ++N;
            break;
        case ZEM_INTERNAL_EQUAL_MINOR_RADIUS:
            if (minor)
                return 0;
            ++L;
            ++N;
            break;
        case ZEM_ANGLE:
        case ZEM_PARALLEL:
        case ZEM_PERPENDICULAR:
            ++I;
            ++N;
            break;
        default:
            break;
        }
    }
    if (J == 1)
        return K == 0 && L == 0 && !major && !minor && I <= 1 ? 4 : fallback(g, 0);
    if (K > 1 || L > 1 || I > 1) {
        if (place_taken || K + major == 1 || L + minor == 1)
            return I <= 1 || plain ? 3 : 0;
        return I == 1 ? 3 : 0;
    }
    return 4;
}

}  // namespace

int analyse_node_freedoms(g_node* g, g_node** out, pointer_stack* entries, int strictness)
{
    // An owned or composite node is not judged by itself: the owner or composite answers for it,
    // and these redirections come before out is set to g.
    if (g_node* owner = g->owner_node())
        return owner->analyse_freedoms(out, 1);
    if (g->composite)
        return g->composite->analyse_freedoms(out, 1);
    if (out)
        *out = g;
    if (g->status == 2)
        return 0;
    if (g->is_fixed() || g->is_frozen())
        return g->removed_freedoms() == 0 ? 4 : 0;
    pointer_stack local;
    pointer_stack& stack = entries ? *entries : local;
    // The caller's stack may already hold entries; those below base must survive the clearing in
    // the rigid-set search.
    const int base = stack.count();
    constraint_counts c = count_constraints(g, &stack);
    if (c.driven)
        return 0;
    const int k = g->kind();
    const int R = g->has_direction() ? 1 : 0;
    const int C = g->radius_count();
    // T is what remains after direction and radii. A circle with 3 freedoms, no direction and one
    // radius has T = 2; a line with 2 freedoms and a direction has T = 1.
    const int T = g->freedoms - R - C;
    const int S = radius_dimensions(g);
    const int radius_ok = radius_test(g, S, c.Q);
    if (any_equation_linked(stack))
        return 0;
    if (k == ZEM_ELLIPSE)
        return ellipse_analysis(g);
    if (k == ZEM_PARAMETRIC) {
        if (c.sources > 0)
            return c.E + c.D == 0 ? 16 : 0;
        if (c.E == 1 && c.D > R)
            return 1;
        if (c.E <= 1)
            return 4;
        return fallback(g, 0);
    }
    const int circle = is_circle(g);
    const int Sq = S + c.Q;
    if (radius_ok) {
        if (c.D > R && c.E == T) {
            // A parallel that a chain of symmetries implies between two of
            // its lines is the chain's own: the chain composite places them.
            if (k == ZEM_LINE && c.D - implied_chain_parallels(g) <= R && g->analyse_symmetry(nullptr) == 7)
                return 7;
            return 1;
        }
        // The total alone is not enough, because directions, radii and the Pc share each have
        // their own limit. For the circle with T = 2, E = 3 passes the total, but Pc = 3 does not
        // pass Pc <= T. A degenerate pair also fails here and continues to the search.
        if (g->freedoms >= Sq + c.D + c.E && R >= c.D && C >= Sq && (!circle || c.Pc <= T))
            if (!pair_is_degenerate(g, stack, 4, 4))
                return 4;
        if (circle && c.E - c.Pc == C - Sq && g->freedoms == 3 && strictness)
            return 2;
    } else if (circle && Sq > 0 && c.E > 0 && c.E <= T) {
        return 1;
    }
    // The rigid-set search by type.
    static const int point_selectors[] = {0, 2};
    static const int line_selectors[] = {3};
    static const int circle_selectors[] = {0, 1, 2};
    const int* selectors = nullptr;
    int count = 0;
    if (k == ZEM_POINT) {
        selectors = point_selectors;
        count = 2;
    } else if (k == ZEM_LINE) {
        selectors = line_selectors;
        count = 1;
    } else if (circle) {
        selectors = circle_selectors;
        count = 3;
    }
    // Selector 4 stands for no rigid set, as pair_is_degenerate also treats it; a successful
    // search stores the real selector on the anchor instead.
    g->solve_state_data = 4;
    g_node* anchor = nullptr;
    int selector = 4;
    int variables = c.V;
    for (int i = 0; i < count && !anchor; ++i) {
        // Entries from the counting or from a failed selector are removed, so that the tests below
        // see what this search pushed.
        while (stack.count() > base) {
            void* p = nullptr;
            stack.pop(p);
        }
        int set_variables = -1;
        anchor = find_rigid_set_anchor(g, selectors[i], &stack, out != nullptr, &set_variables);
        // The -1 survives when the search reports no variable count, and selector 2 never replaces
        // the count used by the fallback.
        if (set_variables >= 0 && selectors[i] != 2)
            variables = set_variables;
        if (!anchor)
            continue;
        selector = selectors[i];
        if (pair_is_degenerate(g, stack, 5, selector) || any_equation_linked(stack) ||
            drag_edge_off_point(stack, anchor) || (selector == 3 && !line_set_links_hold(g)))
            anchor = nullptr;
    }
    // A caller that passed no out cannot learn of an anchor other than g, so such a find is given
    // up for the fallback; an anchor equal to g is still accepted.
    if (anchor != g && (!out || !anchor))
        return fallback(g, variables);
    if (out)
        *out = anchor;
    anchor->solve_state_data = selector;
    return 5;
}

// Detects two distances to far nodes of the same kind and label, which pass the counting but do
// not fix a position. Distances 3 and 5 to one point give circles that never meet, and 3 and 3
// give the same circle twice.
int pair_is_degenerate(g_node* g, pointer_stack& entries, int mode, int selector)
{
    if (entries.count() != 2)
        return 0;
    if (mode == 4) {
        if (is_circle(g) && is_free_circle_with_3_freedoms(g))
            return 0;
        if (g->kind() != ZEM_POINT && g->kind() != ZEM_LINE && !is_circle(g))
            return 0;
    } else if (mode == 5) {
        if (selector == 4)
            return 0;
        // Selectors 0 and 1 are not called degenerate while their rigid set still has open links.
        if ((selector == 0 || selector == 1) && rigid_set_has_open_links(g, selector))
            return 0;
    } else {
        return 0;
    }
    incidence_entry* a = entry_at(entries, 0);
    incidence_entry* b = entry_at(entries, 1);
    d_node* da = d_of(a);
    d_node* db = d_of(b);
    if (!da || !db || da->measured_d_type() != ZEM_DISTANCE || db->measured_d_type() != ZEM_DISTANCE)
        return 0;
    g_node* fa = far_node(a);
    g_node* fb = far_node(b);
    return fa && fb && fa->same_kind_and_label(fb);
}
