/*
 * Keeps the host's points, lines, planes, cylinders and sets, and links each to a node of the
 * engine. A copy shares the value object, the node and the am_share3 count with its source, so a
 * change through one alias shows in the others. On destruction the derived class deletes the value
 * if it is the last alias, then the base erases the node if this object is the registered one and
 * leaves the share. Assignment keeps the same order: value first, base second.
 */
#include "interface/amDimSys.h"
#include "interface/amGeometry.h"
#include "interface/amTrace.h"
#include "interface/am_layer3.h"
#include "interface/dimension_system3.h"

amCGeometry::amCGeometry(amDimSys* s) : m_share(new am_share3)
{
    // Only the system is noted here; the node comes with addToZem.
    iSetDimSys(s);
}

amCGeometry::amCGeometry(const amCGeometry& other)
    : m_node(other.m_node), m_dimSys(other.m_dimSys), m_share(am_share_join3(other.m_share))
{
}

void amCGeometry::leaveEngine()
{
    // The node goes with the object the engine knows as its application
    // pointer: a copy never leaves the engine asking about a freed object.
    if (m_share->registered != this)
        return;
    m_share->registered = nullptr;
    if (m_node)
        if (ZEM3_dimension_system* s = am_live_system3(m_dimSys))
            s->ZEM3_erase_g(m_node);
}

amCGeometry& amCGeometry::operator=(const amCGeometry& other)
{
    // Aliases of one object already agree in node and system, so nothing has to change.
    if (m_share == other.m_share)
        return *this;
    // This must precede am_share_leave3, which frees the share when the last alias goes.
    leaveEngine();
    am_share_leave3(m_share);
    m_share = am_share_join3(other.m_share);
    m_node = other.m_node;
    m_dimSys = other.m_dimSys;
    return *this;
}

amCGeometry::~amCGeometry()
{
    amTrace("ds:%p: deleting geom: %p\n", static_cast<void*>(m_dimSys), static_cast<void*>(this));
    leaveEngine();
    am_share_leave3(m_share);
}

bool amCGeometry::lastAlias() const
{
    // The count includes this object, so 1 means that no other alias is left.
    return m_share->count == 1;
}

void amCGeometry::iSetDimSys(amDimSys* s)
{
    m_dimSys = s ? s->zemSystem() : nullptr;
}

mgPoint_c amCGeometry::anyPointOn()
{
    // The fallback is the origin; amCPlane answers with its root point instead.
    return mgPoint_c(0, 0, 0);
}

int amCGeometry::hasDirection(mgUnitVector_c*)
{
    // Zero means no direction, and the output is not written.
    return 0;
}

// Makes the engine node with this object as its application pointer. If the system is null or no
// longer live, m_node becomes null and nothing is registered.
void amCGeometry::addToZem(amDimSys* s)
{
    iSetDimSys(s);
    amTrace("ds:%p: Adding geom: %p, type: %d\n", static_cast<void*>(m_dimSys), static_cast<void*>(this),
            int(zemIdentity()));
    ZEM3_dimension_system* system = am_live_system3(m_dimSys);
    m_node = system ? system->ZEM3_add_g(static_cast<void*>(this)) : nullptr;
    if (m_node)
        m_share->registered = this;
}

// Unlike leaveEngine, this erases the node even when another alias is the registered one. The node
// pointer of this object is cleared even if the system is already gone.
void amCGeometry::removeFromZem()
{
    amTrace("ds:%p: deleting geom: %p\n", static_cast<void*>(m_dimSys), static_cast<void*>(this));
    if (ZEM3_dimension_system* s = am_live_system3(m_dimSys))
        if (m_node)
            s->ZEM3_erase_g(m_node);
    m_node = nullptr;
    if (m_share->registered == this)
        m_share->registered = nullptr;
}

void amCGeometry::destroy()
{
    // Only for objects made with new; the pointer is dead afterwards.
    delete this;
}

