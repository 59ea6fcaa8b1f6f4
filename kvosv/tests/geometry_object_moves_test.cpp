// The geometry moves on geometry objects: each changes only the active node
// transform, reads only what its type needs, and agrees with the value form.

#include "geometry/geometry_moves.h"
#include "geometry/geometry_object_moves.h"
#include "geometry/rigid_fit.h"
#include "geometry_objects_fixture.h"
#include "model/bounding_box.h"

#include <cmath>
#include <functional>
#include <random>

namespace {

// Runs the moves in node-transform mode 1, where first_transform is the active one and
// second_transform has to stay as it was. A test that needs another mode sets it after SetUp, as
// the mode 0 test at the end does.
class geometry_object_moves : public geometry_objects_test {
protected:
    void SetUp() override
    {
        // The base has to run first: it creates the system and makes it current, and mode() writes
        // through current_system::settings, so it needs that system in place.
        geometry_objects_test::SetUp();
        mode(1);
    }
};

// The flag 1 applies the active node transform. The flag 0 used in the first test gives the
// position without it, which shows that a move left the held values alone.
vector2 seen_position(frustum_geometry& g)
{
    vector2 p;
    g.position(p, 1);
    return p;
}

vector2 seen_direction(frustum_geometry& g)
{
    vector2 d;
    g.direction(d, 1);
    return d;
}

TEST_F(geometry_object_moves, perturbation_moves_the_active_transform_only)
{
    frustum_geometry& p = add_new<point>(1, 2);
    transform2 t;
    // t is the expected move, built from the same two numbers that perturb_geometry gets below, so
    // the check relies on equal arguments giving an equal perturbation. The null arguments drop
    // optional outputs; the first of them is a radius change, which a point cannot use.
    make_perturbation(0.1, 1.0, t, nullptr, nullptr);
    perturb_geometry(p, 0.1, 1.0);
    vector2 expected(1, 2);
    t.apply_to_point(expected);
    EXPECT_NEAR(seen_position(p).x, expected.x, 1e-15);
    EXPECT_NEAR(seen_position(p).y, expected.y, 1e-15);
    vector2 held;
    p.position(held, 0);
    EXPECT_EQ(held.x, 1.0);
    EXPECT_EQ(held.y, 2.0);
    // Mode 2's transform is untouched.
    EXPECT_TRUE(p.second_transform.is_rigid_identity());
}

TEST_F(geometry_object_moves, perturbation_of_a_circle_variant_keeps_its_radius)
{
    frustum_geometry& v = add_new<circle>(0, 0, 3);
    // The type is overwritten after the add, so the object is made as an ordinary circle and is
    // treated as a variant from here on. c is the same circle with its type left alone, for
    // comparison.
    v.type = geometry_type_circle_variant;
    frustum_geometry& c = add_new<circle>(0, 0, 3);
    perturb_geometry(v, 0.3, 1.0);
    perturb_geometry(c, 0.3, 1.0);
    EXPECT_EQ(v.circle_radius(1), 3.0);
    EXPECT_GT(seen_position(v).length(), 0.0);
    // first receives the amount the perturbation adds to a radius: the plain circle ends at 3 +
    // first, while the variant stays at exactly 3. Both centres still move by the same transform,
    // as the last check shows.
    double first = 0.0;
    transform2 t;
    make_perturbation(0.3, 1.0, t, &first, nullptr);
    EXPECT_NEAR(c.circle_radius(1), 3.0 + first, 1e-15);
    EXPECT_NEAR((seen_position(v) - seen_position(c)).length(), 0.0, 1e-15);
}

TEST_F(geometry_object_moves, moves_agree_with_the_value_forms)
{
    frustum_geometry& l = add_new<line>(1, 1, 1, 0);
    frustum_geometry& target = add_new<line>(0, 3, 0, 1);
    frustum_geometry& c = add_new<circle>(2, 0, 1);
    frustum_geometry& c2 = add_new<circle>(5, 5, 4);
    frustum_geometry& e = add_new<ellipse>(0, 0, 1, 0, 3, 1);
    frustum_geometry& e2 = add_new<ellipse>(1, 1, 0, 1, 5, 2);
    frustum_geometry& axis = add_new<line>(0, 0, 1, 1);
    // The value forms take the mirror line as a plain_geometry, so this must stay the same line as
    // axis: through (0, 0) along (1, 1).
    plain_geometry axis_values = plain_geometry::line({0, 0}, {1, 1});
    // Each row holds one move twice. The generic lambdas look alike, but the std::function
    // signatures fix their parameter types, so overload resolution picks the frustum_geometry form
    // for object_move and the placed_geometry form for value_move.
    struct {
        const char* what;
        frustum_geometry* g;
        frustum_geometry* other;
        std::function<void(frustum_geometry&, frustum_geometry&)> object_move;
        std::function<void(placed_geometry&, const placed_geometry&)> value_move;
    } cases[] = {
        {"parallel", &l, &target, [](auto& g, auto& o) { align_node_parallel(g, o); },
         [](auto& g, auto& o) { align_node_parallel(g, o); }},
        {"parallel with sense", &l, &target, [](auto& g, auto& o) { align_node_parallel_with_sense(g, o, 0); },
         [](auto& g, auto& o) { align_node_parallel_with_sense(g, o, 0); }},
        {"perpendicular", &l, &target, [](auto& g, auto& o) { align_node_perpendicular(g, o); },
         [](auto& g, auto& o) { align_node_perpendicular(g, o); }},
        {"perpendicular with sense", &l, &target,
         [](auto& g, auto& o) { align_node_perpendicular_with_sense(g, o, 3, 1); },
         [](auto& g, auto& o) { align_node_perpendicular_with_sense(g, o, 3, 1); }},
        {"identical", &l, &target, [](auto& g, auto& o) { make_node_identical(g, o); },
         [](auto& g, auto& o) { make_node_identical(g, o); }},
        {"translate", &c, &c2, [](auto& g, auto& o) { translate_node_onto(g, o); },
         [](auto& g, auto& o) { translate_node_onto(g, o); }},
        {"radius", &c, &c2, [](auto& g, auto& o) { scale_node_radius_to(g, o); },
         [](auto& g, auto& o) { scale_node_radius_to(g, o); }},
        {"major", &e, &e2, [](auto& g, auto& o) { scale_node_major_radius_to(g, o); },
         [](auto& g, auto& o) { scale_node_major_radius_to(g, o); }},
        {"minor", &e, &e2, [](auto& g, auto& o) { scale_node_minor_radius_to(g, o); },
         [](auto& g, auto& o) { scale_node_minor_radius_to(g, o); }},
        {"mirror", &c, &c2, [&](auto& g, auto& o) { mirror_node(g, o, axis, 1); },
         [&](auto& g, auto& o) { mirror_node(g, o, axis_values, 1); }},
        {"reflect", &e, &e2, [&](auto& g, auto&) { reflect_node_in_line(g, axis); },
         [&](auto& g, auto&) { reflect_node_in_line(g, axis_values); }},
        {"onto line", &l, &target, [](auto& g, auto& o) { move_node_onto(g, o, 1); },
         [](auto& g, auto& o) { move_node_onto(g, o, 1); }},
        {"onto ellipse", &e, &e2, [](auto& g, auto& o) { move_node_onto(g, o, 1); },
         [](auto& g, auto& o) { move_node_onto(g, o, 1); }},
    };
    for (auto& c_ : cases) {
        // The rows share l, c and e, so each starts again from a cleared transform and no result
        // leaks into the next. The turn of 0.25 keeps the start from being the identity, so a move
        // that ignored the transform already there would show up.
        c_.g->reset_active_transform();
        c_.g->active_transform()->rotate(0.25);
        // The snapshot has to be taken before object_move changes the node; taken after it, the
        // value form would start from a geometry that has already moved.
        placed_geometry expected = read_placed_geometry(*c_.g);
        c_.value_move(expected, read_placed_geometry(*c_.other));
        c_.object_move(*c_.g, *c_.other);
        const transform2& got = *c_.g->active_transform();
        EXPECT_NEAR(got.cos, expected.active.cos, 1e-14) << c_.what;
        EXPECT_NEAR(got.sin, expected.active.sin, 1e-14) << c_.what;
        EXPECT_NEAR(got.tx, expected.active.tx, 1e-14) << c_.what;
        EXPECT_NEAR(got.ty, expected.active.ty, 1e-14) << c_.what;
        EXPECT_NEAR(got.scale1, expected.active.scale1, 1e-14) << c_.what;
        EXPECT_NEAR(got.scale2, expected.active.scale2, 1e-14) << c_.what;
    }
    // The line laid onto its target is the target.
    EXPECT_NEAR(std::fabs(seen_direction(l).cross({0, 1})), 0.0, 1e-14);
    // l still has the transform of the "onto line" row, as the row after it moves e; a later row
    // on l would change what is checked here. The target is the line x = 0, so x must be 0 while y
    // may lie anywhere along it.
    EXPECT_NEAR(seen_position(l).x, 0.0, 1e-14);
}

TEST_F(geometry_object_moves, freedom_steps_move_the_record_centre)
{
    frustum_geometry& e = add_new<ellipse>(0, 0, 1, 0, 3, 1);
    freedom_record r{&e, {0, 0}, 2.0};
    // For an ellipse the values are a shift of the centre, a turn and the two radius changes. The
    // turn is divided by the record's 2.0, so 0.5 gives an angle of 0.25; the radii become 3 +
    // 0.25 = 3.25 and 1 - 0.5 = 0.5.
    const double v[5] = {1, 2, 0.5, 0.25, -0.5};
    apply_freedom_step(r, v, 5);
    EXPECT_EQ(r.centre.x, 1.0);
    EXPECT_EQ(r.centre.y, 2.0);
    EXPECT_NEAR(seen_position(e).x, 1.0, 1e-14);
    // The engine's positive angles turn clockwise.
    EXPECT_NEAR(std::atan2(seen_direction(e).y, seen_direction(e).x), -0.25, 1e-14);
    EXPECT_NEAR(e.ellipse_major_radius(1), 3.25, 1e-14);
    EXPECT_NEAR(e.ellipse_minor_radius(1), 0.5, 1e-14);
    // A line keeps the record's centre and turns the other way.
    frustum_geometry& l = add_new<line>(0, 0, 1, 0);
    // With 1.0 in the record the second value, 0.5, is the angle itself. The first value, 1, does
    // not reach the record's centre, which stays at x = 0.
    freedom_record rl{&l, {0, 0}, 1.0};
    const double w[2] = {1, 0.5};
    apply_freedom_step(rl, w, 2);
    EXPECT_EQ(rl.centre.x, 0.0);
    EXPECT_NEAR(std::atan2(seen_direction(l).y, seen_direction(l).x), 0.5, 1e-14);
    freedom_record none;
    apply_freedom_step(none, w, 2);  // no geometry: nothing
}

TEST_F(geometry_object_moves, fits_of_random_rigid_motions_on_objects)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(-5, 5);
    for (int i = 0; i < 20; ++i) {
        transform2 motion;
        // The angle drawn can go beyond half a turn, up to 5 radians, so the fitted angle is
        // compared with motion.angle() and not with the number drawn.
        motion.rotate(u(random));
        motion.translate({u(random), u(random)});
        // The order in which the two draws of one vector are evaluated is unspecified, so x and y
        // can be exchanged between compilers. The checks hold either way, as the images are
        // computed from whatever was drawn.
        vector2 a(u(random), u(random)), b(u(random), u(random));
        vector2 ma = a, mb = b;
        motion.apply_to_point(ma);
        motion.apply_to_point(mb);
        frustum_geometry& p1 = add_new<point>(a.x, a.y);
        frustum_geometry& p2 = add_new<point>(ma.x, ma.y);
        frustum_geometry& p3 = add_new<point>(b.x, b.y);
        frustum_geometry& p4 = add_new<point>(mb.x, mb.y);
        transform2 t;
        // Two pairs, a with its image and b with its image, fix both the turn and the shift. A
        // turn read from two points loses accuracy as they get closer, so the tolerance has to be
        // wider than for a single moved point.
        EXPECT_EQ(fit_transform(t, p1, p2, &p3, &p4, 1), 1);
        EXPECT_NEAR(t.angle(), motion.angle(), 1e-10);
        EXPECT_NEAR((t.translation() - motion.translation()).length(), 0.0, 1e-10);
    }
    // Two points alone translate only.
    frustum_geometry& q1 = add_new<point>(1, 1);
    frustum_geometry& q2 = add_new<point>(4, 5);
    transform2 t;
    // One pair cannot fix a turn, so the angle is exactly 0 and the shift is (4, 5) - (1, 1) = (3,
    // 4).
    EXPECT_EQ(fit_transform(t, q1, q2, nullptr, nullptr, 1), 1);
    EXPECT_EQ(t.angle(), 0.0);
    EXPECT_EQ(t.tx, 3.0);
    EXPECT_EQ(t.ty, 4.0);
}

