// The scale composites and the triangle composite: their making (ownership of
// the region, status 7) and their solve in the solving stage.

#include "constructive/composites/reduction_nodes.h"

#include "geometry/geometry_object_moves.h"
#include "geometry/measurement.h"
#include "geometry/skew_scaling.h"
#include "geometry/uniform_scaling.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/engine_settings.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "model/traversal_filters.h"

#include <algorithm>
#include <cmath>

namespace {

// Without a node or its geometry the result is the default-constructed vector, not a failure the
// caller could notice.
vector2 position_of(g_node* g)
{
    vector2 p;
    if (frustum_geometry* f = g ? g->frustum() : nullptr)
        f->position(p, 1);
    return p;
}

void note_moved(g_node* composite, int moved_request)
{
    if (moved_request)
        composite->moved = 1;
}

}  // namespace

// reduction_node

reduction_node::reduction_node(g_node_list* placed, constraint_node* driver_, g_node* start_)
    : g_node(nullptr, placed, geometry_type_none), start(start_), driver(driver_)
{
    // The region is whatever the traversal reaches from start. Each traverse here is followed by
    // end_traversal with the same filter.
    if (start) {
        set_owner_filter owner(this);
        start->traverse(&owner, nullptr, 0);
        start->end_traversal(&owner);
    }
    // solve_cluster works only at status 7, and finish_cluster turns 7 into 9, so a second solve
    // just resumes the constraints and answers 1.
    status = 7;
}

// Runs before the scaling is tried, so the constraints are back and the status is 9 even when
// solve_cluster then answers 0. A status other than 7 is kept.
void reduction_node::finish_cluster()
{
    resume_constraints();
    if (status == 7)
        status = 9;
}

// A d_node driver is hidden at its ends and suspended by itself; any other driver, or none, goes
// to the base class. resume_constraints must branch the same way, or what was suspended here would
// not be what is brought back.
void reduction_node::suspend_constraints()
{
    if (d_node* d = driver ? driver->as_d_node() : nullptr) {
        d->hide_ends();
        d->suspend_hook();
        return;
    }
    g_node::suspend_constraints();
}

void reduction_node::resume_constraints()
{
    if (d_node* d = driver ? driver->as_d_node() : nullptr) {
        d->show_ends();
        d->resume_hook();
        return;
    }
    g_node::resume_constraints();
}

// The status of the driver's ends decides: 0 passes on to the driver when reporting, 5 and 6 are
// handled as over defined, and 7 answers 0. The other values go on to the scaling, which answers 0
// if no usable scale exists.
int reduction_node::solve_cluster(int report, int, int moved_request)
{
    if (status != 7) {
        finish_cluster();
        return 1;
    }
    const int e = end_status(report);
    finish_cluster();
    if (e == 0) {
        if (report)
            driver->set_status(0);
        return 1;
    }
    if (e == 5 || e == 6) {
        if (report)
            mark_over_defined();
        return 1;
    }
    if (e == 7)
        return 0;
    // The region was placed at its drawn size; one uniform scale about a
    // centre off the driver makes the driver hold and changes no angle.
    uniform_scaling scaling;
    if (!compute_scaling(scaling))
        return 0;
    const engine_settings& s = active_settings();
    // Written as a negated range test so that a NaN scale is refused as well. With tolerances of
    // 1e-8 linear and 1e-11 angular, for instance, the scale may run from 1e-11 to 1000.
    if (!(s.res_angular <= scaling.scale && scaling.scale <= s.res_linear / s.res_angular))
        return 0;
    // The driver holds already: this is a success, and the composite is not noted as moved.
    if (scaling.is_identity())
        return 1;
    note_moved(this, moved_request);
    scale_filter scale(&scaling, 0);
    scale.let_through = driver;
    start->traverse(&scale, nullptr, 0);
    start->end_traversal(&scale);
    return 1;
}

// The driver is lowered to 6 first, then the spread starts at its first end, with the second end
// handed along; a radius has just its one node to start from.
void reduction_node::spread_not_changed(int clear, g_node*)
{
    driver->lower_status(6);
    if (d_node* d = driver->as_d_node()) {
        if (g_node* a = d->first_end_node())
            a->spread_not_changed(clear, d->second_end_node());
    } else if (r_node* r = driver->as_r_node()) {
        if (r->node)
            r->node->spread_not_changed(clear, nullptr);
    }
}

void reduction_node::spread_not_consistent()
{
    driver->lower_status(5);
    if (d_node* d = driver->as_d_node()) {
        if (g_node* a = d->first_end_node())
            a->spread_not_consistent_pair(d->second_end_node());
    } else if (r_node* r = driver->as_r_node()) {
        if (r->node)
            r->node->spread_not_consistent();
    }
}

