// The one graph walk (g_node::traverse and the constraints' traverse_ends):
// the order in which it asks its filter every question on a sketch with many
// kinds of step (incidence entries, a variable bound to a distance and one to
// a radius, an equation over both, a set entered through its member and left
// to its owner), held against the order the depth-first walk gave when these
// lines were written; the notes of what a walk marks; a walk started from
// inside another's filter; and a walk along a chain far longer than a small
// stack could hold in recursion.

#include "tests/geometry_objects_fixture.h"
#include "small_stack.h"

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/e_node.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/set_g_node.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "model/traversal_filter.h"
#include "model/v_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Follows everything and writes each question down, with the node it is about.
class recording_filter : public traversal_filter {
public:
    explicit recording_filter(const std::map<const void*, std::string>& names) : names_(names) {}

    int visit(g_node* g) override { return note("visit", g); }
    int follow_entry(incidence_entry* e) override
    {
        return note("entry", e->owner_list() ? e->owner_list()->owner : nullptr, e->other_node());
    }
    void notice_second_entry(constraint_node* c) override { note("second", c); }
    int visit_constraint(e_node* e) override { return note("equation", e); }
    int follow_variable(incidence_entry* e) override { return note("variable", e->constraint); }
    int follow_variable_use(incidence_entry* e) override { return note("use", e->constraint); }
    int follow_owner(g_node* g) override { return note("owner", g); }
    int follow_linked(g_node* g) override { return note("linked", g); }
    int follow_member(g_node* g) override { return note("member", g); }
    g_node* continue_from_edge(incidence_entry* e) override
    {
        note("ring", e->constraint);
        return nullptr;
    }
    int follow_base(g_node* g) override { return note("base", g); }
    int follow_owner_composite(g_node* g) override { return note("composite", g); }
    int follow_second_edge(constraint_node* c) override { return note("second edge", c); }
    int visit_group(incidence_entry* e) override { return note("group", e->constraint); }
    int follow_group_member(incidence_entry* e) override { return note("group member", e->constraint); }

    std::vector<std::string> log;

private:
    std::string name(const void* p) const
    {
        auto at = names_.find(p);
        return at == names_.end() ? "?" : at->second;
    }
    int note(const char* what, const void* a, const void* b = nullptr)
    {
        log.push_back(std::string(what) + " " + name(a) + (b ? " " + name(b) : ""));
        return 1;
    }
    const std::map<const void*, std::string>& names_;
};

class graph_walk : public geometry_objects_test {
protected:
    void TearDown() override
    {
        geometry_objects_test::TearDown();
        for (dimension* d : dimensions_)
            SOLVdeleteDim(d);
    }
    template <class R, class... A>
    g_node* add(const char* name, A... args)
    {
        g_node* g = SOLVadd_g(system_, &record<R>(args...));
        names_[g] = name;
        return g;
    }
    d_node* distance(g_node* a, g_node* b, double value, const char* name)
    {
        dimensions_.push_back(SOLVnewDimension(ZEM_DISTANCE, value));
        d_node* d = SOLVadd_d(system_, dimensions_.back(), a, b);
        names_[d] = name;
        return d;
    }
    // The walk from start with a fresh mark; the mark word is clear after it.
    std::vector<std::string> walk_from(g_node* start)
    {
        recording_filter filter(names_);
        start->traverse(&filter, nullptr, 0);
        start->end_traversal(&filter);
        EXPECT_EQ(system_->core()->state_record()->mark_word, 0u);
        return filter.log;
    }

    std::vector<dimension*> dimensions_;
    std::map<const void*, std::string> names_;
};

