// The application callbacks answered from the am objects: the application
// pointer of a geometry node is an amCGeometry, of a constraint node an
// amConstraint. Circles and spheres never occur here: their callbacks answer
// zero. A pointer of another class than a callback reads answers zero too.

#include "interface/amConstraint.h"
#include "interface/amGeometry.h"
#include "interface/amTrace.h"
#include "interface/callbacks3.h"
#include "interface/zem3_codes.h"

#include <cmath>

struct am_constraint_access3 {
    static int kind(const amConstraint* c, int i) { return c->m_kinds[i]; }
};

namespace {

// The object as the class a callback reads, or null.
template <class T>
T* geometry_as(void* g)
{
    // The cast back has to name amCGeometry first, because amCGeometry::addToZem made the void
    // pointer from a pointer of exactly that type. Only then can dynamic_cast test the real class
    // and give null on a mismatch.
    return g ? dynamic_cast<T*>(static_cast<amCGeometry*>(g)) : nullptr;
}

void write(double out[3], double x, double y, double z)
{
    // A null buffer is skipped, so the callbacks can pass out on without testing it themselves.
    if (out)
        out[0] = x, out[1] = y, out[2] = z;
}

void write(double out[3], const mgPoint_c& p)
{
    write(out, p.x(), p.y(), p.z());
}

void write(double out[3], const mgUnitVector_c& v)
{
    write(out, v.x(), v.y(), v.z());
}

// The two geometry kinds of a constraint are a line and a plane.
bool line_and_plane(const amConstraint* c)
{
    // The pair counts in either order, since a constraint keeps its geometries in the order the
    // caller gave them.
    const int a = am_constraint_access3::kind(c, 0), b = am_constraint_access3::kind(c, 1);
    return (a == ZEM3_LINE && b == ZEM3_PLANE) || (a == ZEM3_PLANE && b == ZEM3_LINE);
}

bool two_planes(const amConstraint* c)
{
    return am_constraint_access3::kind(c, 0) == ZEM3_PLANE && am_constraint_access3::kind(c, 1) == ZEM3_PLANE;
}

}  // namespace

int ZEM3_g_identify(void* g)
{
    return g ? int(static_cast<amCGeometry*>(g)->zemIdentity()) : -1;
}

void ZEM3_point_point(double out[3], void* g)
{
    if (amCPoint* p = geometry_as<amCPoint>(g))
        write(out, *p->point());
    else
        write(out, 0, 0, 0);
}

void ZEM3_line_point(double out[3], void* g)
{
    // A plane is also answered as a line: its root point here and its normal in
    // ZEM3_line_direction together give the line that stands upright on it.
    if (amCPlane* p = geometry_as<amCPlane>(g))
        write(out, p->plane()->rootPoint());
    else if (amCLine* l = geometry_as<amCLine>(g))
        write(out, l->line()->rootPoint());
    else
        write(out, 0, 0, 0);
}

void ZEM3_line_direction(double out[3], void* g)
{
    if (amCPlane* p = geometry_as<amCPlane>(g))
        write(out, p->plane()->normal());
    else if (amCLine* l = geometry_as<amCLine>(g))
        write(out, l->line()->direction());
    else
        write(out, 0, 0, 0);
}

void ZEM3_plane_point(double out[3], void* g)
{
    if (amCPlane* p = geometry_as<amCPlane>(g))
        write(out, p->plane()->rootPoint());
    else
        write(out, 0, 0, 0);
}

void ZEM3_plane_normal(double out[3], void* g)
{
    if (amCPlane* p = geometry_as<amCPlane>(g))
        write(out, p->plane()->normal());
    else
        write(out, 0, 0, 0);
}

void ZEM3_cylinder_center(double out[3], void* g)
{
    if (amCCylinder* c = geometry_as<amCCylinder>(g))
        write(out, c->cylinder()->rootPoint());
    else
        write(out, 0, 0, 0);
}

void ZEM3_cylinder_axis(double out[3], void* g)
{
    if (amCCylinder* c = geometry_as<amCCylinder>(g))
        write(out, c->cylinder()->axis());
    else
        write(out, 0, 0, 0);
}

double ZEM3_cylinder_radius(void* g)
{
    amCCylinder* c = geometry_as<amCCylinder>(g);
    // Zero is the answer both for null and for a geometry that is no cylinder.
    return c ? c->cylinder()->radius() : 0.0;
}

void ZEM3_circle_center(double out[3], void*)
{
    write(out, 0, 0, 0);
}

void ZEM3_circle_axis(double out[3], void*)
{
    write(out, 0, 0, 0);
}

double ZEM3_circle_radius(void*)
{
    return 0.0;
}

void ZEM3_sphere_center(double out[3], void*)
{
    write(out, 0, 0, 0);
}

double ZEM3_sphere_radius(void*)
{
    return 0.0;
}

