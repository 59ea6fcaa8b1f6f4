// The engine's own dimension records: what each kind asks the application
// when weighing a proposed dimension and when handing an accepted one over
// (recorded through the callback table), their direction and help-place
// queries, and what they own.

#include "interface/callbacks.h"
#include "model/help_location.h"
#include "model/internal_dimension.h"
#include "geometry_objects_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// One autodimension callback as the application received it.
struct host_call {
    std::string name;
    int type = -1;
    double value = 0.0;
    void* n1 = nullptr;
    void* n2 = nullptr;
    void* g1 = nullptr;
    void* g2 = nullptr;
    std::optional<vector2> direction;
    void* line_node = nullptr;
    void* line = nullptr;
    std::optional<vector2> p1, p2;
    double t1 = -1.0, t2 = -1.0;
};

host_call last;

std::optional<vector2> copied(const vector2* p)
{
    return p ? std::optional<vector2>(*p) : std::nullopt;
}

double record_weight(int d_type, double value, void* g1, void* g2, vector2* p1, vector2* p2, double t1, double t2)
{
    last = host_call{"weight", d_type, value, nullptr, nullptr, g1, g2, {}, nullptr, nullptr, copied(p1),
                     copied(p2), t1, t2};
    return 0.25;
}

double record_dir_weight(int kind, double value, void* g1, void* g2, vector2* direction, void* line, vector2* p1,
                         vector2* p2, double t1, double t2)
{
    last = host_call{"dir_weight", kind, value, nullptr, nullptr, g1, g2, copied(direction), nullptr, line,
                     copied(p1), copied(p2), t1, t2};
    return 0.75;
}

void record_report(int d_type, double value, void* n1, void* n2, void* g1, void* g2, vector2* p1, vector2* p2,
                   double t1, double t2)
{
    last = host_call{"report", d_type, value, n1, n2, g1, g2, {}, nullptr, nullptr, copied(p1), copied(p2), t1, t2};
}

void record_dir_report(int kind, double value, void* n1, void* n2, void* g1, void* g2, vector2* direction,
                       void* line_node, void* line, vector2* p1, vector2* p2, double t1, double t2)
{
    last = host_call{"dir_report", kind, value, n1, n2, g1, g2, copied(direction), line_node, line,
                     copied(p1), copied(p2), t1, t2};
}

class internal_dimensions : public geometry_objects_test {
protected:
    void SetUp() override
    {
        geometry_objects_test::SetUp();
        zem_callback_table& t = zem_callbacks();
        t.autodim_weight = record_weight;
        t.autodim_dir_weight = record_dir_weight;
        t.automatic_dimension = record_report;
        t.automatic_dir_dimension = record_dir_report;
        last = host_call{};
    }
    void TearDown() override
    {
        reset_zem_callbacks();
        geometry_objects_test::TearDown();
    }
    static help_location* point_location(double x, double y)
    {
        auto* h = new help_point_location;
        h->point = vector2{x, y};
        return h;
    }
};

// Weights: the plain kind passes no help places and, on one geometry, no
// second application geometry; a point-circle help-point record passes no
// point for the point and the circle's stored place; on a parametric curve
// the stored parameter and no point.
TEST_F(internal_dimensions, weights_pass_the_help_places_each_kind_holds)
{
    point& pr = record<point>(1, 2);
    circle& cr = record<circle>(0, 0, 3);
    frustum_geometry& p = add(pr);
    frustum_geometry& c = add(cr);
    node_geometry curve(ZEM_PARAMETRIC);

    internal_dimension radius(ZEM_RADIUS, 3.0);
    EXPECT_EQ(radius.weight(&c, nullptr), 0.25);
    EXPECT_EQ(last.name, "weight");
    EXPECT_EQ(last.type, ZEM_RADIUS);
    EXPECT_EQ(last.value, 3.0);
    EXPECT_EQ(last.g1, &cr);
    EXPECT_EQ(last.g2, nullptr);
    EXPECT_FALSE(last.p1 || last.p2);
    EXPECT_EQ(last.t1, 0.0);
    EXPECT_EQ(last.t2, 0.0);

    internal_help_point_dimension on_rim(2.0);
    on_rim.set_second_attachment(point_location(0, 3), &c);
    EXPECT_EQ(on_rim.weight(&p, &c), 0.25);
    EXPECT_EQ(last.type, ZEM_DISTANCE);
    EXPECT_EQ(last.g1, &pr);
    EXPECT_EQ(last.g2, &cr);
    EXPECT_FALSE(last.p1);
    ASSERT_TRUE(last.p2);
    EXPECT_EQ(last.p2->x, 0.0);
    EXPECT_EQ(last.p2->y, 3.0);
    EXPECT_EQ(last.t1, 0.0);
    EXPECT_EQ(last.t2, 0.0);

    internal_help_point_dimension on_curve(ZEM_TANGENT);
    on_curve.set_attachment(new help_parameter_location(nullptr, 0.625), &curve);
    EXPECT_EQ(on_curve.weight(&curve, &p), 0.25);
    EXPECT_EQ(last.type, ZEM_TANGENT);
    EXPECT_EQ(last.value, 0.0);
    EXPECT_FALSE(last.p1 || last.p2);
    EXPECT_EQ(last.t1, 0.625);
    EXPECT_EQ(last.t2, 0.0);
    EXPECT_EQ(on_curve.has_help_points(), 1);
    EXPECT_EQ(radius.has_help_points(), 0);
}