// dimension_scale_node

dimension_scale_node::dimension_scale_node(g_node_list* placed, d_node* driver_, g_node* start_)
    : reduction_node(placed, driver_, start_)
{
}

// The cast holds because the constructor takes a d_node as driver.
d_node* dimension_scale_node::dimension() const { return static_cast<d_node*>(driver); }

int dimension_scale_node::end_status(int report)
{
    d_node* d = dimension();
    g_node* a = d->first_end_node();
    g_node* b = d->second_end_node();
    // A missing end counts as 12, so it does not decide the minimum when the other end has a lower
    // status.
    const int m = std::min(a ? a->status : 12, b ? b->status : 12);
    if (report && m < 7) {
        // The ends are given 6 in place of 5, but the caller still gets m. With ends at 5 and 9,
        // the dimension and both ends are set to 6 and 5 is returned; with 3 and 9, both ends are
        // set to 3 and the dimension is left alone.
        const int s = m == 5 ? 6 : m;
        if (s == 6)
            d->set_status(6);
        for (g_node* g : {a, b})
            if (g)
                g->set_status(s);
    }
    return m;
}

int dimension_scale_node::compute_scaling(uniform_scaling& scaling)
{
    d_node* d = dimension();
    double b = 0.0;
    if (!d->measure(&b))
        return 0;
    const double a = d->value();
    const double t0 = active_settings().res_linear;
    // Lengths below the linear tolerance give no usable ratio, and opposite signs would need a
    // negative scale, which cannot come from a uniform enlargement.
    if (std::fabs(a) < t0 || std::fabs(b) < t0 || a * b < 0.0)
        return 0;
    // Wanted over measured: a dimension of 10 that measures 4 gives 2.5. The choice of centre does
    // not affect the ratio; it lies the length of a away from the midpoint of the ends, in a fixed
    // direction.
    scaling.scale = a / b;
    scaling.centre = (position_of(d->first_end_node()) + position_of(d->second_end_node())) * 0.5 +
                     unit_vector(vector2(0.98128743, 1.3215432)) * a;
    return 1;
}

void dimension_scale_node::mark_over_defined()
{
    dimension()->lower_status(6);
    mark_not_changed();
}

// radius_scale_node

radius_scale_node::radius_scale_node(g_node_list* placed, r_node* driver_, g_node* start_)
    : reduction_node(placed, driver_, start_)
{
}

r_node* radius_scale_node::radius() const { return static_cast<r_node*>(driver); }

int radius_scale_node::end_status(int report)
{
    g_node* g = radius()->node;
    const int m = g ? g->status : 12;
    // Only the radius is written here; its node is lowered later, in mark_over_defined.
    if (report && m >= 5 && m < 7)
        radius()->set_status(6);
    return m;
}

int radius_scale_node::compute_scaling(uniform_scaling& scaling)
{
    r_node* r = radius();
    g_node* g = r->node;
    int type = 0;
    double a = 0.0;
    // The target also yields the type, which selects the radius to be measured below, so both
    // values speak of the same one.
    if (!g || !g->geometry || !r->target(&type, &a))
        return 0;
    double b = 0.0;
    node_geometry_values values(g->geometry.get());
    if (!radius_value_by_d_type(type, b, values))
        return 0;
    const double t0 = active_settings().res_linear;
    // Refuses negative values along with tiny ones, so no separate sign test is needed. A target
    // of 3 against a measured 6 then gives a scale of 0.5.
    if (b < t0 || a < t0)
        return 0;
    scaling.scale = a / b;
    scaling.centre = position_of(g) + unit_vector(vector2(1.3215432, 0.98128743)) * a;
    return 1;
}

void radius_scale_node::mark_over_defined()
{
    if (g_node* g = radius()->node)
        g->lower_status(6);
    radius()->set_status(6);
    mark_not_changed();
}

// triangle_node

triangle_node::triangle_node(g_node_list* placed, d_node* plain0, d_node* plain1, d_node* dir0, d_node* dir1,
                             int code, int flag, int label)
    : g_node(nullptr, placed, geometry_type_none), pattern_code(code), pattern_flag(flag), label_flag(label),
      first_directional(dir0)
{
    // With a label or code 64, dir0 stays out of members, so suspending, resuming and the status
    // spreads do not touch it. It is kept in first_directional, from where solve_cluster takes it
    // for the fit.
    members[0] = label != 0 || code == 64 ? nullptr : dir0;
    members[1] = dir1 ? dir1 : plain0;
    members[2] = plain1;
    // base_node reads members, so the slots must be filled before this call.
    if (g_node* base = base_node()) {
        set_owner_filter2 owner(this);
        base->traverse(&owner, nullptr, 0);
        base->end_traversal(&owner);
    }
    status = 7;
}

