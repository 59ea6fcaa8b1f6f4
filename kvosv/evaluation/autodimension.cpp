// Autodimensioning: after an evaluation the engine proposes dimensions for the
// geometry that is still under defined. Candidates (radii, angles, distances,
// distances along a direction) are generated between the geometries, checked
// and weighed by the application, then tried one at a time in order of weight:
// a candidate that comes out solved in a trial evaluation is offered to the
// application, which accepts it by adding that dimension inside the callback.

#include "evaluation/candidate_entry.h"
#include "evaluation/evaluation_lists.h"
#include "geometry/pair_attachments.h"
#include "interface/zem_codes.h"
#include "model/abort_poll.h"
#include "model/d_node.h"
#include "model/dimension_check.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/help_location.h"
#include "model/incidence.h"
#include "model/internal_dimension.h"
#include "model/node_geometry.h"
#include "model/node_heap.h"
#include "model/r_node.h"
#include "model/system_core.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

// Declared ahead because the mask records take a run by reference, while the run is handed the
// mask in turn.
class autodimension_run;

using evaluation::append_all;
using evaluation::move_to_back;

namespace {

// The number of attachment pairs turned into candidates for two geometries. The arrays that
// receive them hold twice as many, and queue_attached() frees the surplus.
constexpr int max_pairs = 20;
constexpr int under_defined = 9;

// The mask kind of a geometry: 0 point, 1 line, 2 circle, 3 ellipse, 4
// parametric; -1 for anything else.
int mask_kind(const g_node* g)
{
    const int k = g->kind();
    if (k == geometry_type_circle_variant)
        return ZEM_CIRCLE;
    return k >= ZEM_POINT && k <= ZEM_PARAMETRIC ? k : -1;
}

int is_point_or_line(const g_node* g) { return g->kind() == ZEM_POINT || g->kind() == ZEM_LINE; }

int is_circle(const g_node* g) { return g->kind() == ZEM_CIRCLE || g->kind() == geometry_type_circle_variant; }

int type_priority(int d_type)
{
    // The higher number is tried first, so at equal weight a radius (4) comes before an angle (1),
    // and types not listed, such as distances, come last.
    switch (d_type) {
    case ZEM_RADIUS:
        return 4;
    case ZEM_MAJOR_RADIUS:
        return 3;
    case ZEM_MINOR_RADIUS:
        return 2;
    case ZEM_ANGLE:
        return 1;
    default:
        return 0;
    }
}

// Calls f(g) for every candidate geometry in list order, members of a set
// standing in for the set.
template <class F>
void for_each_candidate_geometry(const g_node_list& list, F f)
{
    // Sets come out flattened: the recursive walk also meets nested sets, which are skipped
    // because their members are visited themselves. An empty set yields nothing.
    list.for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        if (::member_list* members = g->member_list()) {
            members->for_each_recursive([&](g_node* m) {
                if (!m->member_list())
                    f(m);
            });
            return;
        }
        f(g);
    });
}

}  // namespace

namespace {

int line_count(const candidate_entry& e)
{
    return (e.g1 && e.g1->kind() == ZEM_LINE ? 1 : 0) + (e.g2 && e.g2->kind() == ZEM_LINE ? 1 : 0);
}

// -1 when x comes out first, 1 when y does.
int candidate_rank(const candidate_entry& x, const candidate_entry& y)
{
    // One tolerance serves both weights and values. The larger weight wins; within the tolerance
    // the higher type priority, the larger number of lines and then fixed geometry go first.
    const double tol = active_settings().res_angular;
    if (std::fabs(x.weight - y.weight) > tol)
        return x.weight > y.weight ? -1 : 1;
    const int px = type_priority(x.candidate->d_type);
    const int py = type_priority(y.candidate->d_type);
    if (px != py)
        return px > py ? -1 : 1;
    const int lx = line_count(x);
    const int ly = line_count(y);
    if (lx != ly)
        return lx > ly ? -1 : 1;
    const int fx = x.g1->is_fixed();
    const int fy = y.g1->is_fixed();
    if (fx != fy)
        return fx ? -1 : 1;
    if (x.g2 && y.g2 && x.g2->is_fixed() != y.g2->is_fixed())
        return x.g2->is_fixed() ? -1 : 1;
    g_node* ox[2];
    g_node* oy[2];
    // ox and oy receive the geometries of both entries in the order in which the sort keys are
    // compared further down. A result of -1 puts y first, the opposite of its use in
    // autoconstrain_rank().
    const int t = compare_candidate_geometries(x, y, ox, oy);
    g_node* x1 = ox[0];
    g_node* x2 = ox[1];
    g_node* y1 = oy[0];
    g_node* y2 = oy[1];
    if (t == -1)
        return 1;
    if (t != 0)
        return -1;
    // The smaller value wins, so with all earlier tests tied a value of 10 is tried before 25.
    if (std::fabs(x.candidate->value - y.candidate->value) > tol)
        return x.candidate->value < y.candidate->value ? -1 : 1;
    if (x1 != y1)
        return x1->sort_key() < y1->sort_key() ? -1 : 1;
    if (x2 != y2 && x2 && y2)
        return x2->sort_key() < y2->sort_key() ? -1 : 1;
    if (x.serial != y.serial)
        return x.serial < y.serial ? -1 : 1;
    return 0;
}

int candidate_order(void* x, void* y)
{
    // The heap asks whether x has to come after y, so a tie answers 0.
    return candidate_rank(*static_cast<candidate_entry*>(x), *static_cast<candidate_entry*>(y)) > 0 ? 1 : 0;
}

}  // namespace

