#pragma once
// Systems driven through their public members over the test application:
// the fixture owns the systems (deleted before the application and the
// records they point at) and checks that no call left a frame or a mark.

#include "test_application.h"

#include "interface/dimension_system3.h"
#include "interface/system_context3.h"
#include "model/node_mark3.h"
#include "model/system_core3.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

// Public, so that table rows (lambdas given the fixture) can use it.
class system_test : public kit_test {
public:
    ZEM3_dimension_system& make_system(void* application = nullptr, double resolution = 1e-8, double size = 1000.0)
    {
        systems.push_back(std::make_unique<ZEM3_dimension_system>());
        systems.back()->ZEM3_new_dimension_system2(application, resolution, size);
        return *systems.back();
    }
    test_geometry* geometry(int kind, vector3 p = {}, vector3 d = {0, 0, 1}, double r = 1.0)
    {
        records.emplace_back(kind, p, d, r);
        return &records.back();
    }
    test_dimension* dimension(int type, double value = 0.0)
    {
        dimensions.emplace_back(type, value);
        return &dimensions.back();
    }
    static system_core3& core(const ZEM3_dimension_system& s) { return *s.state()->values.core; }
    int reports_of(const std::string& name, const void* object) const
    {
        int n = 0;
        for (const test_report& r : app.reports)
            n += r.name == name && r.object == object ? 1 : 0;
        return n;
    }

    void TearDown() override
    {
        systems.clear();
        EXPECT_EQ(system_context_guard3::top(), nullptr);
        EXPECT_EQ(node_mark3::word(), 0u);
    }

    test_application app;
    std::deque<test_geometry> records;
    std::deque<test_dimension> dimensions;
    std::vector<std::unique_ptr<ZEM3_dimension_system>> systems;
};
