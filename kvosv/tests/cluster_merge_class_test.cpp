// The cluster merge's cut at a parallel class: a part of the waiting graph
// that meets the rest only through two lines of one parallel label is cut
// off at those two lines, its replicas kept parallel and joined by a pair
// distance whose twin gives them the offset the rest holds; near misses are
// left as they are, and every cut undoes to the graph there was before.

#include "cluster_merge_fixture.h"

#include "constructive/composites/merged_class_node.h"
#include "model/d_node_kinds.h"
#include "model/incidence.h"
#include "model/node_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

std::vector<merged_class_node*> class_nodes(g_node_list& list)
{
    std::vector<merged_class_node*> out;
    list.for_each([&](node_link* n) {
        if (auto* m = dynamic_cast<merged_class_node*>(static_cast<g_node*>(n)))
            out.push_back(m);
    });
    return out;
}

// A rigid strip of points holding the class lines y = 2 i (label 3): two
// points on the first line, one on each other, the other lines kept
// parallel to the first. Each hanging triangle meets the class through two
// lines: one corner on each (short of the two lines' offset), or with
// `rigid` two corners on the first line and one on the second (it holds
// the lines apart by itself).
struct class_sketch : cut_sketch {
    struct hang {
        int first, second;
        int rigid;
    };
    std::vector<g_node*> lines;
    std::vector<std::vector<g_node*>> hanging;

    void link(g_node* a, g_node* b)
    {
        vector2 p, q;
        a->frustum()->position(p, 1);
        b->frustum()->position(q, 1);
        s.distance(a, b, (p - q).length());
    }
    class_sketch(int line_count, const std::vector<hang>& hangs)
    {
        std::vector<g_node*> r{s.add_point(0, 0), s.add_point(3, 0)};
        for (int i = 0; i < line_count; ++i)
            lines.push_back(s.add_line(0, 2.0 * i, 1, 0));
        for (int i = 1; i < line_count; ++i)
            r.push_back(s.add_point(0.5 * i, 2.0 * i));
        s.constrain(ZEM_DISTANCE, r[0], lines[0], 0.0);
        s.constrain(ZEM_DISTANCE, r[1], lines[0], 0.0);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            s.constrain(ZEM_DISTANCE, r[i + 1], lines[i], 0.0);
            s.constrain(ZEM_PARALLEL, lines[0], lines[i]);
        }
        for (std::size_t i = 0; i < r.size(); ++i)
            for (std::size_t j = i + 1; j < r.size() && j <= i + 2; ++j)
                link(r[i], r[j]);
        for (std::size_t k = 0; k < hangs.size(); ++k) {
            const hang& h = hangs[k];
            const double x = 6.0 + 4.0 * static_cast<double>(k);
            const double y1 = 2.0 * h.first, y2 = 2.0 * h.second;
            std::vector<g_node*> t{s.add_point(x, y1), s.add_point(x + 1, y2),
                                   s.add_point(x + 2, h.rigid ? y1 : 0.5 * (y1 + y2) + 0.7)};
            s.constrain(ZEM_DISTANCE, t[0], lines[static_cast<std::size_t>(h.first)], 0.0);
            s.constrain(ZEM_DISTANCE, t[1], lines[static_cast<std::size_t>(h.second)], 0.0);
            if (h.rigid)
                s.constrain(ZEM_DISTANCE, t[2], lines[static_cast<std::size_t>(h.first)], 0.0);
            link(t[0], t[1]);
            link(t[1], t[2]);
            link(t[2], t[0]);
            hanging.push_back(t);
        }
        wait();
        for (g_node* l : lines)
            l->parallel_label = 3;
    }
};

struct class_case {
    const char* what;
    int lines;
    std::vector<class_sketch::hang> hangs;
    // For each hanging triangle: whether it is cut off.
    std::vector<int> cut;
};

