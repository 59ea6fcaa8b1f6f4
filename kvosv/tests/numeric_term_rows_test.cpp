// The rows the terms write through their constraint nodes: residuals read
// from the geometry, Jacobian columns through the entries' variables.

#include "constructive/composites/symmetry_node.h"
#include "gcCurve_w.h"
#include "geometry/configuration_codes.h"
#include "geometry/ellipse.h"
#include "geometry/geometry_object_values.h"
#include "geometry/help_points.h"
#include "geometry/parametric_curve.h"
#include "interface/records.h"
#include "interface/zem_codes.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/transform2.h"
#include "model/v_node.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric/terms/row_derivatives.h"
#include "numeric_difference_reference.h"
#include "numeric_entries_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// Checks the residuals and Jacobian columns that the constraint terms write, by hand for simple
// geometry and by central differences for the rest. The tests create nodes, number them so that
// they own columns, link them, build a term on the active subsystem and compare its rows. Copies
// of the geometry with each record's rotation centre and scale go into frames, which the
// difference reference steps without moving the nodes. Columns follow the numbering order, and
// curve parameters are numbered after the freedoms, so numbering has to come before frames and
// rows. The cases share one subsystem and its settings, and a looping test releases the previous
// case before it builds the next.
class term_rows : public numeric_entries_fixture {
protected:
    // A d_node with no side recorded, so that both side signs are +1 unless
    // the test records one.
    d_node* link(g_node* a, g_node* b, int d_type)
    {
        d_node* d = numeric_entries_fixture::link(a, b, d_type);
        if (d->end_object)
            d->end_object->sense = 0;
        return d;
    }
    // n step scales, each v.
    static num_vector steps_of(int n, double v)
    {
        // Terms lower the steps to the scales of the records they touch. Starting from a value as
        // large as 1e9 lets a test see that lowering, and an untouched column keeps the start
        // value.
        num_vector steps(n);
        for (int i = 0; i < n; ++i)
            steps.at(i) = v;
        return steps;
    }
    // The frames of the nodes from their values and records; answers the
    // number of their freedoms.
    int frames_of(std::initializer_list<g_node*> nodes, freedom_frame* frames)
    {
        int n = 0, freedoms = 0;
        for (g_node* g : nodes) {
            // The geometry is copied by value, so the difference reference can step a frame while
            // the node, and with it the term's own residual, stays put.
            frames[n].geometry = read_plain_geometry(*g->frustum());
            // A parametric curve's direction is asked from the node separately, with the active
            // transform applied. The angle rows need it in each frame.
            if (frames[n].geometry.type == ZEM_PARAMETRIC)
                g->frustum()->direction(frames[n].geometry.direction, 1);
            // The centre and scale come from the node's entry, so the nodes have to be numbered
            // before this is called, and frames taken earlier would miss a later change of the
            // records.
            frames[n].centre = subsystem().entry_of(g)->variables->centre;
            frames[n].scale = subsystem().entry_of(g)->variables->scale;
            freedoms += numeric_reference::freedoms_of(frames[n].geometry.type);
            ++n;
        }
        return freedoms;
    }
    // The links of a tangent-at-point chain (A on B and on C, B tangent to C)
    // over numbered, turned entries.
    struct chain_links {
        d_node* ab;
        d_node* ac;
        d_node* bc;
    };
    chain_links chain_of(g_node* a, g_node* b, g_node* c)
    {
        // The order given here fixes the columns: A's freedoms first, then B's, then C's. Callers
        // pass the same order to frames_of so that columns and frames agree.
        number_turned({a, b, c});
        return {link(a, b, ZEM_COINCIDENT), link(a, c, ZEM_COINCIDENT), link(b, c, ZEM_TANGENT)};
    }
    // Two rigid sets, each an ellipse and a point on it (at parameters 0.3 and
    // 2.9), the points joined by a rigid coincidence that is a constraint
    // entry, and a tangency between the ellipses.
    struct joined_sets {
        g_node* sets[2];
        g_node* curves[2];
        g_node* points[2];
        double at[2];
        d_node* joint;
        d_node* tangency;
    };
    joined_sets join_sets()
    {
        joined_sets j{{node(std::make_unique<set_record>()), node(std::make_unique<set_record>())},
                      {ellipse_at(-6.0, 1.5, -1.1, 2.5, 2.0), ellipse_at(1.0, 2.0, 0.4, 4.0, 1.5)},
                      {nullptr, nullptr},
                      {0.3, 2.9},
                      nullptr,
                      nullptr};
        for (int i = 0; i < 2; ++i) {
            // Each point is computed from its ellipse at the chosen parameter, so it lies on the
            // curve. A contact search can then be checked by whether it returns 0.3 and 2.9.
            const vector2 on = ellipse_point_at(read_plain_geometry(*j.curves[i]->frustum()).as_ellipse(), j.at[i]);
            j.points[i] = point_at(on.x, on.y);
            for (g_node* g : {j.curves[i], j.points[i]}) {
                core()->move_to_set(g, j.sets[i]);
                // A member is fixed in its own right because its set carries it. Only the two sets
                // are numbered below, with x, y and turn each, which makes six columns.
                g->fixing = FIXING_FIXED;
            }
        }
        number_turned({j.sets[0], j.sets[1]});
        j.joint = link(j.points[0], j.points[1], ZEM_COINCIDENT);
        EXPECT_TRUE(j.joint->is_rigid_link());
        // The joint counts as a constraint entry through this pair of pointers. The entry is a
        // field of the fixture because a local one would be gone once the function returns.
        joint_entry_.constraint = j.joint;
        j.joint->numeric_link = &joint_entry_;
        j.tangency = link(j.curves[0], j.curves[1], ZEM_TANGENT);
        return j;
    }
    // Holds the entry of the joining coincidence. join_sets points the joint's numeric_link here,
    // and the tests that use it clear that link again before they end.
    numeric_constraint_entry joint_entry_;
};

TEST_F(term_rows, point_distance_row_and_columns)
{
    // The legs 5 and 12 give the distance 13. The columns are the unit vector from p to q,
    // negative for p and positive for q, since moving q away lengthens the distance.
    g_node* p = point_at(0, 0);
    g_node* q = point_at(5, 12);
    number({p, q});
    d_node* d = link(p, q, ZEM_DISTANCE);
    dimension_term t(active(), 0, d);
    num_vector r(1);
    t.residuals(r);
    double type_target = 0.0;
    int type = 0;
    // No target is set by the test, so the dimension is asked for its own, and the row is checked
    // as measure minus that target.
    d->numeric_target(&type, &type_target);
    EXPECT_NEAR(r.at(0), 13.0 - type_target, 1e-12);
    num_matrix j(1, 4);
    num_vector steps = steps_of(4, 1e9);
    t.add_jacobian_rows(j, steps);
    EXPECT_NEAR(j.at(0, 0), -5.0 / 13.0, 1e-12);
    EXPECT_NEAR(j.at(0, 1), -12.0 / 13.0, 1e-12);
    EXPECT_NEAR(j.at(0, 2), 5.0 / 13.0, 1e-12);
    EXPECT_NEAR(j.at(0, 3), 12.0 / 13.0, 1e-12);
    EXPECT_DOUBLE_EQ(steps.at(0), res_size());  // lowered to the record's step scale
}

TEST_F(term_rows, a_frozen_freedom_gets_no_column)
{
    g_node* p = point_at(0, 0);
    g_node* q = point_at(3, 4);
    number({p, q});
    // Freedom 0 of the second member is q's x, which is column 2. Both its column and its step
    // must stay untouched, while q's y still gets 4/5 = 0.8.
    subsystem().members[1].set_freedom_state(0, freedom_frozen);
    d_node* d = link(p, q, ZEM_DISTANCE);
    dimension_term t(active(), 0, d);
    num_matrix j(1, 4);
    num_vector steps = steps_of(4, 100.0);
    t.add_jacobian_rows(j, steps);
    EXPECT_DOUBLE_EQ(j.at(0, 2), 0.0);
    EXPECT_DOUBLE_EQ(steps.at(2), 100.0);
    EXPECT_NEAR(j.at(0, 3), 0.8, 1e-12);
}

