// The relation of a node pair by kinds: from the current geometry of two
// known nodes, from labels otherwise, in a full and a position-only pass.

#include "graph_fixture.h"

#include "analysis/merge_pass3.h"
#include "model/dimension_cache3.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Checks how merge_pass3 names the relation between two nodes, with expected values set out by
// hand. A table of fixed pairs goes through classify_pair in full and position-only passes, where
// the geometry alone gives the answer. Free pairs follow, for which the constraint between them or
// a shared class label decides unless the caller forces a look at the geometry. Beside its return
// value the call writes a hint, a count and an orientation through pointers, and the tests check
// these too.
class PairClassification3 : public graph_test {
public:
    g_node* known(int kind, vector3 p, vector3 d = {0, 0, 1}, double r = 1.0)
    {
        g_node* g = add(kind, p, d, r);
        // Fixing the node is what makes it known, so that classify_pair reads its geometry instead
        // of labels and constraints.
        g->toggle_fixed();
        return g;
    }
};

TEST_F(PairClassification3, KnownPairsByKind)
{
    struct row {
        const char* name;
        // A function rather than a finished pair, because the nodes have to be created in the
        // fixture of the running test. The loop calls it with *this.
        std::function<std::pair<g_node*, g_node*>(PairClassification3&)> pair;
        int position_only;
        // answer is the returned kind, and the others are expected in the output arguments. An
        // orientation of -1 stands for none.
        int answer, hint, count, orientation;
    };
    const std::vector<row> rows = {
        {"two points", [](PairClassification3& t) {
             return std::pair{t.known(ZEM3_POINT, {0, 0, 0}), t.known(ZEM3_POINT, {1, 0, 0})};
         }, 0, 0, 0, 0, -1},
        {"two points, position only", [](PairClassification3& t) {
             // The same two points, one unit apart, have no relation in the full pass above. The
             // position-only pass does not ask for coincidence and pairs them by their kinds.
             return std::pair{t.known(ZEM3_POINT, {0, 0, 0}), t.known(ZEM3_POINT, {1, 0, 0})};
         }, 1, concentric_pair_type3, 3, 0, -1},
        {"parallel planes", [](PairClassification3& t) {
             // Opposite normals still count as parallel. The planes are 4 apart, so the answer is
             // 0 and the relation shows only in count and orientation.
             return std::pair{t.known(ZEM3_PLANE, {0, 0, 0}), t.known(ZEM3_PLANE, {0, 0, 4}, {0, 0, -1})};
         }, 0, 0, 0, 2, ZEM3_PARALLEL},
        {"perpendicular planes", [](PairClassification3& t) {
             return std::pair{t.known(ZEM3_PLANE, {0, 0, 0}), t.known(ZEM3_PLANE, {0, 0, 4}, {1, 0, 0})};
         }, 0, ZEM3_PERPENDICULAR, 0, 0, -1},
        {"oblique planes", [](PairClassification3& t) {
             // The normals (0, 0, 1) and (1, 0, 1) are 45 degrees apart, neither parallel nor
             // perpendicular, which leaves the general angle.
             return std::pair{t.known(ZEM3_PLANE, {0, 0, 0}), t.known(ZEM3_PLANE, {0, 0, 4}, {1, 0, 1})};
         }, 0, ZEM3_ANGLE, 0, 0, -1},
        {"a point on a cylinder's axis", [](PairClassification3& t) {
             return std::pair{t.known(ZEM3_POINT, {0, 0, 3}), t.known(ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1}, 2.0)};
         }, 0, ZEM3_CONCENTRIC, 2, 0, -1},
        {"a point on a cylinder's surface", [](PairClassification3& t) {
             // The distance to the axis is 2, equal to the radius, so the point lies on the
             // surface whatever its height of 3.
             return std::pair{t.known(ZEM3_POINT, {2, 0, 3}), t.known(ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1}, 2.0)};
         }, 0, ZEM3_COINCIDENT, 0, 0, -1},
        {"a cylinder and a point on its surface", [](PairClassification3& t) {
             return std::pair{t.known(ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1}, 2.0), t.known(ZEM3_POINT, {0, 2, 3})};
         }, 0, ZEM3_COINCIDENT, 0, 0, -1},
        {"a point off a cylinder", [](PairClassification3& t) {
             // At distance 1 the point is neither on the axis nor at the radius of 2, so the full
             // pass finds nothing.
             return std::pair{t.known(ZEM3_POINT, {1, 0, 3}), t.known(ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1}, 2.0)};
         }, 0, 0, 0, 0, -1},
        {"a point off a cylinder, position only", [](PairClassification3& t) {
             return std::pair{t.known(ZEM3_POINT, {1, 0, 3}), t.known(ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1}, 2.0)};
         }, 1, concentric_pair_type3, 2, 0, -1},
        {"meeting lines at an angle", [](PairClassification3& t) {
             // The second line passes through (2, 0, 0), a point of the first, so they meet there
             // at 45 degrees. The answer tells of the meeting, the orientation of the angle.
             return std::pair{t.known(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}), t.known(ZEM3_LINE, {2, 0, 0}, {1, 1, 0})};
         }, 0, ZEM3_INTERSECT, 0, 1, ZEM3_ANGLE},
        {"meeting perpendicular lines", [](PairClassification3& t) {
             return std::pair{t.known(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}), t.known(ZEM3_LINE, {2, 0, 0}, {0, 1, 0})};
         }, 0, ZEM3_INTERSECT, 0, 1, ZEM3_PERPENDICULAR},
        {"skew lines", [](PairClassification3& t) {
             // Raised by 1 in z, the line no longer meets the first. The intersection is gone, but
             // the perpendicular directions are still reported.
             return std::pair{t.known(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}), t.known(ZEM3_LINE, {2, 0, 1}, {0, 1, 0})};
         }, 0, 0, 0, 1, ZEM3_PERPENDICULAR},
        {"a point on a sphere", [](PairClassification3& t) {
             return std::pair{t.known(ZEM3_POINT, {0, 0, 2}), t.known(ZEM3_SPHERE, {0, 0, 0}, {0, 0, 1}, 2.0)};
         }, 0, ZEM3_COINCIDENT, 0, 0, -1},
        {"a sphere and a point on it: the centre is tested", [](PairClassification3& t) {
             // Order matters here, unlike for the cylinder: with the sphere first, its centre is
             // compared with the point, 2 away, and the surface is not considered.
             return std::pair{t.known(ZEM3_SPHERE, {0, 0, 0}, {0, 0, 1}, 2.0), t.known(ZEM3_POINT, {0, 0, 2})};
         }, 0, 0, 0, 0, -1},
        {"a circle", [](PairClassification3& t) {
             return std::pair{t.known(ZEM3_CIRCLE, {0, 0, 0}), t.known(ZEM3_POINT, {0, 0, 0})};
         }, 0, 0, 0, 0, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto [a, b] = r.pair(*this);
        merge_pass3 pass(r.position_only);
        // No row expects -9, so a hint or count that the pass fails to write is caught.
        int hint = -9, count = -9, orientation = -1;
        EXPECT_EQ(pass.classify_pair(&hint, nullptr, a, b, &count, &orientation, 0), r.answer);
        EXPECT_EQ(hint, r.hint);
        EXPECT_EQ(count, r.count);
        EXPECT_EQ(orientation, r.orientation);
    }
}