// A mask record: which candidates the next autodimension call generates.
class autodim_mask {
public:
    // The base record generates nothing. A derived record overrides the radius part, the pair part
    // or both, and a call for a part it does not override has no effect.
    explicit autodim_mask(int kind_ = ZEM_ADD_DISTANCE) : kind(kind_) {}
    virtual ~autodim_mask() = default;
    virtual void radius_candidates(autodimension_run&, const g_node_list&, int /*kind*/, int /*d_type*/) {}
    virtual void pair_candidates(autodimension_run&, const g_node_list&, int /*kind1*/, int /*kind2*/,
                                 int /*column*/)
    {
    }
    virtual int mask_code() const { return -1; }
    // Whether the record names g (the records of an erased geometry go);
    // a record may first drop the parts that name it.
    virtual int names(g_node* g) { return line == g; }

    // 0 none, 1 fixed direction, 2 perpendicular to a line, 3 parallel to a line.
    int direction_mode = 0;
    // In mode 0 the run ignores direction and line. In modes 2 and 3 the direction is read from
    // the line at generation time, not when the mask is added.
    vector2 direction;
    g_node* line = nullptr;
    int kind;
};

// The candidate generation of one autodimension call.
class autodimension_run {
public:
    explicit autodimension_run(system_core& core_) : core(core_) {}

    // The candidate's value is what the check measures first: the value the
    // trial constraint then holds.
    void queue_candidate(internal_dimension* candidate, g_node* g1, g_node* g2);
    // One help-point candidate per attachment pair (at most max_pairs), each
    // attached to the geometries that are not points or lines.
    template <class Make>
    void queue_attached(g_node* a, g_node* b, help_location** first, help_location** second, int n, Make make);
    void radius_candidate(int d_type, g_node* g);
    void pair_candidates(int column, g_node* a, g_node* b, const autodim_mask* mask);
    void distance_candidates(g_node* a, g_node* b);
    void directed_candidates(int kind, const vector2& direction, g_node* line, g_node* a, g_node* b);
    void angle_candidate(g_node* a, g_node* b);

    system_core& core;
    // Set once a mask table exists; radius_candidate() then leaves out geometry that is not under
    // defined.
    int from_masks = 0;
    long serial = 0;
};

namespace {

// Compares without regard to order: a wanted pair 0 and 1 matches both (0, 1) and (1, 0).
int kinds_pair(int k1, int k2, int a, int b) { return (a == k1 && b == k2) || (a == k2 && b == k1); }

class all_mask : public autodim_mask {
public:
    using autodim_mask::autodim_mask;
    void radius_candidates(autodimension_run& run, const g_node_list& list, int kind, int d_type) override
    {
        for_each_candidate_geometry(list, [&](g_node* g) {
            if (mask_kind(g) == kind)
                run.radius_candidate(d_type, g);
        });
    }
    void pair_candidates(autodimension_run& run, const g_node_list& list, int k1, int k2, int column) override
    {
        // For equal kinds j starts after i, so a pair comes once. For different kinds it starts at
        // 0, since the partner may lie earlier: in the list line, point, line with kinds 0 and 1,
        // the point at index 1 meets indices 0 and 2.
        std::vector<g_node*> all;
        for_each_candidate_geometry(list, [&](g_node* g) { all.push_back(g); });
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = k1 == k2 ? i + 1 : 0; j < all.size(); ++j)
                if (mask_kind(all[i]) == k1 && mask_kind(all[j]) == k2)
                    run.pair_candidates(column, all[i], all[j], this);
    }
    int mask_code() const override { return ZEM_ADM_ALL; }
};

// The two geometries of every active symmetry, from each candidate geometry
// of the first kind.
class symmetric_pairs_mask : public autodim_mask {
public:
    using autodim_mask::autodim_mask;
    void pair_candidates(autodimension_run& run, const g_node_list& list, int k1, int, int column) override
    {
        for_each_candidate_geometry(list, [&](g_node* g) {
            if (mask_kind(g) != k1)
                return;
            // A symmetry can be reached from both of its geometries; accepting it only from the
            // first keeps it from coming twice. The second kind needs no test, as add_record
            // stores this record for equal kinds only.
            for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
                d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
                if (d && d->d_type == ZEM_SYMMETRIC && d->first_g_node() == g && d->second_g_node())
                    run.pair_candidates(column, d->first_g_node(), d->second_g_node(), this);
            });
        });
    }
    int mask_code() const override { return ZEM_ADM_SYMMETRIC_PAIRS; }
};

class from_geometry_mask : public autodim_mask {
public:
    from_geometry_mask(int kind_, std::vector<g_node*> given_) : autodim_mask(kind_), given(std::move(given_)) {}
    void pair_candidates(autodimension_run& run, const g_node_list& list, int k1, int k2, int column) override
    {
        // p comes from the candidates and q from the given geometries. A fixed geometry is not in
        // the candidate list, but as q it can still serve as the reference to measure from.
        for_each_candidate_geometry(list, [&](g_node* p) {
            const int kp = mask_kind(p);
            if (kp != k1 && kp != k2)
                return;
            for (g_node* q : given)
                if (q != p && kinds_pair(k1, k2, kp, mask_kind(q)))
                    run.pair_candidates(column, p, q, this);
        });
    }
    int mask_code() const override { return ZEM_ADM_FROM_G; }
    int names(g_node* g) override { return line == g || std::find(given.begin(), given.end(), g) != given.end(); }
    std::vector<g_node*> given;
};

