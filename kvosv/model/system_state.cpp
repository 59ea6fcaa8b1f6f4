/*
 * Tallies one system's geometries and dimensions by kind and creates the settings and label pairs
 * it owns. Counting only adds, so reset_counters must run before a recount.
 */
#include "model/system_state.h"

#include "model/label_pair_set.h"

system_state::system_state(void* app, double res_linear, double size)
    : label_pairs(new label_pair_set), application(app), settings(new engine_settings(res_linear, size))
{
}

// Defined here because unique_ptr needs the complete label_pair_set to delete it, and the header
// only declares that class.
system_state::~system_state() = default;

void system_state::reset_counters()
{
    fixed_geometries = frozen_geometries = variables = 0;
    circles = ellipses = parametrics = 0;
    tangent_constraints = symmetry_constraints = 0;
    equal_radius_constraints = equal_distance_constraints = 0;
}

void system_state::count_geometry_kind(int kind)
{
    if (kind == 2)
        ++circles;
    else if (kind == 3)
        ++ellipses;
    else if (kind == 4)
        ++parametrics;
}

void system_state::count_d_type(int d_type)
{
    if (d_type == 7)
        ++tangent_constraints;
    else if (d_type == 9 || d_type == 14)
        ++symmetry_constraints;
    else if (d_type == 12)
        ++equal_radius_constraints;
    else if (d_type == 13)
        ++equal_distance_constraints;
}
