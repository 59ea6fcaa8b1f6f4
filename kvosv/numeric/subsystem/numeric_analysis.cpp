// The analysis of a numeric subsystem: the refusals, the rank test with its
// outcome (leave, well defined, over defined), the classification of the
// dependent rows and the freedom count of the local kind.

#include "interface/zem_codes.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "linear/numerical_rank.h"
#include "model/abort_poll.h"
#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/e_node.h"
#include "model/equation_term.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/node_mark.h"
#include "model/v_node.h"
#include "numeric/subsystem/engine_tolerances.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Both casts give null for an entry without a constraint as well as for one of another type, so
// the loops below need a single test on the result.
d_node* d_node_of(const numeric_constraint_entry& c) { return c.constraint ? c.constraint->as_d_node() : nullptr; }
e_node* e_node_of(const numeric_constraint_entry& c) { return c.constraint ? c.constraint->as_e_node() : nullptr; }

int is_inequality(const numeric_constraint_entry& c)
{
    e_node* e = e_node_of(c);
    return e && e->is_inequality();
}

// A ring d_node both of whose end nodes are owned by composites.
int is_composite_ring(d_node* d)
{
    if (!d->is_ring_member())
        return 0;
    g_node* a = d->first_g_node();
    g_node* b = d->second_g_node();
    return a && b && a->composite && b->composite;
}

int is_symmetry_edge(d_node* d) { return d->d_type == 16 || d->d_type == 17; }

// The rows of t that the rank test flagged dependent.
int has_dependent_row(const constraint_term* t, const std::vector<int>& marks)
{
    // A flag of 0 means dependent. Rows outside marks are passed over, and a term without rows
    // (row_count 0 or -1) reads as independent. With first_row 4, row_count 2 and the flags 1 1 1
    // 1 1 0, row 5 makes the answer 1.
    for (int i = 0; i < t->row_count; ++i) {
        const int row = t->first_row + i;
        if (row >= 0 && row < static_cast<int>(marks.size()) && marks[row] == 0)
            return 1;
    }
    return 0;
}

template <class F>
void for_each_term(term_list& list, F f)
{
    // The list is circular, so the walk ends on coming back to the first link. The link onward is
    // read after f returns: f must not unlink or delete the term it is given.
    for (node_link* n = list.first(); n; n = n->next() == list.first() ? nullptr : n->next())
        f(static_cast<constraint_term*>(n));
}

// One walk of the spreading of over-definition (setting when path is given,
// clearing otherwise).
class over_definition_spread {
public:
    over_definition_spread(numeric_subsystem& s_, int selector_, std::uint32_t done_, std::uint32_t walk_)
        : s(s_), selector(selector_), done(done_), walk(walk_)
    {
    }

