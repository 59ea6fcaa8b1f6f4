#pragma once
// The geometry objects of an assembly-constraint problem: point, line, plane,
// cylinder and rigid set. Each hands itself to the engine as the application
// pointer of its node; the engine reads it through the callbacks and moves it
// through its virtual transform. The host owns every object; a copy is an
// alias of its source (the same engine node and value object): the node is
// erased with the object the engine knows, the value freed with the last alias.

#include "interface/kvosv3_api.h"
#include "interface/zem3_codes.h"

#include "afx.h"
#include "mgCylinder_c.h"
#include "mgPlane_c.h"
#include "mgPoint_c.h"
#include "mgXform_c.h"

class g_node;
class ZEM3_dimension_system;
class amDimSys;
struct am_share3;

class KVOSV3_API amCGeometry {
public:
    virtual void transform(const mgXform_c& x) = 0;
    virtual void translate(const mgVector_c& v) = 0;
    // The origin, but for a plane (its root point).
    virtual mgPoint_c anyPointOn();
    virtual ZEM3_g_type zemIdentity() = 0;
    virtual void dump() const = 0;
    // Toggles the node between fixed and free.
    virtual void fix();
    // 1 with the direction written for a line, plane or cylinder, else 0.
    virtual int hasDirection(mgUnitVector_c* d);
    virtual ~amCGeometry();

    amCGeometry(const amCGeometry& other);
    amCGeometry& operator=(const amCGeometry& other);

    // Into the engine of s (the node handle is the answer).
    void addToZem(amDimSys* s);
    void removeFromZem();
    // Deletes this object.
    void destroy();
    g_node* zemGeometry() const { return m_node; }

protected:
    explicit amCGeometry(amDimSys* s = nullptr);
    ZEM3_dimension_system* dimSys() const { return m_dimSys; }
    void iSetDimSys(amDimSys* s);
    // Whether this is the last of its aliases (the one to free the value).
    bool lastAlias() const;
    // Erases the node when the engine knows this object as its application.
    void leaveEngine();

    g_node* m_node = nullptr;
    ZEM3_dimension_system* m_dimSys = nullptr;

private:
    am_share3* m_share;
};

class KVOSV3_API amCCurve : public amCGeometry {
protected:
    amCCurve() = default;
};

class KVOSV3_API amCSurface : public amCGeometry {
protected:
    amCSurface() = default;
};

class KVOSV3_API amCPoint : public amCGeometry {
public:
    explicit amCPoint(const mgPoint_c& point);
    ~amCPoint() override;
    amCPoint(const amCPoint& other) = default;
    amCPoint& operator=(const amCPoint& other);
    void transform(const mgXform_c& x) override;
    void translate(const mgVector_c& v) override;
    ZEM3_g_type zemIdentity() override { return ZEM3_POINT; }
    void dump() const override;
    mgPoint_c* point() const { return m_point; }

private:
    mgPoint_c* m_point;
};

class KVOSV3_API amCLine : public amCCurve {
public:
    amCLine(const mgPoint_c& root, const mgUnitVector_c& direction);
    ~amCLine() override;
    amCLine(const amCLine& other) = default;
    amCLine& operator=(const amCLine& other);
    void transform(const mgXform_c& x) override;
    void translate(const mgVector_c& v) override;
    ZEM3_g_type zemIdentity() override { return ZEM3_LINE; }
    void dump() const override {}
    int hasDirection(mgUnitVector_c* d) override;
    mgLine_c* line() const { return m_line; }

private:
    mgLine_c* m_line;
};

class KVOSV3_API amCPlane : public amCSurface {
public:
    amCPlane(const mgPoint_c& root, const mgUnitVector_c& normal);
    ~amCPlane() override;
    amCPlane(const amCPlane& other) = default;
    amCPlane& operator=(const amCPlane& other);
    void transform(const mgXform_c& x) override;
    void translate(const mgVector_c& v) override;
    mgPoint_c anyPointOn() override;
    ZEM3_g_type zemIdentity() override { return ZEM3_PLANE; }
    void dump() const override;
    int hasDirection(mgUnitVector_c* d) override;
    mgPlane_c* plane() const { return m_plane; }

private:
    mgPlane_c* m_plane;
};

class KVOSV3_API amCCylinder : public amCSurface {
public:
    amCCylinder(const mgPoint_c& root, const mgUnitVector_c& axis, double radius);
    ~amCCylinder() override;
    amCCylinder(const amCCylinder& other) = default;
    amCCylinder& operator=(const amCCylinder& other);
    void transform(const mgXform_c& x) override;
    void translate(const mgVector_c& v) override;
    ZEM3_g_type zemIdentity() override { return ZEM3_CYLINDER; }
    void dump() const override;
    int hasDirection(mgUnitVector_c* d) override;
    mgCylinder_c* cylinder() const { return m_cylinder; }

private:
    mgCylinder_c* m_cylinder;
};

// A rigid set: in the engine from its construction; its members (not owned)
// move together, and the engine's motions accumulate in its transform.
class KVOSV3_API amCSet : public amCGeometry {
public:
    explicit amCSet(amDimSys* s);
    ~amCSet() override;
    amCSet(const amCSet& other) = default;
    amCSet& operator=(const amCSet& other);
    void transform(const mgXform_c& x) override;
    void translate(const mgVector_c& v) override;
    ZEM3_g_type zemIdentity() override { return ZEM3_SET; }
    void dump() const override {}
    void fix() override;

    // The engine's answer (1 done, 0 not); a member is listed once.
    int add(amCGeometry* g);
    // 0 unless g is listed here and the engine takes it out of the set.
    int remove(amCGeometry* g);
    void reset();
    const CPtrList& getGeomList() const { return *m_list; }
    const mgXform_c& xform() const { return *m_xform; }

private:
    CPtrList* m_list;
    mgXform_c* m_xform;
};
