// Constraint deduction: which constraints the geometry already satisfies,
// within tolerances the host gives, reported without being added. Classes of
// mutually related geometry (identical, parallel, concentric, equal radius)
// are built once and kept until the model or the tolerances change; pairs,
// symmetries, midpoints and equal distances are tested on demand.

#include "evaluation/deduction_workspace.h"

#include "evaluation/evaluation_lists.h"
#include "geometry/geometry_object_closest.h"
#include "geometry/geometry_object_predicates.h"
#include "geometry/measurement.h"
#include "geometry/pair_attachments.h"
#include "interface/frustum.h"
#include "interface/zem_codes.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/help_location.h"
#include "model/node_geometry.h"
#include "model/system_core.h"

#include <cmath>
#include <memory>
#include <vector>

using evaluation::append_all;
using evaluation::move_to_back;

namespace {

// Finds relations that the current geometry already meets and hands each one to the host through
// the frustum callbacks, returning how many it reported. The five entry points differ in how many
// geometries the caller fixes. Open searches run prepare, walk the geometry list, then run
// restore. Fully specified tests leave the lists alone and measure the given geometries under a
// temporary analysis state. The workspace carries tables, labels and borrowed list nodes between
// these steps, so a prepare without its restore would leave sets without their members.
constexpr int kinds = 10;
constexpr int contact_pairs = 20;

// The class relations in the order of deduction_workspace::built, by label code.
constexpr int relation_codes[4] = {ZEM_IDENTICAL, ZEM_PARALLEL, ZEM_CONCENTRIC, ZEM_EQUAL_RADIUS};

// Answers -1 for a relation that has no classes. prepare tests for that, but build_classes indexes
// built with the answer directly, so it must be given one of the four relation codes.
int relation_index(int code)
{
    for (int i = 0; i < 4; ++i)
        if (relation_codes[i] == code)
            return i;
    return -1;
}

// A kind outside the tables becomes -1, which admits and admits_pair answer with 0, so such
// geometry drops out of the searches without a check of its own.
int kind_of(const g_node* g)
{
    const int k = g->kind();
    return k >= 0 && k < kinds ? k : -1;
}

int circle_kind(int k) { return k == ZEM_CIRCLE || k == geometry_type_circle_variant; }
int curved_kind(int k) { return k == ZEM_CIRCLE || k == ZEM_ELLIPSE || k == geometry_type_circle_variant; }
int same_kind(int a, int b) { return a == b || (circle_kind(a) && circle_kind(b)); }

// Gives null when the node, its geometry or the application side of that geometry is absent; the
// callbacks then receive a null record for that end.
void* record_of(g_node* g)
{
    app_geometry* a = g && g->geometry ? g->geometry->as_app() : nullptr;
    return a ? a->application : nullptr;
}

// The host hears identical geometry as coincident, so a deduction of either relation arrives under
// the same code. Only the reported code changes; labels and tables keep ZEM_IDENTICAL.
int reported_type(int d_type) { return d_type == ZEM_IDENTICAL ? ZEM_COINCIDENT : d_type; }

// The help place a deduced constraint hands over for one end: a point on a
// circle or ellipse, a parameter on a curve.
struct help_place {
    vector2 point;
    int has_point = 0;
    double parameter = 0.0;
    // Points into this object, so it is good only while the help_place lives. report_pair takes
    // its places by value, which keeps them alive through the callback.
    vector2* pointer() { return has_point ? &point : nullptr; }
};

help_place place_of(g_node* g, help_location* location)
{
    help_place h;
    if (!location)
        return h;
    if (curved_kind(g->kind())) {
        location->location(h.point);
        h.has_point = 1;
    } else if (g->kind() == ZEM_PARAMETRIC) {
        // has_point stays 0 here, so a curve end is reported with a null point and a parameter,
        // while the other kinds report parameter 0.
        h.parameter = location->parameter();
    }
    return h;
}

// The nearest point of a circle or ellipse end to the other end's position.
help_place projected_place(g_node* curved, g_node* other)
{
    // Stays empty unless the first end is a circle or ellipse, so both ends of a pair can be
    // passed through here in turn and just the curved one gains a point.
    help_place h;
    frustum_geometry* c = curved->frustum();
    frustum_geometry* o = other->frustum();
    if (!c || !o || !curved_kind(curved->kind()))
        return h;
    vector2 p;
    o->position(p, 1);
    int failed = 0;
    h.point = nearest_point_on_geometry(p, *c, &failed);
    // A failed projection does not cancel the report: the end simply goes out without a help
    // point.
    h.has_point = failed ? 0 : 1;
    return h;
}

void report_pair(int d_type, g_node* a, g_node* b, help_place pa, help_place pb)
{
    frustum::deduced_constraint(reported_type(d_type), a, b, nullptr, record_of(a), record_of(b), nullptr,
                                pa.pointer(), pb.pointer(), pa.parameter, pb.parameter);
}

// The contact pairs of the two geometries closer than the tolerance: each
// counts once and is reported with its help places.
int contact_count(int d_type, g_node* a, g_node* b, double linear, int report)
{
    frustum_geometry* fa = a->frustum();
    frustum_geometry* fb = b->frustum();
    if (!fa || !fb)
        return 0;
    help_location* first[2 * contact_pairs] = {};
    help_location* second[2 * contact_pairs] = {};
    const int n = pair_attachments(*fa, *fb, first, second, contact_pairs);
    int found = 0;
    // Runs over all n answers, not just the ones measured, because each location is owned here and
    // must be deleted. With n = 23, the last three pairs are freed by their unique_ptr and
    // skipped.
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<help_location> la(first[i]);
        std::unique_ptr<help_location> lb(second[i]);
        if (i >= contact_pairs)
            continue;
        vector2 pa, pb;
        la->location(pa);
        lb->location(pb);
        // The bound is strict: with a tolerance of 0.01 a gap of 0.004 counts and a gap of exactly
        // 0.01 does not.
        if ((pa - pb).length() >= linear)
            continue;
        ++found;
        if (report)
            report_pair(d_type, a, b, place_of(a, la.get()), place_of(b, lb.get()));
    }
    // May exceed 1, as two curves can meet at several places, so totals built from this count
    // contacts rather than geometry pairs.
    return found;
}

}  // namespace