TEST_F(geometry_object_moves, skew_fit_on_objects_matches_the_value_fit)
{
    frustum_geometry& a = add_new<point>(0, 0);
    frustum_geometry& b = add_new<point>(2, 0);
    frustum_geometry& c = add_new<point>(0, 1);
    skew_scaling on_objects, on_values;
    int answer = fit_skew_scaling(on_objects, &a, &b, 4.0, 0, &a, &c, 3.0, 0, nullptr, nullptr, 0.0, 0, 0);
    plain_geometry pa = plain_geometry::point({0, 0}), pb = plain_geometry::point({2, 0}),
                   pc = plain_geometry::point({0, 1});
    // The factors are compared exactly, so both forms have to reach the same rounded results. None
    // of the points has been moved, which is why the plain points can repeat the coordinates given
    // above.
    EXPECT_EQ(answer, on_values.fit(&pa, &pb, 4.0, 0, &pa, &pc, 3.0, 0, nullptr, nullptr, 0.0, 0, 0));
    EXPECT_EQ(on_objects.scale_1, on_values.scale_1);
    EXPECT_EQ(on_objects.scale_2, on_values.scale_2);
}

TEST_F(geometry_object_moves, only_the_needed_accessors_are_asked)
{
    // This has to come before the geometries are added, since it affects objects added after it.
    // With caching on, a value read by one row could cost a later row nothing and the counts would
    // not hold.
    caching_off();
    frustum_geometry& p = add_new<point>(1, 2);
    frustum_geometry& l = add_new<line>(0, 0, 1, 0);
    frustum_geometry& c = add_new<circle>(0, 0, 2);
    frustum_geometry& e = add_new<ellipse>(0, 0, 1, 0, 3, 1);
    frustum_geometry& v = add_new<circle>(0, 0, 2);
    v.type = geometry_type_circle_variant;
    uniform_scaling s;
    s.scale = 2.0;
    skew_scaling m;
    transform2 t;
    t.translate({1, 0});
    const double step[5] = {0.1, 0.1, 0.1, 0.1, 0.1};
    // asked is the exact number of callbacks the move makes. A step asks for a value when it has a
    // change that needs it: two values on a circle ask nothing, the third asks once.
    struct {
        const char* what;
        std::function<void()> move;
        int asked;
    } cases[] = {
        {"compose", [&] { compose_into_node_transform(t, e); }, 0},
        {"scale point", [&] { scale_node_by(s, p); }, 1},
        {"scale line", [&] { scale_node_by(s, l); }, 1},
        {"scale variant", [&] { scale_node_by(s, v); }, 0},
        {"map circle", [&] { map_node_by(m, c); }, 0},
        {"map point", [&] { map_node_by(m, p); }, 1},
        {"step point", [&] { freedom_record r{&p, {}, 1.0}; apply_freedom_step(r, step, 2); }, 0},
        {"step circle 2", [&] { freedom_record r{&c, {}, 1.0}; apply_freedom_step(r, step, 2); }, 0},
        {"step circle 3", [&] { freedom_record r{&c, {}, 1.0}; apply_freedom_step(r, step, 3); }, 1},
        {"step ellipse 4", [&] { freedom_record r{&e, {}, 1.0}; apply_freedom_step(r, step, 4); }, 1},
        {"perturb point", [&] { perturb_geometry(p, 0.1, 1.0); }, 0},
        {"perturb variant", [&] { perturb_geometry(v, 0.1, 1.0); }, 0},
        {"perturb ellipse", [&] { perturb_geometry(e, 0.1, 1.0); }, 2},
        {"translate circles", [&] { translate_node_onto(c, v); }, 2},
    };
    for (auto& c_ : cases) {
        // The counter runs on through the test, so each row is measured as a difference.
        // Transforms pile up from row to row on the shared geometries, and the expected counts
        // hold regardless.
        int before = callbacks();
        c_.move();
        EXPECT_EQ(callbacks() - before, c_.asked) << c_.what;
    }
}

TEST_F(geometry_object_moves, nothing_moves_without_an_active_transform)
{
    frustum_geometry& p = add_new<point>(1, 2);
    // Mode 0 leaves no transform active, so both moves must return without writing. The checks
    // look at both transforms, to catch a move that falls back to either one.
    mode(0);
    perturb_geometry(p, 0.1, 1.0);
    uniform_scaling s;
    s.scale = 3.0;
    scale_node_by(s, p);
    EXPECT_TRUE(p.first_transform.is_rigid_identity());
    EXPECT_TRUE(p.second_transform.is_rigid_identity());
}

}  // namespace
