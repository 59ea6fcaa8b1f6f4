// Autoconstrain: constraints of one type that the sketch nearly satisfies
// already (concentric, parallel, perpendicular, coincident, tangent,
// identical, equal radius), between pairs with an under-defined geometry,
// one geometry per label class. Each candidate is tried in a trial
// evaluation; one the system takes without becoming more over defined is
// offered to the host, which adopts it by adding that dimension inside the
// callback. No candidate stays in the graph after the call.

#include "evaluation/candidate_entry.h"

#include "evaluation/evaluation_lists.h"
#include "geometry/geometry_object_closest.h"
#include "geometry/geometry_object_predicates.h"
#include "geometry/measurement.h"
#include "geometry/pair_attachments.h"
#include "interface/zem_codes.h"
#include "model/abort_poll.h"
#include "model/d_node.h"
#include "model/dimension_check.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/help_location.h"
#include "model/internal_dimension.h"
#include "model/node_geometry.h"
#include "model/node_heap.h"
#include "model/system_core.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using evaluation::append_all;
using evaluation::move_to_back;

namespace {

constexpr int under_defined = 9;
constexpr int max_pairs = 20;

// The lower number is tried first, so a type with -1 comes out before one with 0, and the type at
// index 3, with 4, comes last. A type outside 0 to 12 counts as 0 and does not touch the table.
int type_priority(int d_type)
{
    static const int table[13] = {0, 1, -1, 4, -1, -1, -1, -1, -1, -1, 3, 2, -1};
    return d_type >= 0 && d_type < 13 ? table[d_type] : 0;
}

int line_count(const candidate_entry& e)
{
    return (e.g1 && e.g1->kind() == ZEM_LINE ? 1 : 0) + (e.g2 && e.g2->kind() == ZEM_LINE ? 1 : 0);
}

int same_by_label(g_node* a, g_node* b) { return a == b || (a && b && a->same_identical_label(b)); }

int is_point_or_line(const g_node* g) { return g->kind() == ZEM_POINT || g->kind() == ZEM_LINE; }

// The candidate order: -1 when x goes first.
int autoconstrain_rank(const candidate_entry& x, const candidate_entry& y, double tol)
{
    // The smaller weight wins here, as do the lower type priority, the fewer lines and the
    // geometry that is not fixed, the reverse of candidate_rank() for autodimensioning.
    // Differences up to tol are ties and pass the decision on.
    if (std::fabs(x.weight - y.weight) > tol)
        return x.weight < y.weight ? -1 : 1;
    const int px = type_priority(x.candidate->d_type);
    const int py = type_priority(y.candidate->d_type);
    if (px != py)
        return px < py ? -1 : 1;
    const int lx = line_count(x);
    const int ly = line_count(y);
    if (lx != ly)
        return lx < ly ? -1 : 1;
    if (x.g1->is_fixed() != y.g1->is_fixed())
        return x.g1->is_fixed() ? 1 : -1;
    if (x.g2 && y.g2 && x.g2->is_fixed() != y.g2->is_fixed())
        return x.g2->is_fixed() ? 1 : -1;
    g_node* ox[2];
    g_node* oy[2];
    const int t = compare_candidate_geometries(x, y, ox, oy);
    if (t != 0)
        return t == -1 ? -1 : 1;
    // The larger value goes first. With tol 0.01, 2.0 comes out before 1.5, while 2.0 and 2.005
    // tie and are told apart by serial number.
    if (std::fabs(x.candidate->value - y.candidate->value) > tol)
        return x.candidate->value > y.candidate->value ? -1 : 1;
    if (x.serial != y.serial)
        return x.serial < y.serial ? -1 : 1;
    return 0;
}

// The order depends on a tolerance given per call, which a plain function such as
// candidate_order() could not receive. The base therefore gets no comparison function and
// compare() is overridden.
class autoconstrain_heap : public node_heap {
public:
    explicit autoconstrain_heap(double tolerance_) : node_heap(nullptr, dispose_candidate), tolerance(tolerance_) {}

protected:
    int compare(void* x, void* y) override
    {
        return autoconstrain_rank(*static_cast<candidate_entry*>(x), *static_cast<candidate_entry*>(y), tolerance) >
                       0
                   ? 1
                   : 0;
    }

private:
    double tolerance;
};

// One autoconstrain call.
class autoconstrain_run {
public:
    autoconstrain_run(system_core& core_, double t1_, double t2_, int type_)
        : core(core_), t1(t1_), t2(t2_), type(type_)
    {
    }

    int prepare();
    void select(g_node* g, node_list& back, int set_number);
    int generate();
    int restore_candidate_nodes();
    int try_candidates(int limit);
    void add_candidate(internal_dimension* candidate, g_node* a, g_node* b);
    void close_pair(g_node* a, g_node* b);
    int over_definition_count() const;
    int fully_defined() const;
    // The set a candidate was taken out of, or null.
    g_node* set_of(g_node* g) const
    {
        for (const auto& m : members)
            if (m.first == g)
                return m.second;
        return nullptr;
    }