deduction_workspace::deduction_workspace(system_core* core) : duplicates(core), set_aside(core)
{
    // Fills the table for the first geometry alone. The pair table below is derived from it, so a
    // relation or kind missing here is refused for every partner as well.
    auto admit = [&](int t, std::initializer_list<int> ks) {
        for (int k : ks)
            admission[t][k] = 1;
    };
    admit(ZEM_CONCENTRIC, {0, 2, 3, 6});
    admit(ZEM_PARALLEL, {1, 3, 4});
    admit(ZEM_PERPENDICULAR, {1, 3, 4});
    admit(ZEM_COINCIDENT, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    admit(ZEM_TANGENT, {1, 2, 3, 4, 6});
    admit(ZEM_IDENTICAL, {0, 1, 2, 3, 6, 7, 8, 9});
    admit(ZEM_SYMMETRIC, {0, 1, 2, 3, 6});
    admit(ZEM_EQUAL_RADIUS, {2, 6});
    admit(ZEM_EQUAL_DISTANCE, {0, 1});
    admit(ZEM_MIDPOINT, {0, 1});
    auto in = [](int k, std::initializer_list<int> ks) {
        for (int x : ks)
            if (x == k)
                return 1;
        return 0;
    };
    for (int t = 0; t < 16; ++t)
        for (int a = 0; a < kinds; ++a) {
            // The row keeps its zeros when the first kind is not admitted, so a pair entry can be
            // 1 only where the single entry is.
            if (!admission[t][a])
                continue;
            for (int b = 0; b < kinds; ++b) {
                int ok = 0;
                switch (t) {
                case ZEM_CONCENTRIC:
                    ok = in(b, {0, 2, 3, 6});
                    break;
                case ZEM_PARALLEL:
                case ZEM_PERPENDICULAR:
                    ok = in(b, {1, 3, 4});
                    break;
                case ZEM_COINCIDENT:
                    // Exactly one end must be of kind 0: (0, 3) and (3, 0) pass, while (0, 0) and
                    // (1, 3) do not. Two ends of kind 0 are left to ZEM_IDENTICAL, which admits
                    // them.
                    ok = (a == 0) != (b == 0);
                    break;
                case ZEM_TANGENT:
                    // Kind 1 is dropped as a partner when the first is ZEM_LINE; the other
                    // admitted kinds keep it, so a mixed pair may be given in either order.
                    ok = a == ZEM_LINE ? in(b, {2, 3, 4, 6}) : in(b, {1, 2, 3, 4, 6});
                    break;
                case ZEM_IDENTICAL:
                case ZEM_SYMMETRIC:
                    // Kinds must match, except that a circle and geometry_type_circle_variant pass
                    // as one kind, in either order.
                    ok = same_kind(a, b);
                    break;
                case ZEM_EQUAL_RADIUS:
                    ok = in(b, {2, 6});
                    break;
                case ZEM_EQUAL_DISTANCE:
                    ok = in(b, {0, 1});
                    break;
                case ZEM_MIDPOINT:
                    // Both ends must be alike, 0 with 0 or 1 with 1, whereas equal distance above
                    // also lets 0 and 1 mix.
                    ok = a == b;
                    break;
                default:
                    break;
                }
                pairs[t][a][b] = ok;
            }
        }
}

int deduction_workspace::admits(int d_type, int kind) const
{
    // Both indices are checked before the table is read, so any integer may be passed, including
    // the -1 of kind_of.
    return d_type >= 0 && d_type < 16 && kind >= 0 && kind < kinds ? admission[d_type][kind] : 0;
}

int deduction_workspace::admits_pair(int d_type, int kind1, int kind2) const
{
    // admits runs first and covers d_type and kind1, which leaves only kind2 to be checked before
    // indexing.
    return admits(d_type, kind1) && kind2 >= 0 && kind2 < kinds ? pairs[d_type][kind1][kind2] : 0;
}

namespace {

// One deduction call over the system's geometry list.
class deduction_run {
public:
    // Dereferences core_.deduction at once, so the workspace must exist already; start creates it
    // before making a run.
    deduction_run(system_core& core_, double linear_, double angular_)
        : core(core_), ws(*core_.deduction), linear(linear_), angular(angular_)
    {
    }

    int pair_test(int t, g_node* a, g_node* b, int report);
    void prepare(int d_type, int report_classes);
    void restore();
    int build_classes(int code, int report);
    int report_classes_from_labels(int code);
    int three_geometry_search(int t, g_node* x, g_node* q, int partners_after);
    int equal_distance_search(g_node* g1, g_node* g2);

    // Returns a snapshot of the top level of the list. Callers move nodes to other lists while
    // looping over it, which would upset a walk of the live list.
    std::vector<g_node*> nodes() const
    {
        std::vector<g_node*> out;
        core.geometry_list.for_each([&](node_link* n) { out.push_back(static_cast<g_node*>(n)); });
        return out;
    }

    system_core& core;
    deduction_workspace& ws;
    double linear;
    double angular;
    // Set by prepare: the number of classes it reported, whether newly built or read back from
    // labels.
    int reported_classes = 0;
};

// Does not consult the admission tables, so callers ask admits_pair first. The result is 0 or 1
// except where contacts are counted; the report flag changes only what the host hears, not the
// result.
int deduction_run::pair_test(int t, g_node* a, g_node* b, int report)
{
    frustum_geometry* fa = a->frustum();
    frustum_geometry* fb = b->frustum();
    if (!fa || !fb)
        return 0;
    int found = 0;
    switch (t) {
    case ZEM_CONCENTRIC:
        found = positions_coincide(*fa, *fb, linear, angular);
        break;
    case ZEM_PARALLEL:
        found = are_parallel(*fa, *fb, linear, angular);
        break;
    case ZEM_PERPENDICULAR:
        found = are_perpendicular(*fa, *fb, linear, angular);
        break;
    case ZEM_IDENTICAL:
        found = geometries_identical(*fa, *fb, linear, angular);
        break;
    case ZEM_EQUAL_RADIUS:
        found = radii_equal(*fa, *fb, linear);
        break;
    case ZEM_COINCIDENT:
        // A parametric curve can meet the other end at several places, so it is counted and
        // reported per contact; all other coincidences yield one report at most.
        if (a->kind() == ZEM_PARAMETRIC || b->kind() == ZEM_PARAMETRIC)
            return contact_count(t, a, b, linear, report);
        {
            double distance = 0.0;
            if (!geometry_on_geometry(*fa, *fb, &distance, linear, angular))
                return 0;
            if (report)
                report_pair(t, a, b, projected_place(a, b), projected_place(b, a));
            return 1;
        }
    case ZEM_TANGENT:
        // A line against a circle or ellipse is a single yes or no with projected help points.
        // Other tangencies, such as circle to circle, go through the contact pairs.
        if ((a->kind() == ZEM_LINE && curved_kind(b->kind())) || (b->kind() == ZEM_LINE && curved_kind(a->kind()))) {
            if (!geometries_touch(*fa, *fb, linear))
                return 0;
            if (report)
                report_pair(t, a, b, projected_place(a, b), projected_place(b, a));
            return 1;
        }
        return contact_count(t, a, b, linear, report);
    default:
        return 0;
    }
    // Reached only by the relations without help places; the coincident and tangent cases have
    // reported and returned already.
    if (found && report)
        report_pair(t, a, b, help_place{}, help_place{});
    return found ? 1 : 0;
}

// Labels the list greedily: the first member of class k gets -k, the later ones k, and geometry
// without a partner keeps 0. With A matching C and B alone, the labels are A = -1, B = 0, C = 1; B
// still uses up number 2, so class numbers can have gaps.
int deduction_run::build_classes(int code, int report)
{
    const int t = code;
    std::vector<g_node*> list = nodes();
    for (g_node* g : list)
        g->set_label(code, 0);
    int k = 0;
    int reported = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        g_node* p = list[i];
        if (p->label(code) != 0 || !ws.admits(t, kind_of(p)))
            continue;
        ++k;
        std::vector<g_node*> members{p};
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            g_node* r = list[j];
            // Candidates are compared with the first member only, so tolerances do not chain. For
            // radii 5.000, 5.008 and 5.016 with a tolerance of 0.01, the second joins the first,
            // but the third is 0.016 away and starts its own round.
            if (r->label(code) != 0 || !ws.admits_pair(t, kind_of(p), kind_of(r)) || !pair_test(t, p, r, 0))
                continue;
            p->set_label(code, -k);
            r->set_label(code, k);
            members.push_back(r);
        }
        // The first member leads both arrays, and entry i of the records belongs to entry i of the
        // members.
        if (report && members.size() > 1) {
            std::vector<void*> n(members.begin(), members.end());
            std::vector<void*> records;
            for (g_node* m : members)
                records.push_back(record_of(m));
            frustum::deduced_class(reported_type(t), static_cast<int>(members.size()), n.data(), records.data());
            ++reported;
        }
    }
    // Set whether or not anything was reported, so a silent build here lets a later run report
    // from the labels.
    ws.built[relation_index(code)] = 1;
    return reported;
}