TEST_F(term_rows, concentric_rows_and_the_circle_attached_at_its_centre)
{
    g_node* c = circle_at(1, 2, 3);
    g_node* p = point_at(4, 6);
    number({c, p});
    d_node* d = link(c, p, ZEM_CONCENTRIC);
    dimension_term t(active(), 0, d);
    ASSERT_EQ(t.row_count, 2);
    num_vector r(2);
    t.residuals(r);
    // The rows are the centre differences, first minus second: 1 - 4 = -3 and 2 - 6 = -4. The
    // circle owns columns 0 to 2 and the point 3 and 4.
    EXPECT_DOUBLE_EQ(r.at(0), -3.0);
    EXPECT_DOUBLE_EQ(r.at(1), -4.0);
    num_matrix j(2, 5);
    num_vector steps(5);
    t.add_jacobian_rows(j, steps);
    EXPECT_DOUBLE_EQ(j.at(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(j.at(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(j.at(0, 2), 0.0);  // no radius column
    EXPECT_DOUBLE_EQ(j.at(0, 3), -1.0);
    EXPECT_DOUBLE_EQ(j.at(1, 4), -1.0);
}

TEST_F(term_rows, point_line_distance_through_the_line_freedoms)
{
    g_node* p = point_at(3, 2);
    g_node* l = line_at(0, 0, 1, 0);
    number({p, l});
    d_node* d = link(p, l, ZEM_DISTANCE);
    dimension_term t(active(), 0, d);
    num_vector r(1);
    t.residuals(r);
    double target = 0.0;
    int type = 0;
    d->numeric_target(&type, &target);
    // The measure is signed. For a line running in +x, a point 2 above it reads -2 when no side is
    // recorded.
    EXPECT_NEAR(r.at(0), -2.0 - target, 1e-12);
    num_matrix j(1, 4);
    num_vector steps(4);
    t.add_jacobian_rows(j, steps);
    EXPECT_DOUBLE_EQ(j.at(0, 0), 0.0);
    // Raising the point makes the measure more negative, hence -1, and raising the line by its
    // offset does the reverse. Moving the point along the line changes nothing, so its x column is
    // zero.
    EXPECT_DOUBLE_EQ(j.at(0, 1), -1.0);
    EXPECT_DOUBLE_EQ(j.at(0, 2), 1.0);  // the line's offset along its normal
}

// The side the dimension recorded gives the sign of the measure: a point on
// the recorded second side measures its distance positive.
TEST_F(term_rows, the_recorded_side_turns_the_sign_of_point_line_and_collinear_rows)
{
    g_node* p = point_at(3, 2);
    g_node* q = point_at(-1, 2);
    g_node* l = line_at(0, 0, 1, 0);
    number({p, l, q});
    d_node* d = link(p, l, ZEM_DISTANCE);
    d_node* along = link(p, q, ZEM_DISTANCE);
    double target = 0.0;
    int type = 0;
    d->numeric_target(&type, &target);
    double along_target = 0.0;
    along->numeric_target(&type, &along_target);
    for (const int side : {1, 2}) {
        SCOPED_TRACE(side);
        d->end_object->sense = side;
        along->end_object->sense = side;
        // Side 2 turns both measures over: the point-line distance goes from -2 to 2, and the
        // distance along the line from x = -1 to x = 3 goes from 4 to -4.
        const double u = side == 2 ? -1.0 : 1.0;
        dimension_term t(active(), 0, d);
        // The second argument is the row a term starts at. The two terms share one residual vector
        // and one matrix, so they must be given different rows.
        collinear_distance_term c(active(), 1, p, q, l, along);
        num_vector r(2);
        t.residuals(r);
        c.residuals(r);
        EXPECT_NEAR(r.at(0), u * -2.0 - target, 1e-12);
        EXPECT_NEAR(r.at(1), u * 4.0 - along_target, 1e-12);
        num_matrix j(2, 6);
        num_vector steps(6);
        t.add_jacobian_rows(j, steps);
        c.add_jacobian_rows(j, steps);
        EXPECT_DOUBLE_EQ(j.at(0, 1), -u);  // the point's y
        EXPECT_DOUBLE_EQ(j.at(1, 0), u);   // the first point's x along the line
        EXPECT_DOUBLE_EQ(j.at(1, 4), -u);
    }
}

// Member distances of an equal-distance group, a point-line member by the
// plain term and a collinear member by the collinear term, read the group's
// common distance and take -1 in the group's column.
TEST_F(term_rows, group_members_measure_against_the_common_distance)
{
    g_node* p = point_at(3, 2);
    g_node* q = point_at(-1, 2);
    g_node* l = line_at(0, 0, 1, 0);
    auto* group = new distance_group_node(&core()->geometry_list, 1);
    group->distance = 1.5;
    number({p, l, q, group});  // the group's distance is variable 6
    d_node* to_line = new distance_member_d_node(p, l, group, &core()->d_node_list);
    d_node* along = new distance_member_d_node(p, q, group, &core()->d_node_list);
    to_line->reset();
    along->reset();
    dimension_term t(active(), 0, to_line);
    collinear_distance_term c(active(), 1, p, q, l, along);
    num_vector r(2);
    t.residuals(r);
    c.residuals(r);
    // The group's distance 1.5 takes the place of a target: 2 - 1.5 = 0.5 for the point-line
    // member and 4 - 1.5 = 2.5 for the collinear one. Being subtracted, it gives -1 in column 6.
    EXPECT_NEAR(r.at(0), 2.0 - 1.5, 1e-12);
    EXPECT_NEAR(r.at(1), 4.0 - 1.5, 1e-12);
    num_matrix j(2, 7);
    num_vector steps = steps_of(7, 1e9);
    t.add_jacobian_rows(j, steps);
    c.add_jacobian_rows(j, steps);
    EXPECT_DOUBLE_EQ(j.at(0, 6), -1.0);
    EXPECT_DOUBLE_EQ(j.at(1, 6), -1.0);
    EXPECT_EQ(t.first_step_code(), 0) << "a linked dimension is not stepped first";
    EXPECT_EQ(c.first_step_code(), 0);
    EXPECT_FALSE(t.excluded_from_variable_pass());
}

TEST_F(term_rows, radius_row_and_the_gauge)
{
    g_node* c = circle_at(0, 0, 2.5);
    g_node* p = point_at(1, 1);
    number({c, p});
    auto* rn = new r_node(&core()->r_node_list, c, ZEM_RADIUS);
    rn->reset();
    r_node_term t(active(), 0, rn);
    num_vector r(1);
    t.residuals(r);
    double target = 0.0;
    int type = 0;
    rn->target(&type, &target);
    EXPECT_NEAR(r.at(0), 2.5 - target, 1e-12);
    // The matrix has a second row for the gauge term tested below. The circle holds columns 0 to 2
    // and the point 3 and 4, and a radius row touches only column 2.
    num_matrix j(2, 5);
    num_vector steps(5);
    t.add_jacobian_rows(j, steps);
    EXPECT_DOUBLE_EQ(j.at(0, 2), 1.0);

    gauge_term g(active(), 1);
    g.residuals(r);
    g.add_jacobian_rows(j, steps);
    EXPECT_DOUBLE_EQ(j.at(1, 0), 1.0);  // first variable of the circle
    EXPECT_DOUBLE_EQ(j.at(1, 3), 1.0);  // first variable of the point
    EXPECT_DOUBLE_EQ(j.at(1, 1), 0.0);
}

TEST_F(term_rows, the_gauge_passes_over_internal_geometry)
{
    g_node* c = circle_at(0, 0, 2.5);
    g_node* centre = g_node::make_internal_point(c, 0, &core()->geometry_list);
    g_node* p = point_at(1, 1);
    // The internal centre point is numbered first on purpose. It owns columns 0 and 1, the circle
    // 2 to 4 and p 5 and 6, so a gauge that took every entry would show up in column 0.
    number({centre, c, p});
    gauge_term g(active(), 0);
    num_matrix j(1, 7);
    num_vector steps(7);
    g.add_jacobian_rows(j, steps);
    EXPECT_DOUBLE_EQ(j.at(0, 0), 0.0);  // the engine's own centre point
    EXPECT_DOUBLE_EQ(j.at(0, 2), 1.0);
    EXPECT_DOUBLE_EQ(j.at(0, 5), 1.0);
}

// The tangent-at-point term's columns against central differences of its row,
// the freedoms stepped in the solver's senses about each record's centre.
TEST_F(term_rows, tangent_at_point_columns_against_differences)
{
    struct pair_case {
        const char* name;
        bool line_second;
    };
    for (const pair_case& pc : {pair_case{"circle, line", true}, pair_case{"two circles", false}}) {
        SCOPED_TRACE(pc.name);
        // Without this the nodes of the previous case would still be numbered, and the new ones
        // would not start at column 0.
        release();
        g_node* a = point_at(3.2, 4.1);
        g_node* b = circle_at(0.5, 0.25, 5.0);
        g_node* c = pc.line_second ? line_at(3.0, 4.0, 0.8, -0.6) : circle_at(6.0, 8.5, 5.0);
        number({a, b, c});
        for (numeric_geometry_entry& e : subsystem().members)
            if (e.variables) {
                // A centre away from the geometry and a scale other than 1 enter the turn columns.
                // With a centre at the origin and a scale of 1, a term that ignored them could
                // still pass.
                e.variables->centre = vector2(1.0, -2.0);
                e.variables->scale = 3.0;
            }
        d_node* ab = link(a, b, ZEM_COINCIDENT);
        d_node* ac = link(a, c, ZEM_COINCIDENT);
        // The last argument, the tangency between B and C, is null here. The row needs only the
        // three geometries and the angle factor.
        tangent_at_point_term t(active(), 0, a, b, c, ab, ac, nullptr);
        const int columns = 2 + 3 + (pc.line_second ? 2 : 3);
        num_vector r(1);
        t.residuals(r);
        // Read after the numbering, because setting up the subsystem is what writes this factor
        // into the shared settings.
        const double k = active_settings().angle_scale;
        freedom_frame frames[3];
        int n = 0;
        for (g_node* g : {a, b, c}) {
            frames[n].geometry = read_plain_geometry(*g->frustum());
            frames[n].centre = subsystem().entry_of(g)->variables->centre;
            frames[n].scale = subsystem().entry_of(g)->variables->scale;
            ++n;
        }
        const numeric_reference::residual_of row = [k](const freedom_frame* f) {
            return tangent_at_point_row(f[0].geometry, f[1].geometry, f[2].geometry, k).value;
        };
        EXPECT_NEAR(r.at(0), row(frames), 1e-15);
        // The start is chosen off the solution. A row that is zero anyway would hide a wrong sign
        // or a missing factor.
        EXPECT_GT(std::fabs(r.at(0)), 1e-3);
        num_matrix j(1, columns);
        num_vector steps = steps_of(columns, 1e9);
        t.add_jacobian_rows(j, steps);
        int column = 0;
        for (int g = 0; g < 3; ++g)
            for (int i = 0; i < numeric_reference::freedoms_of(frames[g].geometry.type); ++i) {
                SCOPED_TRACE(column);
                EXPECT_NEAR(j.at(0, column), numeric_reference::central_difference(row, frames, 3, g, i), 1e-7);
                ++column;
            }
        // Guards the loop itself: 7 columns with a line and 8 with a second circle must all have
        // been compared.
        EXPECT_EQ(column, columns);
    }
}

TEST_F(term_rows, curve_dimension_rows_against_differences)
{
    struct curve_pair_case {
        const char* name;
        int first;  // 0 point, 1 line, 2 ellipse
        double t1;
        double t2;
    };
    const curve_pair_case cases[] = {
        {"point and ellipse", 0, 0.0, 0.7},
        {"line and ellipse", 1, 0.0, -1.2},
        {"two ellipses", 2, 2.1, 0.4},
    };
    for (const curve_pair_case& pc : cases) {
        SCOPED_TRACE(pc.name);
        release();
        g_node* a = pc.first == 0 ? point_at(6.0, -2.0)
                    : pc.first == 1 ? line_at(0.5, -3.0, 0.6, 0.8)
                                    : ellipse_at(-3.0, 0.5, -1.1, 2.5, 2.0);
        g_node* b = ellipse_at(1.0, 2.0, 0.4, 4.0, 1.5);
        number_turned({a, b});
        d_node* d = link(a, b, ZEM_DISTANCE);
        curve_dimension_term t(active(), 0, d);
        freedom_frame frames[2];
        const int freedoms = frames_of({a, b}, frames);
        // Curve parameters are extra unknowns placed after the freedoms. A point or line end needs
        // none, so only the pair of ellipses gets two, and each parameter brings one contact row.
        const int parameters = t.number_parameters(freedoms);
        ASSERT_EQ(parameters, pc.first == 2 ? 2 : 1);
        ASSERT_EQ(t.row_count, 1 + parameters);
        // The values are picked freely instead of being the closest ones. The rows treat the
        // parameters as independent unknowns, so they must be right away from the contact too.
        t.parameters[0].value = pc.t1;
        t.parameters[1].value = pc.t2;
        int type = 0;
        double target = 0.0;
        d->numeric_target(&type, &target);
        // The rows as functions of the two ends and the two parameters.
        const auto rows = [&](const freedom_frame* f, double t1, double t2, int i) {
            // Row 0 is the measure minus the target. For two ellipses row 1 is the contact of the
            // first curve and row 2 that of the second. With one curve the single contact row
            // belongs to the second end.
            if (i == 0)
                return curve_measure_row(f[0], t1, f[1], t2, 1.0, 1.0).value - target;
            if (pc.first == 2 && i == 1)
                return curve_contact_residual(f[0].geometry, f[1].geometry, t1, t2, 0);
            // The arguments are swapped so that the second curve comes first. The final flag is 1
            // only when this is the second contact row of a pair.
            return curve_contact_residual(f[1].geometry, f[0].geometry, t2, t1, t.row_count == 3 ? 1 : 0);
        };
        num_vector r(t.row_count);
        t.residuals(r);
        EXPECT_GT(std::fabs(r.at(0)), 1e-3);
        const int columns = freedoms + parameters;
        num_matrix j(t.row_count, columns);
        num_vector steps = steps_of(columns, 1e9);
        t.add_jacobian_rows(j, steps);
        for (int i = 0; i < t.row_count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(r.at(i), rows(frames, pc.t1, pc.t2, i), 1e-12);
            const numeric_reference::residual_of row = [&](const freedom_frame* f) {
                return rows(f, pc.t1, pc.t2, i);
            };
            int column = 0;
            for (int g = 0; g < 2; ++g)
                for (int k = 0; k < numeric_reference::freedoms_of(frames[g].geometry.type); ++k) {
                    SCOPED_TRACE(column);
                    const double expected = numeric_reference::central_difference(row, frames, 2, g, k);
                    // The tolerance grows with the derivative, because the error of a difference
                    // quotient does so too. The constant part keeps it usable where the expected
                    // column is zero.
                    EXPECT_NEAR(j.at(i, column), expected, 1e-6 * (1.0 + std::fabs(expected)));
                    ++column;
                }
            const double h = 1e-6;
            for (int p = 0; p < 2; ++p) {
                const curve_parameter& cp = t.parameters[p];
                // The parameter of a point or line end is fixed and owns no column, so its
                // variable index must not be used.
                if (cp.fixed)
                    continue;
                const double expected = p == 0 ? (rows(frames, pc.t1 + h, pc.t2, i) - rows(frames, pc.t1 - h, pc.t2, i)) /
                                                     (2.0 * h)
                                               : (rows(frames, pc.t1, pc.t2 + h, i) - rows(frames, pc.t1, pc.t2 - h, i)) /
                                                     (2.0 * h);
                EXPECT_NEAR(j.at(i, cp.variable), expected, 1e-6 * (1.0 + std::fabs(expected))) << "parameter " << p;
            }
        }
    }
}

TEST_F(term_rows, curve_pair_dimension_rows_against_differences)
{
    // The measure at the closest parameters: its derivatives by the freedoms
    // at fixed parameters are those of the re-searched measure.
    struct pair_case {
        const char* name;
        int first;  // 0 point, 1 line, 2 ellipse
        int d_type;
    };
    const pair_case cases[] = {
        {"point and ellipse", 0, ZEM_DISTANCE},
        {"point on ellipse", 0, ZEM_COINCIDENT},
        {"line and ellipse", 1, ZEM_TANGENT},
        {"two ellipses", 2, ZEM_DISTANCE},
    };
    for (const pair_case& pc : cases) {
        SCOPED_TRACE(pc.name);
        release();
        g_node* a = pc.first == 0 ? point_at(8.0, -2.0)
                    : pc.first == 1 ? line_at(0.5, -4.0, 0.96, 0.28)
                                    : ellipse_at(-9.0, 1.5, -1.1, 2.5, 2.0);
        g_node* b = ellipse_at(1.0, 2.0, 0.4, 4.0, 1.5);
        number_turned({a, b});
        d_node* d = link(a, b, pc.d_type);
        dimension_term t(active(), 0, d);
        freedom_frame frames[2];
        const int columns = frames_of({a, b}, frames);
        int type = 0;
        double target = 0.0;
        d->numeric_target(&type, &target);
        const numeric_reference::residual_of row = [&](const freedom_frame* f) {
            double t1 = 0.0, t2 = 0.0;
            // The parameters are searched again for each stepped frame, so the row depends on the
            // frames alone. At a closest pair the measure is stationary in them, so their movement
            // adds nothing to first order.
            if (pc.first == 2)
                curve_pair_parameters(t1, t2, f[0].geometry, f[1].geometry, dimension_end_data{});
            else
                closest_parameters(t2, f[1].geometry, nullptr, f[0].geometry);
            return curve_measure_row(f[0], t1, f[1], t2, 1.0, 1.0).value - target;
        };
        num_vector r(t.row_count);
        t.residuals(r);
        EXPECT_NEAR(r.at(0), row(frames), 1e-12);
        EXPECT_GT(std::fabs(r.at(0)), 1e-3);
        // Only as wide as the freedoms: this term finds the parameters itself and does not treat
        // them as unknowns, unlike the curve dimension term.
        num_matrix j(t.row_count, columns);
        num_vector steps = steps_of(columns, 1e9);
        t.add_jacobian_rows(j, steps);
        int column = 0;
        for (int g = 0; g < 2; ++g)
            for (int k = 0; k < numeric_reference::freedoms_of(frames[g].geometry.type); ++k) {
                SCOPED_TRACE(column);
                const double expected = numeric_reference::central_difference(row, frames, 2, g, k);
                EXPECT_NEAR(j.at(0, column), expected, 1e-6 * (1.0 + std::fabs(expected)));
                ++column;
            }
    }
}

TEST_F(term_rows, set_curve_tangent_contact_rows_against_differences)
{
    g_node* c1 = ellipse_at(-6.0, 1.5, -1.1, 2.5, 2.0);
    g_node* c2 = ellipse_at(1.0, 2.0, 0.4, 4.0, 1.5);
    g_node* p1 = point_at(-3.0, 2.5);
    g_node* p2 = point_at(-2.0, 1.0);
    number_turned({c1, c2, p1, p2});
    d_node* d = link(c1, c2, ZEM_TANGENT);
    set_curve_tangent_term t(active(), 0, d);
    incidence_list contacts;
    // The contact and both member points are set by hand instead of being found by the term's
    // search. The points may then lie off their curves, which keeps the foot rows away from zero.
    t.contact = new incidence_entry(&contacts, d);
    t.member_point1 = p1;
    t.member_point2 = p2;
    freedom_frame frames[4];
    const int freedoms = frames_of({c1, c2, p1, p2}, frames);
    // The two ellipses take five freedoms each and the points two each, so the parameters land in
    // columns 14 and 15.
    ASSERT_EQ(t.number_parameters(freedoms), 2);
    t.parameters[0].value = 0.3;
    t.parameters[1].value = 2.9;
    const auto rows = [&](const freedom_frame* f, double s1, double s2, int i) {
        if (i == 2)
            return curve_contact_residual(f[1].geometry, f[0].geometry, s2, s1, 1);
        const ellipse_curve_evaluator e(f[i].geometry.as_ellipse());
        vector2 c, first, second;
        e.evaluate(i == 0 ? s1 : s2, c, first, second);
        // The offset from the curve point to the member point is projected on the unit tangent. It
        // vanishes when the member point's foot on the curve is at this parameter.
        return (f[2 + i].geometry.position - c).dot(first * (1.0 / first.length()));
    };
    num_vector r(3);
    t.residuals(r);
    const int columns = freedoms + 2;
    num_matrix j(3, columns);
    num_vector steps = steps_of(columns, 1e9);
    t.add_jacobian_rows(j, steps);
    const double h = 1e-6;
    const double s1 = t.parameters[0].value, s2 = t.parameters[1].value;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(r.at(i), rows(frames, s1, s2, i), 1e-12);
        EXPECT_GT(std::fabs(r.at(i)), 1e-3);
        // Each parameter is stepped alone while the frames stay fixed. Rows 0 and 1 depend on one
        // parameter each, so the other column is compared with a zero difference.
        const double d1 = (rows(frames, s1 + h, s2, i) - rows(frames, s1 - h, s2, i)) / (2.0 * h);
        const double d2 = (rows(frames, s1, s2 + h, i) - rows(frames, s1, s2 - h, i)) / (2.0 * h);
        EXPECT_NEAR(j.at(i, t.parameters[0].variable), d1, 1e-6 * (1.0 + std::fabs(d1)));
        EXPECT_NEAR(j.at(i, t.parameters[1].variable), d2, 1e-6 * (1.0 + std::fabs(d2)));
        if (i < 2) {
            // Rigidly joined point and curve: no freedom columns.
            for (int c = 0; c < freedoms; ++c)
                EXPECT_EQ(j.at(i, c), 0.0) << c;
            continue;
        }
        const numeric_reference::residual_of row = [&](const freedom_frame* f) { return rows(f, s1, s2, 2); };
        int column = 0;
        // Only the curves are stepped. The third row is the contact between the ellipses and does
        // not read the member points in frames 2 and 3.
        for (int g = 0; g < 2; ++g)
            for (int k = 0; k < numeric_reference::freedoms_of(frames[g].geometry.type); ++k) {
                SCOPED_TRACE(column);
                const double expected = numeric_reference::central_difference(row, frames, 2, g, k);
                EXPECT_NEAR(j.at(2, column), expected, 1e-6 * (1.0 + std::fabs(expected)));
                ++column;
            }
    }
}

// Central differences of a row by every freedom of the frames and by the
// given curve parameters, against the term's Jacobian row.
void expect_row_matches(const num_matrix& j, int row, const freedom_frame* frames, int count,
                        const std::function<double(const freedom_frame*, const double*)>& residual,
                        const double* parameters, const int* parameter_columns, int parameter_count)
{
    // Binds the parameters so that the reference steps freedoms only. With a parameter count of
    // zero the pointer may be null, and the given residual must then not read it.
    const numeric_reference::residual_of at = [&](const freedom_frame* f) { return residual(f, parameters); };
    int column = 0;
    for (int g = 0; g < count; ++g)
        for (int k = 0; k < numeric_reference::freedoms_of(frames[g].geometry.type); ++k) {
            SCOPED_TRACE(column);
            const double expected = numeric_reference::central_difference(at, frames, count, g, k);
            EXPECT_NEAR(j.at(row, column), expected, 1e-6 * (1.0 + std::fabs(expected)));
            ++column;
        }
    const double h = 1e-6;
    for (int p = 0; p < parameter_count; ++p) {
        // At most two parameters are supported, the size of these arrays. The second is read only
        // when there is one, so a caller may pass a one-element array.
        double plus[2] = {parameters[0], parameter_count > 1 ? parameters[1] : 0.0};
        double minus[2] = {plus[0], plus[1]};
        plus[p] += h;
        minus[p] -= h;
        const double expected = (residual(frames, plus) - residual(frames, minus)) / (2.0 * h);
        // The parameter columns are passed in by the caller, because they depend on how the term
        // that owns the parameters numbered them.
        EXPECT_NEAR(j.at(row, parameter_columns[p]), expected, 1e-6 * (1.0 + std::fabs(expected))) << "parameter " << p;
    }
}

TEST_F(term_rows, curve_tangent_at_point_rows_against_differences)
{
    for (const bool circle_c : {false, true}) {
        SCOPED_TRACE(circle_c ? "ellipse and circle" : "ellipse and line");
        release();
        g_node* a = point_at(4.5, 3.0);
        g_node* b = ellipse_at(1.0, 2.0, 0.4, 4.0, 1.5);
        g_node* c = circle_c ? circle_at(7.0, 6.5, 3.0) : line_at(4.0, 3.5, 0.6, 0.8);
        b->identical_label = 21;
        const chain_links l = chain_of(a, b, c);
        const double k = active_settings().angle_scale;  // set by the subsystem
        // The tangency's term owns the parameter on B, and the point term only borrows it. The
        // owner has to be numbered and given its value before the borrower's rows are read.
        curve_dimension_term holder(active(), 1, l.bc);
        curve_tangent_at_point_term t(active(), 0, a, b, c, l.ab, l.ac, l.bc);
        freedom_frame frames[3];
        const int freedoms = frames_of({a, b, c}, frames);
        // C is a line or a circle and needs no parameter, so the only one belongs to B and gets
        // the column right after the freedoms.
        ASSERT_EQ(holder.number_parameters(freedoms), 1);
        holder.parameters[0].value = 0.9;
        num_vector r(1);
        t.residuals(r);
        ASSERT_EQ(t.on_b, &holder.parameters[0]);  // borrowed from the tangency's term
        const ellipse_values e = frames[1].geometry.as_ellipse();
        const vector2 on = ellipse_point_at(e, 0.9), tangent = ellipse_tangent_at(e, 0.9);
        // With a circle the row is the angle factor times the cosine between the radius through A
        // and B's tangent, zero when they are perpendicular. With a line it is the distance from
        // B's curve point to A measured along the line.
        const double expected = circle_c ? k * (frames[0].geometry.position - frames[2].geometry.position)
                                                   .dot(tangent * (1.0 / tangent.length())) /
                                               (frames[0].geometry.position - frames[2].geometry.position).length()
                                         : (frames[0].geometry.position - on).dot(frames[2].geometry.direction);
        EXPECT_NEAR(r.at(0), expected, 1e-12);
        EXPECT_GT(std::fabs(r.at(0)), 1e-4);
        num_matrix j(1, freedoms + 1);
        num_vector steps = steps_of(freedoms + 1, 1e9);
        t.add_jacobian_rows(j, steps);
        const double parameters[1] = {0.9};
        const int columns[1] = {holder.parameters[0].variable};
        // The reference row takes the borrowed parameter as an argument, so its column is checked
        // as well, although the term under test does not own it.
        expect_row_matches(j, 0, frames, 3,
                           [k](const freedom_frame* f, const double* p) {
                               return curve_tangent_at_point_row(f[0], f[1], p[0], f[2], k).value;
                           },
                           parameters, columns, 1);
    }
}

TEST_F(term_rows, curves_tangent_at_point_rows_against_differences)
{
    g_node* a = point_at(-2.5, 3.0);
    g_node* b = ellipse_at(1.0, 2.0, 0.4, 4.0, 1.5);
    g_node* c = ellipse_at(-6.0, 1.5, -1.1, 2.5, 2.0);
    b->identical_label = 21;
    c->identical_label = 22;
    const chain_links l = chain_of(a, b, c);
    curve_dimension_term holder(active(), 2, l.bc);
    curves_tangent_at_point_term t(active(), 0, a, b, c, l.ab, l.ac, l.bc);
    freedom_frame frames[3];
    const int freedoms = frames_of({a, b, c}, frames);
    // Both ends of the tangency are ellipses here, so it owns two parameters: the first on B and
    // the second on C.
    ASSERT_EQ(holder.number_parameters(freedoms), 2);
    holder.parameters[0].value = 2.6;
    holder.parameters[1].value = 0.2;
    num_vector r(2);
    t.residuals(r);
    // The rows hold A at the midpoint between the two curve points, x in row 0 and y in row 1.
    // Moving either parameter therefore shifts the target by half the movement of its curve point.
    const vector2 mid = (ellipse_point_at(frames[1].geometry.as_ellipse(), 2.6) +
                         ellipse_point_at(frames[2].geometry.as_ellipse(), 0.2)) *
                        0.5;
    EXPECT_NEAR(r.at(0), frames[0].geometry.position.x - mid.x, 1e-12);
    EXPECT_NEAR(r.at(1), frames[0].geometry.position.y - mid.y, 1e-12);
    num_matrix j(2, freedoms + 2);
    num_vector steps = steps_of(freedoms + 2, 1e9);
    t.add_jacobian_rows(j, steps);
    const double parameters[2] = {2.6, 0.2};
    const int columns[2] = {holder.parameters[0].variable, holder.parameters[1].variable};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        expect_row_matches(j, i, frames, 3,
                           [i](const freedom_frame* f, const double* p) {
                               return curves_tangent_at_point_row(f[0], f[1], p[0], f[2], p[1], i).value;
                           },
                           parameters, columns, 2);
    }

    // While the drag-as-equation flag is set the closest pair of B and C
    // stands in for the borrowed points and the parameters get no columns.
    subsystem().drag_as_equation = 1;
    // A fresh matrix is used, so the parameter columns read zero only if the term leaves them
    // alone in this mode.
    num_matrix dragged(2, freedoms + 2);
    t.add_jacobian_rows(dragged, steps);
    EXPECT_EQ(dragged.at(0, columns[0]), 0.0);
    EXPECT_EQ(dragged.at(1, columns[1]), 0.0);
    EXPECT_EQ(dragged.at(0, 0), 1.0);  // A's x
}

TEST_F(term_rows, curve_parameters_start_at_the_closest_point_towards_the_other_end)
{
    const ellipse_values e{{1.0, 2.0}, {std::cos(0.4), std::sin(0.4)}, 4.0, 1.5};
    const vector2 on = ellipse_point_at(e, 1.1), tangent = ellipse_tangent_at(e, 1.1);
    // The point is set 0.5 off the ellipse along its normal at parameter 1.1. The closest point
    // back on the curve is then at that parameter, which gives a known answer.
    const vector2 off = on + vector2{tangent.y, -tangent.x} * (0.5 / tangent.length());
    g_node* p = point_at(off.x, off.y);
    g_node* b = ellipse_at(1.0, 2.0, 0.4, 4.0, 1.5);
    number({p, b});
    d_node* d = link(p, b, ZEM_DISTANCE);
    curve_dimension_term t(active(), 0, d);
    // The first end is the point, which has no parameter to solve for, so that slot is fixed and
    // only the second one is free.
    EXPECT_EQ(t.parameters[0].fixed, 1);
    EXPECT_EQ(t.parameters[1].fixed, 0);
    // Parameters a full turn apart mean the same point, so the difference is reduced by whole
    // turns before it is compared: 1.1 and 1.1 plus a turn both pass.
    EXPECT_NEAR(std::remainder(t.parameters[1].value - 1.1, 6.283185307179586), 0.0, 1e-6);
}

// The dimension rows with a curve end that are not curve measures: centres,
// coincidences of two curves, equal ellipse radii and angles between lines
// and curves, parametric curves turning with their own direction.
TEST_F(term_rows, curve_pair_position_turn_and_radius_rows_against_differences)
{
    // One arc serves all the parametric records. They read it through a pointer, so it has to
    // outlive the nodes of each case, and the records differ only in their transforms.
    const gcArc_w arc(mgPoint_c(0.5, -0.25, 0.0), 3.0, 0.2, 2.8);
    struct pair_case {
        const char* name;
        int first;   // 0 point, 1 line, 2 ellipse, 3 parametric
        int second;  // 2 ellipse, 3 parametric
        int d_type;
    };
    const pair_case cases[] = {
        {"point and ellipse concentric", 0, 2, ZEM_CONCENTRIC},
        {"two ellipses concentric", 2, 2, ZEM_CONCENTRIC},
        {"two ellipses coincident", 2, 2, ZEM_COINCIDENT},
        {"equal major radii", 2, 2, ZEM_INTERNAL_EQUAL_MAJOR_RADIUS},
        {"equal minor radii", 2, 2, ZEM_INTERNAL_EQUAL_MINOR_RADIUS},
        {"line and parametric angle", 1, 3, ZEM_ANGLE},
        {"two parametric curves parallel", 3, 3, ZEM_PARALLEL},
        {"ellipse and parametric perpendicular", 2, 3, ZEM_PERPENDICULAR},
        {"parametric and ellipse concentric", 3, 2, ZEM_CONCENTRIC},
    };
    for (const pair_case& pc : cases) {
        SCOPED_TRACE(pc.name);
        release();
        const auto make = [&](int kind, int which) -> g_node* {
            switch (kind) {
            case 0:
                return point_at(6.0, -2.0);
            case 1:
                return line_at(0.5, -3.0, 0.6, 0.8);
            case 2:
                return which == 0 ? ellipse_at(-3.0, 0.5, -1.1, 2.5, 2.0) : ellipse_at(1.0, 2.0, 0.4, 4.0, 1.5);
            default: {
                g_node* g = node(std::make_unique<parametric_record>(const_cast<gcArc_w*>(&arc)));
                // The arc itself is not changed. Writing a turn and a shift into the active
                // transform places the two curves differently, so the angle rows do not start at
                // zero.
                transform2& t = *g->frustum()->active_transform();
                const double a = which == 0 ? 0.7 : -0.4;
                t.cos = std::cos(a);
                t.sin = std::sin(a);
                t.tx = which == 0 ? 1.5 : -2.0;
                t.ty = which == 0 ? -0.5 : 1.0;
                return g;
            }
            }
        };
        g_node* a = make(pc.first, 0);
        g_node* b = make(pc.second, 1);
        number_turned({a, b});
        const double k = active_settings().angle_scale;
        d_node* d = link(a, b, pc.d_type);
        dimension_term t(active(), 0, d);
        // A coincidence of two ellipses takes five rows: x, y, direction and both radii.
        // Concentric ends take the first two of these, and the remaining cases take one.
        ASSERT_EQ(t.row_count, pc.d_type == ZEM_COINCIDENT ? 5 : pc.d_type == ZEM_CONCENTRIC ? 2 : 1);
        freedom_frame frames[2];
        const int columns = frames_of({a, b}, frames);
        int type = 0;
        double target = 0.0;
        d->numeric_target(&type, &target);
        const auto rows = [&](const freedom_frame* f, int i) {
            const plain_geometry &g1 = f[0].geometry, &g2 = f[1].geometry;
            // The type is the one the dimension answers, not the one it was linked with. A
            // parallel or perpendicular link has to arrive here as an angle with its target, or it
            // would fall through to the position rows.
            if (type == ZEM_ANGLE)
                return k * bring_angle(positive_angle(g1.direction, g2.direction) - target);
            // The order of these tests matters. A coincidence reaches the radii by its row index 3
            // or 4, while the equal-radius links have only row 0 and are known by their type.
            if (pc.d_type == ZEM_INTERNAL_EQUAL_MAJOR_RADIUS || i == 3)
                return g1.radius - g2.radius;
            if (pc.d_type == ZEM_INTERNAL_EQUAL_MINOR_RADIUS || i == 4)
                return g1.minor_radius - g2.minor_radius;
            if (i == 2)
                return k * bring_angle(positive_angle(g1.direction, g2.direction));
            return i == 0 ? g1.position.x - g2.position.x : g1.position.y - g2.position.y;
        };
        num_vector r(t.row_count);
        t.residuals(r);
        num_matrix j(t.row_count, columns);
        num_vector steps = steps_of(columns, 1e9);
        t.add_jacobian_rows(j, steps);
        double largest = 0.0;
        for (int i = 0; i < t.row_count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(r.at(i), rows(frames, i), 1e-12);
            largest = std::max(largest, std::fabs(r.at(i)));
            expect_row_matches(j, i, frames, 2, [&](const freedom_frame* f, const double*) { return rows(f, i); },
                               nullptr, nullptr, 0);
        }
        // A single row may be zero for a given placement, so only the largest one of a case has to
        // be clearly off the solution.
        EXPECT_GT(largest, 1e-3);
    }
}

// A curve dimension with a circle end: the circle's radius column follows
// the configuration signs of the target (plain codes) or of the configured
// value that replaces the measure (coded configurations).
TEST_F(term_rows, curve_dimension_rows_with_a_circle_end_by_configuration)
{
    const int codes[] = {0, 3, 6, 12, 15};
    for (const int circle_first : {1, 0})
        for (const int code : codes) {
            SCOPED_TRACE(testing::Message() << "code " << code << " circle first " << circle_first);
            release();
            g_node* circle = circle_at(7.0, -1.5, 1.25);
            g_node* curve = ellipse_at(1.0, 2.0, 0.4, 4.0, 1.5);
            g_node* a = circle_first ? circle : curve;
            g_node* b = circle_first ? curve : circle;
            number_turned({a, b});
            d_node* d = link(a, b, ZEM_DISTANCE);
            d->configuration = code;
            // The holder has to exist before a value can be put into it. The coded configurations
            // below use this 2.75 as their target.
            d->end_object->ensure_value_holder();
            d->end_object->set_holder_value(2.75);
            curve_dimension_term t(active(), 0, d);
            freedom_frame frames[2];
            const int freedoms = frames_of({a, b}, frames);
            ASSERT_EQ(t.number_parameters(freedoms), 1);
            // The circle has no parameter, so the free one sits in the slot of the other end:
            // index 1 when the circle comes first, else 0.
            curve_parameter& p = t.parameters[circle_first ? 1 : 0];
            p.value = 0.35;
            const dimension_end_data end = end_data_of(d->end_object, a->frustum(), b->frustum(), d->d_type);
            const int e = circle_first ? 0 : 1;
            const auto row = [&](const freedom_frame* f, const double* tt) {
                const double t1 = circle_first ? 0.0 : tt[0], t2 = circle_first ? tt[0] : 0.0;
                double m = curve_measure_row(f[0], t1, f[1], t2, 1.0, 1.0).value;
                int type = ZEM_DISTANCE;
                double target = 0.0;
                // The code can change both the type and the target. The target found here may
                // contain the circle's radius, which is one way the radius column arises.
                dimension_target_value(type, target, code, f[0].geometry, f[1].geometry, end);
                if (is_coded_configuration(code)) {
                    // The configured value is computed from the target before that is overwritten
                    // with the holder's value. Swapping these two lines would feed 2.75 into the
                    // configured value.
                    m = configured_value_with_radius(f[e].geometry, code, circle_first, m, target);
                    target = 2.75;
                }
                return m - target;
            };
            num_vector r(t.row_count);
            t.residuals(r);
            const double parameters[1] = {0.35};
            EXPECT_NEAR(r.at(0), row(frames, parameters), 1e-12);
            num_matrix j(t.row_count, freedoms + 1);
            num_vector steps = steps_of(freedoms + 1, 1e9);
            t.add_jacobian_rows(j, steps);
            const int columns[1] = {p.variable};
            expect_row_matches(j, 0, frames, 2, row, parameters, columns, 1);
            // The radius is the circle's third freedom. It is column 2 when the circle comes
            // first, and otherwise follows the ellipse's five: 5 + 2 = 7.
            const int radius_column = circle_first ? 2 : numeric_reference::freedoms_of(ZEM_ELLIPSE) + 2;
            // For these two codes the column must really be there. For the others it is only
            // compared with the difference, which may be zero.
            if (code == 3 || code == 6) {
                EXPECT_NE(j.at(0, radius_column), 0.0);
            }
        }
}

// Member points known without a contact: the known curve's row pins its
// parameter, the measure and the other curve's contact row stay.
TEST_F(term_rows, set_curve_tangent_rows_with_member_points_only)
{
    for (const int known : {0, 1}) {
        SCOPED_TRACE(known);
        release();
        g_node* c1 = ellipse_at(-6.0, 1.5, -1.1, 2.5, 2.0);
        g_node* c2 = ellipse_at(1.0, 2.0, 0.4, 4.0, 1.5);
        g_node* point = point_at(-3.0, 2.5);
        number_turned({c1, c2, point});
        d_node* d = link(c1, c2, ZEM_TANGENT);
        set_curve_tangent_term t(active(), 0, d);
        (known == 0 ? t.member_point1 : t.member_point2) = point;
        freedom_frame frames[2];
        const int freedoms = frames_of({c1, c2}, frames) + 2;  // the point's two columns follow
        // The ellipses own columns 0 to 9 and the member point 10 and 11, so the parameters get 12
        // and 13.
        ASSERT_EQ(t.number_parameters(freedoms), 2);
        const double parameters[2] = {0.3, 2.9};
        t.parameters[0].value = parameters[0];
        t.parameters[1].value = parameters[1];
        int type = 0;
        double target = 0.0;
        d->numeric_target(&type, &target);
        const int other = 1 - known;
        const auto rows = [&](const freedom_frame* f, const double* p, int i) {
            if (i == 0)
                return curve_measure_row(f[0], p[0], f[1], p[1], 1.0, 1.0).value - target;
            // The contact row that stays is the one of the curve without a known point. The index
            // of that curve doubles as the flag that tells a second curve's row from a first
            // one's.
            return curve_contact_residual(f[other].geometry, f[known].geometry, p[other], p[known], other);
        };
        num_vector r(3);
        t.residuals(r);
        const int columns = freedoms + 2;
        num_matrix j(3, columns);
        num_vector steps = steps_of(columns, 1e9);
        t.add_jacobian_rows(j, steps);
        // Even tolerances of 1e9 must not count as converged. While a member point is known
        // without a contact, the term is not finished whatever its residuals are.
        EXPECT_FALSE(t.is_converged(r, 1e9, 1e9));
        // With the first curve's point known, row 1 pins and row 2 stays free. With the second one
        // known it is the other way round.
        const int pin = 1 + known, free_row = 1 + other;
        EXPECT_EQ(r.at(pin), 0.0);
        // A zero residual with a single 1 in the parameter's own column asks for a step of zero,
        // so the solver leaves that parameter where it is.
        for (int c = 0; c < columns; ++c)
            EXPECT_EQ(j.at(pin, c), c == t.parameters[known].variable ? 1.0 : 0.0) << c;
        const int parameter_columns[2] = {t.parameters[0].variable, t.parameters[1].variable};
        for (const int i : {0, free_row}) {
            SCOPED_TRACE(i);
            // Matrix row 2 may be the free one, but the reference function knows only two rows, so
            // either free row is mapped to its row 1.
            const int row_index = i == 0 ? 0 : 1;
            EXPECT_NEAR(r.at(i), rows(frames, parameters, row_index), 1e-12);
            EXPECT_GT(std::fabs(r.at(i)), 1e-4);
            expect_row_matches(j, i, frames, 2,
                               [&](const freedom_frame* f, const double* p) { return rows(f, p, row_index); },
                               parameters, parameter_columns, 2);
        }
    }
}

// Freedom i of a node stepped by h through its active transform: x and y
// shifts, the clockwise turn of a curve about its record's centre.
void step_node(g_node* g, int i, double h, const freedom_frame& f)
{
    // Any index above 1 is taken as the turn, so this fits only nodes whose freedoms are x, y and
    // turn. The step is divided by the scale because the turn variable is the angle times the
    // scale.
    transform2& t = *g->frustum()->active_transform();
    if (i == 0)
        t.translate({h, 0.0});
    else if (i == 1)
        t.translate({0.0, h});
    else
        t.rotate_about(f.centre, std::sin(h / f.scale), std::cos(h / f.scale));
}

// A parametric curve read through the callbacks: the curve dimension's rows
// and columns against differences taken by moving the nodes themselves.
TEST_F(term_rows, curve_dimension_rows_of_a_parametric_node_through_the_callbacks)
{
    const gcArc_w arc(mgPoint_c(0.5, -0.25, 0.0), 3.0, 0.2, 2.8);
    g_node* p = point_at(6.0, -2.0);
    auto record = std::make_unique<parametric_record>(const_cast<gcArc_w*>(&arc));
    // The limits repeat the arc's own ends, 0.2 and 2.8, so the parameter 1.3 used below lies well
    // inside the curve.
    record->first_limit = 0.2;
    record->second_limit = 2.8;
    record->open = 1;
    // The node takes the record over, so the limits and the open flag are written before this
    // line, while the transform is reached through the node afterwards.
    g_node* k = node(std::move(record));
    transform2& placed = *k->frustum()->active_transform();
    placed.cos = std::cos(0.7);
    placed.sin = std::sin(0.7);
    placed.tx = 1.5;
    placed.ty = -0.5;
    number_turned({p, k});
    d_node* d = link(p, k, ZEM_DISTANCE);
    curve_dimension_term t(active(), 0, d);
    freedom_frame frames[2];
    const int freedoms = frames_of({p, k}, frames);
    ASSERT_EQ(t.number_parameters(freedoms), 1);
    ASSERT_EQ(t.row_count, 2);
    t.parameters[1].value = 1.3;
    num_vector r(2);
    t.residuals(r);
    EXPECT_GT(std::fabs(r.at(0)), 1e-3);
    EXPECT_GT(std::fabs(r.at(1)), 1e-3);
    num_matrix j(2, freedoms + 1);
    num_vector steps = steps_of(freedoms + 1, 1e9);
    t.add_jacobian_rows(j, steps);
    // A turn step turns the curve's direction clockwise, as the solver's does.
    {
        const transform2 saved = placed;
        // The larger step of 1e-3 is enough here, because a turn is compared with an exact
        // rotation and not with a difference quotient.
        step_node(k, 2, 1e-3, frames[1]);
        vector2 turned_direction;
        k->frustum()->direction(turned_direction, 1);
        const vector2 expected = numeric_reference::turned(frames[1].geometry.direction, -1e-3 / frames[1].scale);
        EXPECT_NEAR(turned_direction.x, expected.x, 1e-12);
        EXPECT_NEAR(turned_direction.y, expected.y, 1e-12);
        placed = saved;
    }
    const double h = 1e-6;
    // The residuals are read from the live nodes. Stepping copied frames would not reach a curve
    // that is evaluated through its callbacks, so here the nodes themselves are moved.
    const auto rows_now = [&]() {
        num_vector out(2);
        t.residuals(out);
        return out;
    };
    int column = 0;
    g_node* nodes[2] = {p, k};
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < numeric_reference::freedoms_of(frames[g].geometry.type); ++i, ++column) {
            transform2& moved = *nodes[g]->frustum()->active_transform();
            // The whole transform is saved and copied back. Stepping by -h instead would leave
            // rounding errors that build up from one column to the next.
            const transform2 saved = moved;
            step_node(nodes[g], i, h, frames[g]);
            const num_vector plus = rows_now();
            moved = saved;
            step_node(nodes[g], i, -h, frames[g]);
            const num_vector minus = rows_now();
            moved = saved;
            for (int row = 0; row < 2; ++row) {
                const double expected = (plus.at(row) - minus.at(row)) / (2.0 * h);
                EXPECT_NEAR(j.at(row, column), expected, 1e-6 * (1.0 + std::fabs(expected)))
                    << "row " << row << " column " << column;
            }
        }
    curve_parameter& on = t.parameters[1];
    // The parameter goes up by h, down by 2h and up by h again, which brings it back to its start
    // for both difference readings, apart from rounding.
    on.value += h;
    const num_vector plus = rows_now();
    on.value -= 2.0 * h;
    const num_vector minus = rows_now();
    on.value += h;
    for (int row = 0; row < 2; ++row) {
        const double expected = (plus.at(row) - minus.at(row)) / (2.0 * h);
        EXPECT_NEAR(j.at(row, on.variable), expected, 1e-6 * (1.0 + std::fabs(expected))) << "row " << row;
    }
}

// An ellipse inside a rigid set: its rows reach the set's x, y and turn
// through the set chain, equal to the derivatives of the ellipse turned
// about the set's centre with the set's scale.
TEST_F(term_rows, a_curve_in_a_rigid_set_scatters_through_the_set_freedoms)
{
    g_node* p = point_at(8.0, -2.0);
    g_node* set = node(std::make_unique<set_record>());
    g_node* member = ellipse_at(1.0, 2.0, 0.4, 4.0, 1.5);
    core()->move_to_set(member, set);
    member->fixing = FIXING_FIXED;  // carried by the set
    g_node* other_set = node(std::make_unique<set_record>());
    g_node* other_member = ellipse_at(-6.0, 1.5, -1.1, 2.5, 2.0);
    core()->move_to_set(other_member, other_set);
    other_member->fixing = FIXING_FIXED;
    // p owns columns 0 and 1, the first set 2 to 4 and the other set 5 to 7. The ellipses are not
    // numbered, and looking up a member gives the entry of its set.
    number_turned({p, set, other_set});
    ASSERT_EQ(subsystem().entry_of(member), subsystem().entry_of(set));
    // A tangency of two curves of two sets takes the set terms.
    d_node* touching = link(member, other_member, ZEM_TANGENT);
    // The same tangency is asked for twice, once for solving and once in general, and gives
    // different kinds of term. The caller owns both, which is why they are deleted below.
    constraint_term* solve = choose_term(subsystem(), touching, term_choice_solve, active(), 0, 0);
    constraint_term* general = choose_term(subsystem(), touching, term_choice_general, active(), 3, 0);
    ASSERT_TRUE(solve && general);
    EXPECT_EQ(solve->kind(), 12);
    EXPECT_EQ(solve->row_count, 3);
    EXPECT_EQ(general->kind(), 13);
    delete solve;
    delete general;
    for (const int d_type : {ZEM_DISTANCE, ZEM_CONCENTRIC}) {
        SCOPED_TRACE(d_type);
        d_node* d = link(p, member, d_type);
        dimension_term t(active(), 0, d);
        ASSERT_EQ(d->second_g_node(), set);  // the entry sits on the set
        ASSERT_NEAR(read_plain_geometry(*member->frustum()).radius, 4.0, 1e-12);
        freedom_frame frames[2];
        frames[0].geometry = read_plain_geometry(*p->frustum());
        frames[1].geometry = read_plain_geometry(*member->frustum());
        // The frame pairs the ellipse's geometry with the set's centre and scale, because the
        // ellipse turns with its set about the set's centre and not about its own.
        frames[1].centre = subsystem().entry_of(set)->variables->centre;
        frames[1].scale = subsystem().entry_of(set)->variables->scale;
        int type = 0;
        double target = 0.0;
        d->numeric_target(&type, &target);
        const auto rows = [&](const freedom_frame* f, int i) {
            if (d_type == ZEM_CONCENTRIC)
                return i == 0 ? f[0].geometry.position.x - f[1].geometry.position.x
                              : f[0].geometry.position.y - f[1].geometry.position.y;
            // The closest parameter is searched again for each stepped frame, as in the test of
            // curve pairs, so the reference needs no parameter column.
            double t2 = 0.0;
            closest_parameters(t2, f[1].geometry, nullptr, f[0].geometry);
            return curve_measure_row(f[0], 0.0, f[1], t2, 1.0, 1.0).value - target;
        };
        num_vector r(t.row_count);
        t.residuals(r);
        num_matrix j(t.row_count, 8);
        // All eight columns exist, but only the first five are compared: the other set takes no
        // part in a link between p and this member.
        num_vector steps = steps_of(8, 1e9);
        t.add_jacobian_rows(j, steps);
        for (int i = 0; i < t.row_count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(r.at(i), rows(frames, i), 1e-12);
            const numeric_reference::residual_of at = [&](const freedom_frame* f) { return rows(f, i); };
            // The set's freedoms are the ellipse's x, y and turn; its radii
            // are the set's own and get no column.
            for (int column = 0; column < 5; ++column) {
                // Columns 0 and 1 are p's x and y, and columns 2 to 4 become x, y and turn of the
                // ellipse. Column 4 gives frame 1 and freedom 2, so the radii at 3 and 4 are never
                // stepped.
                const int g = column < 2 ? 0 : 1, k = column < 2 ? column : column - 2;
                const double expected = numeric_reference::central_difference(at, frames, 2, g, k);
                EXPECT_NEAR(j.at(i, column), expected, 1e-6 * (1.0 + std::fabs(expected))) << column;
            }
        }
    }
}

// The contact row of a curve that belongs to a rigid set keeps its parameter
// column: the rate is taken before the set chain resets the set's record.
TEST_F(term_rows, the_contact_row_of_a_set_curve_keeps_its_parameter_column)
{
    g_node* p = point_at(8.0, -2.0);
    g_node* set = node(std::make_unique<set_record>());
    g_node* member = ellipse_at(1.0, 2.0, 0.4, 4.0, 1.5);
    core()->move_to_set(member, set);
    member->fixing = FIXING_FIXED;
    number_turned({p, set});
    curve_dimension_term t(active(), 0, link(p, member, ZEM_DISTANCE));
    // p has two freedoms and the set three, so the parameter gets column 5, the last of the six.
    ASSERT_EQ(t.number_parameters(5), 1);
    ASSERT_EQ(t.row_count, 2);
    t.parameters[1].value = 0.8;
    num_matrix j(2, 6);
    num_vector steps = steps_of(6, 1e9);
    // The Jacobian is taken before the parameter is moved for the differences, so both refer to
    // the value 0.8.
    t.add_jacobian_rows(j, steps);
    const double h = 1e-6;
    num_vector plus(2), minus(2);
    t.parameters[1].value = 0.8 + h;
    t.residuals(plus);
    t.parameters[1].value = 0.8 - h;
    t.residuals(minus);
    t.parameters[1].value = 0.8;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const double expected = (plus.at(i) - minus.at(i)) / (2.0 * h);
        // Both rows must clearly depend on the parameter. If the expected value were near zero, a
        // lost column would go unnoticed.
        EXPECT_GT(std::fabs(expected), 0.1);
        EXPECT_NEAR(j.at(i, 5), expected, 1e-6 * (1.0 + std::fabs(expected)));
    }
}