TEST_F(graph_walk, asks_its_filter_in_depth_first_order)
{
    g_node* p0 = add<point>("p0", 0.0, 0.0);
    g_node* p1 = add<point>("p1", 1.0, 0.0);
    g_node* p2 = add<point>("p2", 1.0, 1.0);
    g_node* p3 = add<point>("p3", 2.0, 1.0);
    g_node* c = add<circle>("c", 3.0, 3.0, 1.0);
    g_node* s = add<set_record>("s");
    SOLVfix(system_, p0);
    distance(p0, p1, 1.0, "d01");
    d_node* d12 = distance(p1, p2, 1.0, "d12");
    distance(p2, p0, 1.4, "d20");
    distance(p2, p3, 1.0, "d23");
    distance(p3, c, 1.5, "d3c");
    dimensions_.push_back(SOLVnewDimension(ZEM_RADIUS, 1.0));
    r_node* r = SOLVadd_r(system_, dimensions_.back(), c);
    names_[r] = "rc";
    double h1 = 1.0, h2 = 1.0;
    v_node* v1 = SOLVadd_v(system_, &h1, d12);
    v_node* v2 = SOLVadd_v(system_, &h2, r);
    names_[v1] = "v12";
    names_[v2] = "vr";
    e_node* e = SOLVadd_e(system_, 0.0);
    names_[e] = "e";
    SOLVadd_v_to_e(system_, 1.0, e, v1);
    SOLVadd_v_to_e(system_, -1.0, e, v2);
    // A member of the set, joined to p3.
    auto* member = new g_node(&record<point>(2.0, 2.0), s->member_list(), ZEM_POINT);
    names_[member] = "m";
    distance(member, p3, 1.0, "dm3");

    // From p1: along the distances, into the set through its member's
    // distance and from the set into its member (no entry come from, so the
    // member asks about its distance back to p3, then about its owner), from
    // the circle into its radius's variable, from there into the equation and
    // on to the other variable and its distance.
    const std::vector<std::string> from_p1 = {
        "visit p1",   "entry p1 p2",  "visit p2",   "entry p2 p3", "visit p3",   "entry p3 s",  "visit s",
        "visit m",    "entry m p3",   "owner s",
        "entry p3 c", "visit c",      "second rc",  "variable rc", "visit vr",   "use e",       "equation e",
        "variable e", "variable e",   "visit v12",  "use e",       "use d12",    "use rc",      "entry p2 p0",
        "visit p0",   "entry p0 p1",  "variable d12", "entry p1 p0"};
    EXPECT_EQ(walk_from(p1), from_p1);
    // From the member: on to its owner only after everything else.
    const std::vector<std::string> from_member = {
        "visit m",    "entry m p3",   "visit p3",   "entry p3 c",  "visit c",    "second rc",   "variable rc",
        "visit vr",   "use e",        "equation e", "variable e",  "variable e", "visit v12",   "use e",
        "use d12",    "visit p1",     "entry p1 p0", "visit p0",   "entry p0 p2", "visit p2",   "entry p2 p3",
        "entry p2 p1", "variable d12", "use rc",    "entry p3 p2", "owner s",    "visit s"};
    EXPECT_EQ(walk_from(member), from_member);
}

// Points p0..p3 at distances in a ring, p3 on a circle whose radius binds a
// variable, an equation over that variable and one bound to a distance, a
// set whose member is joined to p3, and two distances p0-p2 and p1-p2 of one
// equal-distance group: every kind of node a walk marks.
struct marked_kinds {
    std::vector<g_node*> points;
    g_node* set = nullptr;
    distance_group_node* group = nullptr;
    e_node* equation = nullptr;
};

