/*
 * Ties pairs of geometries together as dimension nodes of the engine and takes those nodes out
 * again. Copies share one node and one am_share3, but only the object recorded there as registered
 * erases the node. The concrete classes with two geometries call addToZem from their own
 * constructors, once their bases and members are set. amFixed makes no dimension node and works on
 * the geometry's node through ZEM3_fix. Engine calls go through am_live_system3, so a constraint
 * may outlive its system.
 */
#include "interface/amConstraint.h"
#include "interface/amDimSys.h"
#include "interface/amGeometry.h"
#include "interface/amTrace.h"
#include "interface/am_layer3.h"
#include "interface/dimension_system3.h"

amConstraint::amConstraint(amCGeometry* g1, amCGeometry* g2, amDimSys* s)
    : m_geom{g1, g2}, m_dimSys(s ? s->zemSystem() : nullptr), m_share(new am_share3)
{
    // The kinds are recorded once, so the callbacks can tell lines from planes without reading the
    // geometries again; -1 marks an absent one.
    for (int i = 0; i < 2; ++i)
        m_kinds[i] = m_geom[i] ? int(m_geom[i]->zemIdentity()) : -1;
}

amConstraint::amConstraint(const amConstraint& other)
    : m_geom{other.m_geom[0], other.m_geom[1]},
      m_dimSys(other.m_dimSys),
      m_dim(other.m_dim),
      m_alignment(other.m_alignment),
      m_halfSpace(other.m_halfSpace),
      m_kinds{other.m_kinds[0], other.m_kinds[1]},
      m_share(am_share_join3(other.m_share))
{
}

void amConstraint::leaveEngine()
{
    // Every kind with a node erases it, the restraints too: the engine never
    // asks about an object that no longer exists.
    if (m_share->registered != this)
        return;
    m_share->registered = nullptr;
    if (m_dim)
        if (ZEM3_dimension_system* s = am_live_system3(m_dimSys))
            s->ZEM3_erase_d(m_dim);
}

amConstraint& amConstraint::operator=(const amConstraint& other)
{
    // A shared am_share3 means both are aliases already, self-assignment included.
    if (m_share == other.m_share)
        return *this;
    // leaveEngine reads m_share, so it must run before am_share_leave3, which may free it.
    leaveEngine();
    am_share_leave3(m_share);
    m_share = am_share_join3(other.m_share);
    m_geom[0] = other.m_geom[0];
    m_geom[1] = other.m_geom[1];
    m_dimSys = other.m_dimSys;
    m_dim = other.m_dim;
    m_alignment = other.m_alignment;
    m_halfSpace = other.m_halfSpace;
    m_kinds[0] = other.m_kinds[0];
    m_kinds[1] = other.m_kinds[1];
    return *this;
}

amConstraint::~amConstraint()
{
    leaveEngine();
    am_share_leave3(m_share);
}

bool amConstraint::lastAlias() const
{
    return m_share->count == 1;
}

void amConstraint::destroy()
{
    // The object must come from new and must not be used afterwards.
    delete this;
}

void amConstraint::setHalfSpace(int h)
{
    // 2 means unspecified and 0 negative; any other number, 1 or -1 alike, becomes positive.
    m_halfSpace = h == 2 ? ZEM3_HALF_SPACE_NOT_SPECIFIED : h == 0 ? ZEM3_HALF_SPACE_NEGATIVE : ZEM3_HALF_SPACE_POSITIVE;
}

void amConstraint::addToZem()
{
    // A constraint with a single geometry gets no dimension node.
    if (!m_geom[1])
        return;
    ZEM3_dimension_system* s = am_live_system3(m_dimSys);
    g_node* a = m_geom[0] ? m_geom[0]->zemGeometry() : nullptr;
    g_node* b = m_geom[1]->zemGeometry();
    // All three are needed: a live system and a node for each geometry, so the geometries have to
    // be added before the constraint.
    if (s && a && b)
        m_dim = s->ZEM3_add_d(static_cast<void*>(this), a, b);
    if (m_dim)
        m_share->registered = this;
    amTrace("ds:%p: Adding constraint: %p, type: %d between: %p & %p\n", static_cast<void*>(m_dimSys),
            static_cast<void*>(this), int(zemIdentity()), static_cast<void*>(m_geom[0]),
            static_cast<void*>(m_geom[1]));
}

amAngleDim::amAngleDim(double value, amCGeometry* g1, amCGeometry* g2, amCLine* axis, amDimSys* s)
    : amDimension(value, g1, g2, s), m_axis(axis)
{
    // m_axis is set by now, so ZEM3_angle_axis can already answer if the engine asks while the
    // node is being added.
    addToZem();
}

amAngleDim::~amAngleDim() = default;

amDistanceDim::amDistanceDim(double value, amCGeometry* g1, amCGeometry* g2, amDimSys* s)
    : amDimension(value, g1, g2, s)
{
    addToZem();
}

amDistanceDim::~amDistanceDim() = default;

// With one geometry there is no pair to link, so addToZem is not called and the value stays in the
// wrapper.
amRadiusDim::amRadiusDim(double value, amCGeometry* g, amDimSys* s) : amDimension(value, g, nullptr, s) {}

amRadiusDim::~amRadiusDim() = default;

#define KVOSV3_RESTRAINT_BODY(name)                                                              \
    name::name(amCGeometry* g1, amCGeometry* g2, amDimSys* s) : amRestraint(g1, g2, s) { addToZem(); } \
    name::~name() = default;

KVOSV3_RESTRAINT_BODY(amCoincident)
KVOSV3_RESTRAINT_BODY(amParallel)
KVOSV3_RESTRAINT_BODY(amPerpendicular)
KVOSV3_RESTRAINT_BODY(amConcentric)
KVOSV3_RESTRAINT_BODY(amTangent)
KVOSV3_RESTRAINT_BODY(amIntersect)

#undef KVOSV3_RESTRAINT_BODY

amFixed::amFixed(amCGeometry* g, amDimSys* s) : amConstraint(g, nullptr, s)
{
    if (ZEM3_dimension_system* system = am_live_system3(m_dimSys))
        if (g && g->zemGeometry()) {
            // The node is kept so that the destructor can reach it without going through the
            // geometry.
            m_fixed = g->zemGeometry();
            system->ZEM3_fix(m_fixed);
        }
}

amFixed::~amFixed()
{
    // The last alias releases the fix (a node erased since is refused).
    if (lastAlias() && m_fixed)
        if (ZEM3_dimension_system* system = am_live_system3(m_dimSys))
            system->ZEM3_fix(m_fixed);
}
