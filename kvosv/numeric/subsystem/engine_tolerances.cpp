/*
 * Wraps two settings values as tolerance sources: captureless callbacks that read
 * active_settings() whenever they are called and ignore their null context.
 */
#include "numeric/subsystem/engine_tolerances.h"

#include "model/engine_settings.h"

tolerance_source engine_small_tolerance()
{
    return {[](const void*) { return active_settings().small_tolerance; }, nullptr};
}

tolerance_source engine_second_tolerance()
{
    return {[](const void*) { return active_settings().res_angular; }, nullptr};
}

rank_tolerances engine_rank_tolerances() { return {engine_small_tolerance(), engine_second_tolerance()}; }
