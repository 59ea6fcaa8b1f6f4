// A host adopts the engine's pending radius proposal by calling add_r inside
// the proposal callback: only a record that stands for the proposal on its
// own geometry converts it; everything else is refused and leaves it pending.

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "model/dimension_end.h"
#include "model/internal_dimension.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

namespace {

TEST(pending_proposal, add_r_adopts_the_pending_radius_only_for_its_own_record)
{
    sketch_builder s;
    g_node* circle = s.add_circle(0.0, 0.0, 1.5);
    g_node* other = s.add_circle(5.0, 0.0, 1.5);
    s.evaluate();
    system_core* core = s.system->core();
    const int r_nodes = core->r_node_list.count();

    // Nothing pending while proposing: refused.
    core->evaluation_state = 5;
    dimension radius;
    radius.d_type = ZEM_RADIUS;
    radius.value = 1.5;
    EXPECT_EQ(s.system->add_r(&radius, circle), nullptr);

    auto* proposal = new r_node(&core->candidate_lists[1], circle, ZEM_RADIUS, nullptr,
                                new internal_dimension(ZEM_RADIUS, 1.5));
    core->pending_internal_r_node = proposal;
    dimension other_value;
    other_value.d_type = ZEM_RADIUS;
    other_value.value = 2.0;
    struct row {
        const char* what;
        dimension* record;
        g_node* g;
    };
    const row refused[] = {
        {"another value", &other_value, circle},
        {"another circle", &radius, other},
    };
    for (const row& r : refused) {
        EXPECT_EQ(s.system->add_r(r.record, r.g), nullptr) << r.what;
        EXPECT_EQ(core->pending_internal_r_node, proposal) << r.what;
        EXPECT_EQ(core->r_node_list.count(), r_nodes) << r.what;
    }

    r_node* adopted = s.system->add_r(&radius, circle);
    EXPECT_EQ(adopted, proposal);
    EXPECT_EQ(core->pending_internal_r_node, nullptr);
    EXPECT_EQ(core->r_node_list.count(), r_nodes + 1);
    EXPECT_EQ(core->candidate_lists[1].count(), 0);
    // The adopted node reads the host's record now.
    ASSERT_NE(adopted->end_object, nullptr);
    EXPECT_EQ(adopted->end_object->application_dimension, &radius);
    // Adopted once: the same call again has nothing pending.
    EXPECT_EQ(s.system->add_r(&radius, circle), nullptr);
    core->evaluation_state = 1;
}

}  // namespace