int deduction_run::report_classes_from_labels(int code)
{
    int reported = 0;
    for (g_node* p : nodes()) {
        // Only a first member has a negative label: -3 gives k = 3, and the rest of its class is
        // found by the label 3. Labels of 0 or above give k <= 0 and are passed over.
        const int k = -p->label(code);
        if (k <= 0)
            continue;
        std::vector<g_node*> members{p};
        // prepare has moved the later members of identical classes out of the geometry list, so
        // they are looked up among the duplicates. Members of the other classes are still in the
        // list, behind their first member.
        if (code == ZEM_IDENTICAL) {
            ws.duplicates.for_each([&](node_link* n) {
                auto* r = static_cast<g_node*>(n);
                if (r->label(code) == k)
                    members.push_back(r);
            });
        } else {
            int after = 0;
            for (g_node* r : nodes()) {
                if (r == p)
                    after = 1;
                else if (after && r->label(code) == k)
                    members.push_back(r);
            }
        }
        if (members.size() < 2)
            continue;
        std::vector<void*> n(members.begin(), members.end());
        std::vector<void*> records;
        for (g_node* m : members)
            records.push_back(record_of(m));
        frustum::deduced_class(reported_type(code), static_cast<int>(members.size()), n.data(), records.data());
        ++reported;
    }
    return reported;
}