TEST_F(graph_walk, a_noted_walk_notes_each_node_it_marks_once)
{
    marked_kinds k;
    for (int i = 0; i < 4; ++i)
        k.points.push_back(add<point>("p", double(i), double(i % 2)));
    g_node* c = add<circle>("c", 5.0, 1.0, 1.0);
    k.set = add<set_record>("s");
    for (int i = 0; i < 4; ++i)
        distance(k.points[i], k.points[(i + 1) % 4], 1.0, "ring");
    d_node* d3c = distance(k.points[3], c, 1.5, "d3c");
    dimensions_.push_back(SOLVnewDimension(ZEM_RADIUS, 1.0));
    r_node* r = SOLVadd_r(system_, dimensions_.back(), c);
    double h1 = 1.5, h2 = 1.0;
    v_node* v1 = SOLVadd_v(system_, &h1, d3c);
    v_node* v2 = SOLVadd_v(system_, &h2, r);
    k.equation = SOLVadd_e(system_, 0.0);
    SOLVadd_v_to_e(system_, 1.0, k.equation, v1);
    SOLVadd_v_to_e(system_, -1.5, k.equation, v2);
    auto* member = new g_node(&record<point>(3.0, 2.0), k.set->member_list(), ZEM_POINT);
    distance(member, k.points[3], 1.0, "dm3");
    system_core* core = system_->core();
    k.group = new distance_group_node(&core->geometry_list, 1);
    for (int i = 0; i < 2; ++i)
        (new distance_member_d_node(k.points[i], k.points[2], k.group, &core->d_node_list))->reset();

    // From each kind of start, the notes against the nodes that carry the
    // walk's bit afterwards.
    for (g_node* start : {k.points[0], member, static_cast<g_node*>(v1)}) {
        recording_filter filter(names_);
        std::vector<node_link*> noted;
        filter.noted = &noted;
        start->traverse(&filter, nullptr, 0);
        const std::uint32_t bit = filter.mark.bit();
        ASSERT_NE(bit, 0u);
        std::vector<node_link*> carrying;
        core->geometry_list.for_each_recursive([&](g_node* g) {
            if (g->marks & bit)
                carrying.push_back(g);
        });
        for (node_list* list : {&core->e_node_list, &core->d_node_list, &core->r_node_list})
            list->for_each([&](node_link* n) {
                if (n->marks & bit)
                    carrying.push_back(n);
            });
        std::vector<node_link*> sorted = noted;
        std::sort(sorted.begin(), sorted.end());
        std::sort(carrying.begin(), carrying.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        EXPECT_EQ(sorted, carrying);
        for (node_link* n : {static_cast<node_link*>(k.group), static_cast<node_link*>(k.equation),
                             static_cast<node_link*>(member), static_cast<node_link*>(k.set)})
            EXPECT_NE(std::find(noted.begin(), noted.end(), n), noted.end());
        for (node_link* n : noted)
            n->marks &= ~bit;
        filter.mark.release();
        EXPECT_EQ(core->state_record()->mark_word, 0u);
    }
}

class counting_filter : public traversal_filter {
public:
    int visit(g_node*) override
    {
        ++visited;
        return 1;
    }
    int visited = 0;
};

// Asks the recording filter's questions, and at one node runs a whole walk
// of its own over the same graph under a mark of its own.
class nesting_filter : public recording_filter {
public:
    nesting_filter(const std::map<const void*, std::string>& names, g_node* at_, g_node* from_)
        : recording_filter(names), at(at_), from(from_)
    {
    }
    int visit(g_node* g) override
    {
        if (g == at) {
            counting_filter inner;
            from->traverse(&inner, nullptr, 0);
            from->end_traversal(&inner);
            inner_visits = inner.visited;
        }
        return recording_filter::visit(g);
    }
    g_node* at;
    g_node* from;
    int inner_visits = 0;
};

// A walk started from a filter in the middle of another walk runs to its end
// and leaves the outer walk to go on as it would have gone alone.
TEST_F(graph_walk, a_walk_inside_a_walk_leaves_the_outer_walk_as_it_was)
{
    std::vector<g_node*> p;
    for (int i = 0; i < 6; ++i)
        p.push_back(add<point>(("p" + std::to_string(i)).c_str(), double(i), double(i % 3)));
    for (int i = 0; i + 1 < 6; ++i)
        distance(p[i], p[i + 1], 1.0, "chain");
    distance(p[0], p[3], 3.0, "chord");
    distance(p[2], p[5], 3.0, "chord");
    const std::vector<std::string> alone = walk_from(p[0]);
    for (g_node* at : {p[0], p[2], p[5]}) {
        nesting_filter filter(names_, at, p[4]);
        p[0]->traverse(&filter, nullptr, 0);
        p[0]->end_traversal(&filter);
        EXPECT_EQ(filter.log, alone);
        EXPECT_EQ(filter.inner_visits, 6);
        EXPECT_EQ(system_->core()->state_record()->mark_word, 0u);
    }
}

// A chain of n points, each at a distance from the one before: the walk from
// the first reaches every point, on a thread with a 256 KB stack.
struct chain_walk {
    g_node* start;
    int visited = 0;
};

void* walk_chain(void* p)
{
    auto* w = static_cast<chain_walk*>(p);
    counting_filter filter;
    w->start->traverse(&filter, nullptr, 0);
    w->start->end_traversal(&filter);
    w->visited = filter.visited;
    return nullptr;
}

TEST_F(graph_walk, walks_a_long_chain_on_a_small_stack)
{
    constexpr int n = 20000;
    std::vector<g_node*> chain;
    for (int i = 0; i < n; ++i) {
        chain.push_back(add<point>("chain", double(i), 0.0));
        if (i)
            distance(chain[i - 1], chain[i], 1.0, "link");
    }
    chain_walk w{chain.front()};
    on_small_stack([&] { walk_chain(&w); });
    EXPECT_EQ(w.visited, n);
    EXPECT_EQ(system_->core()->state_record()->mark_word, 0u);
}

}  // namespace
