#pragma once
// Problems built through the am classes, analysed by the evaluation's
// analysis run alone (the solving stage does not follow), with the system's
// lists read afterwards.

#include "analysis/analysis_services3.h"
#include "analysis/evaluation_pass3.h"
#include "interface/amDimSys.h"
#include "interface/amGeometry.h"
#include "interface/dimension_system3.h"
#include "interface/system_context3.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/node_mark3.h"
#include "model/set_g_node3.h"
#include "model/system_core3.h"
#include "placement/derived_geometry3.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Counts the placement classifications while it lives: a call that runs a
// new evaluation places the geometry again; one that reuses a kept result
// (a drag step of the same drag, a second balance) does not.
class counting_placement {
public:
    counting_placement()
    {
        count() = 0;
        rigid_solving_hooks().classify = [](node_base3* n, int flag) {
            ++count();
            return n->classify(flag);
        };
    }
    ~counting_placement() { rigid_solving_hooks() = rigid_solving_hooks3(); }
    counting_placement(const counting_placement&) = delete;
    counting_placement& operator=(const counting_placement&) = delete;
    static int& count()
    {
        static int n = 0;
        return n;
    }
    // The classifications since the last call.
    int take()
    {
        const int n = count();
        count() = 0;
        return n;
    }
};

class pipeline_test : public ::testing::Test {
public:
    system_core3& core() { return *sys.zemSystem()->state()->values.core; }

    // What an evaluation does before its analysis run, then the run; the
    // next run (or the system's end) undoes it again.
    void analyse()
    {
        system_context_guard3 guard(sys.zemSystem()->state());
        system_core3& c = core();
        c.reset_evaluation();
        c.analysis_preparation();
        evaluation_pass pass(&c);
        pass.run();
        c.phase = 1;
    }

    // Into the engine and into the set.
    void put(amCSet& set, amCGeometry& g)
    {
        g.addToZem(&sys);
        set.add(&g);
    }
    // Into the engine as a rigid part of its own (constraints between two
    // members of one set hold by the set's rigidity and are set aside).
    void part(amCGeometry& g)
    {
        parts.push_back(std::make_unique<amCSet>(&sys));
        put(*parts.back(), g);
    }
    static g_node* node(amCGeometry& g) { return g.zemGeometry(); }
    static d_node* node(amConstraint& c) { return c.zemDim(); }

    std::vector<d_node*> constraints()
    {
        std::vector<d_node*> out;
        for (node_link3* l : core().constraints.snapshot())
            if (d_node* d = static_cast<constraint_node3*>(l)->as_d_node())
                out.push_back(d);
        return out;
    }
    // The engine's own constraints between a and b (either way round).
    std::vector<d_node*> internal_between(const g_node* a, const g_node* b)
    {
        std::vector<d_node*> out;
        for (d_node* d : constraints())
            if (d->is_internal() && ((d->first_own() == a && d->second_own() == b) ||
                                     (d->first_own() == b && d->second_own() == a)))
                out.push_back(d);
        return out;
    }
    bool in_geometry_list(const g_node* g)
    {
        bool found = false;
        core().geometry.for_each([&](node_link* l) { found = found || l == g; });
        return found;
    }
    static bool suspended(const d_node* d) { return d->first_end->state == entry_suspended; }
    static bool parked(const d_node* d) { return d->ends_set_aside() != 0; }

    void TearDown() override
    {
        EXPECT_EQ(node_mark3::word(), 0u);
        EXPECT_EQ(system_context_guard3::top(), nullptr);
    }

    amDimSys sys;
    std::vector<std::unique_ptr<amCSet>> parts;
};