    void from(g_node* r, std::vector<d_node*>* path)
    {
        // Depth-first from r over the edges that accept the selector. The setting pass carries in
        // path the edges walked so far and raises status 3 along them. The clearing pass has no
        // path, follows the same edge tests and takes the walk bit off again, so it has to start
        // from the same node once the setting pass has ended.
        if (!r)
            return;
        if (path) {
            if (r->marks & walk)
                return;
            r->marks |= walk | done;
        } else {
            if (!(r->marks & walk))
                return;
            r->marks &= ~walk;
        }
        // A node is finished for this pass when its walk bit already has the value the pass gives
        // it. This is what stops the recursion on cycles, in both passes.
        auto in_walk_state = [&](g_node* o) { return path ? (o->marks & walk) != 0 : (o->marks & walk) == 0; };
        const int loose = r->is_not_geometry() || r->fixing != FIXING_FREE;
        std::vector<incidence_entry*> entries;
        for_each_entry(r->incidence.get(), [&](incidence_entry* e) { entries.push_back(e); });
        for (incidence_entry* e : entries) {
            if (loose ? e->hidden : (!e->partner || e->partner->hidden))
                continue;
            d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
            g_node* o = e->other_node();
            if (!d || !o || !d->accepts(selector) || !in_subsystem(d) || in_walk_state(o))
                continue;
            if (path) {
                // The path holds the edges from the start up to o. Going from q over d1 to a and
                // over d2 to b, with the representative of b at status 3, it is d1, d2 on reaching
                // b: both edges, the nodes q, a and b and their representatives take status 3.
                path->push_back(d);
                if (g_node* ro = s.representative(o); ro && ro->status == 3)
                    for (d_node* p : *path) {
                        p->set_status(3);
                        for (g_node* end : {p->first_g_node(), p->second_g_node()})
                            if (end) {
                                if (g_node* re = s.representative(end))
                                    re->set_status(3);
                                end->set_status(3);
                            }
                    }
            }
            from(o, path);
            if (path)
                path->pop_back();
        }
        auto* entry = static_cast<numeric_geometry_entry*>(r->numeric_entry);
        if (!loose || !entry)
            return;
        // An aliased node leads on to the node its alias names; an entry without alias leads to
        // the members whose alias equals its first_variable. Members with alias 0 are skipped, as
        // 0 stands for no alias.
        if (entry->alias) {
            if (numeric_geometry_entry* a = s.entry_by_code(entry->alias))
                if (a->node && !in_walk_state(a->node))
                    from(a->node, path);
            return;
        }
        for (int i = 0; i < s.member_count(); ++i)
            if (s.members[i].alias && s.members[i].alias == entry->first_variable && s.members[i].node &&
                !in_walk_state(s.members[i].node))
                from(s.members[i].node, path);
    }

    // d (through its replacement) has a constraint entry of this subsystem.
    int in_subsystem(d_node* d)
    {
        // Membership is decided by address: the record must be one of the entries in
        // s.constraints. The test holds just as long as that vector is not refilled or grown after
        // the records were set.
        const void* record = d->numeric_record();
        for (const numeric_constraint_entry& c : s.constraints)
            if (record == &c)
                return 1;
        return 0;
    }

    numeric_subsystem& s;
    int selector;
    // done outlives the clearing pass and tells spread_by_label which nodes an earlier start has
    // reached; walk belongs to one start and is taken off before the next.
    std::uint32_t done;
    std::uint32_t walk;
};

// q has a label of the selector (1 concentric, 3 parallel) to spread along.
int carries_label(const g_node* q, int selector)
{
    const int label = selector == 1 ? q->concentric_label : selector == 3 ? q->parallel_label : 0;
    return label != 0 && q->label_equal(q, selector);
}

// The walk of ring_on_direction_cycle: 1 when it meets a marked node.
int direction_walk(g_node* r, d_node* came_by, std::uint32_t bit, std::vector<g_node*>& visited)
{
    // The walk excludes the edge it came by, not the node: going back over the same edge is no
    // cycle, but a second edge between the same two nodes is. The marked node need not be the
    // start, so a closed chain met further on counts too.
    if (r->marks & bit)
        return 1;
    r->marks |= bit;
    visited.push_back(r);
    int found = 0;
    for_each_active_entry(r->incidence.get(), [&](incidence_entry* e) {
        if (found)
            return;
        d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
        if (!d || d == came_by || !d->accepts(3))
            return;
        if (g_node* o = e->other_node())
            found = direction_walk(o, d, bit, visited);
    });
    return found;
}

}  // namespace

// The comparison is strict: 1000 members are still read, 1001 are not.
int numeric_subsystem::dense_member_limit = 1000;

int numeric_subsystem::rank_where_drawn(int size, const rank_tolerances& tolerances, double& condition, int rank)
{
    // Undoes the shift made by perturb, so that the Jacobian below is taken at the drawn places.
    for (numeric_geometry_entry& e : members)
        if (e.node) {
            e.node->reset_geometry_transform();
            e.node->refresh_value();
        }
    num_matrix j(size, size);
    num_vector limits(variable_count);
    build_jacobian(j, limits);
    // Rows independent here are marked so by the caller; otherwise the first
    // reading stands.
    const rank_reading reading(j, tolerances);
    // A full rank here overrules the caller's reading and brings its own condition number. A
    // lesser rank is discarded, and the rank and condition passed in stay as they were.
    if (reading.rank() != row_count)
        return rank;
    condition = reading.condition();
    return row_count;
}

