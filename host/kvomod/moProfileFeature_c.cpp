/*
 * Places a sketch in the model and keeps the placement as a pair of transforms, each the inverse
 * of the other when worked out here. The constructor taking an origin and a normal builds the
 * frame; placing on a reference plane borrows that work through a temporary feature. The feature
 * owns its sketch, and loading may exchange the one it was constructed with for one from the
 * archive.
 */
#include "moProfileFeature_c.h"

#include <cmath>

IMPLEMENT_SERIAL(moProfileFeature_c, moModelFeature_c, 0x80000001)

moProfileFeature_c::moProfileFeature_c() : moModelFeature_c(nullptr), m_sketch(new sgSketch)
{
    m_sketch->setOwner(this);
}

moProfileFeature_c::~moProfileFeature_c()
{
    delete m_sketch;
}

moProfileFeature_c::moProfileFeature_c(moFeature_c* owner, moComponent_c*, moRefPlane_c* plane, sgSketch*, int)
    : moModelFeature_c(owner ? owner->getModelOwner() : nullptr), m_sketch(new sgSketch), m_plane(plane)
{
    m_sketch->setOwner(this);
    setSketchXforms();
}

void moProfileFeature_c::setSketchXforms()
{
    const mgPlane_c plane = m_plane ? m_plane->getPlane() : mgPlane_c();
    // The temporary is made for its transforms alone and takes its own empty sketch with it; this
    // feature's sketch and the entities in it stay as they are.
    moProfileFeature_c placed(getModelOwner(), plane.getPoint(), plane.getNormal().vector(), mgVector_c(1, 0, 0));
    m_toSketch = placed.m_toSketch;
    m_toModel = placed.m_toModel;
}

moProfileFeature_c::moProfileFeature_c(moModel_c* model, const mgPoint_c& origin, const mgVector_c& normal,
                                       const mgVector_c& xDirection)
    : moModelFeature_c(model), m_sketch(new sgSketch)
{
    m_sketch->setOwner(this);
    mgVector_c n = mgUnitVector_c(normal).vector();
    // Takes away the part of the direction along the normal: with normal (0,0,1) and direction
    // (1,0,1) the dot product is 1, leaving (1,0,0). A direction parallel to the normal leaves
    // nothing, which the test below catches.
    mgVector_c x = xDirection - n * xDirection.dot(n);
    if (x.isNull()) {
        // Any direction normal to the plane will do: the axis least along the normal.
        mgVector_c axis = std::fabs(n.x()) < 0.6 ? mgVector_c(1, 0, 0) : mgVector_c(0, 1, 0);
        x = axis - n * axis.dot(n);
    }
    x = mgUnitVector_c(x).vector();
    // Normal cross x, in this order, makes the frame right-handed: normal (0,0,1) and x (1,0,0)
    // give y (0,1,0).
    mgVector_c y = n.cross(x);
    m_toModel = mgXform_c(mgMatrix_c(x, y, n), origin - mgPoint_c());
    m_toSketch = m_toModel.inverse();
}

void moProfileFeature_c::setSketchXforms(const mgXform_c& modelToSketch, const mgXform_c& sketchToModel)
{
    m_toSketch = modelToSketch;
    m_toModel = sketchToModel;
}

namespace {
void store_xform(CArchive& ar, const mgXform_c& x)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            ar << x.matrix()(r, c);
    ar << x.translation().x() << x.translation().y() << x.translation().z();
}

mgXform_c load_xform(CArchive& ar)
{
    mgMatrix_c m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            ar >> m(r, c);
    double t[3];
    ar >> t[0] >> t[1] >> t[2];
    return {m, mgVector_c(t[0], t[1], t[2])};
}
}  // namespace

void moProfileFeature_c::Serialize(CArchive& ar)
{
    // The reading half must keep this order of fields. The reference plane is not in the record;
    // the transforms alone carry the placement.
    moModelFeature_c::Serialize(ar);
    if (ar.IsStoring()) {
        store_xform(ar, m_toSketch);
        store_xform(ar, m_toModel);
        ar << m_editable << m_planeEditable;
        ar.WriteObject(m_sketch);
        return;
    }
    m_toSketch = load_xform(ar);
    m_toModel = load_xform(ar);
    ar >> m_editable >> m_planeEditable;
    // The sketch may have come already, through a bend on one of its lines.
    sgSketch* sketch = static_cast<sgSketch*>(ar.ReadObject(RUNTIME_CLASS(sgSketch)));
    // A sketch already owned by another feature is refused, since both destructors would delete
    // it.
    if (!sketch || (sketch->getOwner() && sketch->getOwner() != this))
        AfxThrowArchiveException(CArchiveException::badIndex);
    // The archive's sketch replaces the one the constructor made, which is freed here because
    // nothing else owns it.
    if (sketch != m_sketch) {
        delete m_sketch;
        m_sketch = sketch;
        m_sketch->setOwner(this);
    }
}