// Each cut replicates its two lines once: two replicas and the merged node
// more, the parallel and the two pair distances of the ring more; the
// replicas take the triangle's constraints at the lines, the cut-off side's
// pair distance takes its value (the other acts), and both sides go back to
// the main list (checked by merge, with the mark word). Undoing each cut
// gives back the nodes, the constraints and the triangle's links to the
// lines.
TEST(class_cut, a_side_meeting_the_rest_through_two_lines_of_a_class_is_cut_off_there)
{
    const std::vector<class_case> cases = {
        {"two clusters sharing two lines of the class", 2, {{0, 1, 0}}, {1}},
        {"the class joining three clusters", 4, {{0, 1, 0}, {2, 3, 0}}, {1, 1}},
        {"a side that holds the two lines apart by itself", 2, {{0, 1, 1}}, {0}},
        {"a line the cut would replicate twice", 3, {{0, 1, 0}, {1, 2, 0}}, {0, 0}},
        {"two sides on the same two lines", 2, {{0, 1, 0}, {0, 1, 0}}, {0, 0}},
    };
    for (const class_case& c : cases) {
        SCOPED_TRACE(c.what);
        class_sketch t(c.lines, c.hangs);
        const int nodes_before = t.all_nodes();
        const int constraints_before = t.all_constraints();
        int cuts = 0;
        for (int k : c.cut)
            cuts += k;
        EXPECT_EQ(t.merge(0), cuts ? 1 : 0);
        std::vector<merged_class_node*> made = class_nodes(t.core().work_lists[1]);
        ASSERT_EQ(static_cast<int>(made.size()), cuts);
        EXPECT_EQ(t.all_nodes(), nodes_before + 3 * cuts);
        EXPECT_EQ(t.all_constraints(), constraints_before + 3 * cuts);
        for (std::size_t k = 0; k < c.hangs.size(); ++k) {
            SCOPED_TRACE(k);
            g_node* l1 = t.lines[static_cast<std::size_t>(c.hangs[k].first)];
            g_node* l2 = t.lines[static_cast<std::size_t>(c.hangs[k].second)];
            const std::vector<g_node*>& tri = t.hanging[k];
            // The merged node whose replicas stand for the triangle's two
            // lines, r1 and r2 the replicas of l1 and l2.
            merged_class_node* m = nullptr;
            g_node *r1 = nullptr, *r2 = nullptr;
            for (merged_class_node* x : made)
                for (auto [a, b] : {std::pair<g_node*, g_node*>{x->first, x->second}, {x->second, x->first}})
                    if (a->source_node() == l1 && b->source_node() == l2 && tri[0]->find_joining_constraint(a, 0)) {
                        m = x;
                        r1 = a;
                        r2 = b;
                    }
            ASSERT_EQ(m != nullptr, c.cut[k] == 1);
            if (!m) {
                EXPECT_NE(tri[0]->find_joining_constraint(l1, 0), nullptr);
                EXPECT_NE(tri[1]->find_joining_constraint(l2, 0), nullptr);
                continue;
            }
            EXPECT_TRUE(m->first_replicated && m->second_replicated);
            EXPECT_EQ(tri[0]->find_joining_constraint(l1, 0), nullptr);
            EXPECT_NE(tri[1]->find_joining_constraint(r2, 0), nullptr);
            ASSERT_NE(m->direction, nullptr);
            EXPECT_EQ(m->direction->d_type, ZEM_PARALLEL);
            EXPECT_NE(r1->find_joining_constraint(r2, 0), nullptr);
            ASSERT_NE(m->twin(), nullptr);
            EXPECT_EQ(m->pair->d_type, ZEM_DISTANCE);
            EXPECT_EQ(m->twin()->first_g_node(), m->first->source_node());
            EXPECT_EQ(m->twin()->second_g_node(), m->second->source_node());
            EXPECT_EQ(m->pair->active, 0);
            EXPECT_EQ(m->twin()->active, 1);
        }
        for (merged_class_node* m : made)
            m->undo();
        EXPECT_EQ(t.all_nodes(), nodes_before);
        EXPECT_EQ(t.all_constraints(), constraints_before);
        EXPECT_EQ(t.mark_word(), 0u);
        for (std::size_t k = 0; k < c.hangs.size(); ++k) {
            EXPECT_NE(t.hanging[k][0]->find_joining_constraint(t.lines[static_cast<std::size_t>(c.hangs[k].first)], 0),
                      nullptr);
            EXPECT_NE(t.hanging[k][1]->find_joining_constraint(t.lines[static_cast<std::size_t>(c.hangs[k].second)], 0),
                      nullptr);
        }
        for (g_node* l : t.lines)
            EXPECT_EQ(l->member_count(), 0);
    }
}

}  // namespace