// Two sets joined rigidly through member points that lie on their curves:
// the set tangency finds that contact (the search of the set curve term and
// the touch test of the set tangent term), and its foot rows vanish there.
TEST_F(term_rows, set_tangencies_find_their_contact_through_joined_member_points)
{
    const joined_sets j = join_sets();
    d_node* d = j.tangency;

    set_curve_tangent_term t(active(), 0, d);
    // The two sets have three freedoms each, so the parameters of their curves follow in columns 6
    // and 7.
    ASSERT_EQ(t.number_parameters(6), 2);
    t.parameters[0].value = j.at[0];
    t.parameters[1].value = j.at[1];
    // Answers 1 because this call finds the contact. The parameters were set to the places of the
    // joined points, so the search starts at its answer.
    EXPECT_EQ(t.update_after_step(), 1);
    ASSERT_NE(t.contact, nullptr);
    EXPECT_EQ(t.contact->constraint, j.joint);
    // The contact and the single member points are separate states of the term. Finding a contact
    // through the joint leaves this pointer null.
    EXPECT_EQ(t.member_point1, nullptr);
    EXPECT_NEAR(t.parameters[0].value, j.at[0], 1e-9);
    EXPECT_NEAR(t.parameters[1].value, j.at[1], 1e-9);
    num_vector r(3);
    t.residuals(r);
    EXPECT_NEAR(r.at(0), 0.0, 1e-9);  // each member point is its curve's foot point
    EXPECT_NEAR(r.at(1), 0.0, 1e-9);
    EXPECT_EQ(t.update_after_step(), 0);  // found once

    // This term looks for its contact while it is being constructed, so no update after a step is
    // needed first. It starts at row 3, after the three rows of the term above.
    set_tangent_term touching(active(), 3, d);
    ASSERT_NE(touching.contact, nullptr);
    EXPECT_EQ(touching.contact->constraint, j.joint);
    // The entry behind this link is a field of the fixture, so the joint must not keep pointing at
    // it once the test is over.
    j.joint->numeric_link = nullptr;
}