// Moves the host geometry by a matrix stored row by row: m[3], m[7], m[11] hold the translation
// and the first three columns hold the images of the axes. The last row is not read, and the scale
// is fixed at 1.0. With rows (0,-1,0,5), (1,0,0,0), (0,0,1,0), t is (5,0,0), x goes to (0,1,0) and
// y to (-1,0,0).
int ZEM3_transform(const double m[16], void* g)
{
    amCGeometry* geometry = static_cast<amCGeometry*>(g);
    if (!geometry || !m)
        return ZEM3_NOT_DONE;
    amTrace(" ZEM tranforming geom: %p\n", g);
    amTrace("geometry before transform:\n");
    geometry->dump();
    const mgVector_c t(m[3], m[7], m[11]);
    amTrace("translating by: %f %f %f\n", t.x(), t.y(), t.z());
    const mgUnitVector_c x(m[0], m[4], m[8]), y(m[1], m[5], m[9]), z(m[2], m[6], m[10]);
    amTrace("rotating x to: %f %f %f\n", x.x(), x.y(), x.z());
    amTrace("rotating y to: %f %f %f\n", y.x(), y.y(), y.z());
    amTrace("rotating z to: %f %f %f\n", z.x(), z.y(), z.z());
    // This changes the value object that copies of the geometry share, so they all move with it.
    geometry->transform(mg_RestoreXform(mgMatrix_c(x, y, z), t, 1.0));
    amTrace("geometry after transform:\n");
    geometry->dump();
    return ZEM3_DONE;
}

// No radius is ever applied to a geometry here, so none is reported done.
int ZEM3_set_radius(double, void*)
{
    return ZEM3_NOT_DONE;
}

int ZEM3_dof_of_set(void*)
{
    return ZEM3_DOF_ALL;
}

void ZEM3_g_status(int old_status, int new_status, void* g)
{
    // The new status is only traced, not stored; a null geometry shows as type -1.
    amTrace("geom: %p, type: %d, old: %d new: %d\n", g, g ? int(static_cast<amCGeometry*>(g)->zemIdentity()) : -1,
            old_status, new_status);
}

void ZEM3_new_underdefined_status(int, int, void*) {}

int ZEM3_dimension_type(void* d)
{
    amConstraint* c = static_cast<amConstraint*>(d);
    if (!c)
        return -1;
    const int t = c->zemIdentity();
    // A plane is described by its normal, so for a line and a plane the relation between
    // directions is the opposite of the one between the shapes. A line along (0,0,1) perpendicular
    // to a plane with normal (0,0,1) has parallel directions, so ZEM3_PARALLEL is reported.
    if ((t == ZEM3_PARALLEL || t == ZEM3_PERPENDICULAR) && line_and_plane(c))
        return t == ZEM3_PARALLEL ? ZEM3_PERPENDICULAR : ZEM3_PARALLEL;
    return t;
}

double ZEM3_dimension_value(void* d)
{
    amConstraint* c = static_cast<amConstraint*>(d);
    if (!c)
        return 0.0;
    const int t = c->zemIdentity();
    // Just these three types carry a number; for the others the answer is 0.0.
    if (t != ZEM3_DISTANCE && t != ZEM3_ANGLE && t != ZEM3_RADIUS)
        return 0.0;
    const amDimension* dimension = dynamic_cast<const amDimension*>(c);
    if (!dimension)
        return 0.0;
    const double v = dimension->value();
    // The angle in radians is turned from line against plane into line against normal: 0.5236 (30
    // degrees) becomes 1.0472 (60 degrees). The absolute value keeps the result from going
    // negative when v exceeds a right angle: 2.0944 gives 0.5236.
    if (t == ZEM3_ANGLE && line_and_plane(c))
        return std::fabs(1.5707963267949 - v);
    // Between two planes the supplement is reported, so 0.5236 (30 degrees) becomes 2.6180 (150
    // degrees).
    if (t == ZEM3_ANGLE && two_planes(c))
        return 3.1415926535898 - v;
    return v;
}

int ZEM3_dimension_align(void* d)
{
    return d ? int(static_cast<amConstraint*>(d)->alignment()) : ZEM3_ALIGNMENT_NOT_SPECIFIED;
}

// Says on which side g lies, matching g by address against the two geometries of the constraint.
// The first one gets the stored half space; the second gets it only if the first is not a plane.
// For a plane and a point in that order, asking about the point gives
// ZEM3_HALF_SPACE_NOT_SPECIFIED, while for a point and a plane both get the stored value.
int ZEM3_dimension_half_space(void* d, void* g)
{
    amConstraint* c = static_cast<amConstraint*>(d);
    if (!c)
        return ZEM3_HALF_SPACE_NOT_SPECIFIED;
    if (g == static_cast<void*>(c->geom(0)))
        return c->getHalfSpace();
    if (g == static_cast<void*>(c->geom(1)) && am_constraint_access3::kind(c, 0) != ZEM3_PLANE)
        return c->getHalfSpace();
    return ZEM3_HALF_SPACE_NOT_SPECIFIED;
}

int ZEM3_dimension_point(double*, void*, void*)
{
    // The point buffer is left untouched.
    return ZEM3_NOT_APPROPRIATE;
}

void ZEM3_dimension_point_update(double*, void*, void*) {}

void* ZEM3_angle_axis(void* d)
{
    amAngleDim* a = d ? dynamic_cast<amAngleDim*>(static_cast<amConstraint*>(d)) : nullptr;
    amCLine* axis = a ? a->getAxisLine() : nullptr;
    // The result is the engine's node of the axis line, not its application pointer. It is null
    // when d is no amAngleDim, when it has no axis, or when the axis has no node.
    return axis ? static_cast<void*>(axis->zemGeometry()) : nullptr;
}

void ZEM3_d_status(int old_status, int new_status, void* d)
{
    amTrace("dim: %p, type: %d, old: %d new: %d\n", d, d ? int(static_cast<amConstraint*>(d)->zemIdentity()) : -1,
            old_status, new_status);
}

int ZEM3_variable_new_value(double, void*)
{
    return ZEM3_NOT_DONE;
}

void ZEM3_v_status(int, int, void*) {}
