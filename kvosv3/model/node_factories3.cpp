/*
 * Makes the internal constraints between two geometries, each wrapped around a new
 * internal_dimension3 with value 0.0. The add methods of g_node pick a type and an alignment, some
 * of them after testing the present placement, and pass both to d_node_factory3::make. They then
 * call set_solved(1, 0) on the result and answer 1, or answer 0 with nothing made when the
 * placement does not fit. The grouped and multi variants build their own node classes directly.
 */
#include "model/node_factories3.h"

#include "analysis/analysis_services3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "placement/derived_geometry3.h"

d_node* d_node_factory3::make(g_node* a, g_node* b, int k, node_list_holder3* owner, int w, d_node* origin)
{
    auto* internal = new internal_dimension3(k, 0.0, w, 0);
    d_node* d;
    // An internal multi node as origin still takes the second branch, while a plain internal
    // origin is dropped and never handed to the new node.
    if (!origin || (origin->is_internal() && !origin->as_multi()))
        d = new d_node(internal, a, b, owner, nullptr);
    else
        d = new multi_d_node3(internal, a, b, owner, origin);
    d->reset();
    return d;
}

d_node* d_node_factory3::make_grouped(g_node* a, g_node* b, node_list_holder3* owner, int k)
{
    auto* d = new grouped_d_node3(new internal_dimension3(k, 0.0, 0, 0), a, b, owner);
    d->reset();
    d->refresh_member_value();
    return d;
}

int alignment_for(const g_node& a, const g_node& b, int k)
{
    if (!joins_same_kind(a, b, k))
        return ZEM3_ALIGNMENT_NOT_SPECIFIED;
    return a.geometry.direction_opposed(b.geometry) ? ZEM3_ALIGNMENT_ANTI_ALIGN : ZEM3_ALIGNMENT_ALIGN;
}

d_node* g_node::make_join(g_node* other, int d_type, node_list_holder3* owner, d_node* origin)
{
    return d_node_factory3::make(this, other, d_type, owner, 0, origin);
}

d_node* g_node::make_multi_join(g_node* other, int d_type, node_list_holder3* owner, pointer_stack3& entries)
{
    auto* d = new multi_d_node3(new internal_dimension3(d_type, 0.0, 0, 0), this, other, owner, entries);
    d->reset();
    return d;
}

int g_node::add_coincident_or_concentric(g_node* other, node_list_holder3* owner)
{
    // The type is settled first because alignment_for depends on it.
    const int k = neither_is_plane(*this, *other) ? ZEM3_CONCENTRIC : ZEM3_COINCIDENT;
    d_node_factory3::make(this, other, k, owner, alignment_for(*this, *other, k), nullptr)->set_solved(1, 0);
    return 1;
}

int g_node::add_parallel(g_node* other, node_list_holder3* owner)
{
    d_node_factory3::make(this, other, ZEM3_PARALLEL, owner, alignment_for(*this, *other, ZEM3_PARALLEL), nullptr)
        ->set_solved(1, 0);
    return 1;
}

int g_node::add_coincidence(g_node* other, node_list_holder3* owner)
{
    // The alignment stays 0 unless the concentric type is chosen, so a coincidence made here
    // carries none, even between two planes.
    int k = ZEM3_COINCIDENT, w = 0;
    if (!geometry.coincides_with(0, other->geometry, 0)) {
        // Coincident only as axes or centres: concentric, unless a plane.
        if (!geometry.coincides_with(1, other->geometry, 1))
            return 0;
        if (neither_is_plane(*this, *other)) {
            k = ZEM3_CONCENTRIC;
            w = alignment_for(*this, *other, k);
        }
    }
    d_node_factory3::make(this, other, k, owner, w, nullptr)->set_solved(1, 0);
    return 1;
}

int g_node::add_perpendicular(g_node* other, node_list_holder3* owner)
{
    // add_parallel has no such test of the present directions.
    if (!geometry.directions_perpendicular(other->geometry))
        return 0;
    d_node_factory3::make(this, other, ZEM3_PERPENDICULAR, owner, 0, nullptr)->set_solved(1, 0);
    return 1;
}
