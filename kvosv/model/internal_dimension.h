#pragma once
// An engine-made dimension record: a d_type and a value the engine sets. A
// dimension end holding one reads its value from it instead of asking the
// application. The plain kind provides no help places and no direction; the
// directed and help-point kinds of the evaluation override those queries.

#include "model/vector2.h"

class g_node;
class help_location;
class node_geometry;

class internal_dimension {
public:
    internal_dimension(int d_type_, double value_) : d_type(d_type_), value(value_) {}
    virtual ~internal_dimension() = default;
    internal_dimension(const internal_dimension&) = delete;
    internal_dimension& operator=(const internal_dimension&) = delete;

    // Nonzero when the record itself provides the help place of g.
    virtual int provides_help_location(help_location*, node_geometry*) { return 0; }
    // ZEM_dir_type code with its direction or line; the plain kind is not directed.
    virtual int directed_distance(vector2*, g_node**) { return 0; }
    // Whether the record carries help points on its ends.
    virtual int has_help_points() { return 0; }

    int d_type;
    double value;
};