int numeric_subsystem::analyse(double* condition, int allow_over_defined, int check_all, int numbering_mode,
                               int* near_rank)
{
    const int a = allow_over_defined;
    const int k = check_all;
    const int m = numbering_mode;
    // near_rank works both ways. A nonzero value on entry asks for a perturbed reading; at the end
    // it receives the gap of the last reading, or its entry value when no reading was made. The
    // early returns leave it untouched.
    int g = near_rank ? *near_rank : 0;
    collect_members();
    prune_members();
    outcome = 0;
    if (must_leave())
        return outcome;
    // Beyond the dense limit the part is not read: it stays where it was
    // drawn.
    beyond_dense_limit = member_count() > dense_member_limit;
    if (beyond_dense_limit)
        return outcome;
    drag_as_equation = 1;
    if (abort_poll(0))
        return outcome;
    // order_members reads the centre found by measure_members, and perturb reads the size as well,
    // so the three run in this order.
    measure_members();
    order_members();
    if (g)
        perturb(1.0);

    int release = 1;
    const int R = requires_numeric();
    auto floating = [&]() {
        // The comparison with row_count + 3 spares the walk over the members: too_few_variables
        // asks for at most 3 variables beyond the rows, so a part with 3 or more to spare cannot
        // be short.
        return no_variable_count == 0 && geometry_flag && variable_count < row_count + 3 && too_few_variables();
    };
    if (!R && !k) {
        release = 0;
    } else {
        number_for_analysis(m);
        if (variable_count == 0) {
        } else if (row_count == 0) {
            // Nothing can be dependent without rows. The part then counts as well defined, unless
            // it has no constraints or just angular ones and rigid links, in which case it is
            // left.
            outcome = only_angular_or_rigid() ? 0 : 1;
        } else if ((!a && row_count > variable_count) || (!R && !m && row_count > variable_count) ||
                   (!R && !m && floating()) || (!m && option && ring_on_direction_cycle()) || (!R && !k && !m)) {
            // These parts are left without a rank reading. More rows than variables must hold a
            // dependency (5 rows on 4 variables reach rank 4 at most). That is refused outright
            // when over-definition is not allowed; in numbering mode 0 a part with no numeric need
            // is refused even when it is.
            outcome = 0;
        } else {
            const rank_tolerances tolerances = engine_rank_tolerances();
            const int size = std::max(matrix_size, std::max(row_count, variable_count));
            num_matrix j(size, size);
            num_vector limits(variable_count);
            build_jacobian(j, limits);
            const int perturbed = g;
            // The row flags are formed only where the rows read dependent
            // (forming them costs most of the decomposition).
            std::optional<rank_reading> reading;
            reading.emplace(j, tolerances);
            if (reading->gap() && premove_for_rank()) {
                num_matrix again(size, size);
                num_vector limits_again(variable_count);
                build_jacobian(again, limits_again);
                reading.emplace(again, tolerances);
            }
            int n = reading->rank();
            double c = reading->condition();
            g = reading->gap();
            // The move off special places can itself land on one: a long
            // part turned piece by piece about the box centre may read a
            // dependency its rows do not have. Rows independent at the places
            // as they stood are independent (a dependency of the rows shows at
            // every place), so the part is read there once more.
            if (perturbed && n != row_count && !(g && n + g == row_count))
                n = rank_where_drawn(size, tolerances, c, n);
            // g is the reading's non-positive gap offset: n + g counts
            // the singular values above the last moderate gap.
            if (n == row_count || (g && n + g == row_count)) {
                // Rows read independent are marked so without forming the
                // flags (the padding rows dependent, as the flags read them).
                if (n == row_count) {
                    row_marks.assign(static_cast<std::size_t>(size), 0);
                    std::fill(row_marks.begin(), row_marks.begin() + row_count, 1);
                } else {
                    row_marks = reading->row_flags();
                }
                // Asked again here because the refusal above leaves it out for a nonzero numbering
                // mode and for a part that requires the numeric stage. A floating part keeps
                // outcome 0, and the caller's condition is not written.
                if (!floating()) {
                    if (condition)
                        *condition = c;
                    outcome = 1;
                    // At most one of the three flags ends up set. keeps_its_shape needs an empty
                    // boundary and held_by_boundary a filled one, while free_of_its_own excludes
                    // both and comes last because it reads them.
                    keeps_its_shape = rigid_when_floating(m);
                    held_by_boundary = n == row_count && fixed_by_boundary();
                    free_of_its_own = n == row_count && !keeps_its_shape && !held_by_boundary && !variant &&
                                      variable_count > row_count && points_and_circles_only();
                }
            } else {
                row_marks = reading->row_flags();
                int s = 0;
                for (int i = 0; i < row_count && i < static_cast<int>(row_marks.size()); ++i)
                    s += row_marks[i];
                if (s > 0 && a && m)
                    outcome = classify_dependent() ? 2 : 0;
                // Every row takes part in the dependency (one redundant
                // circuit over the whole part): outcome 0 as before, marked.
                dependent_throughout = outcome == 0 && n > 0 && a && m;
            }
        }
    }
    if (near_rank)
        *near_rank = g;
    for (numeric_geometry_entry& e : members)
        if (e.node)
            e.node->reset_geometry_transform();
    if (release)
        release_numbering();
    return outcome;
}

