// Composite nodes: the fit of a cluster's proxies onto the nodes they stand
// for, the check walk and the moves, the three kinds' fall-backs, the
// dissolution and the move of a coincidence component into a list.

#include "graph_fixture.h"

#include "model/composite_nodes3.h"
#include "model/engine_context3.h"
#include "model/node_factories3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"
#include "placement/rigid_transform3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class CompositeNodes3 : public graph_test {
public:
    set_g_node3* set()
    {
        records.emplace_back(ZEM3_SET);
        return new set_g_node3(&records.back(), &geometries, 0);
    }
    g_node* proxy_of(g_node* n)
    {
        auto* p = new proxy_g_node3(n, &geometries, nullptr);
        n->add_proxy(p);
        return p;
    }
    static rigid_transform3 turn(vector3 axis, double angle, vector3 shift)
    {
        const double l = axis.length();
        rigid_transform3 m;
        m.set_rotation(vector3(axis.x / l, axis.y / l, axis.z / l), std::sin(angle), std::cos(angle));
        m.translate(shift);
        return m;
    }
    static vector3 moved(const rigid_transform3& m, vector3 p) { return m.apply_to_point(p); }
    static void expect_near(const vector3& a, const vector3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-9);
        EXPECT_NEAR(a.y, b.y, 1e-9);
        EXPECT_NEAR(a.z, b.z, 1e-9);
    }
    static void expect_same_motion(const rigid_transform3& a, const rigid_transform3& b)
    {
        double ma[16], mb[16];
        a.get_matrix(ma);
        b.get_matrix(mb);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(ma[i], mb[i], 1e-9) << "entry " << i;
    }
    static rigid_transform3 motion_of(g_node* g) { return *g->geometry.current_transform(); }
    int count(node_list_holder3& list) { return static_cast<int>(list.snapshot().size()); }
    // Nodes of the graph that a walk left marked (any bit but the busy one):
    // a walk's marks go with its bit, refused and fixed nodes included.
    int marked_nodes()
    {
        int n = 0;
        for (node_link3* l : geometries.snapshot())
            n += l->has_mark(~node_mark3::busy_bit);
        return n;
    }
    void TearDown() override
    {
        graph_test::TearDown();
        current_context3().constraint_list = nullptr;
    }
};

// One node: the proxy of `node` carries a cluster neighbour (a point at a
// distance); the node is then moved by a known motion.
struct one_node_case {
    const char* name;
    int kind;                // of the stood-for node
    int kind_word;           // of the composite
    bool in_set;             // the node is a set member and the hint is used
    rigid_transform3 motion; // applied to the node before the fit
    int answer;              // of evaluate
    bool moves;              // the cluster side moved by the motion
};

TEST_F(CompositeNodes3, OneNodeFitsItsProxyOntoTheMovedNode)
{
    const rigid_transform3 identity;
    rigid_transform3 shift;
    shift.set_translation({1.5, -2.0, 0.25});
    const rigid_transform3 twist = turn({1, 2, 3}, 0.7, {0.5, 1.0, -2.0});
    const one_node_case cases[] = {
        {"a proxy already on its node fits the identity", ZEM3_LINE, 0, false, identity, 1, false},
        {"a point moved by a translation", ZEM3_POINT, 0, false, shift, 1, true},
        {"a line in a set turned and moved, the set's motion as hint", ZEM3_LINE, 0, true, twist, 1, true},
        {"a plane in a set turned and moved", ZEM3_PLANE, 0, true, twist, 1, true},
        {"mode 1 refuses a fit that needs a rotation", ZEM3_LINE, 1, true, twist, -2, false},
        {"mode 1 (axis reference) likewise", ZEM3_PLANE, 2, true, twist, -2, false},
        {"mode 1 accepts a translation", ZEM3_POINT, 1, false, shift, 1, true},
    };
    for (const one_node_case& c : cases) {
        SCOPED_TRACE(c.name);
        set_g_node3* s = c.in_set ? set() : nullptr;
        g_node* n = add(c.kind, {1, 2, 3}, {0, 0.6, 0.8});
        if (s)
            s->join_set(n);
        g_node* p = proxy_of(n);
        g_node* neighbour = point({4, 0, 1});
        g_node* far_away = point({9, 9, 9});  // not joined: never moved
        join(p, neighbour, ZEM3_DISTANCE, 5.0);
        n->apply_transform(c.motion);
        pointer_stack3 stack;
        stack.push(p);
        auto* k = new composite_node3::with_node(p, &geometries, c.kind_word, nullptr, 0, stack, s);
        EXPECT_EQ(k->main_node(nullptr), p);
        EXPECT_EQ(k->evaluate(0, 1), c.answer);
        const rigid_transform3 expected = c.moves ? c.motion : identity;
        expect_same_motion(motion_of(neighbour), expected);
        expect_same_motion(motion_of(p), expected);
        expect_same_motion(motion_of(n), c.motion);  // the stood-for node is left alone
        EXPECT_TRUE(motion_of(far_away).is_identity());
        EXPECT_EQ(p->read_flag(), 1);  // placed marks even on failure
        EXPECT_EQ(node_mark3::word(), 0u);
        EXPECT_EQ(marked_nodes(), 0);
        constraints.delete_all();
        geometries.delete_all();
    }
}

