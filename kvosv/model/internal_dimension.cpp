/*
 * Supplies the engine's own dimension records and passes them to the application's autodimension
 * callbacks, first to be weighed and then to be reported. Each kind of record fills in what it
 * knows, a direction, a reference line or help places, and sends null or 0.0 for the rest.
 * Geometries are handed over as the application's own pointers. The directed and help-point kinds
 * share one plain part through virtual inheritance, so the class that combines them sets the type
 * and value itself.
 */
#include "model/internal_dimension.h"

#include "interface/frustum.h"
#include "interface/zem_codes.h"
#include "model/help_location.h"
#include "model/node_geometry.h"

namespace {

// Null when there is no geometry or when it has no application side, and the callbacks then
// receive that null.
void* host_of(node_geometry* g)
{
    app_geometry* a = g ? g->as_app() : nullptr;
    return a ? a->application : nullptr;
}

// The help point or parameter a location gives for a geometry of its kind:
// circles and ellipses a point, parametric curves a parameter, the others
// nothing. Both outputs are cleared first, so an unknown kind hands over
// neither a stale buffer nor a stale parameter.
void help_place_of(help_location* location, node_geometry* g, vector2** point, double* parameter)
{
    // *point is both input and output: it comes in addressing the caller's buffer and goes out
    // null unless a point was written. The address must be saved before the clearing below, or the
    // buffer would be lost.
    vector2* buffer = point ? *point : nullptr;
    if (point)
        *point = nullptr;
    if (parameter)
        *parameter = 0.0;
    if (!g || !location)
        return;
    switch (g->type) {
    case ZEM_CIRCLE:
    case ZEM_ELLIPSE:
    case geometry_type_circle_variant:
        // Without a buffer there is nowhere to write, so *point stays null even though the
        // geometry has a help point.
        if (buffer && point) {
            location->location(*buffer);
            *point = buffer;
        }
        break;
    case ZEM_PARAMETRIC:
        if (parameter)
            *parameter = location->parameter();
        break;
    default:
        break;
    }
}

// The help places of both ends, each into its own buffer.
struct help_places {
    // p1 and p2 start at this object's own buffers and are set to null by the help-point calls
    // where an end has no point. With a circle at end 1 and a parametric curve at parameter 0.4 at
    // end 2, p1 addresses buffer1, t1 is 0.0, p2 is null and t2 is 0.4. The pointers hold only
    // while the object lives.
    vector2 buffer1, buffer2;
    vector2* p1 = &buffer1;
    vector2* p2 = &buffer2;
    double t1 = 0.0, t2 = 0.0;
    help_places(internal_dimension& d, node_geometry* g1, node_geometry* g2)
    {
        d.help_point1(g1, &p1, &t1);
        d.help_point2(g2, &p2, &t2);
    }
};

}  // namespace

// internal_dimension

double internal_dimension::weight(node_geometry* g1, node_geometry* g2)
{
    return frustum::autodim_weight(d_type, value, host_of(g1), host_of(g2), nullptr, nullptr, 0.0, 0.0);
}

void internal_dimension::report(g_node* n1, g_node* n2, node_geometry* g1, node_geometry* g2)
{
    frustum::automatic_dimension(d_type, value, n1, n2, host_of(g1), host_of(g2), nullptr, nullptr, 0.0, 0.0);
}

// internal_directed_dimension

internal_directed_dimension::internal_directed_dimension(const vector2& direction_)
    : kind_(ZEM_FIXED_DIRECTION), direction(direction_)
{
}

// Leaves d_type and value at 0 and line_geometry null; the longer line constructor below sets
// them.
internal_directed_dimension::internal_directed_dimension(int kind, g_node* line) : kind_(kind), line_node(line) {}

internal_directed_dimension::internal_directed_dimension(int kind, double value_, const vector2& direction_)
    : internal_dimension(ZEM_DISTANCE, value_), kind_(kind), direction(direction_)
{
}

internal_directed_dimension::internal_directed_dimension(int kind, double value_, g_node* line,
                                                         node_geometry* line_geometry_)
    : internal_dimension(ZEM_DISTANCE, value_), kind_(kind), line_node(line), line_geometry(host_of(line_geometry_))
{
}

double internal_directed_dimension::weight(node_geometry* g1, node_geometry* g2)
{
    // Direction and line exclude each other here: direction_vector() gives null as soon as a line
    // node is set.
    return frustum::autodim_dir_weight(directed_kind(), value, host_of(g1), host_of(g2), direction_vector(),
                                       direction_line_geometry(), nullptr, nullptr, 0.0, 0.0);
}

void internal_directed_dimension::report(g_node* n1, g_node* n2, node_geometry* g1, node_geometry* g2)
{
    frustum::automatic_dir_dimension(directed_kind(), value, n1, n2, host_of(g1), host_of(g2), direction_vector(),
                                     direction_line(), direction_line_geometry(), nullptr, nullptr, 0.0, 0.0);
}

