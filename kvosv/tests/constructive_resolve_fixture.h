#pragma once
// A small sketch built through the SOLV exports, with the analysis of the
// evaluation (reset and prune) run on it, for the resolve tests.

#include "interface/callbacks.h"
#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/system_core.h"
#include "model/system_state.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace resolve_test {

inline int polls = 0;
// The poll (1-based) from which ZEM_abort answers 1; 0 never.
inline int abort_from = 0;
inline int scripted_abort()
{
    ++polls;
    return abort_from && polls >= abort_from ? 1 : 0;
}

class resolve_sketch : public ::testing::Test {
protected:
    void SetUp() override
    {
        polls = abort_from = 0;
        zem_callbacks().abort = scripted_abort;
        system_ = SOLVnewdimsys();
    }
    void TearDown() override
    {
        SOLVdeletedimsys(system_);
        reset_zem_callbacks();
    }
    system_core& core() { return *system_->core(); }
    system_state* state() { return core().state_record(); }

    template <class Record, class... Args>
    g_node* add(Args... args)
    {
        records_.push_back(std::make_unique<Record>(args...));
        return SOLVadd_g(system_, records_.back().get());
    }
    g_node* point_at(double x, double y) { return add<point>(x, y); }
    g_node* line_at(double x, double y, double ux, double uy) { return add<line>(x, y, ux, uy); }
    g_node* fixed(g_node* g)
    {
        SOLVfix(system_, g);
        return g;
    }
    dimension* record(int d_type, double value)
    {
        dimensions_.emplace_back();
        dimensions_.back().d_type = d_type;
        dimensions_.back().value = value;
        return &dimensions_.back();
    }
    d_node* constrain(int d_type, double value, g_node* a, g_node* b)
    {
        return SOLVadd_d(system_, record(d_type, value), a, b);
    }
    r_node* radius(int d_type, double value, g_node* g) { return SOLVadd_r(system_, record(d_type, value), g); }
    // An engine-made constraint (internal d_types), as the model makes its own.
    d_node* internal(int d_type, g_node* a, g_node* b)
    {
        system_context_guard guard(state());
        auto* d = new d_node(nullptr, a, b, &core().internal_d_node_list, d_type);
        d->reset();
        return d;
    }
    // The evaluation's reset of every node and constraint and the labelling
    // of the prune loop. (The prune rules are left out: they retire
    // constraints by the rigid class of their ends.)
    void analyse()
    {
        system_context_guard guard(state());
        ASSERT_TRUE(core().begin_evaluation(1));
        core().identical_label_count = core().assign_identical_labels(core().geometry_list);
        int extra = 0;
        core().assign_direction_labels(core().geometry_list, 0, extra);
    }
    int answer(g_node* g)
    {
        system_context_guard guard(state());
        return g->resolve_node(nullptr, 1);
    }
    int status(g_node* g)
    {
        answer(g);
        return g->solve_state;
    }

    dimension_system* system_ = nullptr;
    std::deque<std::unique_ptr<geometry>> records_;
    std::deque<dimension> dimensions_;
};

}  // namespace resolve_test
