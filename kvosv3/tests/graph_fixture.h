#pragma once
// Hand-built constraint graphs over the test application: geometry nodes and
// application constraints in lists of one system's counters, freed with the
// fixture.

#include "test_application.h"

#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/g_node.h"
#include "model/node_base3.h"
#include "model/node_mark3.h"

#include <gtest/gtest.h>

#include <deque>

// A node the engine made for itself (placed by the engine, not an
// application's geometry).
class engine_g_node : public g_node {
public:
    engine_g_node(void* g, node_list_holder3* list) : g_node(g, list, 0) {}
    int is_engine_node() const override { return 1; }
};

// Public, so that table rows (lambdas given the fixture) can build graphs.
class graph_test : public kit_test {
public:
    ~graph_test() override
    {
        constraints.delete_all();
        geometries.delete_all();
    }

    g_node* add(int kind, vector3 p, vector3 d = {0, 0, 1}, double r = 1.0)
    {
        records.emplace_back(kind, p, d, r);
        return new g_node(&records.back(), &geometries, 0);
    }
    g_node* point(vector3 p) { return add(ZEM3_POINT, p); }
    g_node* line(vector3 p, vector3 d) { return add(ZEM3_LINE, p, d); }
    g_node* plane(vector3 p, vector3 n) { return add(ZEM3_PLANE, p, n); }
    d_node* join(g_node* a, g_node* b, int type, double value = 0.0)
    {
        dimensions.emplace_back(type, value);
        return new d_node(nullptr, a, b, &constraints, &dimensions.back());
    }

    // A constraint made ready for the evaluation (its freedoms counted).
    d_node* tie(g_node* a, g_node* b, int type, double value = 0.0)
    {
        d_node* d = join(a, b, type, value);
        d->reset();
        return d;
    }

    void TearDown() override { EXPECT_EQ(node_mark3::word(), 0u); }

    test_application app;
    std::deque<test_geometry> records;
    std::deque<test_dimension> dimensions;
    core_counters3 counters;
    node_list_holder3 geometries{&counters};
    node_list_holder3 constraints{&counters};
};
