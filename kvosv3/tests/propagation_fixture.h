#pragma once
// Graphs for the propagation passes: directed geometries each in a rigid
// class of its own, the system's class registry and constraint list current
// while a test runs.

#include "graph_fixture.h"

#include "analysis/propagation3.h"
#include "model/engine_context3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"

class propagation_test : public graph_test {
public:
    propagation_test()
    {
        current_context3().constraint_list = &constraints;
        current_context3().classes = &registry;
        context.geometries = &geometries;
        context.constraints = &constraints;
    }
    ~propagation_test() override
    {
        current_context3().constraint_list = nullptr;
        current_context3().classes = nullptr;
        current_context3().pairs = nullptr;
    }

    // A directed geometry in the rigid class given, or in a new one.
    g_node* directed(int kind, vector3 p, vector3 d, rigid_class3* c = nullptr)
    {
        g_node* g = add(kind, p, d);
        new class_member3(c ? c : registry.make_class(), g);
        return g;
    }
    g_node* determined(g_node* g)
    {
        g->negate_freedoms();
        return g;
    }
    // Attached perpendiculars on g.
    static int perpendiculars_on(g_node* g)
    {
        int n = 0;
        for (incidence_entry3_iterator it(g->incidence()); it.current(); it.next())
            n += it.current()->constraint->kind() == ZEM3_PERPENDICULAR ? 1 : 0;
        return n;
    }

    // A free rigid set, and a member of it in a rigid class of its own.
    set_g_node3* set()
    {
        records.emplace_back(ZEM3_SET, vector3{}, vector3{0, 0, 1}, 1.0, ZEM3_DOF_GEOMETRIES_ONLY);
        auto* s = new set_g_node3(&records.back(), &geometries, 0);
        s->reset_for_evaluation();
        return s;
    }
    g_node* member(set_g_node3* s, int kind, vector3 p, vector3 d)
    {
        g_node* g = add(kind, p, d);
        g->reset_for_evaluation();
        s->join_set(g);
        new class_member3(registry.make_class(), g);
        return g;
    }
    // A constraint with an alignment, made ready for the evaluation.
    d_node* aligned(g_node* a, g_node* b, int type, int alignment)
    {
        dimensions.emplace_back(type, 0.0, alignment);
        d_node* d = new d_node(nullptr, a, b, &constraints, &dimensions.back());
        d->reset();
        return d;
    }

    class_registry3 registry;
    propagation_context context;
};

// One graph per table row, built apart from the test's own fixture.
class row_graph : public propagation_test {
public:
    void TestBody() override {}
};
