#pragma once
// The constraint objects of an assembly-constraint problem: distance, angle
// and radius dimensions, the six restraints and the fixing. A two-geometry
// constraint enters the engine at construction (when both geometries are in
// it) with itself as the application pointer. A copy is an alias of its
// source; the node is erased with the object the engine knows.

#include "interface/kvosv3_api.h"
#include "interface/zem3_codes.h"

class amCGeometry;
class amCLine;
class amDimSys;
class d_node;
class g_node;
class ZEM3_dimension_system;
struct am_share3;

class KVOSV3_API amConstraint {
public:
    virtual ZEM3_d_type zemIdentity() = 0;
    // Erases the constraint's node (the last alias).
    virtual ~amConstraint();

    amConstraint(const amConstraint& other);
    amConstraint& operator=(const amConstraint& other);

    // Deletes this object.
    void destroy();
    // Geometry 0 or 1 (null for any other index).
    amCGeometry* geom(int i) const { return i == 0 || i == 1 ? m_geom[i] : nullptr; }
    ZEM3_alignment alignment() const { return m_alignment; }
    void setAlignment(ZEM3_alignment a) { m_alignment = a; }
    ZEM3_half_space getHalfSpace() const { return m_halfSpace; }
    // 2: not specified; 0: negative; anything else: positive.
    void setHalfSpace(int h);
    d_node* zemDim() const { return m_dim; }

protected:
    amConstraint(amCGeometry* g1, amCGeometry* g2, amDimSys* s);
    // Adds the node when there is a second geometry and both are in the engine.
    void addToZem();
    ZEM3_dimension_system* dimSys() const { return m_dimSys; }
    bool lastAlias() const;
    void leaveEngine();

    amCGeometry* m_geom[2];
    ZEM3_dimension_system* m_dimSys;
    d_node* m_dim = nullptr;
    ZEM3_alignment m_alignment = ZEM3_ALIGNMENT_NOT_SPECIFIED;
    ZEM3_half_space m_halfSpace = ZEM3_HALF_SPACE_NOT_SPECIFIED;

private:
    friend struct am_constraint_access3;
    // The kinds of the two geometries when the constraint was made (-1: none),
    // which the callbacks read rather than the geometry objects.
    int m_kinds[2] = {-1, -1};
    am_share3* m_share;
};

class KVOSV3_API amDimension : public amConstraint {
public:
    double value() const { return m_value; }
    void setValue(double v) { m_value = v; }

protected:
    amDimension(double value, amCGeometry* g1, amCGeometry* g2, amDimSys* s)
        : amConstraint(g1, g2, s), m_value(value)
    {
    }
    double m_value;
};

class KVOSV3_API amAngleDim : public amDimension {
public:
    amAngleDim(double value, amCGeometry* g1, amCGeometry* g2, amCLine* axis, amDimSys* s);
    ~amAngleDim() override;
    ZEM3_d_type zemIdentity() override { return ZEM3_ANGLE; }
    amCLine* getAxisLine() const { return m_axis; }

private:
    amCLine* m_axis;
};

class KVOSV3_API amDistanceDim : public amDimension {
public:
    amDistanceDim(double value, amCGeometry* g1, amCGeometry* g2, amDimSys* s);
    ~amDistanceDim() override;
    ZEM3_d_type zemIdentity() override { return ZEM3_DISTANCE; }
};

// A radius: kept with its geometry, never in the engine.
class KVOSV3_API amRadiusDim : public amDimension {
public:
    amRadiusDim(double value, amCGeometry* g, amDimSys* s);
    ~amRadiusDim() override;
    ZEM3_d_type zemIdentity() override { return ZEM3_RADIUS; }
};

class KVOSV3_API amRestraint : public amConstraint {
protected:
    amRestraint(amCGeometry* g1, amCGeometry* g2, amDimSys* s) : amConstraint(g1, g2, s) {}
};

#define KVOSV3_RESTRAINT(name, type)                                         \
    class KVOSV3_API name : public amRestraint {                             \
    public:                                                                  \
        name(amCGeometry* g1, amCGeometry* g2, amDimSys* s);                 \
        ~name() override;                                                    \
        ZEM3_d_type zemIdentity() override { return type; }                  \
    }

KVOSV3_RESTRAINT(amCoincident, ZEM3_COINCIDENT);
KVOSV3_RESTRAINT(amParallel, ZEM3_PARALLEL);
KVOSV3_RESTRAINT(amPerpendicular, ZEM3_PERPENDICULAR);
KVOSV3_RESTRAINT(amConcentric, ZEM3_CONCENTRIC);
KVOSV3_RESTRAINT(amTangent, ZEM3_TANGENT);
KVOSV3_RESTRAINT(amIntersect, ZEM3_INTERSECT);

#undef KVOSV3_RESTRAINT

// Fixes its geometry while it exists (the engine's fix toggle: an explicit
// fix of the same geometry cancels it). It has no engine node.
class KVOSV3_API amFixed : public amConstraint {
public:
    amFixed(amCGeometry* g, amDimSys* s);
    ~amFixed() override;
    ZEM3_d_type zemIdentity() override { return ZEM3_DISTANCE; }

private:
    // The node fixed (the geometry object may go first).
    g_node* m_fixed = nullptr;
};
