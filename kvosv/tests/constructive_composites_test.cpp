// Label proxies and the cluster nodes that own a numeric subsystem.

#include "constructive/composites/composite_nodes.h"
#include "interface/records.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/e_node.h"
#include "model/g_node.h"
#include "model/set_g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/system_core.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric_fixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace {

// Checks how proxy nodes pass labels, statuses and constraints between themselves and the node
// they are made on, and how cluster nodes answer a solve request without placing their members.
// Sketch geometry and constraints come from the base fixture's helpers, while proxies, sets and
// clusters are created with new and registered through keep(), so that release() can destroy them.
// Tests preset labels, counters and statuses to distinct numbers, so that a copied, fresh or
// untouched value can be told apart afterwards. Nodes moved into a test's own list or set have to
// go back to the geometry list before that container goes away.
class composites : public numeric_graph_fixture {
protected:
    void release() override
    {
        // Nodes go in the order they were kept, so a proxy is destroyed before a later proxy built
        // on it, and a set before the proxy that joined it.
        for (g_node* g : made_)
            g->destroy();
        // Emptied because release() can run more than once in a test: the relaxation test calls it
        // after each case, and stale pointers would be destroyed twice.
        made_.clear();
    }
    // Returns the pointer with its concrete type, so a test can still reach subclass members
    // although the list stores plain g_node pointers.
    template <class N>
    N* keep(N* n)
    {
        made_.push_back(n);
        return n;
    }
    g_node* line_at(double x, double y, double ux, double uy) { return node(std::make_unique<line>(x, y, ux, uy)); }
    // Two free points and a distance as the cluster's part.
    given_part* pair_part()
    {
        // The nodes are left in the fixture's fields as a side effect, so a, b and d are null
        // until this has run.
        a = point_at(0, 0);
        b = point_at(1, 0);
        d = link(a, b, ZEM_DISTANCE);
        return new given_part({a, b}, {d});
    }
    g_node_list& geometry() { return core()->geometry_list; }
    g_node_list& placed() { return core()->work_lists[1]; }

    std::vector<g_node*> made_;
    g_node* a = nullptr;
    g_node* b = nullptr;
    d_node* d = nullptr;
};

TEST_F(composites, a_proxy_of_a_proxy_answers_the_first_node_that_is_no_proxy)
{
    g_node* c = node(std::make_unique<circle>(0, 0, 2));
    c->reset_for_evaluation();
    auto* first = keep(new concentric_proxy_node(c, &geometry()));
    auto* second = keep(new equal_radius_proxy_node(first, &geometry()));
    EXPECT_EQ(second->representative(), c);
    EXPECT_EQ(first->representative(), c);
    // linked_node() gives the immediate source here, whereas representative() skips through to the
    // circle. A concentric proxy made directly on the circle has no linked node, unlike the
    // parallel proxy in the next test, which returns its line.
    EXPECT_EQ(second->linked_node(), first);
    EXPECT_EQ(first->linked_node(), nullptr);
    EXPECT_EQ(second->kind(), ZEM_CIRCLE);
    EXPECT_EQ(second->geometry_is_fixed(), 1);

    // Reports go down the chain to the circle.
    second->combine_reported_status(G_OVER_DEFINED);
    EXPECT_EQ(c->reported_status, G_OVER_DEFINED);
    // The proxies' own fields stay 0, so reading reported_status directly on a proxy misses what
    // was reported through it.
    EXPECT_EQ(second->reported_status, 0);
    EXPECT_EQ(first->reported_status, 0);
}

