#pragma once
// A system made current for the test, with helpers that build geometry nodes
// and d_nodes directly on its lists.

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "model/d_node.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "numeric/subsystem/numeric_subsystem.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

class numeric_graph_fixture : public ::testing::Test {
protected:
    void SetUp() override { guard_ = std::make_unique<system_context_guard>(core()->state_record()); }
    void TearDown() override
    {
        release();
        EXPECT_EQ(core()->state_record()->mark_word, 0u) << "a walk kept a mark";
        guard_.reset();
    }
    // What the test made that must go while the system is still current.
    virtual void release() {}
    system_core* core() { return system_.core(); }
    const engine_settings& settings() { return active_settings(); }
    double res_size() { return settings().res_linear / settings().res_angular; }
    g_node* node(std::unique_ptr<geometry> record)
    {
        records_.push_back(std::move(record));
        return core()->add_g(records_.back().get());
    }
    g_node* point_at(double x, double y) { return node(std::make_unique<point>(x, y)); }
    d_node* link(g_node* a, g_node* b, int d_type)
    {
        auto* d = new d_node(nullptr, a, b, &core()->d_node_list, d_type);
        d->reset();
        return d;
    }

    dimension_system system_;
    std::unique_ptr<system_context_guard> guard_;
    std::vector<std::unique_ptr<geometry>> records_;
};

// The fixture with one numeric subsystem made on demand and released while
// the system is current.
class numeric_subsystem_fixture : public numeric_graph_fixture {
protected:
    void release() override { subsystem_.reset(); }
    numeric_subsystem& subsystem()
    {
        if (!subsystem_)
            subsystem_ = std::make_unique<numeric_subsystem>(nullptr, 0);
        return *subsystem_;
    }
    term_list* active() { return &subsystem().active_terms; }
    // Member entries whose freedoms are the variables 0, 1, 2, ... in order;
    // answers the number of variables.
    int number_in_order(std::initializer_list<g_node*> nodes)
    {
        numeric_subsystem& s = subsystem();
        s.members.assign(nodes.size(), numeric_geometry_entry());
        int i = 0, next = 0;
        for (g_node* g : nodes) {
            numeric_geometry_entry& e = s.members[i++];
            e.init(g, numeric_subsystem::freedom_count(g->kind()), 0);
            for (int f = 0; f < e.freedom_count(); ++f)
                e.variable_slot(f) = next++;
            g->numeric_entry = &e;
        }
        return next;
    }

    std::unique_ptr<numeric_subsystem> subsystem_;
};

// A subsystem whose part the test gives instead of gathering it.
class given_part : public numeric_subsystem {
public:
    given_part(std::initializer_list<g_node*> nodes, std::initializer_list<constraint_node*> cs,
               std::initializer_list<g_node*> boundary_nodes = {})
        : numeric_subsystem(nullptr, 0)
    {
        for (g_node* g : nodes) {
            members.emplace_back();
            members.back().node = g;
        }
        for (constraint_node* c : cs) {
            constraints.emplace_back();
            constraints.back().constraint = c;
        }
        for (g_node* g : boundary_nodes) {
            boundary.emplace_back();
            boundary.back().node = g;
        }
    }
    void collect_members() override {}
};