// The common starting point of the traversals, so each sets out from the same node. It is the
// first end of the first filled slot; if that end is missing the result is null and later slots
// are not tried.
g_node* triangle_node::base_node() const
{
    for (d_node* d : members)
        if (d)
            return d->first_end_node();
    return nullptr;
}

// As with the scale composites, this comes before the fit, so status 9 does not mean that the fit
// succeeded.
void triangle_node::finish_cluster()
{
    resume_constraints();
    if (status == 7)
        status = 9;
}

void triangle_node::suspend_constraints()
{
    for (d_node* d : members)
        if (d) {
            d->hide_ends();
            d->suspend_hook();
        }
}

void triangle_node::resume_constraints()
{
    for (d_node* d : members)
        if (d) {
            d->show_ends();
            d->resume_hook();
        }
}

void triangle_node::mark_over_defined()
{
    for (d_node* d : members)
        if (d)
            d->lower_status(6);
    mark_not_changed();
}

void triangle_node::spread_not_changed(int clear, g_node*)
{
    for (d_node* d : members)
        if (d) {
            d->lower_status(6);
            if (g_node* a = d->first_end_node())
                a->spread_not_changed(clear, d->second_end_node());
        }
}

void triangle_node::spread_not_consistent()
{
    g_node* base = base_node();
    if (!base)
        return;
    // Unlike the scale composites, which spread from the driver's ends, this walks the region with
    // a filter that knows the three members.
    triangle_refresh_filter refresh(members[0], members[1], members[2]);
    base->traverse(&refresh, nullptr, 0);
    base->end_traversal(&refresh);
}

int triangle_node::solve_cluster(int report, int, int moved_request)
{
    if (status != 7) {
        finish_cluster();
        return 1;
    }
    // The lowest status among the members' ends decides; 12 stands when there is none.
    int e = 12;
    for (d_node* d : members)
        if (d)
            for (g_node* g : {d->first_end_node(), d->second_end_node()})
                if (g)
                    e = std::min(e, g->status);
    finish_cluster();
    g_node* base = base_node();
    if (e == 0) {
        if (report)
            for (d_node* d : members)
                if (d)
                    d->set_status(0);
        return 1;
    }
    if (e >= 1 && e <= 4) {
        if (report && base) {
            triangle_reset_filter reset(members[0], members[1], members[2]);
            base->traverse(&reset, nullptr, 0);
            base->end_traversal(&reset);
        }
        return 1;
    }
    if (e == 5 || e == 6) {
        // Done whether or not a report was asked for, unlike in reduction_node.
        mark_over_defined();
        return 1;
    }
    if (e == 7 || !base)
        return 0;
    // The region was placed without its three constraints; one skew scaling
    // of the plane (two axis factors and a shear) brings them back, and maps
    // every line of the region to a line, so its incidences hold.
    d_node* solved[3] = {label_flag != 0 || pattern_code == 64 ? first_directional : members[0], members[1],
                         members[2]};
    struct member_values {
        frustum_geometry* g1 = nullptr;
        frustum_geometry* g2 = nullptr;
        double value = 0.0;
        int sense = 0;
    } v[3];
    for (int i = 0; i < 3; ++i) {
        d_node* d = solved[i];
        // An empty slot keeps null geometry and zero values, and is passed to the fit that way.
        if (!d)
            continue;
        int type = 0;
        // A constraint without a numeric target ends the solve before any geometry has been moved.
        if (!d->numeric_target(&type, &v[i].value))
            return 0;
        v[i].g1 = d->first_end_node() ? d->first_end_node()->frustum() : nullptr;
        v[i].g2 = d->second_end_node() ? d->second_end_node()->frustum() : nullptr;
        v[i].sense = d->end_object ? d->end_object->sense : 0;
    }
    skew_scaling frame;
    // The first slot goes in last and without its sense; the other two come first, each with its
    // own.
    const int fitted = fit_skew_scaling(frame, v[1].g1, v[1].g2, v[1].value, v[1].sense, v[2].g1, v[2].g2,
                                        v[2].value, v[2].sense, v[0].g1, v[0].g2, v[0].value, pattern_code,
                                        pattern_flag);
    if (fitted < 1)
        return 0;
    // An identity frame is still a success, but nothing is mapped and the composite is not noted
    // as moved.
    if (!frame.identity) {
        note_moved(this, moved_request);
        triangle_transform_filter map(solved[0], solved[1], solved[2], frame, 0);
        base->traverse(&map, nullptr, 0);
        base->end_traversal(&map);
    }
    return 1;
}
