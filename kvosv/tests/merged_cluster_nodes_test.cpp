// The merged single node: the cut at one node (a replica on the cut-off
// side), the placement of that side onto the source, its commit and undo.

#include "cluster_merge_fixture.h"

#include "constructive/composites/merged_cluster_nodes.h"
#include "geometry/geometry_object_predicates.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/system_core.h"

#include <cmath>

namespace {

vector2 at(g_node* g)
{
    vector2 p;
    g->frustum()->position(p, 1);
    return p;
}

int entries_of(g_node* g)
{
    int n = 0;
    for_each_entry(g->incidence.get(), [&](incidence_entry*) { ++n; });
    return n;
}

int nodes_in(node_list& list)
{
    int n = 0;
    list.for_each([&](node_link*) { ++n; });
    return n;
}

struct hinge_cut : hinged_triangle {
    std::vector<cluster_decomposition> plans;
    const cluster_piece* piece = nullptr;
    hinge_cut() : hinged_triangle(0)
    {
        plan(0, plans);
        for (const cluster_decomposition& x : plans)
            for (const cluster_piece& p : x.pieces)
                if (p.piece_class == cluster_piece::single_cut && p.accepted)
                    piece = &p;
    }
    int all_nodes()
    {
        return nodes_in(core().geometry_list) + nodes_in(core().work_lists[2]) + nodes_in(core().work_lists[1]);
    }
};

TEST(merged_single_node, a_hinge_cut_moves_the_side_onto_the_hinge_and_undoes)
{
    struct row {
        const char* what;
        double angle;
        vector2 shift;
        int mode;
        int moved_request;
        int expect_moved;
    };
    const row rows[] = {
        {"turned and shifted, first pass", 0.6, {1.5, -2.0}, 0, 1, 1},
        {"turned and shifted, later pass", -2.1, {-0.5, 3.0}, 1, 1, 1},
        {"shifted only, no moved request", 0.0, {2.0, 1.0}, 0, 0, 0},
        {"left where it lies", 0.0, {0.0, 0.0}, 0, 1, 0},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        hinge_cut t;
        ASSERT_NE(t.piece, nullptr);
        ASSERT_EQ(t.piece->first, t.h);
        const int nodes_before = t.all_nodes();
        const int constraints_before = nodes_in(t.core().d_node_list);
        const int hinge_entries = entries_of(t.h);
        ASSERT_EQ(hinge_entries, 4);
        const vector2 h0 = at(t.h), q0 = at(t.q), r0 = at(t.r);

        merged_single_node* m = make_single_cut(*t.piece, &t.core().work_lists[1], w.mode);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->is_merged(), 1);
        EXPECT_EQ(m->geometry_is_fixed(), 1);
        EXPECT_EQ(m->kind(), geometry_type_none);
        g_node* replica = m->replica;
        ASSERT_NE(replica, nullptr);
        EXPECT_EQ(replica->source_node(), t.h);
        EXPECT_EQ(replica->representative(), t.h->representative());
        d_node* partner = t.q->find_joining_constraint(t.r, 0);
        ASSERT_NE(partner, nullptr);
        EXPECT_EQ(m->reseed(&partner), replica);
        EXPECT_EQ(partner, nullptr);
        // The side's two constraints at the hinge now end at the replica.
        EXPECT_EQ(entries_of(t.h), 2);
        EXPECT_EQ(entries_of(replica), 2);
        EXPECT_NE(t.q->find_joining_constraint(replica, 0), nullptr);
        EXPECT_EQ(t.q->find_joining_constraint(t.h, 0), nullptr);
        EXPECT_EQ(t.core().state_record()->mark_word, 0u);

        // Placed apart: the hinge side where it lies, the cut-off side
        // turned and shifted with its replica.
        transform2 apart;
        apart.set_rotation_about(vector2{0.3, -0.7}, std::sin(w.angle), std::cos(w.angle));
        apart.translate(w.shift);
        for (g_node* g : {replica, t.q, t.r})
            g->move_geometry(apart);
        EXPECT_LT(std::hypot(at(t.h).x - h0.x, at(t.h).y - h0.y), 1e-12);

        // Joined back: the replica lies on the hinge, the side keeps its
        // shape.
        m->status = 7;
        EXPECT_EQ(m->solve_cluster(1, 0, w.moved_request), 1);
        EXPECT_EQ(m->status, 9);
        EXPECT_EQ(m->moved, w.expect_moved);
        const vector2 q1 = at(t.q), r1 = at(t.r), c1 = at(replica);
        EXPECT_NEAR(c1.x, h0.x, 1e-9);
        EXPECT_NEAR(c1.y, h0.y, 1e-9);
        EXPECT_NEAR(std::hypot(q1.x - r1.x, q1.y - r1.y), std::hypot(q0.x - r0.x, q0.y - r0.y), 1e-9);
        EXPECT_NEAR(std::hypot(q1.x - h0.x, q1.y - h0.y), std::hypot(q0.x - h0.x, q0.y - h0.y), 1e-9);
        EXPECT_NEAR(std::hypot(r1.x - h0.x, r1.y - h0.y), std::hypot(r0.x - h0.x, r0.y - h0.y), 1e-9);
        EXPECT_EQ(t.core().state_record()->mark_word, 0u);

        // Undone: the constraints are back at the hinge, the replica and the
        // merged node gone.
        m->undo();
        EXPECT_EQ(t.all_nodes(), nodes_before);
        EXPECT_EQ(nodes_in(t.core().d_node_list), constraints_before);
        EXPECT_EQ(entries_of(t.h), hinge_entries);
        EXPECT_NE(t.q->find_joining_constraint(t.h, 0), nullptr);
        EXPECT_NE(t.r->find_joining_constraint(t.h, 0), nullptr);
        EXPECT_EQ(t.h->member_count(), 0);
        EXPECT_EQ(t.core().state_record()->mark_word, 0u);
    }
}