void amCGeometry::fix()
{
    amTrace("ds:%p: fixing: %p\n", static_cast<void*>(m_dimSys), static_cast<void*>(this));
    if (ZEM3_dimension_system* s = am_live_system3(m_dimSys))
        s->ZEM3_fix(m_node);
}

namespace {

// Assigning an alias over an object: the old value object goes with the last
// of its old aliases.
template <class Value>
void take_value(Value*& mine, Value* theirs, bool last)
{
    // Equal pointers mean a shared value; deleting it would leave both sides with freed memory.
    if (mine == theirs)
        return;
    if (last)
        delete mine;
    mine = theirs;
}

}  // namespace

amCPoint::amCPoint(const mgPoint_c& point) : m_point(new mgPoint_c(point)) {}

amCPoint::~amCPoint()
{
    // The base destructor has not run yet, so this object is still counted and a sole owner sees a
    // count of 1.
    if (lastAlias())
        delete m_point;
}

amCPoint& amCPoint::operator=(const amCPoint& other)
{
    // The value has to be handled before the base assignment, because that switches m_share and
    // lastAlias would then count the aliases of other.
    take_value(m_point, other.m_point, lastAlias());
    amCGeometry::operator=(other);
    return *this;
}

void amCPoint::transform(const mgXform_c& x)
{
    *m_point *= x;
}

void amCPoint::translate(const mgVector_c& v)
{
    *m_point += v;
}

void amCPoint::dump() const
{
    amTrace("amCPoint: %p: %f, %f, %f", static_cast<const void*>(this), m_point->x(), m_point->y(), m_point->z());
}

amCLine::amCLine(const mgPoint_c& root, const mgUnitVector_c& direction)
    : m_line(new mgLine_c(root, direction.vector()))
{
}

amCLine::~amCLine()
{
    if (lastAlias())
        delete m_line;
}

amCLine& amCLine::operator=(const amCLine& other)
{
    take_value(m_line, other.m_line, lastAlias());
    amCGeometry::operator=(other);
    return *this;
}

void amCLine::transform(const mgXform_c& x)
{
    *m_line *= x;
}

void amCLine::translate(const mgVector_c& v)
{
    // A shift moves the root only and leaves the direction alone: root (1,2,3) shifted by (0,0,5)
    // becomes (1,2,8).
    m_line->setRootPoint(m_line->rootPoint() + v);
}

int amCLine::hasDirection(mgUnitVector_c* d)
{
    // A caller may pass null to learn just whether there is a direction.
    if (d)
        *d = m_line->direction();
    return 1;
}

amCPlane::amCPlane(const mgPoint_c& root, const mgUnitVector_c& normal) : m_plane(new mgPlane_c(root, normal.vector()))
{
}

amCPlane::~amCPlane()
{
    if (lastAlias())
        delete m_plane;
}

amCPlane& amCPlane::operator=(const amCPlane& other)
{
    take_value(m_plane, other.m_plane, lastAlias());
    amCGeometry::operator=(other);
    return *this;
}

void amCPlane::transform(const mgXform_c& x)
{
    *m_plane *= x;
}

void amCPlane::translate(const mgVector_c& v)
{
    m_plane->setRootPoint(m_plane->rootPoint() + v);
}

mgPoint_c amCPlane::anyPointOn()
{
    return m_plane->rootPoint();
}

void amCPlane::dump() const
{
    const mgPoint_c& p = m_plane->rootPoint();
    const mgUnitVector_c& n = m_plane->normal();
    amTrace("amCPlane: %p: \n", static_cast<const void*>(this));
    amTrace("\troot_point: %f, %f, %f\n", p.x(), p.y(), p.z());
    amTrace("\tnormal: %f, %f, %f\n", n.x(), n.y(), n.z());
}

int amCPlane::hasDirection(mgUnitVector_c* d)
{
    if (d)
        *d = m_plane->normal();
    return 1;
}