int internal_directed_dimension::directed_distance(vector2* out, g_node** line)
{
    // Just the output that fits the kind is written, and the other keeps the caller's value, so
    // the returned kind tells which one to read.
    if (kind_ == ZEM_FIXED_DIRECTION) {
        if (out)
            *out = direction;
    } else if (kind_ == ZEM_PERPENDICULAR_TO_LINE || kind_ == ZEM_PARALLEL_TO_LINE) {
        if (line)
            *line = line_node;
    }
    return kind_;
}

// internal_help_point_dimension

internal_help_point_dimension::internal_help_point_dimension(double value_)
    : internal_dimension(ZEM_DISTANCE, value_)
{
}

internal_help_point_dimension::internal_help_point_dimension(int d_type_) : internal_dimension(d_type_, 0.0) {}

internal_help_point_dimension::~internal_help_point_dimension()
{
    // Both ends may hold the same location, which must then be deleted once.
    delete location1;
    if (location2 != location1)
        delete location2;
}

void internal_help_point_dimension::set_attachment(help_location* location, node_geometry* g)
{
    // The old location is deleted unless it is being set again or the second end still holds it.
    // If both ends hold L and the first is given M, L survives for the second end and is released
    // with it.
    if (location1 != location && location1 != location2)
        delete location1;
    location1 = location;
    geometry1 = g;
}

void internal_help_point_dimension::set_second_attachment(help_location* location, node_geometry* g)
{
    // Mirrors the first end: a location shared with location1 stays alive when it is replaced
    // here.
    if (location2 != location && location2 != location1)
        delete location2;
    location2 = location;
    geometry2 = g;
}

void internal_help_point_dimension::help_point1(node_geometry* g, vector2** point, double* parameter)
{
    help_place_of(location1, g, point, parameter);
}

void internal_help_point_dimension::help_point2(node_geometry* g, vector2** point, double* parameter)
{
    help_place_of(location2, g, point, parameter);
}

int internal_help_point_dimension::copy_help_location(help_location* target, node_geometry* g)
{
    help_location* source = nullptr;
    // When both ends lie on the same geometry, the first end's location is the one copied.
    if (g && g == geometry1)
        source = location1;
    else if (g && g == geometry2)
        source = location2;
    else
        return 0;
    // A null target turns the call into a plain query, and a matching end without a location still
    // answers 1 while the target stays unchanged.
    if (target && source)
        target->set_from_location(*source);
    return 1;
}

double internal_help_point_dimension::weight(node_geometry* g1, node_geometry* g2)
{
    // Both help places are worked out before the callback, each from the geometry passed for its
    // end, which need not be the one stored with the attachment.
    help_places h(*this, g1, g2);
    return frustum::autodim_weight(d_type, value, host_of(g1), host_of(g2), h.p1, h.p2, h.t1, h.t2);
}

void internal_help_point_dimension::report(g_node* n1, g_node* n2, node_geometry* g1, node_geometry* g2)
{
    help_places h(*this, g1, g2);
    frustum::automatic_dimension(d_type, value, n1, n2, host_of(g1), host_of(g2), h.p1, h.p2, h.t1, h.t2);
}

// internal_directed_help_point_dimension

internal_directed_help_point_dimension::internal_directed_help_point_dimension(int kind, double value_,
                                                                               const vector2& direction_)
    : internal_dimension(ZEM_DISTANCE, value_)
{
    kind_ = kind;
    direction = direction_;
}

internal_directed_help_point_dimension::internal_directed_help_point_dimension(int kind, double value_,
                                                                               g_node* line,
                                                                               node_geometry* line_geometry_)
    : internal_dimension(ZEM_DISTANCE, value_)
{
    kind_ = kind;
    line_node = line;
    // Just the application's pointer is kept, taken at construction, so a later change of the
    // geometry's application pointer is not followed.
    line_geometry = host_of(line_geometry_);
}

double internal_directed_help_point_dimension::weight(node_geometry* g1, node_geometry* g2)
{
    // Joins both parents' data in one call: direction or line from the directed part, points and
    // parameters from the help-point part. Without this override the two inherited versions would
    // conflict.
    help_places h(*this, g1, g2);
    return frustum::autodim_dir_weight(directed_kind(), value, host_of(g1), host_of(g2), direction_vector(),
                                       direction_line_geometry(), h.p1, h.p2, h.t1, h.t2);
}

void internal_directed_help_point_dimension::report(g_node* n1, g_node* n2, node_geometry* g1, node_geometry* g2)
{
    help_places h(*this, g1, g2);
    frustum::automatic_dir_dimension(directed_kind(), value, n1, n2, host_of(g1), host_of(g2), direction_vector(),
                                     direction_line(), direction_line_geometry(), h.p1, h.p2, h.t1, h.t2);
}