class among_geometry_mask : public autodim_mask {
public:
    among_geometry_mask(int kind_, std::vector<g_node*> given_) : autodim_mask(kind_), given(std::move(given_)) {}
    void radius_candidates(autodimension_run& run, const g_node_list&, int, int d_type) override
    {
        // The candidate list is not used. The given geometries are passed on as they are, and
        // radius_candidate() turns away those of the wrong kind or status.
        for (g_node* g : given)
            run.radius_candidate(d_type, g);
    }
    void pair_candidates(autodimension_run& run, const g_node_list&, int k1, int k2, int column) override
    {
        for (std::size_t i = 0; i < given.size(); ++i)
            for (std::size_t j = k1 == k2 ? i + 1 : 0; j < given.size(); ++j)
                if (i != j && mask_kind(given[i]) == k1 && mask_kind(given[j]) == k2)
                    run.pair_candidates(column, given[i], given[j], this);
    }
    int mask_code() const override { return ZEM_ADM_INTER_G; }
    int names(g_node* g) override { return line == g || std::find(given.begin(), given.end(), g) != given.end(); }
    std::vector<g_node*> given;
};

class symmetry_axes_mask : public autodim_mask {
public:
    symmetry_axes_mask(int kind_, std::vector<g_node*> axes_) : autodim_mask(kind_), axes(std::move(axes_)) {}
    void pair_candidates(autodimension_run& run, const g_node_list&, int k1, int k2, int column) override
    {
        // Walks the constraints instead of the candidates, because it is the symmetry that knows
        // its axis. An empty axes list lets every axis through.
        run.core.d_node_list.for_each([&](node_link* n) {
            d_node* d = static_cast<constraint_node*>(n)->as_d_node();
            if (!d || d->d_type != ZEM_SYMMETRIC)
                return;
            g_node* axis = d->axis_node();
            if (!axis || (!axes.empty() && std::find(axes.begin(), axes.end(), axis) == axes.end()))
                return;
            for (g_node* g : {d->first_g_node(), d->second_g_node()})
                if (g && kinds_pair(k1, k2, mask_kind(axis), mask_kind(g)))
                    run.pair_candidates(column, axis, g, this);
        });
    }
    int mask_code() const override { return ZEM_ADM_FROM_SYMMETRY_AXES; }
    int names(g_node* g) override { return line == g || std::find(axes.begin(), axes.end(), g) != axes.end(); }
    std::vector<g_node*> axes;
};

class between_pairs_mask : public autodim_mask {
public:
    using autodim_mask::autodim_mask;
    void pair_candidates(autodimension_run& run, const g_node_list&, int, int, int column) override
    {
        for (const auto& p : pairs)
            run.pair_candidates(column, p.first, p.second, this);
    }
    int mask_code() const override { return ZEM_ADM_BETWEEN_PAIRS; }
    int names(g_node* g) override
    {
        // This query changes the record: pairs with g are dropped one by one while the record
        // stays for the others, even when none is left. The whole record goes only if its
        // directing line is g.
        pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                                   [g](const std::pair<g_node*, g_node*>& p) { return p.first == g || p.second == g; }),
                    pairs.end());
        return line == g;
    }
    std::vector<std::pair<g_node*, g_node*>> pairs;
};

}  // namespace

// The radius table (three lists) and the pair table (kind1 x 10 + kind2 x 2 +
// column).
struct autodim_mask_table {
    // Built with 3 lists for radii and 50 for pairs. The highest pair index is 4 x 10 + 4 x 2 + 1
    // = 49; an angle between a line (1) and a circle (2) would be 10 + 4 + 1 = 15.
    explicit autodim_mask_table(int lists) : entries(lists) {}
    std::vector<std::vector<std::unique_ptr<autodim_mask>>> entries;
};

namespace {

autodim_mask_table*& radius_table(system_core& core)
{
    // The core's slot is viewed as the table type defined here and returned by reference, so
    // assigning to the result writes the slot itself.
    return reinterpret_cast<autodim_mask_table*&>(core.mask_tables[0]);
}
autodim_mask_table*& pair_table(system_core& core)
{
    return reinterpret_cast<autodim_mask_table*&>(core.mask_tables[1]);
}

void delete_mask_tables(system_core& core)
{
    // The slots are set to null after the delete because abandon_autodimension() can come here
    // again after end_generation() has already done so.
    delete radius_table(core);
    radius_table(core) = nullptr;
    delete pair_table(core);
    pair_table(core) = nullptr;
}

int geometry_of_mask_kind(const g_node* g, int kind) { return g && mask_kind(g) == kind; }

}  // namespace

void autodimension_run::queue_candidate(internal_dimension* candidate, g_node* g1, g_node* g2)
{
    // Owned here until the entry takes it, so both early returns delete the candidate.
    std::unique_ptr<internal_dimension> owned(candidate);
    double before = 0.0;
    const int answer = g2 ? try_trial_d_node(core, candidate, g1, g2, &before)
                          : try_trial_r_node(core, candidate, g1, &before);
    if (answer == ZEM_CHECK_NOT_POSSIBLE)
        return;
    candidate->value = before;
    // A negative weight refuses the candidate. Zero is still queued, but comes out after the
    // entries with larger weights.
    const double w = candidate->weight(g1->geometry.get(), g2 ? g2->geometry.get() : nullptr);
    if (w < 0.0)
        return;
    auto* e = new candidate_entry;
    e->weight = w;
    e->candidate = owned.release();
    e->g1 = g1;
    e->g2 = g2;
    e->serial = serial++;
    core.candidate_heap->push(e);
}

