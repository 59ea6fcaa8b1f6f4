// The engine's public members: resolutions, the per-call context, the default
// set and set membership, node management and listing, handle checks and the
// system's lifetime.

#include "system_fixture.h"

#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/set_g_node3.h"
#include "placement/rigid_transform3.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// These cases drive whole systems through their public members and look at the answers, at the
// status reports the application receives and at the state behind the handle. A call makes its
// system's values current, and a nested call from a callback gives them back to the caller when it
// returns or throws. New geometry joins the fixed default set, new sets do not, and moving a node
// between sets changes its status. Handles are checked before use, so stale, foreign or null ones
// get a neutral answer, as does a system that has been deleted.
class DimensionSystem3 : public system_test {};

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// One row per pair of inputs. The expected values are compared exactly, so they are written the
// way the system computes them, for instance as a quotient.
struct resolution_case {
    const char* name;
    double resolution;
    double size;
    bool through_set;  // ZEM3_set_resolution on a system made with (1e-8, 1000)
    double linear;
    double angular;
};

TEST_F(DimensionSystem3, ResolutionsAndTheirFallback)
{
    // One unusable number replaces both: resolution 0.001 with size 0 gives 1e-8 and 1e-11,
    // dropping the usable 0.001 too. Otherwise the angular value is resolution / size, such as
    // 1e-6 / 100 = 1e-8.
    const resolution_case cases[] = {
        {"resolution not above 1e-20", 1e-20, 1000, false, 1e-8, 1e-11},
        {"size not below 1e10", 1e-8, 1e10, false, 1e-8, 1e-11},
        {"size 0 through set", 0.001, 0, true, 1e-8, 1e-11},
        {"NaN resolution", nan_value, 1000, false, 1e-8, 1e-11},
        {"NaN size through set", 1e-6, nan_value, true, 1e-8, 1e-11},
        {"resolution not below 1e20", 1e20, 1, false, 1e-8, 1e-11},
        {"size not above 1e-10", 1.0, 1e-10, true, 1e-8, 1e-11},
        {"1e-6 and 100", 1e-6, 100, false, 1e-6, 1e-8},
        {"1e-6 and 100 through set", 1e-6, 100, true, 1e-6, 1e-8},
        {"just inside", 1e-19, 9.9e9, false, 1e-19, 1e-19 / 9.9e9},
        {"as the am classes make it", 1e-8, 1000, false, 1e-8, 1e-8 / 1000},
    };
    for (const resolution_case& c : cases) {
        SCOPED_TRACE(c.name);
        ZEM3_dimension_system& s = c.through_set ? make_system(nullptr, 1e-8, 1000)
                                                 : make_system(nullptr, c.resolution, c.size);
        if (c.through_set)
            s.ZEM3_set_resolution(c.resolution, c.size);
        EXPECT_EQ(s.state()->values.res_linear, c.linear);
        EXPECT_EQ(s.state()->values.res_angular, c.angular);
        double linear = 0, size = 0;
        s.ZEM3_get_resolution(&linear, &size);
        EXPECT_EQ(linear, c.linear);
        // The size is not handed back as given but worked out again from the two resolutions.
        EXPECT_EQ(size, c.linear / c.angular);
        // Either output may be null.
        s.ZEM3_get_resolution(nullptr, nullptr);
    }
    // The model sizes the application reads back.
    double size = 0;
    make_system(nullptr, 1e-8, 1000).ZEM3_get_resolution(nullptr, &size);
    // The quotient 1e-8 / 1000 and the literal 1e-11 used by the fallback are different doubles,
    // so dividing back lands just below 1000 here and just above it in the next check.
    EXPECT_EQ(size, 999.9999999999999);
    make_system(nullptr, 1e-20, 1000).ZEM3_get_resolution(nullptr, &size);
    EXPECT_EQ(size, 1000.0000000000001);
    char text[32];
    // Sixteen significant digits are one too few to show the difference, so the text reads 1000.
    std::snprintf(text, sizeof text, "%.16g", size);
    EXPECT_STREQ(text, "1000");
}

