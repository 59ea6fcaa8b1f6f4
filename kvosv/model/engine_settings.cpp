/*
 * Sets up a system's tolerance block and the process-wide current-system pointers, which start
 * null so that active_settings() falls back to default_settings().
 */
#include "model/engine_settings.h"

system_context_guard* current_system::guard = nullptr;
system_state* current_system::state = nullptr;
void* current_system::application = nullptr;
engine_settings* current_system::settings = nullptr;

engine_settings::engine_settings(double linear, double size) : box(new bounding_box())
{
    bool valid = linear > 1e-20 && linear < 1e20 && size > 1e-10 && size < 1e10;
    if (valid) {
        res_linear = linear;
        res_angular = linear / size;
    } else {
        res_linear = 1e-8;
        res_angular = 1e-11;
    }
    reset_size_tolerance();
}

void engine_settings::reset_size_tolerance()
{
    // With the defaults this is 2.22e-15 x 1e-8 x 0.2 / 1e-11, about 4.4e-13.
    size_tolerance = small_tolerance * res_linear * 0.2 / res_angular;
}

const engine_settings& default_settings()
{
    static const engine_settings defaults(1e-8, 1000.0);
    return defaults;
}