// A piece that is no accepted single cut makes nothing.
TEST(merged_single_node, only_an_accepted_single_cut_is_made)
{
    hinge_cut t;
    ASSERT_NE(t.piece, nullptr);
    const int nodes_before = t.all_nodes();
    cluster_piece refused = *t.piece;
    refused.accepted = 0;
    cluster_piece pair = *t.piece;
    pair.piece_class = cluster_piece::pair_cut;
    cluster_piece empty = *t.piece;
    empty.entries.clear();
    for (const cluster_piece* p : {&refused, &pair, &empty})
        EXPECT_EQ(make_single_cut(*p, &t.core().work_lists[1], 0), nullptr);
    EXPECT_EQ(t.all_nodes(), nodes_before);
    EXPECT_EQ(entries_of(t.h), 4);
}

// A hinge that its fixed partners place: the commit keeps the cut and
// requeues the rigid sets of both sides (the hinge and its replica), not the
// rest of the cut-off side.
TEST(merged_single_node, commit_requeues_both_sides_of_a_placeable_hinge)
{
    cut_sketch t;
    g_node* f0 = t.fixed_point(0, 0);
    g_node* f1 = t.fixed_point(4, 0);
    g_node* h = t.s.add_point(2, 2);
    t.s.distance(h, f0, 2.0);
    t.s.distance(h, f1, 2.0);
    g_node* q = t.s.add_point(3, 4);
    g_node* r = t.s.add_point(1, 4);
    t.s.distance(q, h, 2.0);
    t.s.distance(r, h, 2.0);
    t.s.distance(q, r, 2.0);
    t.wait({f0});
    cluster_piece piece;
    piece.piece_class = cluster_piece::single_cut;
    piece.accepted = 1;
    piece.first = h;
    for_each_entry(h->incidence.get(), [&](incidence_entry* e) {
        if (e->other_node() == q || e->other_node() == r)
            piece.entries.push_back(e);
    });
    ASSERT_EQ(piece.entries.size(), 2u);
    node_list& main_list = t.core().work_lists[0];
    const int main_before = nodes_in(main_list);
    merged_single_node* m = make_single_cut(piece, &t.core().work_lists[1], 0);
    ASSERT_NE(m, nullptr);
    g_node* replica = m->replica;
    EXPECT_EQ(m->commit(&t.core().work_lists[0]), 1);
    EXPECT_EQ(replica->list(), &main_list);
    EXPECT_EQ(h->list(), &main_list);
    EXPECT_NE(q->list(), &main_list);
    EXPECT_NE(r->list(), &main_list);
    EXPECT_EQ(nodes_in(main_list), main_before + 2);
    EXPECT_EQ(t.core().state_record()->mark_word, 0u);
}

}  // namespace

