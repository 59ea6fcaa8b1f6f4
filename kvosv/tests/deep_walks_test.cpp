// The label floods and the rigid-link collection along chains far longer
// than a small stack could hold in recursion: coincident points, parallel
// lines, lines alternating parallel and perpendicular, and a closed ring of
// parallels whose last link is redundant, each on a thread with a 256 KB
// stack.

#include "sketch_builder.h"
#include "small_stack.h"

#include "model/g_node_list.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"
#include "model/system_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int chain_length = 20000;

struct chain_sketch {
    sketch_builder s;
    std::vector<g_node*> nodes;
    std::vector<d_node*> links;
    system_core& core() { return *s.system->core(); }
    // Points at one place, each coincident with the one before.
    void coincident_points()
    {
        for (int i = 0; i < chain_length; ++i) {
            nodes.push_back(s.add_point(1.0, 2.0));
            if (i)
                links.push_back(s.constrain(ZEM_COINCIDENT, nodes[i - 1], nodes[i]));
        }
    }
};

TEST(deep_walks, identical_labels_flood_a_chain_of_coincident_points)
{
    chain_sketch t;
    t.coincident_points();
    system_context_guard guard(t.core().state_record());
    int counter = 0;
    on_small_stack([&] { counter = t.core().assign_identical_labels(t.core().geometry_list); });
    // One class for the whole chain.
    EXPECT_EQ(counter, 2);
    int others = 0;
    for (g_node* g : t.nodes)
        others += g->identical_label != t.nodes.front()->identical_label;
    EXPECT_EQ(others, 0);
    EXPECT_NE(t.nodes.front()->identical_label, 0);
}

TEST(deep_walks, direction_labels_flood_chains_of_lines)
{
    struct row {
        const char* what;
        int perpendicular_every_other;
        int closed;
    };
    const row rows[] = {
        {"parallel chain", 0, 0},
        {"parallel and perpendicular in turn", 1, 0},
        {"closed ring of parallels", 0, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        chain_sketch t;
        for (int i = 0; i < chain_length; ++i) {
            const int turned = r.perpendicular_every_other && i % 2;
            t.nodes.push_back(t.s.add_line(0.0, i, turned ? 0.0 : 1.0, turned ? 1.0 : 0.0));
            if (i)
                t.links.push_back(t.s.constrain(r.perpendicular_every_other ? ZEM_PERPENDICULAR : ZEM_PARALLEL,
                                                t.nodes[i - 1], t.nodes[i]));
        }
        d_node* closing = r.closed ? t.s.constrain(ZEM_PARALLEL, t.nodes.back(), t.nodes.front()) : nullptr;
        system_context_guard guard(t.core().state_record());
        int extra = 0;
        on_small_stack([&] { t.core().assign_direction_labels(t.core().geometry_list, 0, extra); });
        const int first = t.nodes.front()->parallel_label;
        EXPECT_NE(first, 0);
        int wrong = 0;
        for (int i = 0; i < chain_length; ++i) {
            const int expected = r.perpendicular_every_other && i % 2 ? -first : first;
            wrong += t.nodes[static_cast<std::size_t>(i)]->parallel_label != expected;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(extra, r.perpendicular_every_other);
        if (closing) {
            // The walk meets the ring's last link from both of its ends:
            // whichever it meets second is the redundant one.
            int redundant = closing->status == 10;
            for (d_node* d : t.links)
                redundant += d->status == 10;
            EXPECT_EQ(redundant, 1);
        }
    }
}

TEST(deep_walks, rigid_links_are_collected_along_a_long_chain)
{
    chain_sketch t;
    t.coincident_points();
    system_context_guard guard(t.core().state_record());
    node_mark mark;
    ASSERT_TRUE(mark.held());
    pointer_stack collected;
    int answer = 0;
    on_small_stack([&] { answer = t.nodes[chain_length / 2]->collect_linked_nodes(collected, mark.bit(), 1, 0); });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(collected.count(), chain_length);
    int unmarked = 0;
    for (g_node* g : t.nodes) {
        unmarked += (g->marks & mark.bit()) == 0;
        g->marks &= ~mark.bit();
    }
    EXPECT_EQ(unmarked, 0);
    mark.release();
    EXPECT_EQ(t.core().state_record()->mark_word, 0u);
}

}  // namespace