int local_numeric_subsystem::analyse_with(double* condition, int keep_first_angular_)
{
    // Stored before the analysis because collect_members of this class reads it. With
    // over-definition not allowed and numbering mode 0, the outcome can be 0 or 1 but not 2.
    keep_first_angular = keep_first_angular_;
    return analyse(condition, 0, 1, 0, nullptr);
}

int numeric_subsystem::must_leave()
{
    if (members.empty())
        return 1;
    for (const numeric_constraint_entry& c : constraints) {
        d_node* d = d_node_of(c);
        if (!d)
            continue;
        if (d->d_type == ZEM_DEPENDENCE || is_composite_ring(d))
            return 1;
        // The local collect_members does not look for drag edges, so variant is raised here too.
        // rigid_when_floating, fixed_by_boundary and the free_of_its_own flag read it later.
        if (d->is_drag_edge())
            variant = 1;
    }
    if (member_count() == 1 && members[0].node && members[0].node->kind() == ZEM_SET && constraints.empty())
        return 1;
    int dragged = variant;
    for (const numeric_geometry_entry& b : boundary)
        if (b.node && b.node->drag_state() != 0)
            dragged = 1;
    // With a drag edge in the part or a dragged node on its boundary, one inequality is enough to
    // leave the part.
    if (dragged)
        for (const numeric_constraint_entry& c : constraints)
            if (is_inequality(c))
                return 1;
    return 0;
}

int numeric_subsystem::requires_numeric()
{
    for (const numeric_constraint_entry& c : constraints) {
        if (e_node_of(c))
            return 1;
        d_node* d = d_node_of(c);
        if (!d)
            continue;
        if (is_symmetry_edge(d) || d->distance_group_link() || d->is_drag_edge())
            return 1;
        g_node* first = d->first_g_node();
        g_node* second = d->second_g_node();
        if ((first && first->is_curve()) || (second && second->is_curve()))
            return 1;
        // second is tested for null before the comparison, so that a missing second end does not
        // match a node without a drag partner.
        if (first && first->drag_state() != 0 && second && second == first->drag_partner())
            return 1;
    }
    return 0;
}

int numeric_subsystem::only_angular_or_rigid()
{
    for (const numeric_constraint_entry& c : constraints) {
        d_node* d = d_node_of(c);
        if (!d || !(d->is_angular() || d->is_rigid_link()))
            return 0;
    }
    return 1;
}