TEST_F(composites, proxies_take_their_labels_by_class)
{
    g_node* l = line_at(0, 0, 1, 0);
    l->reset_for_evaluation();
    l->parallel_label = 4;
    l->identical_label = 2;
    l->level = 3;
    l->resolve_weight = 0.5;
    // The two counters start at different values to show which one a fresh label comes from:
    // identical labels continue from 10, all other fresh labels from 20.
    core()->identical_label_count = 10;
    core()->label_count = 20;
    auto* p = keep(new parallel_proxy_node(l, &geometry()));
    EXPECT_EQ(p->identical_label, 11);
    EXPECT_EQ(p->parallel_label, 4);
    EXPECT_EQ(p->level, 3);
    EXPECT_DOUBLE_EQ(p->resolve_weight, 0.5);
    EXPECT_EQ(p->linked_node(), l);

    g_node* c = node(std::make_unique<circle>(0, 0, 2));
    c->reset_for_evaluation();
    c->concentric_label = 7;
    c->equal_radius_label = 8;
    auto* cp = keep(new concentric_proxy_node(c, &geometry()));
    EXPECT_EQ(cp->identical_label, 12);
    EXPECT_EQ(cp->concentric_label, 7);
    // The first fresh label taken from label_count, 20 + 1: the parallel proxy above copied its
    // parallel label and so used none.
    EXPECT_EQ(cp->equal_radius_label, 21);
    EXPECT_EQ(cp->level, -1) << "not copied";
    auto* ep = keep(new equal_radius_proxy_node(c, &geometry()));
    EXPECT_EQ(ep->identical_label, 13);
    // Each class copies the label it is named after and takes a fresh one for the other: here the
    // radius label 8 is copied and the concentric label is the next free number, 22.
    EXPECT_EQ(ep->concentric_label, 22);
    EXPECT_EQ(ep->equal_radius_label, 8);
}

TEST_F(composites, a_parallel_proxy_whose_first_entry_leads_to_a_non_line_ignores_a_status)
{
    g_node* l = line_at(0, 0, 1, 0);
    g_node* p = point_at(0, 3);
    l->reset_for_evaluation();
    d_node* d = link(l, p, ZEM_DISTANCE);
    auto* proxy = keep(new parallel_proxy_node(l, &geometry()));
    // Set by hand, because force_status() looks through this entry to the node at its other end;
    // here that is a point, not a line.
    proxy->first_entry = d->first_entry;
    ASSERT_EQ(d->first_entry->other_node(), p);
    const int before = proxy->status;
    d->status = 7;
    proxy->force_status(3);
    EXPECT_EQ(proxy->status, before);
    EXPECT_EQ(l->status, 1);
    EXPECT_EQ(d->status, 7);

    // Without a first entry nothing happens either.
    proxy->first_entry = nullptr;
    proxy->force_status(3);
    EXPECT_EQ(proxy->status, before);
}

TEST_F(composites, a_parallel_proxy_passes_a_status_on_when_its_line_disagrees)
{
    g_node* l = line_at(0, 0, 1, 0);
    g_node* m = line_at(0, 3, 1, 1);
    l->reset_for_evaluation();
    m->reset_for_evaluation();
    d_node* d = link(l, m, ZEM_DISTANCE);
    d->status = 7;
    auto* proxy = keep(new parallel_proxy_node(l, &geometry()));
    proxy->first_entry = d->first_entry;
    // The tie is the parallel constraint between the line and its proxy. It is built by hand here,
    // while make_parallel_proxy() creates it itself in the next test.
    proxy->tie = link(l, proxy, ZEM_PARALLEL);
    proxy->tie->status = 7;
    // The far line already has the status being forced and the proxy's own line does not, which is
    // the disagreement that lets the status through.
    m->status = 3;
    proxy->force_status(3);
    EXPECT_EQ(l->status, 3);
    EXPECT_EQ(d->status, 3);
    // The tie gets 6 rather than the forced 3, and the proxy keeps a status other than 3: only the
    // line and the distance take the forced value.
    EXPECT_EQ(proxy->tie->status, 6);
    EXPECT_NE(proxy->status, 3);
}

