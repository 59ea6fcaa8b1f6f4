#pragma once
// Per-system counters, the system's settings and its traversal mark word.

#include "model/engine_settings.h"

#include <cstdint>
#include <memory>

class label_pair_set;

struct system_state {
    int fixed_geometries = 0;
    int frozen_geometries = 0;
    int variables = 0;
    int circles = 0;
    int ellipses = 0;
    int parametrics = 0;
    int tangent_constraints = 0;
    int symmetry_constraints = 0;
    int equal_radius_constraints = 0;
    int equal_distance_constraints = 0;
    std::unique_ptr<label_pair_set> label_pairs;
    void* application = nullptr;
    std::unique_ptr<engine_settings> settings;
    std::uint32_t mark_word = 0;
    // Requests for a mark that found all 14 bits held; the evaluation tests it
    // and abandons rather than walk with a mark that marks nothing.
    int refused_marks = 0;

    system_state(void* application, double res_linear, double size);
    ~system_state();
    system_state(const system_state&) = delete;
    system_state& operator=(const system_state&) = delete;

    void reset_counters();
    // 2, 3 and 4 count circles, ellipses and parametrics.
    void count_geometry_kind(int kind);
    void count_d_type(int d_type);
};
