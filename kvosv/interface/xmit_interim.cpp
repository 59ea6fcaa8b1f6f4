// Interim answers of the dimension queries the transmit file makes: no help
// point, no direction, the d_type as measured, the application's value.

#include "interface/xmit_interim.h"

#include "interface/frustum.h"
#include "model/d_node.h"
#include "model/dimension_end.h"

int interim_help_point(d_node*, frustum_geometry*, vector2&) { return 0; }

int interim_measured_d_type(d_node* d) { return d->d_type; }

int interim_directed_kind(d_node*, vector2&, g_node*&) { return 0; }

double interim_end_value(constraint_node* c)
{
    return c->end_object && c->end_object->application_dimension ? frustum::dimension_value(c->end_object->application_dimension) : 0.0;
}

g_node* interim_kind_node(d_node*, int) { return nullptr; }