// With its contact the set tangent term keeps the tangency row of the
// dimension, and its columns are that row's derivatives by the two sets'
// freedoms (the curves turning about the sets' centres).
TEST_F(term_rows, set_tangent_columns_are_the_derivatives_of_its_row)
{
    const joined_sets j = join_sets();
    set_tangent_term t(active(), 0, j.tangency);
    ASSERT_NE(t.contact, nullptr);
    freedom_frame frames[2];
    for (int i = 0; i < 2; ++i) {
        // The geometry is that of the curves, but the centre and scale are those of their sets:
        // the freedoms belong to the sets, and the curves only follow.
        frames[i].geometry = read_plain_geometry(*j.curves[i]->frustum());
        frames[i].centre = subsystem().entry_of(j.sets[i])->variables->centre;
        frames[i].scale = subsystem().entry_of(j.sets[i])->variables->scale;
    }
    int type = 0;
    double target = 0.0;
    j.tangency->numeric_target(&type, &target);
    const numeric_reference::residual_of row = [&](const freedom_frame* f) {
        double t1 = 0.0, t2 = 0.0;
        // The closest pair is found again for each stepped frame, so the row is the distance
        // between the curves as the sets move, without parameters of its own.
        curve_pair_parameters(t1, t2, f[0].geometry, f[1].geometry, dimension_end_data{});
        return curve_measure_row(f[0], t1, f[1], t2, 1.0, 1.0).value - target;
    };
    num_vector r(1);
    t.residuals(r);
    EXPECT_NEAR(r.at(0), row(frames), 1e-12);
    // The joined points meet on the curves, but the ellipses are not tangent there, so the row is
    // away from zero and its columns can be told apart from empty ones.
    EXPECT_GT(std::fabs(r.at(0)), 1e-3);
    num_matrix jac(1, 6);
    num_vector steps = steps_of(6, 1e9);
    t.add_jacobian_rows(jac, steps);
    for (int column = 0; column < 6; ++column) {
        // Three columns belong to each set, so the quotient names the set and the remainder the
        // freedom: column 4 is the y shift of the second set.
        const double expected = numeric_reference::central_difference(row, frames, 2, column / 3, column % 3);
        EXPECT_NEAR(jac.at(0, column), expected, 1e-6 * (1.0 + std::fabs(expected))) << column;
    }
    // Same duty as in the test before: the joint has to let go of the fixture's entry before the
    // end.
    j.joint->numeric_link = nullptr;
}