TEST_F(DimensionSystem3, EachSystemKeepsItsOwnValuesBetweenCalls)
{
    ZEM3_dimension_system& a = make_system(nullptr, 1e-6, 100);
    ZEM3_dimension_system& b = make_system(nullptr, 1e-4, 10);
    a.ZEM3_set_resolution(2e-6, 200);
    double r = 0, size = 0;
    b.ZEM3_get_resolution(&r, &size);
    EXPECT_EQ(r, 1e-4);
    EXPECT_EQ(size, 1e-4 / (1e-4 / 10));
    a.ZEM3_get_resolution(&r, &size);
    EXPECT_EQ(r, 2e-6);
    EXPECT_EQ(size, 2e-6 / (2e-6 / 200));
    EXPECT_EQ(a.state()->values.set_level, 1);
    // The core, the random source and the classes are separate objects for each system, not shared
    // ones.
    EXPECT_NE(a.state()->values.core, b.state()->values.core);
    EXPECT_NE(a.state()->values.random, b.state()->values.random);
    EXPECT_NE(a.state()->values.classes, b.state()->values.classes);
    // Outside every call the values are those of the system called last.
    EXPECT_EQ(current_context3().res_linear, 2e-6);
    EXPECT_EQ(current_context3().core, a.state()->values.core);
}

TEST_F(DimensionSystem3, ACallbackCallingAnotherSystemReturnsToTheCallersContext)
{
    ZEM3_dimension_system& a = make_system(nullptr, 1e-6, 100);
    ZEM3_dimension_system& b = make_system(nullptr, 1e-4, 10);
    journal_capture journal;
    b.state()->values.journal = journal.stream();
    // The journal and the level 2 are put straight into B's state so that they differ from A's;
    // anything left behind by B's calls would then show in A's context.
    b.state()->values.set_level = 2;
    int checked = 0;
    app.on_call = [&](const std::string& name) {
        // Only the first g_identify does the nested calls; the flag makes later callbacks return
        // at once.
        if (name != "g_identify" || checked)
            return;
        ++checked;
        b.ZEM3_set_resolution(3e-4, 30);
        double r = 0;
        b.ZEM3_get_resolution(&r, nullptr);
        EXPECT_EQ(r, 3e-4);
        const engine_context3& now = current_context3();
        // Back in A's callback everything must be A's again: its resolutions, level 1, no journal,
        // its core, and its guard on top.
        EXPECT_EQ(now.res_linear, 1e-6);
        EXPECT_EQ(now.res_angular, 1e-8);
        EXPECT_EQ(now.set_level, 1);
        EXPECT_EQ(now.journal, nullptr);
        EXPECT_EQ(now.core, a.state()->values.core);
        EXPECT_EQ(system_context_guard3::top()->block(), a.state());
    };
    EXPECT_NE(a.ZEM3_add_g(geometry(ZEM3_POINT)), nullptr);
    EXPECT_EQ(checked, 1);
    // Returning to A must not lose what B's nested call stored.
    EXPECT_EQ(b.state()->values.res_linear, 3e-4);
    EXPECT_EQ(b.state()->values.set_level, 2);
    // B journalled its two calls (made from A's callback) and nothing of A's.
    const std::string text = journal.text();
    EXPECT_NE(text.find("ZEM3_set_resolution ( 0.0003 30 )"), std::string::npos) << text;
    // The output argument is journalled with the value written to it, and the null one as NULL.
    EXPECT_NE(text.find("ZEM3_get_resolution ( &0.0003 NULL )"), std::string::npos) << text;
    EXPECT_EQ(text.find("ZEM3_add_g"), std::string::npos) << text;
    // The stream belongs to the local capture, so B must not keep pointing at it once the test
    // ends.
    b.state()->values.journal = nullptr;
}

