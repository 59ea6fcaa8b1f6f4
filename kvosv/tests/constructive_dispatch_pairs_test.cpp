// Two- and three-constraint cases of the construction dispatch: which
// construction a pair or triple of constraints reaches, whatever the order the
// node's entries come in.

#include "constructive/constructions/dispatch.h"
#include "interface/dimension_system.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "constructive_dispatch_fixture.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

namespace {

// A point at distance 3 from a fixed point and concentric with a fixed
// circle: the distance with the concentric constraint reaches the same
// construction (the distance placed as near the concentric target as it
// allows) in either order.
TEST(constructive_dispatch_pairs, distance_with_concentric_reaches_one_construction_in_either_order)
{
    sketch_builder s;
    g_node* a = s.add_point(0, 0);
    g_node* k = s.add_circle(3, 0, 1);
    g_node* c = s.add_circle(2.5, 0.5, 1);
    s.fix(a);
    s.fix(k);
    d_node* dist = s.constrain_kept(ZEM_DISTANCE, c, a, 3.0);
    d_node* conc = s.constrain_kept(ZEM_CONCENTRIC, c, k);
    system_context_guard guard(s.system->core()->state_record());
    transform2 t_dc;
    transform2 t_cd;
    const int a_dc = construct_from_two(entry_at(dist, c), entry_at(conc, c), 0, 0, 0, t_dc);
    const int a_cd = construct_from_two(entry_at(conc, c), entry_at(dist, c), 0, 0, 0, t_cd);
    EXPECT_EQ(a_dc, 2);
    EXPECT_EQ(a_cd, a_dc);
    vector2 p_dc{2.5, 0.5};
    vector2 p_cd{2.5, 0.5};
    t_dc.apply_to_point(p_dc);
    t_cd.apply_to_point(p_cd);
    EXPECT_NEAR(p_dc.x, p_cd.x, 1e-12);
    EXPECT_NEAR(p_dc.y, p_cd.y, 1e-12);
    // The rim ends at 3 from the point (the centre at 3 + radius 1), the
    // centre pulled onto the concentric target's side.
    EXPECT_NEAR(std::hypot(p_dc.x, p_dc.y), 4.0, 1e-9);
    EXPECT_GT(p_dc.x, 0.0);
}

}  // namespace