TEST_F(CompositeNodes3, TheCheckWalkRefusesToMoveAFixedNodeAndTheStatusGoesToPlaced)
{
    g_node* n = point({0, 0, 0});
    g_node* p = proxy_of(n);
    g_node* fixed = point({3, 0, 0});
    join(p, fixed, ZEM3_DISTANCE, 3.0);
    fixed->toggle_fixed();
    rigid_transform3 shift;
    shift.set_translation({0, 1, 0});
    n->apply_transform(shift);
    pointer_stack3 stack;
    stack.push(p);
    auto* k = new composite_node3::with_node(p, &geometries, 0, nullptr, 0, stack, nullptr);
    k->set_status(7);
    EXPECT_EQ(k->fit(0, 0), 0);
    EXPECT_TRUE(motion_of(p).is_identity());
    EXPECT_EQ(k->status(), 9);
    EXPECT_EQ(k->evaluate(0, 0), -2);
    EXPECT_EQ(node_mark3::word(), 0u);
    EXPECT_EQ(marked_nodes(), 0);
}

TEST_F(CompositeNodes3, DissolvingAOneNodeCompositeHandsTheProxysEntriesToItsNode)
{
    current_context3().constraint_list = &constraints;
    g_node* n = line({0, 0, 0}, {1, 0, 0});
    n->geometry.set_label(0, 17);
    g_node* p = proxy_of(n);  // takes the node's connection label
    g_node* c = point({0, 3, 0});
    g_node* e = line({0, 0, 1}, {1, 0, 0});
    g_node* f = line({0, 0, 2}, {1, 0, 0});
    d_node* distance = join(p, c, ZEM3_DISTANCE, 3.0);
    // An internal parallel to a node of the proxy's connection label goes
    // with the proxy; a coincidence that is not attached moves.
    e->geometry.set_label(0, 17);
    d_node_factory3::make(p, e, ZEM3_PARALLEL, &constraints, 0, nullptr);
    d_node* loose = join(p, f, ZEM3_COINCIDENT);
    loose->detach_ends();
    const int nodes_before = count(geometries);
    const int constraints_before = count(constraints);
    pointer_stack3 stack;
    stack.push(p);
    auto* k = new composite_node3::with_node(p, &geometries, 0, nullptr, 0, stack, nullptr);
    k->dissolve(nullptr);
    EXPECT_EQ(count(geometries), nodes_before - 1);          // the proxy went, the composite too
    EXPECT_EQ(count(constraints), constraints_before - 1);   // the internal parallel went
    EXPECT_EQ(n->proxy(0), nullptr);
    EXPECT_EQ(distance->first_current(), n);
    EXPECT_EQ(loose->first_current(), n);
    EXPECT_EQ(n->degree, 1);
    EXPECT_EQ(node_mark3::word(), 0u);
    EXPECT_EQ(marked_nodes(), 0);
}

