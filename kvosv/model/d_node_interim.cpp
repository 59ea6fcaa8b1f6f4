// Interim bodies of the d_node operations that the measurement, the
// configuration codes and the rigid classes supply: each answers "nothing".

#include "model/d_node.h"

int d_node::numeric_target(int* type, double* value)
{
    if (type)
        *type = measured_d_type();
    if (value)
        *value = 0.0;
    return 0;
}
void d_node::expected_offset(vector2& out, int) { out.set(0.0, 0.0); }
int d_node::update_help_locations() { return 0; }
int d_node::is_duplicated() { return 0; }
int d_node::rigid_class() { return 0; }