template <class Make>
void autodimension_run::queue_attached(g_node* a, g_node* b, help_location** first, help_location** second, int n,
                                       Make make)
{
    // The loop goes to n even past max_pairs, since the locations are owned here: n = 22 gives 20
    // candidates and two pairs that are just freed. make() is called for the kept pairs alone.
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<help_location> la(first[i]);
        std::unique_ptr<help_location> lb(second[i]);
        if (i >= max_pairs)
            continue;
        internal_help_point_dimension* c = make();
        // A curve's dimension takes over the attachment point. For a point or line it is not
        // needed, and la frees it at the end of the pass.
        if (!is_point_or_line(a))
            c->set_attachment(la.release(), a->geometry.get());
        if (!is_point_or_line(b))
            c->set_second_attachment(lb.release(), b->geometry.get());
        queue_candidate(c, a, b);
    }
}

void autodimension_run::radius_candidate(int d_type, g_node* g)
{
    // Without masks the status is not tested here and the check and the trial decide.
    if (from_masks && g->status != under_defined)
        return;
    const int fits = d_type == ZEM_RADIUS ? is_circle(g) : g->kind() == ZEM_ELLIPSE;
    if (!fits)
        return;
    queue_candidate(new internal_dimension(d_type, 0.0), g, nullptr);
}

void autodimension_run::pair_candidates(int column, g_node* a, g_node* b, const autodim_mask* mask)
{
    // At least one side must be under defined. A set gets past this whatever its own status,
    // because its members are tested below.
    if (a == b || (a->status != under_defined && b->status != under_defined && !a->member_list() &&
                   !b->member_list()))
        return;
    if (::member_list* members = a->member_list()) {
        // a is unfolded first and b in the recursion, so a set of 3 against a set of 4 can reach
        // 12 member pairs. Nested sets unfold in the same way.
        members->for_each([&](node_link* n) {
            auto* m = static_cast<g_node*>(n);
            // While b is still a set its own status does not settle the matter, so m is passed on
            // and tested again when b is unfolded.
            if (m->status == under_defined || b->status == under_defined || b->member_list())
                pair_candidates(column, m, b, mask);
        });
        return;
    }
    if (::member_list* members = b->member_list()) {
        members->for_each([&](node_link* n) {
            auto* m = static_cast<g_node*>(n);
            if (m->status == under_defined || a->status == under_defined)
                pair_candidates(column, a, m, mask);
        });
        return;
    }
    // Two members of the same set are not dimensioned against each other; a null owner is not a
    // common set.
    if (a->owner_node() && a->owner_node() == b->owner_node())
        return;
    // Column 1 stands for angles and column 0 for distances. Without a mask there is no direction
    // mode, so a plain distance results.
    if (column == 1) {
        angle_candidate(a, b);
        return;
    }
    const int mode = mask ? mask->direction_mode : 0;
    if (mode == 0)
        distance_candidates(a, b);
    else
        directed_candidates(mode, mask->direction, mask->line, a, b);
}

void autodimension_run::distance_candidates(g_node* a, g_node* b)
{
    if (a->kind() > b->kind())
        std::swap(a, b);
    if (is_point_or_line(a) && is_point_or_line(b)) {
        // Two lines have a single distance between them only when parallel, and the shared
        // parallel label is the evidence asked for.
        if (a->kind() == ZEM_LINE && b->kind() == ZEM_LINE && !a->same_parallel_label(b))
            return;
        queue_candidate(new internal_dimension(ZEM_DISTANCE, 0.0), a, b);
        return;
    }
    frustum_geometry* fa = a->frustum();
    frustum_geometry* fb = b->frustum();
    if (!fa || !fb)
        return;
    // With a curve involved the distance depends on where it is taken, so a candidate is made for
    // each attachment pair found, up to max_pairs.
    help_location* first[2 * max_pairs] = {};
    help_location* second[2 * max_pairs] = {};
    const int n = pair_attachments(*fa, *fb, first, second, max_pairs);
    queue_attached(a, b, first, second, n, [] { return new internal_help_point_dimension(0.0); });
}

void autodimension_run::directed_candidates(int kind, const vector2& given, g_node* line, g_node* a, g_node* b)
{
    vector2 direction = given;
    // A fixed direction is used as given. Otherwise it is read from the line and turned by a right
    // angle for the perpendicular mode; without a line or its frustum nothing is generated.
    if (kind != ZEM_FIXED_DIRECTION) {
        frustum_geometry* fl = line ? line->frustum() : nullptr;
        if (!fl)
            return;
        fl->line_direction(direction, 1);
        if (kind == ZEM_PERPENDICULAR_TO_LINE)
            direction = direction.perpendicular();
    }
    if (a->kind() > b->kind())
        std::swap(a, b);
    frustum_geometry* fa = a->frustum();
    frustum_geometry* fb = b->frustum();
    if (!fa || !fb)
        return;
    // Two points need no attachments. The dimension receives the line or the given vector, not the
    // direction worked out above, which serves just the attachment search below.
    if (a->kind() == ZEM_POINT && b->kind() == ZEM_POINT) {
        queue_candidate(line ? new internal_directed_dimension(kind, 0.0, line, line->geometry.get())
                             : new internal_directed_dimension(kind, 0.0, given),
                        a, b);
        return;
    }
    help_location* first[2 * max_pairs] = {};
    help_location* second[2 * max_pairs] = {};
    const int n = pair_attachments_directed(*fa, *fb, first, second, direction, max_pairs);
    queue_attached(a, b, first, second, n, [&] {
        return line ? new internal_directed_help_point_dimension(kind, 0.0, line, line->geometry.get())
                    : new internal_directed_help_point_dimension(kind, 0.0, given);
    });
}