    system_core& core;
    // t1 bounds the gap in close_pair() and goes to the geometry tests. t2 goes to those tests
    // that take a second tolerance and also decides ties in the heap.
    double t1, t2;
    int type;
    long serial = 0;
    // Flags indexed by label number and grown on demand by seen(). Positive labels of the wanted
    // type go to label_seen, negative ones without their sign to perpendicular_seen.
    std::vector<char> identical_seen;
    std::vector<char> label_seen;
    std::vector<char> perpendicular_seen;
    // The sets of the main list by number (from 1).
    std::vector<g_node*> sets;
    // Members chosen as candidates, with their sets.
    std::vector<std::pair<g_node*, g_node*>> members;
};

int seen(std::vector<char>& flags, int label)
{
    // Labels of 0 or less have no class and count as unseen. A label past the end grows the vector
    // to label + 1 entries, so 5 gives indices 0 to 5 with the new ones clear.
    if (label <= 0)
        return 0;
    if (static_cast<std::size_t>(label) >= flags.size())
        flags.resize(static_cast<std::size_t>(label) + 1, 0);
    return flags[static_cast<std::size_t>(label)];
}

void mark_seen(std::vector<char>& flags, int label)
{
    if (label <= 0)
        return;
    // Called for its side effect of growing flags, so that the write below stays in bounds.
    seen(flags, label);
    flags[static_cast<std::size_t>(label)] = 1;
}

int autoconstrain_run::over_definition_count() const
{
    // The candidate list is counted too, so over definition that shows up on the trial node itself
    // also enters the comparison with limit in try_candidates().
    return constraint_list::overdefining_count(core.d_node_list) +
           constraint_list::overdefining_count(core.internal_d_node_list) +
           constraint_list::overdefining_count(core.candidate_lists[0]);
}

int autoconstrain_run::fully_defined() const
{
    int under = 0;
    // While a trial stands, geometry can sit in the work lists instead of the main list, so four
    // lists are searched, sets included.
    for (const g_node_list* l : {&core.geometry_list, &core.work_lists[1], &core.work_lists[2], &core.fourth_work_list})
        l->for_each_recursive([&](g_node* g) {
            if (!g->is_not_geometry() && !g->geometry_is_fixed() && g->status == under_defined)
                under = 1;
        });
    return !under;
}

void autoconstrain_run::select(g_node* g, node_list& back, int set_number)
{
    // Whichever path is taken, g is moved once, to back or to the candidate list. prepare() relies
    // on this to drain its work list, and the loop over set members to leave held empty.
    g_node_list& candidates = *core.candidate_geometry_list;
    if (g->is_not_geometry() || g->geometry_is_fixed()) {
        move_to_back(g, back);
        return;
    }
    if (::member_list* list = g->member_list()) {
        if (list->first()) {
            sets.push_back(g);
            move_to_back(g, back);
            std::vector<g_node*> taken;
            // The members are copied out first because the recursion relinks them, which would
            // upset a walk over the live list.
            list->for_each([&](node_link* n) { taken.push_back(static_cast<g_node*>(n)); });
            for (g_node* m : taken) {
                work_list held;
                move_to_back(m, held);
                select(m, *list, static_cast<int>(sets.size()));
            }
            return;
        }
        move_to_back(g, back);
        return;
    }
    const int identical = g->identical_label;
    if (identical <= 0 || seen(identical_seen, identical)) {
        move_to_back(g, back);
        return;
    }
    // Perpendicular candidates are chosen by parallel label: two lines of one parallel class would
    // ask for equivalent perpendicular constraints, so one stands for the class.
    const int t = type == ZEM_PERPENDICULAR ? ZEM_PARALLEL : type;
    if (t == ZEM_CONCENTRIC || t == ZEM_PARALLEL || t == ZEM_EQUAL_RADIUS) {
        const int label = g->label(t);
        if (label == 0) {
            move_to_back(g, back);
            mark_seen(identical_seen, identical);
            return;
        }
        // A label of -3 is looked up as perpendicular_seen[3] and leaves label_seen[3] alone, so a
        // geometry labelled 3 can still be chosen beside it.
        std::vector<char>& flags = label < 0 ? perpendicular_seen : label_seen;
        const int index = label < 0 ? -label : label;
        if (seen(flags, index)) {
            move_to_back(g, back);
            mark_seen(identical_seen, identical);
            return;
        }
        mark_seen(flags, index);
    } else if ((type == ZEM_TANGENT && g->kind() == ZEM_POINT) || (type == ZEM_IDENTICAL && g->kind() == ZEM_PARAMETRIC)) {
        move_to_back(g, back);
        mark_seen(identical_seen, identical);
        return;
    }
    mark_seen(identical_seen, identical);
    move_to_back(g, candidates);
    if (set_number > 0)
        members.emplace_back(g, sets[static_cast<std::size_t>(set_number) - 1]);
}

int autoconstrain_run::prepare()
{
    // With state 6 set, an autoconstrain() call from inside the callback returns at once and an
    // autodimension() call answers ZEM_AUTODIM_NOT_EVALUATED.
    core.evaluation_state = 6;
    delete core.candidate_heap;
    core.candidate_heap = new autoconstrain_heap(t2);
    delete core.candidate_geometry_list;
    core.candidate_geometry_list = new g_node_list(&core);
    core.pending_internal_d_node = nullptr;
    core.pending_internal_r_node = nullptr;
    core.geometry_list.for_each_recursive([](g_node* g) { g->marks = 0; });
    if (!core.trial_evaluation())
        return -1;
    // The over definition the sketch has before a candidate is added, read while the trial results
    // stand. It is the ceiling the later trials must not exceed.
    const int limit = over_definition_count();
    core.undo_reductions();
    // The list is parked in a work list and drained from the front, so select() can append to
    // geometry_list without meeting its own output again.
    append_all(core.geometry_list, core.work_lists[1]);
    while (node_link* n = core.work_lists[1].first())
        select(static_cast<g_node*>(n), core.geometry_list, 0);
    return limit;
}

void autoconstrain_run::add_candidate(internal_dimension* candidate, g_node* a, g_node* b)
{
    // Held here until the entry takes it, so a candidate the check refuses is deleted on return.
    std::unique_ptr<internal_dimension> owned(candidate);
    if (check_dimension(core, nullptr, candidate, a, b, nullptr, nullptr) == ZEM_CHECK_NOT_POSSIBLE)
        return;
    auto* e = new candidate_entry;
    e->candidate = owned.release();
    e->g1 = a;
    e->g2 = b;
    e->serial = serial++;
    core.candidate_heap->push(e);
}

void autoconstrain_run::close_pair(g_node* a, g_node* b)
{
    frustum_geometry* fa = a->frustum();
    frustum_geometry* fb = b->frustum();
    if (!fa || !fb)
        return;
    if (is_point_or_line(a) && is_point_or_line(b)) {
        // generate() has put the lower kind first, so for a point and a line it is the point that
        // is measured against the line. The gap must be strictly below t1.
        vector2 p;
        fa->position(p, 1);
        if (distance_to_geometry(p, *fb) < t1)
            add_candidate(new internal_dimension(type, 0.0), a, b);
        return;
    }
    help_location* first[2 * max_pairs] = {};
    help_location* second[2 * max_pairs] = {};
    const int n = pair_attachments(*fa, *fb, first, second, max_pairs);
    // Runs to n and not just to 20, since the help locations are owned here: for n = 23 the last
    // three pairs are wrapped and freed without becoming candidates.
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<help_location> la(first[i]);
        std::unique_ptr<help_location> lb(second[i]);
        if (i >= max_pairs)
            continue;
        vector2 pa, pb;
        la->location(pa);
        lb->location(pb);
        if ((pa - pb).length() >= t1)
            continue;
        auto* c = new internal_help_point_dimension(type);
        if (!is_point_or_line(a))
            c->set_attachment(la.release(), a->geometry.get());
        if (!is_point_or_line(b))
            c->set_second_attachment(lb.release(), b->geometry.get());
        add_candidate(c, a, b);
    }
}