// Brings the list to the form the searches expect: no variables or sets, set members laid open,
// and one geometry for each identical class. Every call must be followed by restore.
void deduction_run::prepare(int d_type, int report_classes)
{
    core.reset_system(0, 0, 0);
    core.analysis_state = 4;
    core.evaluation_state = 7;
    core.set_node_transform_mode(0);
    // Editing and dragging raise the flag on the core; it is moved to the workspace, where it
    // stays up until the labels are cleared and the list is sorted below.
    if (core.deduction_stale) {
        ws.stale = 1;
        core.deduction_stale = 0;
    }
    const double small = active_settings().small_tolerance;
    // A change in either tolerance discards all four relations, since every label was decided
    // under the old values.
    if (std::fabs(linear - ws.linear) > small || std::fabs(angular - ws.angular) > small) {
        ws.linear = linear;
        ws.angular = angular;
        ws.stale = 1;
    }
    if (ws.stale) {
        for (int& b : ws.built)
            b = 0;
        ws.node_count = 0;
        // The recursive walk comes before the sets are opened, so it must reach members still
        // inside them; a label left there would put a member among the duplicates wrongly.
        core.geometry_list.for_each_recursive([](g_node* g) {
            for (int code : relation_codes)
                g->set_label(code, 0);
            g->marks = 0;
        });
    }
    // Partition: variables and sets aside, set members into the list,
    // members of identical classes into the duplicates.
    ws.set_count = 0;
    ws.taken_members.clear();
    // Members moved to the back of the list during this loop are not in the snapshot and are not
    // visited, so each is sent to its right list as it is taken out.
    for (g_node* g : nodes()) {
        if (g->is_variable_node()) {
            move_to_back(g, ws.set_aside);
            continue;
        }
        if (::member_list* members = g->member_list()) {
            ++ws.set_count;
            std::vector<g_node*> taken;
            members->for_each([&](node_link* n) { taken.push_back(static_cast<g_node*>(n)); });
            for (g_node* m : taken) {
                // The set is noted along with the member before the move, as restore has no other
                // record of where the member belongs.
                ws.taken_members.emplace_back(m, g);
                move_to_back(m, m->identical_label > 0 ? ws.duplicates : core.geometry_list);
            }
            move_to_back(g, ws.set_aside);
            continue;
        }
        if (g->identical_label > 0)
            move_to_back(g, ws.duplicates);
    }
    ws.node_count = core.geometry_list.count();
    // Sorted only before a rebuild: build_classes makes the earliest geometry the first member of
    // its class, so the order decides which one stands for the others.
    if (ws.stale) {
        core.geometry_list.sort_by_key();
        ws.stale = 0;
    }
    // Perpendicular has no classes of its own and uses the parallel ones, to test one direction
    // per class.
    const int index = relation_index(d_type == ZEM_PERPENDICULAR ? ZEM_PARALLEL : d_type);
    // Taken before anything is built. A first ZEM_PARALLEL run reports while building; a second
    // finds the classes built and reports from the labels. Reading the flag afterwards would
    // report the first run twice.
    const int built_before = index >= 0 && ws.built[index];
    reported_classes = 0;
    // Identical classes come first for every relation, so that the later classes and pair tests
    // see one geometry in place of all its duplicates.
    if (!ws.built[0]) {
        reported_classes += build_classes(ZEM_IDENTICAL, report_classes && d_type == ZEM_IDENTICAL);
        for (g_node* g : nodes())
            if (g->identical_label > 0)
                move_to_back(g, ws.duplicates);
    }
    if (d_type == ZEM_PARALLEL || d_type == ZEM_PERPENDICULAR) {
        if (!ws.built[1])
            reported_classes += build_classes(ZEM_PARALLEL, report_classes && d_type == ZEM_PARALLEL);
    } else if (d_type == ZEM_CONCENTRIC) {
        if (!ws.built[2])
            reported_classes += build_classes(ZEM_CONCENTRIC, report_classes);
    } else if (d_type == ZEM_EQUAL_RADIUS) {
        if (!ws.built[3])
            reported_classes += build_classes(ZEM_EQUAL_RADIUS, report_classes);
    }
    const int reports_own = d_type == ZEM_IDENTICAL || d_type == ZEM_PARALLEL || d_type == ZEM_CONCENTRIC ||
                            d_type == ZEM_EQUAL_RADIUS;
    if (report_classes && reports_own && built_before)
        reported_classes += report_classes_from_labels(d_type);
}