int numeric_subsystem::rigid_when_floating(int numbering_mode)
{
    if (boundary_count() || variant || members.empty())
        return 0;
    int points = 0, lines = 0;
    for (numeric_geometry_entry& e : members) {
        if (!e.node)
            return 0;
        const int kind = e.node->kind();
        if (kind == ZEM_POINT) {
            ++points;
        } else if (kind == ZEM_LINE) {
            ++lines;
        } else if (kind == ZEM_CIRCLE && e.freedom_count() == 3 && e.freedom_state(2) == freedom_free &&
                   e.variable_slot(2) >= 0) {
            // A circle's centre moves as a point does; its radius is a
            // variable, so the scale hold took none (a held radius would
            // keep a scale the rows leave free).
            ++points;
        } else {
            return 0;
        }
    }
    // Without a held radius, the scale is held exactly when the rows fix it
    // (no gauge row was added).
    if (!plain_rows_fix_scale())
        return 0;
    // Without two points (or centres) the rigid motions need not all move the
    // variables (lines of one direction do not move along it), and fewer free
    // motions than counted would let a freedom of the part pass for one of
    // them.
    if (points < 2)
        return 0;
    // Numbering mode 0 held a point's position and a line's turn.
    const int translations = numbering_mode == 0 ? 0 : 2;
    const int turns = numbering_mode == 0 && lines ? 0 : 1;
    // Take three points tied by three distances. In a mode other than 0 they have 6 variables and
    // 3 rows, and the 3 left over are 2 translations and 1 turn. In mode 0 one point's position is
    // held, which leaves 4 variables, and 4 - 3 is the single turn.
    return variable_count - row_count == translations + turns;
}

int numeric_subsystem::fixed_by_boundary()
{
    // Equal counts are required because the caller asks at full rank: as many independent rows as
    // variables leave no motion over.
    if (!boundary_count() || variant || members.empty() || variable_count != row_count)
        return 0;
    for (numeric_geometry_entry& e : members) {
        const int k = e.node ? e.node->kind() : -1;
        if (!e.node || e.alias || (k != ZEM_POINT && k != ZEM_LINE && k != ZEM_CIRCLE))
            return 0;
        // A member that is no application geometry (the circle that stands
        // for an equal radius group) is never read for its definedness: its
        // freedoms that no row reads move nothing.
        const int stand_in = e.node->geometry_is_fixed();
        for (int i = 0; i < e.freedom_count(); ++i) {
            if (stand_in && e.freedom_state(i) == freedom_unneeded)
                continue;
            if (e.freedom_state(i) != freedom_free || e.variable_slot(i) < 0)
                return 0;
        }
    }
    // A gauge row would stand for the scale the rows leave free.
    return plain_rows_fix_scale();
}

int numeric_subsystem::points_and_circles_only()
{
    for (numeric_geometry_entry& e : members) {
        const int k = e.node ? e.node->kind() : -1;
        if (!e.node || e.alias || (k != ZEM_POINT && k != ZEM_CIRCLE))
            return 0;
    }
    return !members.empty();
}

int numeric_subsystem::plain_rows_fix_scale()
{
    if (!hold_scale())
        return 0;
    for (term_list* list : {&variable_terms, &inequality_terms, &objective_list})
        if (!list->empty())
            return 0;
    return 1;
}

int numeric_subsystem::too_few_variables()
{
    // Compares the spare variables with k, the free motions the members show together. Two points
    // with different nonzero labels and free positions give T = 4, cut to 3, with Rt = 0 and n =
    // 2, so k = 3: 4 variables are enough for 1 row but not for 2.
    int T = 0, Rt = 0, n = 1, L = 0;
    for (numeric_geometry_entry& e : members) {
        g_node* node = e.node;
        if (!node)
            continue;
        const int kind = node->kind();
        int t = 0;
        for (int i = 0; i < e.freedom_count(); ++i)
            if (is_position_freedom(kind, i) && e.freedom_state(i) == freedom_free)
                ++t;
        const int rf = rotation_freedom(kind);
        const int r = rf >= 0 && rf < e.freedom_count() && e.freedom_state(rf) == freedom_free ? 1 : 0;
        auto labelled = [&](int label, int with_rotation) {
            if (L == 0) {
                L = label;
            } else if (label == L) {
                return;
            } else {
                ++n;
            }
            T += t;
            if (with_rotation)
                Rt += r;
        };
        switch (kind) {
        case ZEM_POINT:
        case ZEM_CIRCLE:
        case geometry_type_circle_variant:
            labelled(node->concentric_label, 0);
            break;
        case ZEM_LINE:
            labelled(node->parallel_label, 1);
            break;
        case ZEM_ELLIPSE:
        case ZEM_PARAMETRIC:
        case ZEM_SET:
            ++n;
            T += t;
            Rt += r;
            break;
        default:
            break;
        }
    }
    Rt = std::min(Rt, 1);
    T = std::min(T, 3);
    // Reached with T = 3 and Rt = 1. A plane figure has three rigid motions, so k comes down from
    // 4 to 3.
    if (Rt + T > 3)
        T -= 1;
    int k = Rt + T;
    // A single group is asked for one motion less: one free point gives T = 2 and k = 1, so its 2
    // variables pass with 1 row and fall short with 2.
    if (n == 1)
        k -= 1;
    return variable_count < row_count + k ? 1 : 0;
}