// The plain tangent-at-point term with curves (the term the analysis takes
// while the drag-as-equation flag is set): the row at the curves' closest
// parameters towards A, its columns those of the row at those parameters.
TEST_F(term_rows, tangent_at_point_rows_with_curves_at_the_closest_parameters)
{
    struct chain_case {
        const char* name;
        int b;  // 1 line, 2 circle, 3 ellipse
        int c;
    };
    const chain_case cases[] = {
        {"line and curve", 1, 3}, {"curve and line", 3, 1}, {"curve and circle", 3, 2}, {"two curves", 3, 3}};
    for (const chain_case& cc : cases) {
        SCOPED_TRACE(cc.name);
        release();
        const auto make = [&](int kind, int which) -> g_node* {
            if (kind == 1)
                return line_at(4.0, 3.5, 0.6, 0.8);
            if (kind == 2)
                return circle_at(7.0, 6.5, 3.0);
            return which == 0 ? ellipse_at(1.0, 2.0, 0.4, 4.0, 1.5) : ellipse_at(-6.0, 1.5, -1.1, 2.5, 2.0);
        };
        g_node* a = point_at(4.5, 3.0);
        g_node* b = make(cc.b, 0);
        g_node* c = make(cc.c, 1);
        const chain_links l = chain_of(a, b, c);
        const double k = active_settings().angle_scale;
        tangent_at_point_term t(active(), 0, a, b, c, l.ab, l.ac, l.bc);
        freedom_frame frames[3];
        const int columns = frames_of({a, b, c}, frames);
        double at[2] = {0.0, 0.0};
        for (int i = 1; i < 3; ++i)
            if (frames[i].geometry.type == ZEM_ELLIPSE)
                closest_parameters(at[i - 1], frames[i].geometry, nullptr, frames[0].geometry);
        const auto row = [&](const freedom_frame* f, const double* p) {
            if (cc.b == 3 && cc.c == 3)
                return curves_tangent_direction_row(f[1], p[0], f[2], p[1], k).value;
            if (cc.b == 3)
                return curve_tangent_at_point_row(f[0], f[1], p[0], f[2], k).value;
            // The curve always goes in before its partner. When C is the curve, B is therefore
            // passed last, and the parameter comes from slot 1.
            return curve_tangent_at_point_row(f[0], f[2], p[1], f[1], k).value;
        };
        num_vector r(1);
        t.residuals(r);
        EXPECT_NEAR(r.at(0), row(frames, at), 1e-12);
        EXPECT_GT(std::fabs(r.at(0)), 1e-4);
        num_matrix j(1, columns);
        num_vector steps = steps_of(columns, 1e9);
        t.add_jacobian_rows(j, steps);
        // The parameters are held at their closest values while the freedoms are stepped, and a
        // count of zero means no columns are expected for them.
        expect_row_matches(j, 0, frames, 3, row, at, nullptr, 0);
    }
}

}  // namespace