// Directed records: kind 1 passes its direction, kinds 2 and 3 the reference
// line's application geometry and no direction; a report puts the two nodes
// after the value and, directed, the line node before the line geometry.
TEST_F(internal_dimensions, directed_records_pass_their_direction_or_line)
{
    point& ar = record<point>(0, 0);
    point& br = record<point>(3, 4);
    line& lr = record<line>(0, 0, 1, 0);
    frustum_geometry& a = add(ar);
    frustum_geometry& b = add(br);
    g_node* line_node = SOLVadd_g(system_, &lr);
    frustum_geometry* l = line_node->frustum();
    g_node* na = reinterpret_cast<g_node*>(0x10);
    g_node* nb = reinterpret_cast<g_node*>(0x20);

    internal_directed_dimension fixed(ZEM_FIXED_DIRECTION, 4.0, vector2{0, 1});
    EXPECT_EQ(fixed.weight(&a, &b), 0.75);
    EXPECT_EQ(last.type, ZEM_FIXED_DIRECTION);
    EXPECT_EQ(last.value, 4.0);
    ASSERT_TRUE(last.direction);
    EXPECT_EQ(last.direction->y, 1.0);
    EXPECT_EQ(last.line, nullptr);
    fixed.report(na, nb, &a, &b);
    EXPECT_EQ(last.name, "dir_report");
    EXPECT_EQ(last.n1, na);
    EXPECT_EQ(last.n2, nb);
    EXPECT_EQ(last.g1, &ar);
    EXPECT_EQ(last.g2, &br);

    internal_directed_dimension along(ZEM_PARALLEL_TO_LINE, 3.0, line_node, l);
    EXPECT_EQ(along.direction_vector(), nullptr) << "a line, not the (0, 0) direction field, directs it";
    along.weight(&a, &b);
    EXPECT_FALSE(last.direction);
    EXPECT_EQ(last.line, &lr);
    along.report(na, nb, &a, &b);
    EXPECT_EQ(last.line_node, line_node);
    EXPECT_EQ(last.line, &lr);

    internal_directed_help_point_dimension both(ZEM_PERPENDICULAR_TO_LINE, 2.0, line_node, l);
    both.set_attachment(point_location(5, 5), &a);
    both.report(na, nb, &a, &b);
    EXPECT_EQ(last.name, "dir_report");
    EXPECT_EQ(last.type, ZEM_PERPENDICULAR_TO_LINE);
    EXPECT_EQ(last.line_node, line_node);
    EXPECT_FALSE(last.p1) << "a point carries no help point";

    internal_dimension plain(ZEM_DISTANCE, 5.0);
    plain.report(na, nb, &a, &b);
    EXPECT_EQ(last.name, "report");
    EXPECT_EQ(last.n1, na);
    EXPECT_EQ(last.g2, &br);
}