int autoconstrain_run::generate()
{
    std::vector<g_node*> list;
    core.candidate_geometry_list->for_each([&](node_link* n) { list.push_back(static_cast<g_node*>(n)); });
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            if (abort_poll(0))
                return 0;
            g_node* a = list[i];
            g_node* b = list[j];
            // If neither side is under defined, a constraint between them finds no freedom to take
            // up.
            if (same_by_label(a, b) || (a->status != under_defined && b->status != under_defined))
                continue;
            if (a->kind() > b->kind())
                std::swap(a, b);
            if (!autoconstrain_type_applies(type, a->kind(), b->kind()))
                continue;
            // Members of one set are not constrained against each other. Two geometries outside
            // sets both give null, which must not pass for a common set.
            g_node* set_a = set_of(a);
            if (set_a && set_a == set_of(b))
                continue;
            frustum_geometry* fa = a->frustum();
            frustum_geometry* fb = b->frustum();
            if (!fa || !fb)
                continue;
            switch (type) {
            case ZEM_CONCENTRIC:
                if (positions_coincide(*fa, *fb, t1, t2))
                    add_candidate(new internal_dimension(ZEM_CONCENTRIC, 0.0), a, b);
                break;
            case ZEM_PARALLEL:
                if (are_parallel(*fa, *fb, t1, t2))
                    add_candidate(new internal_dimension(ZEM_PARALLEL, 0.0), a, b);
                break;
            case ZEM_PERPENDICULAR:
                if (are_perpendicular(*fa, *fb, t1, t2))
                    add_candidate(new internal_dimension(ZEM_PERPENDICULAR, 0.0), a, b);
                break;
            case ZEM_COINCIDENT:
            case ZEM_TANGENT:
                close_pair(a, b);
                break;
            case ZEM_IDENTICAL:
                // Identity is what gets tested, but the constraint proposed for it is a
                // coincidence.
                if (geometries_identical(*fa, *fb, t1, t2))
                    add_candidate(new internal_dimension(ZEM_COINCIDENT, 0.0), a, b);
                break;
            case ZEM_EQUAL_RADIUS:
                if (radii_equal(*fa, *fb, t1))
                    add_candidate(new internal_dimension(ZEM_EQUAL_RADIUS, 0.0), a, b);
                break;
            default:
                break;
            }
        }
    return abort_poll(0) ? 0 : 1;
}