TEST_F(DimensionSystem3, AnExceptionLeavingAMemberRestoresThePreviousContext)
{
    ZEM3_dimension_system& a = make_system(nullptr, 1e-6, 100);
    ZEM3_dimension_system& b = make_system(nullptr, 1e-4, 10);
    // Thrown from a report of A's call, caught outside.
    app.on_call = [&](const std::string& name) {
        if (name == "g_status")
            throw std::runtime_error("application failure");
    };
    EXPECT_THROW(a.ZEM3_add_g(geometry(ZEM3_POINT)), std::runtime_error);
    // No guard is left on the stack, while A's values stay current just as they do after a normal
    // return.
    EXPECT_EQ(system_context_guard3::top(), nullptr);
    EXPECT_EQ(current_context3().res_linear, 1e-6);
    // Thrown from A's call made inside B's callback, caught in the callback.
    int caught = 0;
    bool inside = false;
    app.on_call = [&](const std::string& name) {
        if (name == "g_status")
            throw std::runtime_error("application failure");
        if (name != "g_identify" || inside)
            return;
        // Set before the nested call, because A's own g_identify comes through this same function
        // and would otherwise start another nested call.
        inside = true;
        try {
            a.ZEM3_add_g(geometry(ZEM3_LINE));
        } catch (const std::runtime_error&) {
            ++caught;
        }
        // The nested exception has already left A's member here, so B's context must be back
        // before B's own call goes on.
        EXPECT_EQ(current_context3().res_linear, 1e-4);
        EXPECT_EQ(current_context3().core, b.state()->values.core);
        EXPECT_EQ(system_context_guard3::top()->block(), b.state());
    };
    // B's g_status throws as well, this time with nobody inside to catch it.
    EXPECT_THROW(b.ZEM3_add_g(geometry(ZEM3_POINT)), std::runtime_error);
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(system_context_guard3::top(), nullptr);
    // Dropped because the function refers to local variables and would throw at every g_status.
    app.on_call = nullptr;
    // Both systems still answer.
    EXPECT_EQ(a.ZEM3_list_g_nodes(nullptr, 0), 2);
    EXPECT_EQ(b.ZEM3_list_g_nodes(nullptr, 0), 1);
}

