#pragma once
// A stand-in for the rigid-set solving, installed through the engine's hooks
// for the length of a test: every node is ready at once and placed as it
// comes (status 7, into the placed list, with the freedoms it has), and one
// chosen node receives a given motion whenever it is positioned. It drives the
// evaluation drivers (kept results, undo, reports, balance, drags) before the
// analysis places anything itself.

#include "analysis/analysis_services3.h"
#include "model/g_node.h"
#include "model/node_base3.h"
#include "placement/rigid_transform3.h"

class placing_stand_in {
public:
    placing_stand_in()
    {
        current() = this;
        rigid_solving_hooks3& h = rigid_solving_hooks();
        h.classify = [](node_base3*, int) { return 4; };
        h.solve = [](node_base3* n, node_list_holder3* placed, node_list_holder3*, int* freedoms) {
            n->set_status(7);
            n->move(placed, nullptr);
            if (g_node* g = n->as_g_node(); g && freedoms && !g->is_fixed())
                *freedoms += g->dof();
            ++current()->solved;
            return 1;
        };
        h.evaluate = [](node_base3* n, int, int) {
            placing_stand_in* self = current();
            if (g_node* g = n->as_g_node(); g && g == self->chosen)
                g->geometry.set_transform(self->motion);
            n->set_status(9);
            return 1;
        };
    }
    ~placing_stand_in()
    {
        rigid_solving_hooks() = rigid_solving_hooks3();
        current() = nullptr;
    }
    placing_stand_in(const placing_stand_in&) = delete;
    placing_stand_in& operator=(const placing_stand_in&) = delete;

    g_node* chosen = nullptr;
    rigid_transform3 motion;
    int solved = 0;

private:
    static placing_stand_in*& current()
    {
        static placing_stand_in* p = nullptr;
        return p;
    }
};