void autodimension_run::angle_candidate(g_node* a, g_node* b)
{
    if (!a->is_oriented() || !b->is_oriented())
        return;
    // Between geometries already parallel or perpendicular by label the angle is settled, and a
    // dimension would add nothing.
    if (a->same_parallel_label(b) || a->perpendicular_labels(b))
        return;
    if (a->kind() > b->kind())
        std::swap(a, b);
    queue_candidate(new internal_dimension(ZEM_ANGLE, 0.0), a, b);
}

// The system core's side

int system_core::autodimension()
{
    // Needs a finished evaluation. Because begin_autodimension() sets evaluation_state to 5, a
    // call from inside the callback is turned away here as well.
    if (analysis_state != 1 || (evaluation_state != 1 && evaluation_state != 2))
        return ZEM_AUTODIM_NOT_EVALUATED;
    if (abort_poll(1))
        return ZEM_AUTODIM_ABORTED;
    // Both switches are replaced for the trials and put back below, whether the call succeeds or
    // not.
    const int saved_unsolved = analyse_unsolved;
    const int saved_overdefined = analyse_overdefined;
    analyse_unsolved = solve_non_algebraic;
    analyse_overdefined = 0;
    // The stages depend on this order, and the first to return 0 stops the chain and leaves the
    // cleanup to abandon_autodimension().
    const int ok = begin_autodimension() && generate_candidates() && end_generation() && process_candidates();
    if (ok)
        finish_autodimension();
    else
        abandon_autodimension();
    analyse_unsolved = saved_unsolved;
    analyse_overdefined = saved_overdefined;
    set_node_transform_mode(0);
    return ok ? ZEM_AUTODIM_COMPLETED : ZEM_AUTODIM_ABORTED;
}

int system_core::begin_autodimension()
{
    evaluation_state = 5;
    delete candidate_heap;
    candidate_heap = new node_heap(candidate_order, dispose_candidate);
    delete candidate_geometry_list;
    candidate_geometry_list = new g_node_list(this);
    pending_internal_d_node = nullptr;
    pending_internal_r_node = nullptr;
    refresh_all_geometry();
    analysis_state = 2;
    const int solved = perturbed_and_real_passes();
    if (!solved) {
        abandon_evaluation();
        return 0;
    }
    partial_evaluation = 0;
    undo_reductions();
    // The geometry is drained through a work list to split it: variables, fixed geometry and empty
    // sets return to geometry_list, the rest become candidates. The loop ends because each pass
    // moves the first node away.
    append_all(geometry_list, work_lists[1]);
    while (node_link* n = work_lists[1].first()) {
        auto* g = static_cast<g_node*>(n);
        ::member_list* members = g->member_list();
        const int takes_part =
            !g->is_variable_node() && !g->geometry_is_fixed() && (!members || members->first() != nullptr);
        move_to_back(g, takes_part ? static_cast<node_list&>(*candidate_geometry_list) : geometry_list);
    }
    return abort_poll(0) ? 0 : 1;
}

int system_core::generate_candidates()
{
    autodimension_run run(*this);
    autodim_mask_table* radii = radius_table(*this);
    autodim_mask_table* pairs = pair_table(*this);
    // One table is enough to switch to masks, so a pair mask alone yields no radius candidates.
    if (radii || pairs) {
        run.from_masks = 1;
        static const int radius_kinds[3] = {ZEM_CIRCLE, ZEM_ELLIPSE, ZEM_ELLIPSE};
        static const int radius_types[3] = {ZEM_RADIUS, ZEM_MAJOR_RADIUS, ZEM_MINOR_RADIUS};
        // Index 0 is the radius of circles, 1 and 2 the major and minor radius of ellipses, the
        // same order in which add_autodimension_mask() files the records.
        for (int i = 0; radii && i < 3; ++i) {
            for (auto& m : radii->entries[i])
                m->radius_candidates(run, *candidate_geometry_list, radius_kinds[i], radius_types[i]);
            if (abort_poll(0))
                return 0;
        }
        // Visiting k1 <= k2 is enough, since add_pair swaps the kinds into that order before a
        // record is stored.
        for (int k1 = 0; pairs && k1 <= 4; ++k1)
            for (int k2 = k1; k2 <= 4; ++k2)
                for (int column = 0; column < 2; ++column) {
                    for (auto& m : pairs->entries[k1 * 10 + k2 * 2 + column])
                        m->pair_candidates(run, *candidate_geometry_list, k1, k2, column);
                    if (abort_poll(0))
                        return 0;
                }
        return 1;
    }
    for (int d_type : {ZEM_RADIUS, ZEM_MAJOR_RADIUS, ZEM_MINOR_RADIUS})
        for_each_candidate_geometry(*candidate_geometry_list, [&](g_node* g) { run.radius_candidate(d_type, g); });
    // Sets are listed whole here and unfolded by pair_candidates(), so two members of one set are
    // not paired with each other.
    std::vector<g_node*> all;
    candidate_geometry_list->for_each([&](node_link* n) { all.push_back(static_cast<g_node*>(n)); });
    for (int column : {1, 0})
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                run.pair_candidates(column, all[i], all[j], nullptr);
                if (abort_poll(0))
                    return 0;
            }
    return abort_poll(0) ? 0 : 1;
}