TEST_F(composites, a_parallel_proxy_maker_moves_the_direction_constraints)
{
    g_node* l = line_at(0, 0, 1, 0);
    g_node* m = line_at(0, 3, 1, 1);
    g_node* p = point_at(0, 2);
    l->reset_for_evaluation();
    d_node* angle = link(l, m, ZEM_ANGLE);
    d_node* distance = link(l, p, ZEM_DISTANCE);
    g_node* proxy = keep(l->make_parallel_proxy(&geometry(), &core()->internal_d_node_list));
    auto* pp = static_cast<parallel_proxy_node*>(proxy);
    // Either end is accepted, so the test does not depend on which side of the angle the proxy
    // replaces.
    EXPECT_EQ(angle->first_g_node() == proxy || angle->second_g_node() == proxy, true);
    EXPECT_EQ(distance->first_g_node(), l);
    ASSERT_NE(pp->tie, nullptr);
    EXPECT_EQ(pp->tie->d_type, ZEM_PARALLEL);
    // The distance stays on the line, yet the proxy's first entry leads to it; this is the link
    // force_status() follows in the tests above.
    EXPECT_EQ(pp->first_entry ? pp->first_entry->constraint : nullptr, distance);
}

// An identical proxy takes its source's place in the source's set: the
// source moves to the given list, the proxy into the set's members, and the
// set's fixed-member flag follows (a proxy's geometry is fixed).
TEST_F(composites, an_identical_proxy_takes_its_sources_place_in_the_set)
{
    auto* set = keep(new set_g_node(nullptr, &geometry()));
    g_node* p = point_at(1, 2);
    g_node* q = point_at(3, 4);
    p->move_to_list(&set->members);
    q->move_to_list(&set->members);
    set->prepare_members();
    ASSERT_EQ(set->has_fixed_member, 0);
    auto* proxy = keep(new identical_proxy_node(p, &geometry()));
    EXPECT_EQ(proxy->owner_node(), set);
    EXPECT_EQ(p->owner_node(), nullptr);
    EXPECT_EQ(proxy->identical_label, p->identical_label);
    EXPECT_EQ(proxy->representative(), p);
    EXPECT_EQ(set->has_fixed_member, proxy->is_fixed() ? 1 : 0);
    // The set was kept first and is destroyed first, so its members are moved out beforehand.
    proxy->move_to_list(&geometry());
    set->members.move_all(geometry());
}

TEST_F(composites, a_numeric_cluster_that_is_solved_already_answers_1_without_solving)
{
    auto* cluster = keep(new numeric_cluster_node(pair_part(), &placed()));
    EXPECT_EQ(cluster->status, 7);
    EXPECT_EQ(cluster->composite_kind(), 3);
    EXPECT_EQ(a->composite, cluster);
    EXPECT_EQ(cluster->geometry_is_fixed(), 1);
    // 9 is the status mark_under_defined() writes. With it in place solve_cluster() returns early,
    // and the members' 7 would change to 9 if the cluster were finished again.
    cluster->status = 9;
    a->status = b->status = 7;
    EXPECT_EQ(cluster->solve_cluster(1, 1, 1), 1);
    EXPECT_EQ(a->status, 7) << "not solved again";
    // Stays 0 although the last argument asks for a move; the overdefined cluster below does set
    // it for the same arguments.
    EXPECT_EQ(cluster->moved, 0);
}

// A constraint that counts the notices it is given.
class noticed_constraint : public constraint_node {
public:
    noticed_constraint() : constraint_node(nullptr) {}
    void revive() override { ++revived; }
    int revived = 0;
};

