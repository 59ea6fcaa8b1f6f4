#pragma once
// The geometry a term measures at each end of a dimension.

#include "geometry/geometry_object_curves.h"
#include "geometry/plain_geometry.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"

#include <optional>

// End i (0 first, 1 second) of d: the node its incidence entry sits on, or,
// when that is a rigid set, the member geometry the dimension was made on
// (its derivatives reach the set's freedoms through the set chain).
inline g_node* end_geometry(d_node* d, int i)
{
    if (!d)
        return nullptr;
    g_node* at = i == 0 ? d->first_g_node() : d->second_g_node();
    g_node* own = i == 0 ? d->first_node : d->second_node;
    if (at && own && at != own && at->kind() == ZEM_SET && own->top_node() == at)
        return own;
    return at;
}

// The geometry an incidence entry sits on: a set's member itself, where the
// entry's node query answers the set.
inline g_node* entry_geometry(const incidence_entry* e)
{
    return e && e->owner_list() ? e->owner_list()->owner : nullptr;
}

// The evaluator of a parametric-curve node; none for other nodes (an ellipse
// is evaluated from its values).
struct node_curve {
    std::optional<object_curve_evaluator> curve;

    explicit node_curve(g_node* g)
    {
        if (g && g->kind() == ZEM_PARAMETRIC && g->frustum())
            curve.emplace(*g->frustum());
    }
    const curve_evaluator* get() const { return curve ? &*curve : nullptr; }
};

// The values the rows read of g: its geometry as seen, a parametric curve
// with its own direction.
plain_geometry values_of_node(g_node* g);

// The form of row i of a two-ended dimension_term between geometries of the
// given types (the measured type decides the angle rows). The residual, the
// Jacobian and the curvature of a row all follow this one choice.
enum class dimension_row_form {
    none,            // no row: residual 0, no columns
    angle,           // k (angle(dir 1, dir 2) - target)
    position,        // coordinate i of p1 - p2
    radius,          // radius 1 - radius 2
    point_distance,  // |p1 - p2| - target
    point_line,      // U cross(p - q, d) - target, the point first
    line_point,      // the same, the line first
    line_line,       // U cross(q2 - q1, d1) - target
    curve            // a curve end: the curve rows decide
};
dimension_row_form dimension_row_form_of(d_node* d, int type1, int type2);

// Whether a dimension_term row of d_type between geometries of these types is
// the curve measure at the closest parameters (P-K and K-P but a concentric,
// L-K and K-L but the angular types, K-K distances and tangencies).
bool curve_measured_row(int d_type, int type1, int type2);
// The closest parameters of the curve ends of d (0 for other ends), searched
// from the dimension's end data as the row's residual searches them.
void searched_curve_parameters(d_node* d, g_node* const ends[2], const plain_geometry v[2], double t[2]);

// The parameter of a chain's curve closest to the point it holds, searched
// from the coincidence's end data as the chain rows search it.
double searched_chain_parameter(g_node* curve, g_node* towards, d_node* link);

// The side sign U of a dimension's rows: -1 when it recorded side 2.
double dimension_side_sign(d_node* d);