int system_core::end_generation()
{
    // The geometry goes back to the main list before the trials, which rebuild their work lists.
    if (candidate_geometry_list) {
        append_all(*candidate_geometry_list, geometry_list);
        delete candidate_geometry_list;
        candidate_geometry_list = nullptr;
    }
    // Masks serve a single call; the next one generates by default unless new masks are added.
    delete_mask_tables(*this);
    return abort_poll(0) ? 0 : 1;
}

int system_core::trial_evaluation()
{
    // Evaluates the graph as it stands, including a pending trial node. The transform mode is left
    // at 1 for the caller to set back. After a failure abandon_evaluation() has already run, so
    // callers do not undo reductions then.
    reset_system(0, 0, 0);
    set_node_transform_mode(1);
    rebuild_work_lists();
    const int ok = analyse_and_resolve(0, nullptr, 0, 0) && perturbed_and_real_passes() && classify_definedness(2);
    if (!ok) {
        abandon_evaluation();
        return 0;
    }
    partial_evaluation = 0;
    analysis_state = 1;
    check_radius_relations();
    // process_candidates() reads reported_status right after this call, so the pending node's own
    // status is merged in here.
    if (pending_internal_d_node)
        pending_internal_d_node->merge_reported_status(pending_internal_d_node->external_status());
    if (pending_internal_r_node)
        pending_internal_r_node->merge_reported_status(pending_internal_r_node->external_status());
    compute_statuses();
    return 1;
}

int system_core::autodimension_complete()
{
    if (work_lists[2].first())
        return 0;
    int under = 0;
    int open = 0;
    work_lists[1].for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        if (g->is_variable_node() || g->geometry_is_fixed())
            return;
        if (g->status <= 6 || (g->status >= 10 && g->status <= 12))
            open = 1;
        if (g->status == under_defined)
            under = 1;
    });
    if (open)
        return 0;
    // With no open status left, the call is complete if the balance agrees, for example 5 - 2 ==
    // 3, even with under defined geometry remaining, or if no such geometry remains.
    return balance[0] - balance[2] == balance[1] || !under ? 1 : 0;
}

void system_core::erase_pending_trial()
{
    if (pending_internal_d_node)
        pending_internal_d_node->erase();
    if (pending_internal_r_node)
        pending_internal_r_node->erase();
    pending_internal_d_node = nullptr;
    pending_internal_r_node = nullptr;
}

int system_core::process_candidates()
{
    // With nothing to try, one evaluation still runs so that there are current statuses to report.
    if (!candidate_heap->count()) {
        if (!trial_evaluation())
            return 0;
        work_lists[1].report_status();
        return abort_poll(0) ? 0 : 1;
    }
    while (candidate_heap->count()) {
        if (abort_poll(0))
            break;
        std::unique_ptr<candidate_entry> e(static_cast<candidate_entry*>(candidate_heap->pop()));
        // Checked a second time, since a dimension accepted meanwhile may rule this one out. The
        // null pointer means no new value is fetched: the one measured when it was queued is
        // tried.
        const int answer = e->g2 ? try_trial_d_node(*this, e->candidate, e->g1, e->g2, nullptr)
                                 : try_trial_r_node(*this, e->candidate, e->g1, nullptr);
        if (answer == ZEM_CHECK_NOT_POSSIBLE)
            continue;
        // The trial node owns the candidate from here on.
        internal_dimension* candidate = e->candidate;
        e->candidate = nullptr;
        constraint_node* trial = nullptr;
        // Pairs are tried as a d_node in the first candidate list, radii as an r_node in the
        // second. The matching pending pointer later shows whether the host adopted the node.
        if (e->g2) {
            auto* d = new d_node(candidate, e->g1, e->g2, &candidate_lists[0], candidate->d_type, nullptr);
            d->reset();
            pending_internal_d_node = d;
            trial = d;
        } else {
            auto* r = new r_node(&candidate_lists[1], e->g1, candidate->d_type, nullptr, candidate);
            r->reset();
            pending_internal_r_node = r;
            trial = r;
        }
        if (!trial_evaluation()) {
            erase_pending_trial();
            break;
        }
        if (trial->reported_status == D_SOLVED) {
            candidate->report(e->g1, e->g2, e->g1->geometry.get(), e->g2 ? e->g2->geometry.get() : nullptr);
            // A pending pointer that survives the callback means the host declined, and the trial
            // is taken out. If it was cleared, the node stays in the sketch, its status is
            // reported, and the loop ends once nothing more is needed.
            if (pending_internal_d_node || pending_internal_r_node) {
                undo_reductions();
                erase_pending_trial();
            } else {
                work_lists[1].report_status();
                trial->report_status();
                if (autodimension_complete())
                    break;
            }
            continue;
        }
        // After a trial that was not solved, the graph is evaluated again without it, so the
        // reported statuses do not carry its influence.
        undo_reductions();
        erase_pending_trial();
        if (!trial_evaluation())
            break;
        work_lists[1].report_status();
    }
    candidate_heap->clear();
    return abort_poll(0) ? 0 : 1;
}

