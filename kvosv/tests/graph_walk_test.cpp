// The one graph walk (g_node::traverse and the constraints' traverse_ends):
// the order in which it asks its filter every question on a sketch with many
// kinds of step (incidence entries, a variable bound to a distance and one to
// a radius, an equation over both, a set entered through its member and left
// to its owner), held against the order the depth-first walk gave when these
// lines were written; and a walk along a chain far longer than a small stack
// could hold in recursion.

#include "tests/geometry_objects_fixture.h"
#include "small_stack.h"

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/set_g_node.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "model/traversal_filter.h"
#include "model/v_node.h"

#include <gtest/gtest.h>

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

// A chain of n points, each at a distance from the one before: the walk from
// the first reaches every point, on a thread with a 256 KB stack.
struct chain_walk {
    g_node* start;
    int visited = 0;
};

class counting_filter : public traversal_filter {
public:
    int visit(g_node*) override
    {
        ++visited;
        return 1;
    }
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