// directed_distance: kind 2 answers 2 and its line; the plain kind 0 and
// writes nothing.
TEST_F(internal_dimensions, directed_distance_answers_the_kind_and_writes_only_its_own)
{
    g_node* line_node = reinterpret_cast<g_node*>(0x30);
    internal_directed_dimension checked(ZEM_PERPENDICULAR_TO_LINE, line_node);
    vector2 direction{7, 7};
    g_node* line = nullptr;
    EXPECT_EQ(checked.directed_distance(&direction, &line), ZEM_PERPENDICULAR_TO_LINE);
    EXPECT_EQ(line, line_node);
    EXPECT_EQ(direction.x, 7.0);
    EXPECT_EQ(checked.d_type, ZEM_DISTANCE);
    EXPECT_EQ(checked.value, 0.0);

    internal_directed_dimension fixed(vector2{0, -1});
    line = nullptr;
    EXPECT_EQ(fixed.directed_distance(&direction, &line), ZEM_FIXED_DIRECTION);
    EXPECT_EQ(direction.y, -1.0);
    EXPECT_EQ(line, nullptr);

    internal_dimension plain(ZEM_DISTANCE, 1.0);
    direction = vector2{7, 7};
    EXPECT_EQ(plain.directed_distance(&direction, &line), 0);
    EXPECT_EQ(direction.x, 7.0);
    EXPECT_EQ(plain.direction_vector(), nullptr);
    EXPECT_EQ(plain.direction_line(), nullptr);
}

// Help places by kind: a circle gives its stored point, lines and kinds above
// the engine's own give none and a parameter of 0.0 (the point pointer is
// cleared first rather than left on an unwritten buffer).
TEST_F(internal_dimensions, help_places_by_geometry_kind)
{
    struct kind_case {
        int type;
        int gives_point;
    };
    for (const kind_case& k : {kind_case{ZEM_CIRCLE, 1}, kind_case{geometry_type_circle_variant, 1},
                               kind_case{ZEM_POINT, 0}, kind_case{ZEM_LINE, 0}, kind_case{ZEM_SET, 0},
                               kind_case{9, 0}, kind_case{12, 0}}) {
        node_geometry g(k.type);
        internal_help_point_dimension d(1.0);
        d.set_attachment(point_location(2, 3), &g);
        vector2 buffer{-1, -1};
        vector2* point = &buffer;
        double parameter = 9.0;
        d.help_point1(&g, &point, &parameter);
        EXPECT_EQ(parameter, 0.0) << k.type;
        if (k.gives_point) {
            ASSERT_EQ(point, &buffer) << k.type;
            EXPECT_EQ(buffer.x, 2.0);
            EXPECT_EQ(buffer.y, 3.0);
        } else {
            EXPECT_EQ(point, nullptr) << k.type;
        }
    }
}

// The record copies its help place of an attached geometry into the dimension
// end's location; without a target it only answers whether it holds one.
TEST_F(internal_dimensions, copy_help_location_hands_over_the_attached_place)
{
    node_geometry first(ZEM_CIRCLE), second(ZEM_CIRCLE), other(ZEM_CIRCLE);
    internal_help_point_dimension d(1.0);
    d.set_attachment(point_location(1, 1), &first);
    d.set_second_attachment(point_location(4, 5), &second);
    help_point_location target;
    EXPECT_EQ(d.copy_help_location(&target, &second), 1);
    EXPECT_EQ(target.point.x, 4.0);
    EXPECT_EQ(target.point.y, 5.0);
    EXPECT_EQ(d.copy_help_location(nullptr, &first), 1);
    EXPECT_EQ(d.copy_help_location(&target, &other), 0);
    EXPECT_EQ(target.point.x, 4.0);
    internal_dimension plain(ZEM_DISTANCE, 1.0);
    EXPECT_EQ(plain.copy_help_location(&target, &first), 0);
}

// Deleting through the plain part frees each help location exactly once
// (the sanitizer build reports a leak or a second free).
TEST_F(internal_dimensions, deleting_a_directed_help_point_record_frees_its_locations_once)
{
    node_geometry a(ZEM_CIRCLE), b(ZEM_ELLIPSE);
    auto* h = new internal_directed_help_point_dimension(ZEM_FIXED_DIRECTION, 2.0, vector2{1, 0});
    internal_dimension* d = h;
    h->set_attachment(point_location(0, 1), &a);
    h->set_second_attachment(point_location(0, 2), &b);
    h->set_second_attachment(point_location(0, 3), &b);  // the replaced one goes at once
    EXPECT_EQ(d->directed_kind(), ZEM_FIXED_DIRECTION);
    EXPECT_EQ(d->has_help_points(), 1);
    delete d;
}

}  // namespace