amCCylinder::amCCylinder(const mgPoint_c& root, const mgUnitVector_c& axis, double radius)
    : m_cylinder(new mgCylinder_c(root, axis, radius))
{
}

amCCylinder::~amCCylinder()
{
    if (lastAlias())
        delete m_cylinder;
}

amCCylinder& amCCylinder::operator=(const amCCylinder& other)
{
    take_value(m_cylinder, other.m_cylinder, lastAlias());
    amCGeometry::operator=(other);
    return *this;
}

void amCCylinder::transform(const mgXform_c& x)
{
    *m_cylinder *= x;
}

void amCCylinder::translate(const mgVector_c& v)
{
    m_cylinder->setRootPoint(m_cylinder->rootPoint() + v);
}

void amCCylinder::dump() const
{
    const mgPoint_c& p = m_cylinder->rootPoint();
    const mgUnitVector_c& a = m_cylinder->axis();
    amTrace("amCCylinder: %p: \n", static_cast<const void*>(this));
    amTrace("\troot_point: %f, %f, %f\n", p.x(), p.y(), p.z());
    amTrace("\taxis: %f, %f, %f\n", a.x(), a.y(), a.z());
    amTrace("\tradius: %f\n", m_cylinder->radius());
}

int amCCylinder::hasDirection(mgUnitVector_c* d)
{
    if (d)
        *d = m_cylinder->axis();
    return 1;
}

// A set enters the engine on construction, whereas the point, line, plane and cylinder
// constructors leave addToZem to the caller. The 10 is the block size by which the list grows, not
// a limit.
amCSet::amCSet(amDimSys* s) : m_list(new CPtrList(10)), m_xform(new mgXform_c)
{
    addToZem(s);
}

amCSet::~amCSet()
{
    if (lastAlias()) {
        delete m_xform;
        // This frees the list alone; the geometries it points to belong to others.
        delete m_list;
    }
}

amCSet& amCSet::operator=(const amCSet& other)
{
    // One answer serves both members, and it is read before the base assignment changes the share.
    const bool last = lastAlias();
    take_value(m_list, other.m_list, last);
    take_value(m_xform, other.m_xform, last);
    amCGeometry::operator=(other);
    return *this;
}

// The motion is accumulated in the set's own transform; the listed geometries are not touched
// here.
void amCSet::transform(const mgXform_c& x)
{
    *m_xform *= x;
}

void amCSet::translate(const mgVector_c& v)
{
    *m_xform *= mg_TranslateXform(v);
}

void amCSet::fix()
{
    amCGeometry::fix();
}

int amCSet::add(amCGeometry* g)
{
    ZEM3_dimension_system* s = am_live_system3(m_dimSys);
    if (!g || !s)
        return 0;
    // The engine decides first, and the list follows only on success. Find keeps a geometry added
    // twice from being listed twice.
    const int done = s->ZEM3_move_to_set(g->zemGeometry(), m_node);
    if (done && !m_list->Find(g))
        m_list->AddHead(g);
    return done;
}

int amCSet::remove(amCGeometry* g)
{
    ZEM3_dimension_system* s = am_live_system3(m_dimSys);
    // Null or unlisted geometries end here with 0.
    POSITION at = g ? m_list->Find(g) : nullptr;
    if (!s || !at)
        return 0;
    // Listed here but moved into another set since: the engine has already
    // taken it out of this one.
    if (!s->is_member_of(g->zemGeometry(), m_node)) {
        m_list->RemoveAt(at);
        return 0;
    }
    // A null target set takes the geometry out of its set without putting it in another; if the
    // engine refuses, it stays listed.
    const int done = s->ZEM3_move_to_set(g->zemGeometry(), nullptr);
    if (done)
        m_list->RemoveAt(at);
    return done;
}

// Puts back the transform a new set starts with; the members and the engine are left as they are.
void amCSet::reset()
{
    *m_xform = mgXform_c();
}