// Two proxies with their joints: a joint pair (elements, then proxies)
// around two skew lines.
class ThreePartComposite : public CompositeNodes3 {
public:
    void build(bool in_set)
    {
        s = in_set ? set() : nullptr;
        a = line({0, 0, 0}, {1, 0, 0});
        b = line({0, 0, 2}, {0, 1, 0});
        if (s) {
            s->join_set(a);
            s->join_set(b);
        }
        pa = proxy_of(a);
        pb = proxy_of(b);
        element_joint = d_node_factory3::make_grouped(a, b, &constraints, ZEM3_DISTANCE);
        proxy_joint = d_node_factory3::make_grouped(pa, pb, &constraints, ZEM3_DISTANCE);
        static_cast<grouped_d_node3*>(proxy_joint)->link_in_group(static_cast<grouped_d_node3*>(element_joint));
        neighbour = point({1, 1, 1});
        join(pa, neighbour, ZEM3_DISTANCE, std::sqrt(3.0));
        pointer_stack3 stack;
        stack.push(pa);
        stack.push(pb);
        k = new composite_node3::with_three(proxy_joint, nullptr, nullptr, nullptr, pa, pb, &geometries, 0, nullptr,
                                            0, 0, stack, s);
    }
    set_g_node3* s = nullptr;
    g_node *a = nullptr, *b = nullptr, *pa = nullptr, *pb = nullptr, *neighbour = nullptr;
    d_node *element_joint = nullptr, *proxy_joint = nullptr;
    composite_node3::with_three* k = nullptr;
};

TEST_F(ThreePartComposite, TwoLinesFitTheirCommonMotionAndOwnTheirJoints)
{
    build(true);
    EXPECT_EQ(static_cast<grouped_d_node3*>(proxy_joint)->group_owner, k);
    EXPECT_EQ(static_cast<grouped_d_node3*>(element_joint)->group_owner, k);
    EXPECT_EQ(proxy_joint->group_owner_test(), 0);
    const rigid_transform3 m = turn({0.3, -1, 2}, 1.1, {2, -1, 0.5});
    a->apply_transform(m);
    b->apply_transform(m);
    EXPECT_EQ(k->evaluate(0, 1), 1);
    expect_same_motion(motion_of(pa), m);
    expect_same_motion(motion_of(pb), m);
    expect_same_motion(motion_of(neighbour), m);
    EXPECT_EQ(k->read_flag(), 1);
    EXPECT_EQ(proxy_joint->group_owner_test(), 1);
    d_node* joint = nullptr;
    EXPECT_EQ(k->main_node(&joint), pa);
    EXPECT_EQ(joint, proxy_joint);
    EXPECT_EQ(k->owns_first_joint(proxy_joint), 1);
    EXPECT_EQ(k->owns_second_joint(proxy_joint), 0);
    EXPECT_EQ(node_mark3::word(), 0u);
    EXPECT_EQ(marked_nodes(), 0);
}

