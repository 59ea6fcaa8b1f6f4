#pragma once
// Geometry records for placement sets: application geometry of the test
// application wrapped in records, with rigid class numbers where a case needs
// directions of one class.

#include "test_application.h"

#include "model/geometry_cache3.h"
#include "placement/carriers3.h"
#include "placement/placement_set.h"

#include <deque>

class placement_test : public kit_test {
public:
    geometry_cache3* record(int kind, vector3 p, vector3 d = {0, 0, 1}, double r = 1.0, int class_number = 0)
    {
        const double l = d.length();
        geometries.emplace_back(kind, p, l > 0 ? (1.0 / l) * d : d, r);
        records.emplace_back(&geometries.back(), 0);
        records.back().set_label(1, class_number);
        return &records.back();
    }
    geometry_cache3* point(vector3 p) { return record(ZEM3_POINT, p); }
    test_geometry& geometry_of(geometry_cache3* r) { return *static_cast<test_geometry*>(r->geometry()); }
    // Moves the application geometry of a point record (its level-1
    // placement back to the identity).
    void put(geometry_cache3* r, const vector3& p)
    {
        geometry_of(r).point = p;
        r->reset_all_transforms();
    }

    test_application app;
    std::deque<test_geometry> geometries;
    std::deque<geometry_cache3> records;
};