TEST_F(DimensionSystem3, NewGeometryIsGroundedInTheDefaultSet)
{
    ZEM3_dimension_system& s = make_system();
    system_core3& c = core(s);
    ASSERT_NE(c.default_set, nullptr);
    EXPECT_EQ(c.default_set->is_fixed(), 1);
    // The default set has internal geometry, so no application record stands behind it.
    EXPECT_EQ(c.default_set->has_internal_geometry(), 1);
    test_geometry* record = geometry(ZEM3_POINT, {1, 2, 3});
    g_node* g = s.ZEM3_add_g(record);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->owning_set(), c.default_set);
    EXPECT_EQ(s.ZEM3_status_g(g), ZEM3_G_FIXED);
    ASSERT_EQ(reports_of("g_status", record), 1);
    // Joining the fixed default set is reported to the application as a change from unknown to
    // fixed.
    EXPECT_EQ(app.reports.back().values, (std::vector<double>{ZEM3_G_UNKNOWN, ZEM3_G_FIXED}));
    // Already there: nothing changes.
    EXPECT_EQ(s.ZEM3_move_to_set(g, nullptr), 1);
    EXPECT_EQ(reports_of("g_status", record), 1);

    g_node* set = s.ZEM3_add_g(geometry(ZEM3_SET));
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set->as_set(), nullptr);
    // Sets are not put into the default set, which is why a new one is not fixed.
    EXPECT_EQ(set->owning_set(), nullptr);
    EXPECT_EQ(s.ZEM3_status_g(set), ZEM3_G_UNKNOWN);
    EXPECT_EQ(s.ZEM3_move_to_set(g, set), 1);
    EXPECT_EQ(g->owning_set(), set);
    EXPECT_EQ(s.ZEM3_status_g(g), ZEM3_G_UNKNOWN);
    ASSERT_EQ(reports_of("g_status", record), 2);
    // Leaving the fixed set frees the point, and that is reported once; repeating the move below
    // reports nothing.
    EXPECT_EQ(app.reports.back().values, (std::vector<double>{ZEM3_G_FIXED, ZEM3_G_UNKNOWN}));
    EXPECT_EQ(s.ZEM3_move_to_set(g, set), 1);
    EXPECT_EQ(reports_of("g_status", record), 2);

    // A set does not move; out of its (absent) set it answers 1.
    g_node* other = s.ZEM3_add_g(geometry(ZEM3_SET));
    EXPECT_EQ(s.ZEM3_move_to_set(set, other), 0);
    EXPECT_EQ(s.ZEM3_move_to_set(set, nullptr), 1);
    EXPECT_EQ(set->owning_set(), nullptr);
    // A target that is not a set is refused.
    g_node* p = s.ZEM3_add_g(geometry(ZEM3_POINT));
    EXPECT_EQ(s.ZEM3_move_to_set(g, p), 0);
    EXPECT_EQ(g->owning_set(), set);

    // Fixing twice leaves the member free, with status 10.
    s.ZEM3_fix(g);
    EXPECT_EQ(s.ZEM3_status_g(g), ZEM3_G_FIXED);
    s.ZEM3_fix(g);
    EXPECT_EQ(s.ZEM3_status_g(g), ZEM3_G_UNKNOWN);
    // The node's own status is 10 while the public enquiry gives ZEM3_G_UNKNOWN, so the two are
    // not the same number.
    EXPECT_EQ(g->status(), 10);
    EXPECT_EQ(g->is_fixed(), 0);

    // Back into the default set.
    EXPECT_EQ(s.ZEM3_move_to_set(g, nullptr), 1);
    EXPECT_EQ(g->owning_set(), c.default_set);
    EXPECT_EQ(s.ZEM3_status_g(g), ZEM3_G_FIXED);
    // The move has to take the point off the old set's member list as well.
    EXPECT_EQ(set->as_set()->members.active_count, 0);
}

TEST_F(DimensionSystem3, ImpossibleConstraintsAreRefusedWithoutAReset)
{
    ZEM3_dimension_system& s = make_system();
    system_core3& c = core(s);
    g_node* a = s.ZEM3_add_g(geometry(ZEM3_POINT));
    g_node* b = s.ZEM3_add_g(geometry(ZEM3_POINT, {1, 0, 0}));
    g_node* set = s.ZEM3_add_g(geometry(ZEM3_SET));
    g_node* gone = s.ZEM3_add_g(geometry(ZEM3_POINT));
    // The pointer is kept after erasing so that a stale handle can be tried as an end.
    s.ZEM3_erase_g(gone);
    test_dimension* d = dimension(ZEM3_DISTANCE, 1.0);
    // A result pretended to exist: a refused call leaves it alone.
    c.phase = 1;
    struct refusal {
        const char* name;
        void* dimension;
        g_node* g1;
        g_node* g2;
    };
    const refusal refusals[] = {
        {"the same node twice", d, a, a},
        {"a set as first end", d, set, b},
        {"a set as second end", d, a, set},
        {"a null end", d, a, nullptr},
        {"a null first end", d, nullptr, b},
        {"an erased end", d, a, gone},
        {"no application dimension", nullptr, a, b},
    };
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(s.ZEM3_add_d(r.dimension, r.g1, r.g2), nullptr);
        EXPECT_EQ(c.phase, 1);
    }
    // No refused call left a constraint behind.
    EXPECT_EQ(s.ZEM3_list_d_nodes(nullptr, 0), 0);
    // A possible pair resets the evaluation first.
    d_node* n = s.ZEM3_add_d(d, a, b);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(c.phase, 0);
    // Both ends are grounded: the constraint lies inside one rigid body.
    EXPECT_EQ(n->set_aside, 1);
    EXPECT_EQ(n->ends_set_aside(), 1);
    // Being set aside is no failure: the status is ZEM3_D_NOT_CHANGED, not unknown.
    EXPECT_EQ(s.ZEM3_status_d(n), ZEM3_D_NOT_CHANGED);
    EXPECT_EQ(s.ZEM3_list_d_nodes(nullptr, 0), 1);
}