TEST_F(composites, a_numeric_cluster_asked_to_relax_answers_success_and_keeps_status_7)
{
    struct inequality_record : equation {
        inequality_record() : equation(nullptr, nullptr) {}
        int type() const override { return ZEM_INEQUALITY; }
    };
    // Pairs the last argument of solve_cluster() with the incremental state expected afterwards: a
    // request of 1 leaves 4, a request of 0 leaves the preset 0.
    struct relax_case {
        int moved_request;
        int incremental_state;
    };
    for (const relax_case& c : {relax_case{1, 4}, relax_case{0, 0}}) {
        SCOPED_TRACE(c.moved_request);
        // Two equal distances from a fixed point: the rows are the same, the
        // linear step fails before and after the perturbation, and with an
        // inequality in the part the run asks for relaxation.
        g_node* fixed = point_at(0, 0);
        fixed->fixing = FIXING_FIXED;
        g_node* p = point_at(3, 4);
        d_node* d1 = link(fixed, p, ZEM_DISTANCE);
        d_node* d2 = link(fixed, p, ZEM_DISTANCE);
        inequality_record record;
        auto* bound = new inequality_e_node(&core()->e_node_list, &record);
        auto* part = new given_part({p}, {d1, d2, bound}, {fixed});
        // Lives on the stack while the term holds its address, so the cluster has to be released
        // before the loop body ends.
        noticed_constraint drag_edge;
        new constraint_term(&part->objective_list, -1, 0, &drag_edge);
        auto* cluster = keep(new numeric_cluster_node(part, &placed()));
        // Preset to 1 so that the drop to 0 checked below must come from the solve.
        core()->incremental_flag = 1;
        core()->incremental_state = 0;

        EXPECT_EQ(cluster->solve_cluster(1, 0, c.moved_request), 1);
        EXPECT_EQ(cluster->status, 7) << "not finished";
        EXPECT_EQ(drag_edge.revived, 1) << "the constraints of the cluster's terms are told";
        EXPECT_EQ(core()->incremental_flag, 0);
        EXPECT_EQ(core()->incremental_state, c.incremental_state);
        EXPECT_TRUE(p->frustum()->active_transform()->is_identity()) << "the run restored the member";
        EXPECT_EQ(d1->status, 3) << "the dependent rows are marked";
        EXPECT_EQ(d2->status, 3);
        release();
        // Erased only after the cluster whose part lists it is gone, and while the record it was
        // built on still exists.
        bound->erase();
    }
}

TEST_F(composites, finishing_a_numeric_cluster_marks_it_and_its_members_under_defined)
{
    auto* cluster = keep(new numeric_cluster_node(pair_part(), &placed()));
    cluster->mark_under_defined();
    EXPECT_EQ(cluster->status, 9);
    EXPECT_EQ(a->status, 9);
    EXPECT_EQ(b->status, 9);
    // The distance keeps its 7: only the cluster and its geometry members are marked.
    EXPECT_EQ(d->status, 7);
}

TEST_F(composites, an_overdefined_cluster_keeps_12_and_always_answers_1)
{
    g_node_list dependent(core());
    auto* cluster = keep(new overdefined_cluster_node(pair_part(), &placed(), &dependent));
    EXPECT_EQ(cluster->status, 12);
    EXPECT_EQ(cluster->composite_kind(), 4);
    EXPECT_EQ(a->list(), &dependent);
    EXPECT_EQ(a->status, 6) << "marked dependent when made";
    EXPECT_EQ(d->status, 6);
    EXPECT_EQ(a->composite, cluster);
    // With a last argument of 0 neither value of the first argument changes the status or records
    // a move.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(cluster->solve_cluster(i, 1, 0), 1);
        EXPECT_EQ(cluster->status, 12);
    }
    EXPECT_EQ(cluster->moved, 0);
    EXPECT_EQ(cluster->solve_cluster(1, 1, 1), 1);
    EXPECT_EQ(cluster->moved, 1);
    cluster->status = 7;
    cluster->mark_under_defined();
    EXPECT_EQ(cluster->status, 9);
    // Marking turns 7 into 9 but leaves 5 alone, so the result depends on the status the cluster
    // already has.
    cluster->status = 5;
    cluster->mark_under_defined();
    EXPECT_EQ(cluster->status, 5);
    // The members stay in the dependent list: move them home before they go.
    a->move_to_list(&geometry());
    b->move_to_list(&geometry());
}

}  // namespace