void deduction_run::restore()
{
    // Both side lists go back first, then the members return to their sets. taken_members is in
    // the order of taking, so each set is refilled in its old order.
    append_all(ws.duplicates, core.geometry_list);
    append_all(ws.set_aside, core.geometry_list);
    for (const auto& taken : ws.taken_members)
        if (::member_list* members = taken.second->member_list())
            move_to_back(taken.first, *members);
    ws.taken_members.clear();
}

// The partners r of q (after q in the list, or all of them) that relation t
// (ZEM_SYMMETRIC about x, ZEM_MIDPOINT at x) joins to q: each is reported as
// (q, r, x) and counted.
int deduction_run::three_geometry_search(int t, g_node* x, g_node* q, int partners_after)
{
    // x must be a line for symmetry and a point for a midpoint; any other kind ends the search
    // with 0.
    const int third_kind = t == ZEM_SYMMETRIC ? ZEM_LINE : ZEM_POINT;
    if (!ws.admits(t, kind_of(q)) || x->kind() != third_kind)
        return 0;
    frustum_geometry* fx = x->frustum();
    frustum_geometry* fq = q->frustum();
    if (!fx || !fq)
        return 0;
    int found = 0;
    // With partners_after set, r counts only once q has been passed, so a caller looping over q
    // meets each pair once: three geometries give 3 pairs, not 6. Without it, every r but q and x
    // is tried.
    int after = !partners_after;
    for (g_node* r : nodes()) {
        if (r == q) {
            after = 1;
            continue;
        }
        if (!after || r == x || !ws.admits_pair(t, kind_of(q), kind_of(r)))
            continue;
        frustum_geometry* fr = r->frustum();
        if (!fr)
            continue;
        const int holds =
            t == ZEM_SYMMETRIC ? are_symmetric(*fq, *fr, *fx, linear, angular) : is_midpoint_of(*fq, *fr, *fx, linear);
        if (!holds)
            continue;
        frustum::deduced_constraint(t, q, r, x, record_of(q), record_of(r), record_of(x), nullptr, nullptr, 0.0, 0.0);
        ++found;
    }
    return found;
}