TEST_F(DimensionSystem3, ErasingASetMovesItsMembersIntoTheDefaultSet)
{
    ZEM3_dimension_system& s = make_system();
    system_core3& c = core(s);
    g_node* set = s.ZEM3_add_g(geometry(ZEM3_SET));
    g_node* p = s.ZEM3_add_g(geometry(ZEM3_POINT));
    g_node* q = s.ZEM3_add_g(geometry(ZEM3_LINE));
    ASSERT_EQ(s.ZEM3_move_to_set(p, set), 1);
    ASSERT_EQ(s.ZEM3_move_to_set(q, set), 1);
    d_node* d = s.ZEM3_add_d(dimension(ZEM3_DISTANCE, 2.0), p, q);
    ASSERT_NE(d, nullptr);
    // In a set that is not fixed the member is free, so the fixed status after the erase can only
    // come from the default set.
    EXPECT_EQ(s.ZEM3_status_g(p), ZEM3_G_UNKNOWN);
    s.ZEM3_erase_g(set);
    EXPECT_EQ(p->owning_set(), c.default_set);
    EXPECT_EQ(q->owning_set(), c.default_set);
    EXPECT_EQ(s.ZEM3_status_g(p), ZEM3_G_FIXED);
    EXPECT_EQ(s.ZEM3_status_g(q), ZEM3_G_FIXED);
    EXPECT_EQ(s.ZEM3_list_g_nodes(nullptr, 0), 2);
    // The constraint outlives the set, because both of its ends do.
    EXPECT_EQ(s.ZEM3_list_d_nodes(nullptr, 0), 1);
    // The set's handle is gone.
    EXPECT_EQ(s.ZEM3_move_to_set(p, set), 0);
    EXPECT_EQ(s.ZEM3_status_g(set), ZEM3_G_UNKNOWN);
    // Erasing through the stale handle a second time must do nothing.
    s.ZEM3_erase_g(set);
}

TEST_F(DimensionSystem3, ListsCountEverythingAndWriteWhatFits)
{
    ZEM3_dimension_system& s = make_system();
    g_node* set = s.ZEM3_add_g(geometry(ZEM3_SET));
    g_node* g[3] = {s.ZEM3_add_g(geometry(ZEM3_POINT)), s.ZEM3_add_g(geometry(ZEM3_LINE)),
                    s.ZEM3_add_g(geometry(ZEM3_PLANE))};
    g_node* set2 = s.ZEM3_add_g(geometry(ZEM3_SET));
    s.ZEM3_move_to_set(g[1], set);
    d_node* d1 = s.ZEM3_add_d(dimension(ZEM3_DISTANCE, 1), g[0], g[1]);
    d_node* d2 = s.ZEM3_add_d(dimension(ZEM3_PARALLEL), g[1], g[2]);
    ASSERT_TRUE(d1 && d2);

    EXPECT_EQ(s.ZEM3_list_g_nodes(nullptr, 0), 5);
    EXPECT_EQ(s.ZEM3_list_g_nodes(nullptr, 5), 5);  // a null array only counts
    g_node* out[8];
    // The array's own address serves as a marker, since no node can have it; a slot that still
    // holds it was not written.
    for (g_node*& o : out)
        o = reinterpret_cast<g_node*>(&out);
    // The answer is the full count of 5 although only 2 slots are filled, so a caller can compare
    // it with its capacity.
    EXPECT_EQ(s.ZEM3_list_g_nodes(out, 2), 5);
    EXPECT_EQ(out[2], reinterpret_cast<g_node*>(&out));
    EXPECT_EQ(s.ZEM3_list_g_nodes(out, 8), 5);
    EXPECT_EQ(out[5], reinterpret_cast<g_node*>(&out));
    // Geometry first, then the sets; the default set is never listed.
    int geometries = 0, sets = 0;
    for (int i = 0; i < 5; ++i) {
        if (out[i]->as_set()) {
            ++sets;
            EXPECT_TRUE(out[i] == set || out[i] == set2);
        } else {
            // Once a set has been seen, a geometry after it breaks the order.
            EXPECT_EQ(sets, 0) << "a geometry after a set";
            ++geometries;
        }
    }
    EXPECT_EQ(geometries, 3);
    EXPECT_EQ(sets, 2);
    // A negative capacity still returns the count.
    EXPECT_EQ(s.ZEM3_list_g_nodes(out, -1), 5);

    d_node* dout[3] = {nullptr, nullptr, nullptr};
    EXPECT_EQ(s.ZEM3_list_d_nodes(nullptr, 3), 2);
    EXPECT_EQ(s.ZEM3_list_d_nodes(dout, 1), 2);
    // Either constraint may come first; the order is not promised.
    EXPECT_TRUE(dout[0] == d1 || dout[0] == d2);
    EXPECT_EQ(dout[1], nullptr);
}