TEST_F(PairClassification3, FreePairsReadLabelsAndTheirConstraint)
{
    g_node* a = point({0, 0, 0});
    // The line stands 5 away from a, so geometry and the coincident constraint below contradict
    // each other and the answer reveals which of them was used.
    g_node* b = line({5, 0, 0}, {0, 0, 1});
    g_node* c = point({9, 9, 9});
    d_node* ab = join(a, b, ZEM3_COINCIDENT);
    d_node* ac = join(a, c, ZEM3_COINCIDENT);
    merge_pass3 pass;
    EXPECT_EQ(merge_pass3::pair_constraint_kind(ab, a, b), ZEM3_COINCIDENT);
    EXPECT_EQ(merge_pass3::pair_constraint_kind(ab, b, a), ZEM3_COINCIDENT);
    // A constraint counts only if it joins exactly the two nodes asked about. This one joins a and
    // c, so for a and b it gives 0.
    EXPECT_EQ(merge_pass3::pair_constraint_kind(ac, a, b), 0);
    EXPECT_EQ(merge_pass3::pair_constraint_kind(nullptr, a, b), 0);
    int hint = 0, count = 0, orientation = -1;
    // Free: the constraint decides, not the (distant) geometry.
    EXPECT_EQ(pass.classify_pair(&hint, ab, a, b, &count, &orientation, 0), ZEM3_COINCIDENT);
    EXPECT_EQ(hint, 2);
    // Forced: the geometry decides.
    EXPECT_EQ(pass.classify_pair(&hint, ab, a, b, &count, &orientation, 1), 0);
    // Two free planes of one rigid class: parallel orientation.
    g_node* p = plane({0, 0, 0}, {0, 0, 1});
    g_node* q = plane({0, 0, 1}, {1, 0, 0});
    // The normals are at right angles, so the parallel orientation expected below can only come
    // from the equal labels.
    p->geometry.set_label(1, 4);
    q->geometry.set_label(1, 4);
    orientation = -1;
    EXPECT_EQ(pass.classify_pair(&hint, nullptr, p, q, &count, &orientation, 0), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(orientation, ZEM3_PARALLEL);
}

}  // namespace