int numeric_subsystem::ring_on_direction_cycle()
{
    d_node* ring = nullptr;
    for (const numeric_constraint_entry& c : constraints)
        if (d_node* d = d_node_of(c); d && d->is_ring_member()) {
            ring = d;
            break;
        }
    if (!ring || !ring->first_g_node())
        return 0;
    node_mark mark;
    std::vector<g_node*> visited;
    // Passing the ring as the edge come by keeps the walk from crossing it at the first step. The
    // walk leaves its bit on the visited nodes, so the bit is taken off them before the mark is
    // released.
    const int found = direction_walk(ring->first_g_node(), ring, mark.bit(), visited);
    for (g_node* v : visited)
        v->marks &= ~mark.bit();
    mark.release();
    return found;
}

int numeric_subsystem::classify_dependent()
{
    // Everything starts at state 6; mark_over_defined and the spreading then change what belongs
    // to the dependency, and something still at 6 afterwards makes the answer 1. The states are
    // scratch here: they are set to 1 before returning, and row_marks carries the result on.
    set_member_states(6, nullptr);
    for_each_term(active_terms, [&](constraint_term* t) {
        if (has_dependent_row(t, row_marks))
            t->mark_over_defined();
    });
    spread_over_definition();
    for (numeric_constraint_entry& c : constraints) {
        if (!c.constraint || c.constraint->status != 3)
            continue;
        // A constraint that took status 3 by spreading may have independent rows of its own.
        // Clearing the flag of its first row lets mark_dependent find it later without spreading
        // again. An alias is 1-based: alias 3 uses the term of constraints[2].
        constraint_term* t = c.term;
        if (c.alias > 0 && c.alias <= constraint_count())
            t = constraints[c.alias - 1].term;
        if (t && t->row_count > 0 && t->first_row >= 0 && t->first_row < static_cast<int>(row_marks.size()))
            row_marks[t->first_row] = 0;
    }
    int answer = 0;
    for (numeric_geometry_entry& e : members)
        if (e.node && e.node->status == 6)
            answer = 1;
    for (numeric_constraint_entry& c : constraints)
        if (c.constraint && c.constraint->status == 6)
            answer = 1;
    set_member_states(1, nullptr);
    return answer;
}

void numeric_subsystem::mark_dependent(int report)
{
    // Puts members and constraints at 6 first and then overrides those in the dependency. The
    // choice comes from row_marks, so an analysis must have filled the flags before.
    for (numeric_geometry_entry& e : members)
        if (e.node)
            set_node_states(e.node, 6);
    for (numeric_constraint_entry& c : constraints)
        if (c.constraint)
            c.constraint->set_status(6);
    for_each_term(active_terms, [&](constraint_term* t) {
        if (has_dependent_row(t, row_marks))
            t->mark_over_defined();
    });
    for_each_term(inequality_terms, [&](constraint_term* t) {
        // An inequality is judged by its first row alone, and a row_count of -1 keeps it out of
        // the test.
        if (t->row_count != -1 && t->first_row >= 0 && t->first_row < static_cast<int>(row_marks.size()) &&
            row_marks[t->first_row] == 0)
            t->mark_over_defined();
    });
    if (report)
        spread_over_definition();
}

void numeric_subsystem::spread_over_definition()
{
    spread_by_label(1);
    spread_by_label(3);
}