// The rows of a symmetry term by member kind and part state against central
// differences of the rows it reads: members and axis numbered and turned, the
// axis point the rows meet at taken nearest the subsystem's centre.
TEST_F(term_rows, symmetry_rows_by_member_kind_and_part_state_against_differences)
{
    struct member_case {
        const char* name;
        int kind;
    };
    const member_case members[] = {
        {"points", ZEM_POINT}, {"lines", ZEM_LINE}, {"circles", ZEM_CIRCLE}, {"ellipses", ZEM_ELLIPSE}};
    for (const member_case& mc : members) {
        for (int state : {1, 2, 3}) {
            SCOPED_TRACE(std::string(mc.name) + " in part state " + std::to_string(state));
            release();
            // Members near, but not at, mirror images of each other about a
            // turned axis, so that every row is away from zero.
            auto member = [&](double x, double y, double a) -> g_node* {
                // The angle matters only for lines and ellipses. Points and circles have no
                // direction, so for them only the place differs between the two members.
                switch (mc.kind) {
                case ZEM_LINE:
                    return line_at(x, y, std::cos(a), std::sin(a));
                case ZEM_CIRCLE:
                    return circle_at(x, y, 1.5);
                case ZEM_ELLIPSE:
                    return ellipse_at(x, y, a, 2.5, 1.0);
                default:
                    return point_at(x, y);
                }
            };
            g_node* m1 = member(1.5, 3.2, 0.4);
            g_node* m2 = member(2.1, -2.7, -0.9);
            g_node* axis = line_at(-0.5, 0.3, 0.98, 0.2);
            number_turned({m1, m2, axis});
            auto* source = new symmetric_d_node(nullptr, m1, m2, axis, &core()->d_node_list, nullptr);
            source->reset();
            // The symmetry node is reached through its source, so the source is built and reset
            // first. The state and the equation count are then set on it by hand.
            auto* s = static_cast<symmetry_node*>(source->symmetry);
            ASSERT_NE(s, nullptr);
            s->part_state = state;
            // States 1 and 2 split the rows of state 3 between them: 2 + 1 = 3 for ellipses and 1
            // + 1 = 2 for the other kinds.
            const int rows = mc.kind == ZEM_ELLIPSE ? (state == 3 ? 3 : state == 1 ? 2 : 1) : (state == 3 ? 2 : 1);
            // The count has to be in place before the term is built, and it must agree with the
            // part state, since the two together tell how many rows there are and which.
            s->first_edge->equation_count = rows;
            symmetry_term t(active(), 0, s->first_edge, 0);
            ASSERT_EQ(t.row_count, rows);
            // Three edges: one for each member and one for the axis, which has freedoms of its own
            // and so gets columns as well.
            ASSERT_EQ(t.edge_count, 3);
            freedom_frame frames[3];
            const int columns = frames_of({m1, m2, axis}, frames);
            const double k = active_settings().angle_scale;
            // Set after the numbering and before the residuals and the Jacobian. The rows use this
            // centre to pick their point on the axis, so both have to see the same value.
            subsystem().centre = vector2(0.7, -0.4);
            const vector2 centre = subsystem().centre;
            const int side = source->end_object ? source->end_object->sense : 0;
            num_vector r(rows);
            t.residuals(r);
            num_matrix j(rows, columns);
            num_vector steps = steps_of(columns, 1e9);
            t.add_jacobian_rows(j, steps);
            for (int i = 0; i < rows; ++i) {
                SCOPED_TRACE(i);
                // Row i does not always mean the same equation: its case depends on the member
                // kind and the part state. The reference asks the term for it and evaluates that
                // case.
                const int c = t.row_case(i);
                ASSERT_GE(c, 0);
                // Every row is off zero by construction, so with zero tolerances the term must not
                // report that it has converged.
                EXPECT_EQ(t.is_converged(r, 0.0, 0.0), false);
                const numeric_reference::residual_of row = [&](const freedom_frame* f) {
                    const plain_geometry& l = f[2].geometry;
                    // The foot of the centre on the axis is computed from the stepped axis each
                    // time. It moves with the axis, and a point held fixed would give other axis
                    // columns.
                    const vector2 at = l.position + l.direction * (centre - l.position).dot(l.direction);
                    return symmetry_row(c, f[0].geometry, f[1].geometry, l, at, side, k).value;
                };
                EXPECT_NEAR(r.at(i), row(frames), 1e-12);
                EXPECT_GT(std::fabs(r.at(i)), 1e-3);
                int column = 0;
                for (int g = 0; g < 3; ++g)
                    for (int q = 0; q < numeric_reference::freedoms_of(frames[g].geometry.type); ++q) {
                        SCOPED_TRACE(column);
                        const double expected = numeric_reference::central_difference(row, frames, 3, g, q);
                        EXPECT_NEAR(j.at(i, column), expected, 1e-6 * (1.0 + std::fabs(expected)));
                        ++column;
                    }
                EXPECT_EQ(column, columns);
            }
        }
    }
}
