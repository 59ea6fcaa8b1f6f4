#pragma once
// A system whose geometry nodes give the geometry objects the tests work on:
// records made here, added through SOLVadd_g, the system current for the
// length of the test in a chosen node-transform mode.

#include "interface/dimension_system.h"
#include "interface/journal_stream.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/system_core.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class geometry_objects_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        system_ = SOLVnewdimsys();
        guard_ = std::make_unique<system_context_guard>(system_->core()->state_record());
    }
    void TearDown() override
    {
        guard_.reset();
        SOLVdeletedimsys(system_);
    }

    // A record kept until the system is gone.
    template <class R, class... A>
    R& record(A... args)
    {
        records_.push_back(std::make_unique<R>(args...));
        return static_cast<R&>(*records_.back());
    }
    frustum_geometry& add(geometry& r)
    {
        g_node* n = SOLVadd_g(system_, &r);
        EXPECT_NE(n, nullptr);
        return *n->frustum();
    }
    template <class R, class... A>
    frustum_geometry& add_new(A... args)
    {
        return add(record<R>(args...));
    }
    // Geometry objects added afterwards ask the application on every call.
    void caching_off() { system_->core()->cache_frustum = 0; }
    void mode(int m) { current_system::settings->node_transform_mode = m; }
    // Callbacks made so far (each frustum call site counts one).
    static int callbacks() { return journal_stream::current()->call_counter; }

    dimension_system* system_ = nullptr;
    std::unique_ptr<system_context_guard> guard_;
    std::vector<std::unique_ptr<geometry>> records_;
};