void numeric_subsystem::spread_by_label(int selector)
{
    node_mark done_mark;
    node_mark walk_mark;
    const std::uint32_t done = done_mark.bit();
    over_definition_spread spread(*this, selector, done, walk_mark.bit());
    for (numeric_geometry_entry& e : members) {
        g_node* q = e.node;
        if (!q || (q->marks & done) || !carries_label(q, selector))
            continue;
        g_node* rq = representative(q);
        if (!rq || rq->status != 3)
            continue;
        std::vector<d_node*> path;
        spread.from(q, &path);
        // Walks back over the same nodes and takes the walk bit off, so the next start finds it
        // clear. The done bit stays and keeps those nodes from becoming starts themselves.
        spread.from(q, nullptr);
    }
    walk_mark.release();
    for (numeric_geometry_entry& e : members) {
        if (!e.node)
            continue;
        // done can sit on members, on nodes nested in their lists and on boundary nodes; it is
        // cleared from all three before its mark is released.
        e.node->marks &= ~done;
        if (::member_list* list = e.node->member_list())
            list->clear_mark_recursive(done);
    }
    for (numeric_geometry_entry& e : boundary)
        if (e.node)
            e.node->marks &= ~done;
    done_mark.release();
}

int numeric_subsystem::count_freedoms()
{
    // A budget of directions (A), radii (C) and the remaining freedoms (B), which the constraints
    // draw on. A node with 3 freedoms, no direction and 1 radius adds 2 to B and 1 to C. N counts
    // the members that are neither variable nodes nor distance groups.
    int A = 0, B = 0, C = 0, N = 0;
    collect_members();
    if (members.empty())
        return 0;
    prune_members();
    for (numeric_geometry_entry& e : members) {
        g_node* g = e.node;
        if (!g)
            continue;
        if (!g->is_variable_node() && !g->is_distance_group())
            ++N;
        const int d = g->has_direction() ? 1 : 0;
        const int rr = g->radius_count();
        A += d;
        B += g->freedoms - d - rr;
        C += rr;
    }
    for (numeric_constraint_entry& c : constraints) {
        constraint_node* cn = c.constraint;
        if (!cn)
            continue;
        if (cn->hold_word)
            return 0;
        if (d_node* d = cn->as_d_node()) {
            if (d->is_angular())
                A -= 1;
            else
                B -= d->freedom_count();
        } else if (cn->as_r_node()) {
            C -= 1;
        } else if (e_node* e = cn->as_e_node()) {
            if (e->is_inequality())
                return 0;
            if (e->is_linear()) {
                if (e->is_angle_equation())
                    A -= 1;
                else
                    B -= 1;
                continue;
            }
            // An equation that is not linear takes at most one from each kind, however many terms
            // it has; the kind is that of the constraint its variable is bound to. One over two
            // distances and an angle lowers A and B by 1 each and leaves C.
            int mark_a = 0, mark_b = 0, mark_c = 0;
            for (int i = 0; i < e->term_count(); ++i) {
                equation_term* t = e->term(i);
                v_node* v = t ? t->variable() : nullptr;
                if (!v)
                    continue;
                for (numeric_geometry_entry& m : members) {
                    if (m.node != v || !m.node->is_variable_node())
                        continue;
                    constraint_node* bound = v->bound_constraint();
                    if (!bound)
                        continue;
                    if (d_node* bd = bound->as_d_node()) {
                        if (bd->is_angular())
                            mark_a = 1;
                        else
                            mark_b = 1;
                    } else if (bound->as_r_node()) {
                        mark_c = 1;
                    }
                }
            }
            A -= mark_a;
            B -= mark_b;
            C -= mark_c;
        }
    }
    // A shortage in B may be covered by what is left in A and C: A = 1, B = -1, C = 0 passes. A
    // shortage in A or C is not made up from elsewhere.
    if (A >= 0 && C >= 0 && (B >= 0 || A + B + C >= 0))
        return 15;
    if (!members.empty() && members[0].node && members[0].node->kind() == ZEM_LINE && A < 0 && B == 0 && N == 1)
        return 14;
    return 0;
}
