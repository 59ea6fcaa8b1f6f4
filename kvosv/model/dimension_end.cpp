/*
 * Keeps, for the end of a dimension, a help location for each geometry it refers to, together with
 * a saved copy that can be swapped in. The one-geometry class holds parallel arrays indexed by
 * slot, and the two-geometry class only fills a second slot. Accessors look up the slot of a
 * geometry first; reads of a point or parameter fall back to the base class when there is none,
 * and setters do nothing.
 */
#include "model/dimension_end.h"

#include "model/help_location.h"
#include "model/node_geometry.h"

#include <utility>

void dimension_end::clear_cache()
{
    sense = 0;
    sign_flags = 0;
}

void dimension_end::help_point_on(vector2& out, node_geometry* g)
{
    // out keeps its previous value when g is null or has no frustum geometry, so callers should
    // initialise it.
    frustum_geometry* f = g ? g->as_frustum() : nullptr;
    if (f)
        f->position(out, 1);
}

dimension_end1::dimension_end1(void* application_dimension_, internal_dimension* value_holder_, int d_type_,
                               node_geometry* geometry)
    : dimension_end(application_dimension_, value_holder_, d_type_)
{
    add_location(geometry);
}

dimension_end1::~dimension_end1()
{
    // The second location goes first.
    help_locations[1].reset();
    help_locations[0].reset();
}

void dimension_end1::add_location(node_geometry* g)
{
    // A null geometry still takes a slot, which keeps the second geometry at index 1 whatever the
    // first one was.
    geometries[count_] = g;
    help_locations[count_] = make_help_location(g ? g->as_frustum() : nullptr);
    ++count_;
}

int dimension_end1::slot(node_geometry* g) const
{
    app_geometry* b = g ? g->as_app() : nullptr;
    if (!b)
        return -1;
    for (int i = count_ - 1; i >= 0; --i) {
        app_geometry* a = geometries[i] ? geometries[i]->as_app() : nullptr;
        // Matching goes by the application object, not the node pointer, so another node geometry
        // for the same object finds the slot. Requiring a help location here lets callers
        // dereference it unchecked.
        if (a && help_locations[i] && a->application == b->application)
            return i;
    }
    return -1;
}

void dimension_end1::clear_cache()
{
    // Fetching comes first, so the flags saved below include any change it makes.
    fetch_help_locations();
    for (int i = count_ - 1; i >= 0; --i) {
        if (help_locations[i])
            help_locations[i]->clear_saved();
        saved_engine_set[i] = engine_set[i];
    }
    dimension_end::clear_cache();
}

void dimension_end1::swap_help_locations()
{
    for (int i = count_ - 1; i >= 0; --i) {
        if (help_locations[i])
            help_locations[i]->swap_saved();
        // The flag travels with its location; swapped apart, a parameter would be reported with
        // the wrong origin.
        std::swap(engine_set[i], saved_engine_set[i]);
    }
}

void dimension_end1::save_help_locations()
{
    for (int i = count_ - 1; i >= 0; --i) {
        if (help_locations[i])
            help_locations[i]->clear_saved();
        saved_engine_set[i] = engine_set[i];
    }
}

void dimension_end1::help_point_on(vector2& out, node_geometry* g)
{
    int i = slot(g);
    if (i >= 0)
        help_locations[i]->location(out);
    else
        dimension_end::help_point_on(out, g);
}

int dimension_end1::help_parameter_on(node_geometry* g, double* out)
{
    int i = slot(g);
    if (i < 0)
        return dimension_end::help_parameter_on(g, out);
    if (out)
        *out = help_locations[i]->parameter();
    // The result tells whether set_help_parameter marked the slot, not whether a parameter was
    // found; out may be null.
    return engine_set[i];
}

void dimension_end1::copy_help_location(node_geometry* g, help_location* other)
{
    int i = slot(g);
    if (i < 0 || !other)
        return;
    // The saved side is handled while the current location still holds its old value, which the
    // next call overwrites. The two setters below keep the same order.
    help_locations[i]->keep_saved_location(*other);
    help_locations[i]->set_from(*other);
}

void dimension_end1::set_help_point(node_geometry* g, const vector2& p)
{
    int i = slot(g);
    if (i < 0)
        return;
    help_locations[i]->keep_saved_point(p);
    help_locations[i]->set_location(p);
}

void dimension_end1::set_help_parameter(node_geometry* g, double t)
{
    int i = slot(g);
    if (i < 0)
        return;
    help_locations[i]->keep_saved_parameter(t);
    help_locations[i]->set_parameter(t);
    engine_set[i] = 1;
}

help_location* dimension_end1::help_location_of(node_geometry* g)
{
    int i = slot(g);
    // The end keeps ownership; the pointer must not outlive it.
    return i >= 0 ? help_locations[i].get() : nullptr;
}

dimension_end2::dimension_end2(void* application_dimension_, internal_dimension* value_holder_, int d_type_,
                               node_geometry* geometry1, node_geometry* geometry2)
    : dimension_end1(application_dimension_, value_holder_, d_type_, geometry1)
{
    // The base constructor has already filled slot 0, so this lands in slot 1.
    add_location(geometry2);
}

dimension_end2::~dimension_end2() = default;