namespace {

// Two clusters joined through the lines l and m only, of perpendicular
// direction classes (or of two unrelated ones), cut at {l, m}.
struct line_pair_cut : two_clusters_on_lines {
    std::vector<cluster_decomposition> plans;
    cluster_piece piece;
    explicit line_pair_cut(int perpendicular)
    {
        wait();
        l->parallel_label = 3;
        m->parallel_label = perpendicular ? -3 : 4;
        l->identical_label = 1;
        m->identical_label = 2;
        plan(0, plans);
        for (const cluster_decomposition& x : plans)
            for (const cluster_piece& p : x.pieces)
                if (p.piece_class == cluster_piece::pair_cut && p.accepted)
                    piece = p;
    }
    // The points of the cut-off side: those joined to a replica.
    std::vector<g_node*> cut_off(merged_pair_node* node)
    {
        std::vector<g_node*> out;
        for (g_node* p : {a, b, c, d})
            if (p->find_joining_constraint(node->first, 0))
                out.push_back(p);
        return out;
    }
};

int same_place(g_node* x, g_node* y) { return kinds_coincide(*x->frustum(), *y->frustum()); }

// The pair cut replicates both lines, joins them by a pair constraint of
// the direction classes' code whose twin joins l and m, and hands its
// piece's constraints to the replicas; placed apart, the cut-off side is
// moved back so that the replicas lie on l and m; a pair of lines commits
// without a requeue test; undo puts everything back.
TEST(merged_pair_node, two_clusters_on_two_lines)
{
    for (int perpendicular : {1, 0}) {
        SCOPED_TRACE(perpendicular);
        line_pair_cut t(perpendicular);
        ASSERT_EQ(t.piece.piece_class, cluster_piece::pair_cut);
        const int nodes_before = t.all_nodes();
        const int constraints_before = t.all_constraints();
        const int l_entries = entries_of(t.l), m_entries = entries_of(t.m);
        merged_pair_node* node = make_pair_cut(t.piece, &t.core().internal_d_node_list, &t.core().work_lists[1], 0);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->is_merged(), 1);
        ASSERT_TRUE(node->first_replicated && node->second_replicated);
        ring_d_node* twin = node->twin();
        ASSERT_NE(twin, nullptr);
        const int code = perpendicular ? ZEM_PERPENDICULAR : ZEM_ANGLE;
        EXPECT_EQ(node->pair->d_type, code);
        EXPECT_EQ(twin->d_type, code);
        EXPECT_EQ(node->pair->owner, node);
        EXPECT_EQ(twin->owner, node);
        EXPECT_EQ(node->first->source_node(), t.piece.first);
        EXPECT_EQ(node->second->source_node(), t.piece.second);
        EXPECT_NE(t.l->find_joining_constraint(t.m, 0), nullptr);
        EXPECT_NE(node->first->find_joining_constraint(node->second, 0), nullptr);
        d_node* partner = nullptr;
        EXPECT_EQ(node->reseed(&partner), node->first);
        EXPECT_EQ(partner, node->pair);
        const std::vector<g_node*> side = t.cut_off(node);
        ASSERT_EQ(side.size(), 2u);
        EXPECT_EQ(t.all_nodes(), nodes_before + 3);
        EXPECT_EQ(t.all_constraints(), constraints_before + 2);
        EXPECT_EQ(t.mark_word(), 0u);

        // Placed apart: the cut-off side turned and shifted with its
        // replicas; joined back, the replicas lie on the lines again and the
        // side keeps its distances.
        const double along = std::hypot(at(side[0]).x - at(side[1]).x, at(side[0]).y - at(side[1]).y);
        transform2 apart;
        apart.set_rotation_about(vector2{0.4, 0.2}, std::sin(0.7), std::cos(0.7));
        apart.translate(vector2{1.5, -0.5});
        for (g_node* g : {node->first, node->second, side[0], side[1]})
            g->move_geometry(apart);
        EXPECT_FALSE(same_place(node->first, t.piece.first));
        node->status = 7;
        EXPECT_EQ(node->solve_cluster(1, 0, 1), 1);
        EXPECT_EQ(node->status, 9);
        EXPECT_EQ(node->moved, 1);
        EXPECT_TRUE(same_place(node->first, t.piece.first));
        EXPECT_TRUE(same_place(node->second, t.piece.second));
        EXPECT_NEAR(std::hypot(at(side[0]).x - at(side[1]).x, at(side[0]).y - at(side[1]).y), along, 1e-9);
        EXPECT_EQ(t.mark_word(), 0u);

        // Two lines: committed without a requeue test, both rigid sets of
        // each side to main.
        g_node_list& main_list = t.core().geometry_list;
        EXPECT_EQ(node->commit(&t.core().geometry_list), 1);
        for (g_node* g : {node->first, node->second, t.l, t.m})
            EXPECT_EQ(g->list(), &main_list);
        EXPECT_EQ(t.mark_word(), 0u);

        node->undo();
        EXPECT_EQ(t.all_nodes(), nodes_before);
        EXPECT_EQ(t.all_constraints(), constraints_before);
        EXPECT_EQ(entries_of(t.l), l_entries);
        EXPECT_EQ(entries_of(t.m), m_entries);
        EXPECT_EQ(t.l->member_count(), 0);
        EXPECT_EQ(t.l->find_joining_constraint(t.m, 0), nullptr);
        for (g_node* p : side)
            EXPECT_NE(p->find_joining_constraint(t.l, 0), nullptr);
        EXPECT_EQ(t.mark_word(), 0u);
    }
}