int deduction_run::equal_distance_search(g_node* g1, g_node* g2)
{
    if (!ws.admits_pair(ZEM_EQUAL_DISTANCE, kind_of(g1), kind_of(g2)))
        return 0;
    frustum_geometry* f1 = g1->frustum();
    frustum_geometry* f2 = g2->frustum();
    if (!f1 || !f2)
        return 0;
    int found = 0;
    const std::vector<g_node*> list = nodes();
    for (g_node* r : list) {
        if (!ws.admits(ZEM_EQUAL_DISTANCE, kind_of(r)))
            continue;
        for (g_node* s : list) {
            // Leaves out the given pair itself in both orders, as its distance trivially equals
            // itself.
            if (s == r || (r == g1 && s == g2) || (r == g2 && s == g1))
                continue;
            // Two geometries of one kind are tested with the smaller sort key first: keys 4 and 9
            // are tried as (4, 9) and skipped as (9, 4).
            if (r->kind() == s->kind() && s->sort_key() < r->sort_key())
                continue;
            if (!ws.admits_pair(ZEM_EQUAL_DISTANCE, kind_of(r), kind_of(s)))
                continue;
            frustum_geometry* fr = r->frustum();
            frustum_geometry* fs = s->frustum();
            if (!fr || !fs || !distances_equal(*f1, *f2, *fr, *fs, linear, angular))
                continue;
            frustum::deduced_constraint4(ZEM_EQUAL_DISTANCE, g1, g2, r, s, record_of(g1), record_of(g2),
                                         record_of(r), record_of(s));
            ++found;
        }
    }
    return found;
}