TEST_F(DimensionSystem3, TheTransformEnquiryWritesTheCurrentLevelsTransform)
{
    ZEM3_dimension_system& s = make_system();
    g_node* g = s.ZEM3_add_g(geometry(ZEM3_POINT));
    double m[16];
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With no movement the answer is 0, and the matrix is still filled in with the identity.
    EXPECT_EQ(s.ZEM3_enquire_transform(g, m), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], identity[i]) << i;
    rigid_transform3 shift;
    shift.set_translation(vector3(1, 2, 3));
    // Index 0 belongs to set level 1, the level a system has between calls.
    g->geometry.set_transforms[0] = shift;
    EXPECT_EQ(s.ZEM3_enquire_transform(g, m), 1);
    // The matrix is stored row by row, so the translation takes the last entry of the first three
    // rows: 3, 7 and 11.
    EXPECT_EQ(m[3], 1.0);
    EXPECT_EQ(m[7], 2.0);
    EXPECT_EQ(m[11], 3.0);
    g->geometry.scale[0] = 2.0;
    // Adding a scale to the translation turns the answer from 1 into 3.
    EXPECT_EQ(s.ZEM3_enquire_transform(g, m), 3);
    // No level current: the identity and 0.
    s.state()->values.set_level = 0;
    EXPECT_EQ(s.ZEM3_enquire_transform(g, m), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], identity[i]) << i;
    EXPECT_EQ(s.ZEM3_enquire_transform(g, nullptr), 0);
    // The level is put back so that the system ends the test in its usual state.
    s.state()->values.set_level = 1;
}