// A plane and a cylinder along its normal leave the turn about the axis free;
// each target was moved on its own (the second by a further turn about its
// axis, which the cylinder cannot show), so their motions differ: the first
// target's motion still chooses the turn.
TEST_F(CompositeNodes3, APlaneAndAnAxisAlongItsNormalKeepTheFirstTargetsTurn)
{
    const rigid_transform3 m1 = turn({0.3, -1, 2}, 0.9, {2, -1, 0.5});
    const vector3 axis_point(1, 2, 3), normal(0, 0.6, 0.8);
    // A further turn about the cylinder's axis where m1 put it.
    vector3 at = axis_point, along = normal;
    m1.apply_to_point(at);
    m1.apply_to_direction(along);
    rigid_transform3 m2 = m1;
    m2.rotate_about(at, along, std::sin(0.5), std::cos(0.5));
    struct row {
        const char* name;
        bool plane_first;
        const rigid_transform3* expected;
    };
    const row rows[] = {
        {"the plane's proxy first: the plane's motion", true, &m1},
        {"the cylinder's proxy first: the cylinder's motion", false, &m2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        set_g_node3* s = set();
        g_node* face = plane(axis_point, normal);
        g_node* pin = add(ZEM3_CYLINDER, axis_point, normal, 1.0);
        s->join_set(face);
        s->join_set(pin);
        g_node* pf = proxy_of(face);
        g_node* pp = proxy_of(pin);
        g_node* neighbour = point({4, 0, 1});
        join(pf, neighbour, ZEM3_DISTANCE, 1.0);
        face->apply_transform(m1);
        pin->apply_transform(m2);
        pointer_stack3 stack;
        stack.push(pf);
        stack.push(pp);
        g_node* first = r.plane_first ? pf : pp;
        g_node* second = r.plane_first ? pp : pf;
        auto* k = new composite_node3::with_three(nullptr, nullptr, nullptr, nullptr, first, second, &geometries, 0,
                                                  nullptr, 0, 0, stack, s);
        EXPECT_EQ(k->evaluate(0, 1), 1);
        expect_same_motion(motion_of(pf), *r.expected);
        expect_same_motion(motion_of(pp), *r.expected);
        expect_same_motion(motion_of(neighbour), *r.expected);
        EXPECT_EQ(node_mark3::word(), 0u);
        EXPECT_EQ(marked_nodes(), 0);
        constraints.delete_all();
        geometries.delete_all();
    }
}

TEST_F(ThreePartComposite, WhenTheTwoPairFitFailsOnlyThePlacedEndIsFitted)
{
    struct row {
        const char* name;
        bool place_a, place_b;
        int answer;
        bool pa_on_a, pb_on_b;
    };
    const row rows[] = {
        {"first end placed: pair 1 alone", true, false, 1, true, false},
        {"second end placed: pair 2 alone", false, true, 1, false, true},
        {"both placed: failure", true, true, 0, false, false},
        {"neither placed: failure", false, false, 0, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        build(false);
        // The two targets moved apart: no rigid motion carries both.
        rigid_transform3 up, side;
        up.set_translation({0, 0, 1});
        side.set_translation({3, 0, 0});
        a->apply_transform(up);
        b->apply_transform(side);
        if (r.place_a)
            a->set_status(9);
        if (r.place_b)
            b->set_status(9);
        EXPECT_EQ(k->fit(0, 0), r.answer);
        EXPECT_EQ(pa->geometry.coincides_with(1, a->geometry, 1), r.pa_on_a ? 1 : 0);
        EXPECT_EQ(pb->geometry.coincides_with(1, b->geometry, 1), r.pb_on_b ? 1 : 0);
        EXPECT_EQ(k->evaluate(0, 0), -2);  // never both on their nodes
        EXPECT_EQ(node_mark3::word(), 0u);
        EXPECT_EQ(marked_nodes(), 0);
        constraints.delete_all();
        geometries.delete_all();
    }
}

TEST_F(ThreePartComposite, DissolvingMergesEachProxyIntoItsElement)
{
    current_context3().constraint_list = &constraints;
    build(false);
    const int nodes_before = count(geometries);
    const int constraints_before = count(constraints);
    k->dissolve(nullptr);
    EXPECT_EQ(count(geometries), nodes_before - 3);         // two proxies and the composite
    EXPECT_EQ(count(constraints), constraints_before - 2);  // the joint pair
    EXPECT_EQ(a->proxy(0), nullptr);
    EXPECT_EQ(b->proxy(0), nullptr);
    EXPECT_EQ(neighbour->degree, 1);
    EXPECT_EQ(a->degree, 1);  // the neighbour's distance came over
    EXPECT_EQ(node_mark3::word(), 0u);
    EXPECT_EQ(marked_nodes(), 0);
}

// Three pairs of points; pair i's joints decide its done flag.
class ThreePairComposite : public CompositeNodes3 {
public:
    void build(const bool done[3])
    {
        const vector3 at[3] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
        g_node* p[3];
        d_node* first[3] = {nullptr, nullptr, nullptr};
        d_node* second[3] = {nullptr, nullptr, nullptr};
        pointer_stack3 stack;
        for (int i = 0; i < 3; ++i) {
            target[i] = point(at[i]);
            p[i] = proxy_[i] = proxy_of(target[i]);
            stack.push(p[i]);
            if (!done[i])
                first[i] = join(p[i], point({5, 5, 5}), ZEM3_DISTANCE, 1.0);  // not settled
        }
        neighbour = point({1, 1, 1});
        join(p[0], neighbour, ZEM3_DISTANCE, std::sqrt(3.0));
        k = new composite_node3::with_pairs(p, first, second, &geometries, 0, nullptr, 0, stack, nullptr);
    }
    g_node* target[3] = {};
    g_node* proxy_[3] = {};
    g_node* neighbour = nullptr;
    composite_node3::with_pairs* k = nullptr;
};

TEST_F(ThreePairComposite, ThreePointsFitTheMotionOfTheirTargets)
{
    const bool done[3] = {true, true, true};
    build(done);
    const rigid_transform3 m = turn({1, 1, 0}, -0.4, {0, 2, 1});
    for (g_node* t : target)
        t->apply_transform(m);
    EXPECT_EQ(k->evaluate(0, 0), 1);
    for (g_node* p : proxy_)
        expect_same_motion(motion_of(p), m);
    expect_same_motion(motion_of(neighbour), m);
    EXPECT_EQ(k->read_flag(), 1);
    EXPECT_EQ(node_mark3::word(), 0u);
    EXPECT_EQ(marked_nodes(), 0);
}

TEST_F(ThreePairComposite, AFailedThreePairFitFallsBackByTheDoneFlags)
{
    struct row {
        const char* name;
        bool done[3];
        int placed;  // the target set placed, or -1
        int answer;
        int fitted;  // the pair whose proxy ends on its target, or -1
    };
    const row rows[] = {
        {"done 1 1 0 fits pair 1 only", {true, true, false}, -1, 1, 1},
        {"done 0 1 1 fits pair 2 only", {false, true, true}, -1, 1, 2},
        {"done 1 0 1 fits pair 0 only", {true, false, true}, -1, 1, 0},
        {"all done, one target placed: that pair alone", {true, true, true}, 2, 1, 2},
        {"all done, none placed: failure", {true, true, true}, -1, 0, -1},
        {"one done: failure", {true, false, false}, -1, 0, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        build(r.done);
        // Each target moved its own way: no rigid motion carries all three.
        for (int i = 0; i < 3; ++i) {
            rigid_transform3 m;
            m.set_translation({0.5 * i, 1.0 + i, -0.25 * i});
            target[i]->apply_transform(m);
        }
        if (r.placed >= 0)
            target[r.placed]->set_status(9);
        EXPECT_EQ(k->fit(0, 0), r.answer);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(proxy_[i]->geometry.coincides_with(1, target[i]->geometry, 1), i == r.fitted ? 1 : 0) << i;
        EXPECT_EQ(node_mark3::word(), 0u);
        EXPECT_EQ(marked_nodes(), 0);
        constraints.delete_all();
        geometries.delete_all();
    }
}

// A pin, a face across it and a flat through it at 30 degrees to a fixed top,
// every target placed: the pin and the face by one motion, the flat by an
// angle to the top alone, elsewhere on its cone. The fit carries the pin's
// and the face's proxies onto them and turns about the pin so that the
// flat's proxy makes the flat's angle with the top (the nearer of the two
// turns that do); the flat then stands on its proxy. Without a lone angular
// target there is no such fit.
TEST_F(CompositeNodes3, AllTargetsPlacedWithOneHeldByAnAngleAloneTurnAboutTheAxis)
{
    const double tilt = std::acos(-1.0) / 6;
    const vector3 flat_normal(0, -std::sin(tilt), std::cos(tilt));
    const rigid_transform3 m = turn({0.3, -1, 2}, 0.7, {2, -1, 0.5});
    struct row {
        const char* name;
        double flat_turn;  // about the top's normal: the flat keeps its angle
        bool flat_offset;  // the flat is held by a distance as well
        bool face_angle;   // the face is held by an angle alone too
        int answer;
    };
    const row rows[] = {
        {"the flat elsewhere on its cone: the turn", 0.8, false, false, 1},
        {"the flat turned the other way: the turn", -2.1, false, false, 1},
        {"the flat held by a distance too: no fit", 0.8, true, false, 0},
        {"two targets held by angles alone: no fit", 0.8, false, true, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        set_g_node3* s = set();
        g_node* pin = add(ZEM3_CYLINDER, {0, 0, 0}, {1, 0, 0}, 0.5);
        g_node* face = plane({0, 0, 0}, {1, 0, 0});
        g_node* flat = plane({2, 0, 0}, flat_normal);
        g_node* top = plane({-2, 0, 0}, {0, 0, 1});
        g_node* wall = plane({0, 5, 0}, {0, 1, 0});
        for (g_node* g : {pin, face, flat})
            s->join_set(g);
        g_node* p[3] = {proxy_of(pin), proxy_of(face), proxy_of(flat)};
        join(flat, top, ZEM3_ANGLE, std::acos(-1.0) - tilt);
        if (r.flat_offset)
            join(flat, wall, ZEM3_DISTANCE, 5.0);
        if (r.face_angle)
            join(face, wall, ZEM3_PERPENDICULAR);
        pin->apply_transform(m);
        face->apply_transform(m);
        rigid_transform3 elsewhere;
        elsewhere.set_rotation(vector3(0, 0, 1), std::sin(r.flat_turn), std::cos(r.flat_turn));
        elsewhere.translate({0.3, 0.2, -0.4});
        flat->apply_transform(elsewhere);
        const vector3 before = flat->geometry.direction();
        for (g_node* g : {pin, face, flat})
            g->set_status(9);
        pointer_stack3 stack;
        for (g_node* x : p)
            stack.push(x);
        d_node* none[3] = {nullptr, nullptr, nullptr};
        auto* k = new composite_node3::with_pairs(p, none, none, &geometries, 0, nullptr, 0, stack, s);
        EXPECT_EQ(k->fit(0, 0), r.answer);
        if (r.answer) {
            EXPECT_TRUE(p[0]->geometry.coincides_with(1, pin->geometry, 1));
            EXPECT_TRUE(p[1]->geometry.coincides_with(1, face->geometry, 1));
            EXPECT_TRUE(p[2]->geometry.coincides_with(1, flat->geometry, 1));
            // The flat's proxy holds the angle and stays across the pin.
            const vector3 n = p[2]->geometry.direction(), u = pin->geometry.direction();
            EXPECT_NEAR(dot3(n, vector3(0, 0, 1)), std::cos(tilt), 1e-9);
            EXPECT_NEAR(dot3(n, u), 0.0, 1e-9);
            // Of the two directions across the pin at that angle, the nearer.
            const vector3 z(0, 0, 1);
            const vector3 w = z - dot3(z, u) * u;
            const double lw = w.length(), c = std::cos(tilt) / lw;
            const vector3 side = (1.0 / lw) * cross3(u, w);
            const double h = std::sqrt(1.0 - c * c);
            const vector3 a = (c / lw) * w + h * side, b = (c / lw) * w - h * side;
            expect_near(n, dot3(a, before) > dot3(b, before) ? a : b);
        } else {
            EXPECT_FALSE(p[2]->geometry.coincides_with(1, flat->geometry, 1));
        }
        EXPECT_EQ(node_mark3::word(), 0u);
        EXPECT_EQ(marked_nodes(), 0);
        constraints.delete_all();
        geometries.delete_all();
    }
}

TEST_F(CompositeNodes3, AClusterMovesIntoAListWithItsSets)
{
    node_list_holder3 other(&counters);
    set_g_node3* s = set();
    g_node* a = point({0, 0, 0});
    g_node* b = point({0, 0, 0});
    g_node* c = point({1, 0, 0});
    s->join_set(b);
    join(a, b, ZEM3_COINCIDENT);
    join(b, c, ZEM3_DISTANCE, 1.0);  // not a coincidence: c stays
    composite_node3::move_cluster_to(&other, a);
    EXPECT_EQ(a->list3(), &other);
    EXPECT_EQ(b->list3(), &other);
    EXPECT_EQ(s->list3(), &other);
    EXPECT_EQ(c->list3(), &geometries);
    EXPECT_EQ(node_mark3::word(), 0u);
    EXPECT_EQ(marked_nodes(), 0);
    // A settled set stays where it is.
    set_g_node3* settled = set();
    g_node* d = point({2, 0, 0});
    settled->join_set(d);
    settled->set_status(7);
    composite_node3::move_cluster_to(&other, d);
    EXPECT_EQ(d->list3(), &other);
    EXPECT_EQ(settled->list3(), &geometries);
    EXPECT_EQ(node_mark3::word(), 0u);
    EXPECT_EQ(marked_nodes(), 0);
    other.delete_all();
}

}  // namespace
