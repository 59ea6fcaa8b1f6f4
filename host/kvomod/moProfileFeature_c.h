#pragma once
// The host's profile feature: a sketch on a plane of the model, with the
// transforms between model and sketch coordinates (the sketch's x axis, y
// axis and normal over the plane's origin).

#include "moFeature_c.h"
#include "mgXform_c.h"
#include "moRefPlane_c.h"
#include "sgSketch.h"

#include <memory>

class moComponent_c;

class KVOMOD_API moProfileFeature_c : public moModelFeature_c {
    DECLARE_SERIAL(moProfileFeature_c)
public:
    // Loading: a sketch of its own, the identity transforms.
    moProfileFeature_c();
    // A sketch of `owner`'s model on a reference plane (owned); the component,
    // the sketch and the flag are accepted and unused (a new sketch is made).
    moProfileFeature_c(moFeature_c* owner, moComponent_c* component, moRefPlane_c* plane, sgSketch* sketch, int flag);
    ~moProfileFeature_c() override;
    // A sketch on the plane through `origin` with the given normal, its x axis
    // along `xDirection` made normal to it (any normal direction when it is
    // parallel to the normal).
    moProfileFeature_c(moModel_c* model, const mgPoint_c& origin, const mgVector_c& normal,
                       const mgVector_c& xDirection);

    sgSketch* getSketch() { return m_sketch; }
    const mgXform_c& getModelToSketchXform() const { return m_toSketch; }
    const mgXform_c& getSketchToModelXform() const { return m_toModel; }
    // Places the sketch anew: the sketch-to-model transform, and its inverse.
    void setSketchXforms(const mgXform_c& modelToSketch, const mgXform_c& sketchToModel);
    // Places the sketch on its reference plane (its x axis the plane's, or any).
    void setSketchXforms();
    // The host's steps of making a profile: a property (accepted), creation done.
    void addProperty(int) {}
    void onCreate() { setNeedsUpdate(0, 1); }
    moRefPlane_c* getRefPlane() const { return m_plane.get(); }
    void setSketchEditable(int on) { m_editable = on; }
    int isSketchEditable() const { return m_editable; }
    void setSketchPlaneEditable(int on) { m_planeEditable = on; }
    int isSketchPlaneEditable() const { return m_planeEditable; }
    // The base record, the transforms, the two editable flags and the sketch.
    void Serialize(CArchive& ar) override;

private:
    sgSketch* m_sketch;
    std::unique_ptr<moRefPlane_c> m_plane;
    mgXform_c m_toSketch, m_toModel;
    int m_editable = 1, m_planeEditable = 1;
};