TEST_F(DimensionSystem3, StaleAndForeignHandlesAreRefused)
{
    ZEM3_dimension_system& s = make_system();
    ZEM3_dimension_system& other = make_system();
    g_node* a = s.ZEM3_add_g(geometry(ZEM3_POINT));
    g_node* b = s.ZEM3_add_g(geometry(ZEM3_POINT, {1, 0, 0}));
    g_node* set = s.ZEM3_add_g(geometry(ZEM3_SET));
    d_node* d = s.ZEM3_add_d(dimension(ZEM3_DISTANCE, 1), a, b);
    g_node* foreign = other.ZEM3_add_g(geometry(ZEM3_POINT));
    g_node* foreign_set = other.ZEM3_add_g(geometry(ZEM3_SET));
    d_node* foreign_d = other.ZEM3_add_d(dimension(ZEM3_DISTANCE, 1), foreign,
                                         other.ZEM3_add_g(geometry(ZEM3_POINT, {0, 1, 0})));
    ASSERT_TRUE(d && foreign_d);
    // Erasing an end erases its constraint: both handles go stale.
    s.ZEM3_erase_g(b);
    // One erased handle and two from another system go through each member that takes a geometry
    // or a set, both as the node and as the target.
    for (g_node* g : {b, foreign, foreign_set}) {
        EXPECT_EQ(s.ZEM3_status_g(g), ZEM3_G_UNKNOWN);
        EXPECT_EQ(s.ZEM3_underdefined_status_g(g), 0);
        EXPECT_EQ(s.ZEM3_move_to_set(g, set), 0);
        EXPECT_EQ(s.ZEM3_move_to_set(a, g), 0);
        EXPECT_EQ(s.ZEM3_add_d(dimension(ZEM3_DISTANCE), a, g), nullptr);
        double m[16];
        EXPECT_EQ(s.ZEM3_enquire_transform(g, m), 0);
        // These two return nothing; that they left the nodes alone shows in the counts at the end.
        s.ZEM3_fix(g);
        s.ZEM3_erase_g(g);
    }
    for (d_node* x : {d, foreign_d}) {
        EXPECT_EQ(s.ZEM3_status_d(x), ZEM3_D_UNKNOWN);
        EXPECT_EQ(s.ZEM3_add_vd(nullptr, x), nullptr);
        s.ZEM3_erase_d(x);
    }
    EXPECT_EQ(s.ZEM3_add_vd(nullptr, nullptr), nullptr);
    EXPECT_EQ(s.ZEM3_add_g(nullptr), nullptr);
    // The address is that of a live node of the wrong kind, so being non-null and readable is not
    // enough to be accepted.
    auto* not_a_v = reinterpret_cast<v_node*>(a);
    EXPECT_EQ(s.ZEM3_status_v(not_a_v), ZEM3_G_UNKNOWN);
    EXPECT_EQ(s.ZEM3_enquire_value(not_a_v), 0.0);
    s.ZEM3_erase_v(not_a_v);
    // The other system kept its nodes.
    EXPECT_EQ(other.ZEM3_list_g_nodes(nullptr, 0), 3);
    EXPECT_EQ(other.ZEM3_status_d(foreign_d), ZEM3_D_NOT_CHANGED);
    // Only a and the set remain, since b was erased.
    EXPECT_EQ(s.ZEM3_list_g_nodes(nullptr, 0), 2);
    // A geometry whose kind lies outside the table is refused.
    test_geometry* odd = geometry(ZEM3_POINT);
    odd->kind = 9;
    EXPECT_EQ(s.ZEM3_add_g(odd), nullptr);
}