// The single tests run on the geometry as the host holds it now.
struct single_test_state {
    explicit single_test_state(system_core& c) : core(c)
    {
        core.set_node_transform_mode(0);
        was = core.analysis_state;
        core.analysis_state = 3;
    }
    ~single_test_state()
    {
        // Puts the old state back only if it is still 3; a state set in the meantime, for instance
        // by a call the host makes from its callback, is left standing. As a destructor it covers
        // every early return.
        if (core.analysis_state == 3)
            core.analysis_state = was;
    }
    // A copy would write the saved state back a second time.
    single_test_state(const single_test_state&) = delete;
    single_test_state& operator=(const single_test_state&) = delete;
    system_core& core;
    int was = 0;
};

// Inside a proposal or weight callback of autodimensioning or autoconstrain
// the analysis belongs to that call: deduction answers 0 and changes nothing.
int proposing(const system_core& core) { return core.evaluation_state == 5 || core.evaluation_state == 6; }

deduction_run start(system_core& core, double linear, double angular)
{
    // Made on first use and kept on the core, which is what lets labels and tolerances outlast a
    // single call.
    if (!core.deduction)
        core.deduction = new deduction_workspace(&core);
    return deduction_run(core, linear, angular);
}

}  // namespace

int system_core::deduce_constraints0(double linear, double angular, int d_type)
{
    // These relations need a given axis, midpoint or pair to search from, so a search of the whole
    // system answers 0.
    if (d_type == ZEM_SYMMETRIC || d_type == ZEM_EQUAL_DISTANCE || d_type == ZEM_MIDPOINT || proposing(*this))
        return 0;
    deduction_run run = start(*this, linear, angular);
    run.prepare(d_type, 1);
    // For the four class relations prepare has done all the work, and the result counts classes:
    // three mutually parallel lines give 1, not 3.
    int count = run.reported_classes;
    if (d_type != ZEM_CONCENTRIC && d_type != ZEM_PARALLEL && d_type != ZEM_IDENTICAL && d_type != ZEM_EQUAL_RADIUS) {
        const std::vector<g_node*> list = run.nodes();
        // For perpendicular, only lines with a parallel label of 0 or below stand for their
        // direction. Classes of 3 and 2 lines that are perpendicular give one report instead of 6.
        auto representative = [&](g_node* g) { return d_type != ZEM_PERPENDICULAR || g->parallel_label <= 0; };
        for (std::size_t i = 0; i < list.size(); ++i) {
            g_node* r = list[i];
            if (!run.ws.admits(d_type, kind_of(r)) || !representative(r))
                continue;
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                g_node* s = list[j];
                if (representative(s) && run.ws.admits_pair(d_type, kind_of(r), kind_of(s)))
                    count += run.pair_test(d_type, r, s, 1);
            }
        }
    }
    run.restore();
    return count;
}

int system_core::deduce_constraints1(double linear, double angular, int d_type, g_node* g)
{
    if (d_type == ZEM_EQUAL_DISTANCE || !g || proposing(*this))
        return 0;
    deduction_run run = start(*this, linear, angular);
    // Asks for the identical classes only, unreported, so that partners of g are met once per
    // class. g may itself be moved to the duplicates by this, but it is still tested through its
    // pointer.
    run.prepare(ZEM_IDENTICAL, 0);
    int count = 0;
    const std::vector<g_node*> list = run.nodes();
    if (d_type == ZEM_SYMMETRIC || d_type == ZEM_MIDPOINT) {
        // Here g is the axis or the midpoint, and the partners are limited to those after q so
        // that no pair is reported twice.
        for (g_node* q : list)
            if (q != g)
                count += run.three_geometry_search(d_type, g, q, 1);
    } else if (run.ws.admits(d_type, kind_of(g))) {
        auto test = [&](g_node* q) {
            if (q != g && run.ws.admits_pair(d_type, kind_of(g), kind_of(q)))
                count += run.pair_test(d_type, g, q, 1);
        };
        for (g_node* q : list)
            test(q);
        // The duplicates are the very geometry that may be identical to g, so this relation has to
        // look at them too; the others make do with the class's first member.
        if (d_type == ZEM_IDENTICAL) {
            std::vector<g_node*> duplicates;
            run.ws.duplicates.for_each([&](node_link* n) { duplicates.push_back(static_cast<g_node*>(n)); });
            for (g_node* q : duplicates)
                test(q);
        }
    }
    run.restore();
    return count;
}

