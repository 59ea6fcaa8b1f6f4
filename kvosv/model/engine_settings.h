#pragma once
// The tolerance block of one system, and the process-wide pointers to the
// system a public call is working on.

#include "model/bounding_box.h"

#include <memory>

struct engine_settings {
    double res_linear = 1e-8;
    double res_angular = 1e-11;
    double size_tolerance = 0.0;
    double small_tolerance = 2.220446049250313e-15;
    int node_transform_mode = 1;
    int saved_transform_mode = 0;
    double angle_scale = 0.0;
    std::unique_ptr<bounding_box> box;

    // Validates the pair: res_linear must lie strictly between 1e-20 and 1e20 and
    // size strictly between 1e-10 and 1e10, else both fall back to 1e-8 and 1e-11.
    engine_settings(double res_linear, double size);
    engine_settings(const engine_settings&) = delete;
    engine_settings& operator=(const engine_settings&) = delete;

    // small tolerance x res_linear x 0.2 / res_angular.
    void reset_size_tolerance();
};

class system_context_guard;
struct system_state;

// The process-wide current-system variables. Calls on any systems are
// serialised by the host; nested calls stack their guards.
struct current_system {
    static system_context_guard* guard;
    static system_state* state;
    static void* application;
    static engine_settings* settings;
};

// The block with the default resolution.
const engine_settings& default_settings();

// The current system's settings, or the default block when no system is
// current (value code used outside any system keeps working). Inline: the
// geometry reads it on every position and transform.
inline const engine_settings& active_settings()
{
    return current_system::settings ? *current_system::settings : default_settings();
}