// Neither cut node may be replicated: the pair node stands between the cut
// nodes themselves, moves nothing and answers the fit's outcome.
TEST(merged_pair_node, neither_side_replicated_moves_nothing)
{
    line_pair_cut t(1);
    cluster_piece piece = t.piece;
    piece.first_mergeable = piece.second_mergeable = 0;
    merged_pair_node* node = make_pair_cut(piece, &t.core().internal_d_node_list, &t.core().work_lists[1], 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->first_replicated, 0);
    EXPECT_EQ(node->second_replicated, 0);
    EXPECT_EQ(node->first, t.piece.first);
    EXPECT_EQ(node->second, t.piece.second);
    d_node* partner = nullptr;
    EXPECT_EQ(node->reseed(&partner), nullptr);
    EXPECT_EQ(partner, node->pair);
    std::vector<vector2> before;
    for (g_node* g : {t.a, t.b, t.c, t.d, t.l, t.m})
        before.push_back(at(g));
    node->status = 7;
    EXPECT_EQ(node->solve_cluster(1, 0, 1), 1);
    EXPECT_EQ(node->moved, 0);
    std::size_t i = 0;
    for (g_node* g : {t.a, t.b, t.c, t.d, t.l, t.m}) {
        EXPECT_EQ(at(g).x, before[i].x);
        EXPECT_EQ(at(g).y, before[i].y);
        ++i;
    }
    const int nodes = t.all_nodes();
    node->undo();
    EXPECT_EQ(t.all_nodes(), nodes - 1);
    EXPECT_EQ(t.mark_word(), 0u);
}

// Pieces that are no accepted pair cut make nothing.
TEST(merged_pair_node, only_an_accepted_pair_cut_is_made)
{
    line_pair_cut t(1);
    const int nodes_before = t.all_nodes();
    cluster_piece refused = t.piece;
    refused.accepted = 0;
    cluster_piece single = t.piece;
    single.piece_class = cluster_piece::single_cut;
    cluster_piece no_code = t.piece;
    no_code.pair_code = -1;
    for (const cluster_piece* p : {&refused, &single, &no_code})
        EXPECT_EQ(make_pair_cut(*p, &t.core().internal_d_node_list, &t.core().work_lists[1], 0), nullptr);
    EXPECT_EQ(t.all_nodes(), nodes_before);
}

}  // namespace

namespace {

// A failed placement marks both sides of the cut: not consistent (5) or
// not changed (6), the replicas and their sources alike.
TEST(merged_cluster_node, a_failed_placement_marks_both_sides)
{
    for (int consistent : {0, 1}) {
        SCOPED_TRACE(consistent);
        {
            hinge_cut t;
            ASSERT_NE(t.piece, nullptr);
            merged_single_node* m = make_single_cut(*t.piece, &t.core().work_lists[1], 0);
            ASSERT_NE(m, nullptr);
            for (g_node* g : {m->replica, t.h, t.q, t.r})
                g->status = 7;
            if (consistent)
                m->spread_not_changed(0, nullptr);
            else
                m->spread_not_consistent();
            for (g_node* g : {m->replica, t.h})
                EXPECT_EQ(g->status, consistent ? 6 : 5);
            EXPECT_EQ(t.core().state_record()->mark_word, 0u);
            m->undo();
        }
        {
            line_pair_cut t(1);
            merged_pair_node* m = make_pair_cut(t.piece, &t.core().internal_d_node_list, &t.core().work_lists[1], 0);
            ASSERT_NE(m, nullptr);
            for (g_node* g : {m->first, m->second, t.l, t.m})
                g->status = 7;
            if (consistent)
                m->spread_not_changed(0, nullptr);
            else
                m->spread_not_consistent();
            for (g_node* g : {m->first, m->second})
                EXPECT_EQ(g->status, consistent ? 6 : 5);
            if (!consistent) {
                for (g_node* g : {t.l, t.m})
                    EXPECT_EQ(g->status, 5);
            }
            EXPECT_EQ(t.mark_word(), 0u);
            m->undo();
        }
    }
}

}  // namespace