TEST_F(DimensionSystem3, DeletionFreesEverythingAndLeavesAnInertHandle)
{
    // Made directly rather than through the fixture, because the test itself decides when the
    // system is deleted.
    auto s = std::make_unique<ZEM3_dimension_system>();
    ASSERT_EQ(s->ZEM3_new_dimension_system2(nullptr, 1e-8, 1000), s.get());
    EXPECT_EQ(s->ZEM3_new_dimension_system2(nullptr, 1e-6, 1), s.get());  // made once
    g_node* sets[2] = {s->ZEM3_add_g(geometry(ZEM3_SET)), s->ZEM3_add_g(geometry(ZEM3_SET))};
    g_node* g[6];
    for (int i = 0; i < 6; ++i) {
        g[i] = s->ZEM3_add_g(geometry(i % 2 ? ZEM3_LINE : ZEM3_POINT, {double(i), 0, 0}, {0, 1, 0}));
        if (i < 4)
            s->ZEM3_move_to_set(g[i], sets[i % 2]);
    }
    s->ZEM3_fix(sets[1]);
    // The chain of five distances joins members of different sets and of the default set; the
    // parallel below lies within the fixed second set. Deletion therefore meets several kinds of
    // membership.
    for (int i = 0; i + 1 < 6; ++i)
        ASSERT_NE(s->ZEM3_add_d(dimension(ZEM3_DISTANCE, 1), g[i], g[i + 1]), nullptr);
    ASSERT_NE(s->ZEM3_add_d(dimension(ZEM3_PARALLEL), g[1], g[3]), nullptr);
    core(*s).phase = 2;  // deletion resets what an evaluation would have left
    s->ZEM3_delete_dimension_system();
    EXPECT_EQ(s->state(), nullptr);
    // The values stay current after a call, so deletion also has to clear these pointers or they
    // would refer to freed objects.
    EXPECT_EQ(current_context3().core, nullptr);
    EXPECT_EQ(current_context3().random, nullptr);
    EXPECT_EQ(current_context3().classes, nullptr);
    // An inert handle answers nothing.
    EXPECT_EQ(s->ZEM3_add_g(geometry(ZEM3_POINT)), nullptr);
    // The node is already freed; the handle without a state answers without reading it.
    EXPECT_EQ(s->ZEM3_status_g(g[0]), ZEM3_G_UNKNOWN);
    EXPECT_EQ(s->ZEM3_list_g_nodes(nullptr, 0), 0);
    EXPECT_EQ(s->ZEM3_journal(), 0);
    s->ZEM3_delete_dimension_system();
    s.reset();
    // A handle its owner never deleted deletes itself.
    auto t = std::make_unique<ZEM3_dimension_system>();
    t->ZEM3_new_dimension_system2(nullptr, 1e-8, 1000);
    // The two inner calls may run in either order, which is fine because neither depends on the
    // other.
    t->ZEM3_move_to_set(t->ZEM3_add_g(geometry(ZEM3_POINT)), t->ZEM3_add_g(geometry(ZEM3_SET)));
    t.reset();
    EXPECT_EQ(system_context_guard3::top(), nullptr);
}

TEST_F(DimensionSystem3, DriversOnGroundedGeometryAnswerNothingDone)
{
    ZEM3_dimension_system& s = make_system();
    g_node* g = s.ZEM3_add_g(geometry(ZEM3_POINT));
    s.ZEM3_evaluate();
    // The grounded point was placed: the re-evaluation reuses that result.
    EXPECT_EQ(s.ZEM3_re_evaluate(1), 1);
    double p[3] = {0, 0, 0}, q[3] = {0, 0, 1};
    // Starts as a success so that the failure written by the call can be seen; it is set again
    // before the second driver.
    ZEM3_dragging_result result = ZEM3_DRAG_SUCCEEDED;
    // A grounded point cannot be dragged, so the driver answers 0 and reports a failed drag.
    EXPECT_EQ(s.ZEM3_transform_and_evaluate_ray(g, p, q, ZEM3_MINIMUM_MOVE_MODE, &result), 0);
    EXPECT_EQ(result, ZEM3_DRAG_FAILED);
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    result = ZEM3_DRAG_SUCCEEDED;
    EXPECT_EQ(s.ZEM3_transform_and_evaluate(1, &g, m, ZEM3_MAXIMUM_MOVE_MODE, &result, ZEM3_DT_GENERAL), 0);
    EXPECT_EQ(result, ZEM3_DRAG_FAILED);
    s.ZEM3_reset();
    s.ZEM3_undo_evaluation();
    // The grounded point is placed where it stands: nothing free, counted.
    int a = -1, b = -1, c = -1;
    EXPECT_EQ(s.ZEM3_constraint_balance(&a, &b, &c), ZEM3_CONSBAL_COMPLETED);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(s.ZEM3_constraint_balance(nullptr, nullptr, nullptr), ZEM3_CONSBAL_COMPLETED);
    EXPECT_EQ(s.ZEM3_debug_xmit(nullptr), 0);
    EXPECT_EQ(s.ZEM3_status_g(g), ZEM3_G_FIXED);
}

}  // namespace