void system_core::finish_autodimension()
{
    if (candidate_heap) {
        candidate_heap->clear();
        delete candidate_heap;
        candidate_heap = nullptr;
    }
    if (pending_internal_d_node || pending_internal_r_node) {
        // State 0 makes a later autodimension() answer ZEM_AUTODIM_NOT_EVALUATED until an
        // evaluation sets the state again.
        evaluation_state = 0;
        return;
    }
    // The last trial may have been undone: the analysis left behind is
    // the one of the dimensions as they stand now.
    if (analysis_state != 1 && !trial_evaluation()) {
        evaluation_state = 0;
        return;
    }
    analysis_state = 1;
    evaluation_state = 1;
}

void system_core::abandon_autodimension()
{
    // This is also the failure path of autoconstrain(). Heap, list and tables are released only if
    // still present, so it can follow a failure at whichever stage.
    reset_system(1, 1, 1);
    if (candidate_heap) {
        candidate_heap->clear();
        delete candidate_heap;
        candidate_heap = nullptr;
    }
    if (candidate_geometry_list) {
        // The geometry must be moved back before the list is deleted, or it would be missing from
        // the main list.
        append_all(*candidate_geometry_list, geometry_list);
        delete candidate_geometry_list;
        candidate_geometry_list = nullptr;
    }
    delete_mask_tables(*this);
    pending_internal_d_node = nullptr;
    pending_internal_r_node = nullptr;
    // The loop rereads the first node each time and ends because erase() takes the node out of its
    // list.
    for (node_list* l : {&candidate_lists[0], &candidate_lists[1]})
        while (node_link* n = l->first())
            static_cast<constraint_node*>(n)->erase();
}

void system_core::forget_masks_of(g_node* g)
{
    // Records hold bare pointers, so those naming g have to go. A set takes its members with it,
    // so they are searched for too.
    std::vector<g_node*> gone{g};
    if (::member_list* members = g->member_list())
        members->for_each_recursive([&](g_node* m) { gone.push_back(m); });
    for (autodim_mask_table* table : {radius_table(*this), pair_table(*this)}) {
        if (!table)
            continue;
        // Each geometry gets its own pass, because names() may strip parts of a record that stays.
        // Emptied tables are kept, so generate_candidates() goes on working from masks and not by
        // default.
        for (auto& list : table->entries)
            for (g_node* x : gone)
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [x](const std::unique_ptr<autodim_mask>& m) { return m->names(x); }),
                           list.end());
    }
}

