#pragma once
// A request to flip the chirality of a dimension (optionally at one circle
// end), queued in the system's chirality list until the next evaluation
// applies it or a full reset drops it.

#include "containers/node_link.h"

class d_node;
class g_node;

class chirality_record : public node_link {
public:
    // Linked at the front of list.
    chirality_record(d_node* constraint_, g_node* node_, node_list* list);

    // Whether flipping is possible now.
    int applies();
    // Flips when it applies; the evaluation driver runs it.
    int apply();

    d_node* constraint;
    g_node* node;
};

// Dimensions with a value of their own: distance, angle, radius, ... .
int is_valued_d_type(int d_type);