int autoconstrain_run::restore_candidate_nodes()
{
    // Chosen members return to their own sets here; without this step append_all() would leave
    // them in the main list. After a failed prepare() there is nothing to move.
    if (core.candidate_geometry_list) {
        for (const auto& m : members)
            if (::member_list* list = m.second->member_list())
                move_to_back(m.first, *list);
        members.clear();
        append_all(*core.candidate_geometry_list, core.geometry_list);
        delete core.candidate_geometry_list;
        core.candidate_geometry_list = nullptr;
    }
    return abort_poll(0) ? 0 : 1;
}

int autoconstrain_run::try_candidates(int limit)
{
    if (abort_poll(0))
        return 0;
    while (core.candidate_heap->count()) {
        if (abort_poll(0))
            break;
        std::unique_ptr<candidate_entry> e(static_cast<candidate_entry*>(core.candidate_heap->pop()));
        // Checked again because a dimension adopted since generation may have made this one
        // impossible.
        if (check_dimension(core, nullptr, e->candidate, e->g1, e->g2, nullptr, nullptr) == ZEM_CHECK_NOT_POSSIBLE)
            continue;
        internal_dimension* candidate = e->candidate;
        // The trial node has the candidate now, so the entry lets go of it before it is destroyed.
        e->candidate = nullptr;
        auto* d = new d_node(candidate, e->g1, e->g2, &core.candidate_lists[0], candidate->d_type, nullptr);
        d->reset();
        d->update_configuration();
        core.pending_internal_d_node = d;
        if (!core.trial_evaluation()) {
            core.erase_pending_trial();
            break;
        }
        const int over = over_definition_count();
        // An equal count still passes: with limit 2, a trial that counts 2 is offered and one that
        // counts 3 is not.
        if ((d->status == 7 || d->status == 10) && over <= limit) {
            // Offered while pending: a host that adds this dimension inside
            // the callback makes it its own, and later trials count it.
            candidate->report(e->g1, e->g2, e->g1->geometry.get(), e->g2->geometry.get());
            const int complete = fully_defined();
            core.undo_reductions();
            // A pending pointer that is still set means the host did not adopt the dimension. If
            // it was adopted, the node stays and its count becomes the new limit, which cannot
            // rise because over <= limit held.
            if (core.pending_internal_d_node)
                core.erase_pending_trial();
            else
                limit = over;
            if (complete)
                break;
            continue;
        }
        core.undo_reductions();
        core.erase_pending_trial();
        if (!core.trial_evaluation())
            break;
    }
    core.candidate_heap->clear();
    return abort_poll(0) ? 0 : 1;
}

}  // namespace

void system_core::autoconstrain(double t1, double t2, int type)
{
    // Not from inside a callback of a proposing call.
    if (evaluation_state == 5 || evaluation_state == 6 || abort_poll(1))
        return;
    autoconstrain_run run(*this, t1, t2, type);
    const int limit = run.prepare();
    int ok = limit >= 0;
    if (ok) {
        // The trial in prepare() left the transform mode at 1; the pairs are measured in mode 0.
        set_node_transform_mode(0);
        ok = run.generate();
        // Called even when generation was aborted, because the geometry has to leave the candidate
        // list either way.
        const int restored = run.restore_candidate_nodes();
        ok = ok && restored && run.try_candidates(limit);
    } else {
        run.restore_candidate_nodes();
    }
    if (!ok) {
        abandon_autodimension();
    } else if (candidate_heap) {
        candidate_heap->clear();
        delete candidate_heap;
        candidate_heap = nullptr;
    }
    pending_internal_d_node = nullptr;
    reset_system(0, 0, 1);
    set_node_transform_mode(0);
}