int system_core::deduce_constraints2(double linear, double angular, int d_type, g_node* g1, g_node* g2)
{
    if (!g1 || !g2 || g1 == g2 || proposing(*this))
        return 0;
    deduction_run run = start(*this, linear, angular);
    if (d_type == ZEM_SYMMETRIC || d_type == ZEM_MIDPOINT || d_type == ZEM_EQUAL_DISTANCE) {
        run.prepare(ZEM_IDENTICAL, 0);
        int count = 0;
        if (d_type == ZEM_EQUAL_DISTANCE)
            count = run.equal_distance_search(g1, g2);
        else
            count = run.three_geometry_search(d_type, g1, g2, 0);
        run.restore();
        return count;
    }
    // With both ends given, nothing is partitioned or labelled, so no restore is needed from here
    // on.
    if (!run.ws.admits_pair(d_type, kind_of(g1), kind_of(g2)))
        return 0;
    g1->refresh_geometry();
    g2->refresh_geometry();
    single_test_state state(*this);
    return run.pair_test(d_type, g1, g2, 1);
}

int system_core::deduce_constraints3(double linear, double angular, int d_type, g_node* g1, g_node* g2, g_node* g3)
{
    if (!g1 || !g2 || !g3 || (d_type != ZEM_SYMMETRIC && d_type != ZEM_MIDPOINT) || proposing(*this))
        return 0;
    // The third geometry comes first in the call but last in the relation: g1 is the axis or
    // midpoint, g2 and g3 are the ends. The tests and the report below keep that order.
    if (!d3_type_applies(d_type, g2->kind(), g3->kind(), g1->kind()))
        return 0;
    for (g_node* g : {g1, g2, g3})
        g->refresh_geometry();
    single_test_state state(*this);
    frustum_geometry* f1 = g1->frustum();
    frustum_geometry* f2 = g2->frustum();
    frustum_geometry* f3 = g3->frustum();
    if (!f1 || !f2 || !f3)
        return 0;
    const int holds = d_type == ZEM_SYMMETRIC ? are_symmetric(*f2, *f3, *f1, linear, angular)
                                              : is_midpoint_of(*f2, *f3, *f1, linear);
    if (!holds)
        return 0;
    frustum::deduced_constraint(d_type, g2, g3, g1, record_of(g2), record_of(g3), record_of(g1), nullptr, nullptr,
                                0.0, 0.0);
    return 1;
}

int system_core::deduce_constraints4(double linear, double angular, int d_type, g_node* g1, g_node* g2, g_node* g3,
                                     g_node* g4)
{
    if (!g1 || !g2 || !g3 || !g4 || d_type != ZEM_EQUAL_DISTANCE || proposing(*this))
        return 0;
    if (!d4_type_applies(d_type, {g1->kind(), g1}, {g2->kind(), g2}, {g3->kind(), g3}, {g4->kind(), g4}))
        return 0;
    for (g_node* g : {g1, g2, g3, g4})
        g->refresh_geometry();
    single_test_state state(*this);
    frustum_geometry* f[4] = {g1->frustum(), g2->frustum(), g3->frustum(), g4->frustum()};
    for (frustum_geometry* x : f)
        if (!x)
            return 0;
    // Compares the distance from g1 to g2 with that from g3 to g4, so how the caller pairs the
    // four geometries matters.
    if (!distances_equal(*f[0], *f[1], *f[2], *f[3], linear, angular))
        return 0;
    frustum::deduced_constraint4(ZEM_EQUAL_DISTANCE, g1, g2, g3, g4, record_of(g1), record_of(g2), record_of(g3),
                                 record_of(g4));
    return 1;
}