void system_core::add_autodimension_mask(int g1, int g2, int d, int m, int count, g_node** first, g_node** last,
                                         double* vector, g_node* line)
{
    auto given_of_kind = [&](int kind) {
        std::vector<g_node*> given;
        for (int i = 0; first && i < count; ++i)
            if (geometry_of_mask_kind(first[i], kind))
                given.push_back(first[i]);
        return given;
    };
    // Radius masks.
    static const int radius_d[3][3] = {{ZEM_ADD_RADIUS, ZEM_ADD_RADII, ZEM_ADD_ALL},
                                       {ZEM_ADD_MAJOR_RADIUS, ZEM_ADD_RADII, ZEM_ADD_ALL},
                                       {ZEM_ADD_MINOR_RADIUS, ZEM_ADD_RADII, ZEM_ADD_ALL}};
    // One request can fill several lists: ZEM_ADD_ALL for all kinds puts a record in each of the
    // three, ZEM_ADD_RADIUS in the first alone.
    for (int list = 0; list < 3; ++list) {
        if (d != radius_d[list][0] && d != radius_d[list][1] && d != radius_d[list][2])
            continue;
        const int kind = list == 0 ? ZEM_CIRCLE : ZEM_ELLIPSE;
        if (g1 != kind && g1 != ZEM_ADG_ALL)
            continue;
        std::unique_ptr<autodim_mask> record;
        if (m == ZEM_ADM_ALL)
            record = std::make_unique<all_mask>();
        else if ((m == ZEM_ADM_FROM_G || m == ZEM_ADM_INTER_G) && count > 0)
            record = std::make_unique<among_geometry_mask>(ZEM_ADD_DISTANCE, given_of_kind(kind));
        // Mask codes that describe pairs, such as symmetric pairs, leave no radius record, and
        // neither does a geometry list with count 0.
        if (!record)
            continue;
        if (!radius_table(*this))
            radius_table(*this) = new autodim_mask_table(3);
        radius_table(*this)->entries[list].push_back(std::move(record));
    }
    // Requests for radii alone end here, while ZEM_ADD_ALL goes on to the pairs.
    if (d == ZEM_ADD_RADIUS || d == ZEM_ADD_MAJOR_RADIUS || d == ZEM_ADD_MINOR_RADIUS || d == ZEM_ADD_RADII)
        return;
    if (g1 < ZEM_ADG_POINT || g1 > ZEM_ADG_ALL || g2 < ZEM_ADG_POINT || g2 > ZEM_ADG_ALL)
        return;
    const int directed = d == ZEM_ADD_DIRECTED_PARALLEL || d == ZEM_ADD_DIRECTED_PERPENDICULAR;
    auto add_record = [&](int k1, int k2, int column, int kind) {
        auto oriented = [](int k) { return k == ZEM_LINE || k == ZEM_ELLIPSE || k == ZEM_PARAMETRIC; };
        // An angle needs an orientation on both sides, which points and circles lack.
        if (column == 1 && !(oriented(k1) && oriented(k2)))
            return;
        if (kind == ZEM_ADD_DIRECTED_PARALLEL || kind == ZEM_ADD_DIRECTED_PERPENDICULAR) {
            // Exactly one of vector and line must be given: with both or neither the two sides are
            // equal and no record is made. Directed distances to lines are left out as well.
            if ((vector != nullptr) == (line != nullptr) || k1 == ZEM_LINE || k2 == ZEM_LINE)
                return;
        }
        if (m == ZEM_ADM_SYMMETRIC_PAIRS && k1 != k2)
            return;
        if ((m == ZEM_ADM_FROM_G || m == ZEM_ADM_INTER_G || m == ZEM_ADM_BETWEEN_PAIRS) && count <= 0)
            return;
        // An axis is a line, so one of the kinds has to be a line. That already rules out directed
        // distances from axes.
        if (m == ZEM_ADM_FROM_SYMMETRY_AXES && ((k1 != ZEM_LINE && k2 != ZEM_LINE) || (column == 0 && directed)))
            return;
        std::unique_ptr<autodim_mask> record;
        auto of_kinds = [&]() {
            std::vector<g_node*> given;
            for (int i = 0; first && i < count; ++i)
                if (first[i] && (mask_kind(first[i]) == k1 || mask_kind(first[i]) == k2))
                    given.push_back(first[i]);
            return given;
        };
        switch (m) {
        case ZEM_ADM_ALL:
            record = std::make_unique<all_mask>(kind);
            break;
        case ZEM_ADM_SYMMETRIC_PAIRS:
            record = std::make_unique<symmetric_pairs_mask>(kind);
            break;
        case ZEM_ADM_FROM_G:
            record = std::make_unique<from_geometry_mask>(kind, of_kinds());
            break;
        case ZEM_ADM_INTER_G:
            record = std::make_unique<among_geometry_mask>(kind, of_kinds());
            break;
        case ZEM_ADM_FROM_SYMMETRY_AXES: {
            std::vector<g_node*> axes;
            for (int i = 0; first && i < count; ++i)
                if (first[i] && first[i]->kind() == ZEM_LINE)
                    axes.push_back(first[i]);
            record = std::make_unique<symmetry_axes_mask>(kind, std::move(axes));
            break;
        }
        case ZEM_ADM_BETWEEN_PAIRS: {
            // The two arrays are read index by index, and a pair is kept if its kinds fit in
            // either order; a null on one side skips that index.
            auto r = std::make_unique<between_pairs_mask>(kind);
            for (int i = 0; first && last && i < count; ++i)
                if (first[i] && last[i] && kinds_pair(k1, k2, mask_kind(first[i]), mask_kind(last[i])))
                    r->pairs.emplace_back(first[i], last[i]);
            record = std::move(r);
            break;
        }
        default:
            return;
        }
        // Other kinds keep direction_mode 0, which leads pair_candidates() to plain distances or
        // angles.
        if (kind == ZEM_ADD_DIRECTED_PARALLEL) {
            record->direction_mode = line ? ZEM_PARALLEL_TO_LINE : ZEM_FIXED_DIRECTION;
            if (vector)
                record->direction = vector2(vector[0], vector[1]).perpendicular();
        } else if (kind == ZEM_ADD_DIRECTED_PERPENDICULAR) {
            record->direction_mode = line ? ZEM_PERPENDICULAR_TO_LINE : ZEM_FIXED_DIRECTION;
            if (vector)
                record->direction = vector2(vector[0], vector[1]);
        }
        record->line = line;
        if (!pair_table(*this))
            pair_table(*this) = new autodim_mask_table(50);
        pair_table(*this)->entries[k1 * 10 + k2 * 2 + column].push_back(std::move(record));
    };
    auto add_pair = [&](int k1, int k2) {
        // Swapped into the half of the table that generate_candidates() visits; a record filed
        // under (2, 0) would not be found there.
        if (k1 > k2)
            std::swap(k1, k2);
        // ZEM_ADD_ALL becomes a plain distance record and an angle record. Directed distances have
        // to be requested by their own codes.
        if (d == ZEM_ADD_DISTANCE || directed || d == ZEM_ADD_ALL)
            add_record(k1, k2, 0, d == ZEM_ADD_ALL ? ZEM_ADD_DISTANCE : d);
        if (d == ZEM_ADD_ANGLE || d == ZEM_ADD_ALL)
            add_record(k1, k2, 1, ZEM_ADD_ANGLE);
    };
    const int lo1 = g1 == ZEM_ADG_ALL ? 0 : g1, hi1 = g1 == ZEM_ADG_ALL ? 4 : g1;
    const int lo2 = g2 == ZEM_ADG_ALL ? 0 : g2, hi2 = g2 == ZEM_ADG_ALL ? 4 : g2;
    // Kind 2 against all gives (0, 2), (1, 2), (2, 2), (2, 3) and (2, 4). All against all gives 15
    // pairs, since the skip below keeps (1, 0) from repeating (0, 1).
    for (int k1 = lo1; k1 <= hi1; ++k1)
        for (int k2 = lo2; k2 <= hi2; ++k2) {
            // Each unordered pair once when both kinds range over all.
            if (g1 == ZEM_ADG_ALL && g2 == ZEM_ADG_ALL && k2 < k1)
                continue;
            // A single kind against all: the pair with itself comes once.
            add_pair(k1, k2);
        }
}
