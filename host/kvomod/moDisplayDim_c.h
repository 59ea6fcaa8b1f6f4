#pragma once
// The host's display dimensions: a value that the user edits, of a dimension
// class (a plain number, a distance, a radius, an angle, a count), owned by a
// feature under a number, read and written through a parameter that several
// dimensions may share.

#include "afx.h"
#include "kvomod_api.h"
#include "mgPoint_c.h"

class moFeature_c;
class moModel_c;
class moParameter_c;

// The dimension classes, known by their class records.
class KVOMOD_API moDimClass_c : public CObject {
    DECLARE_DYNAMIC(moDimClass_c)
};
class KVOMOD_API moScalerDim_c : public moDimClass_c {
    DECLARE_DYNAMIC(moScalerDim_c)
};
class KVOMOD_API ParallelPlaneDistanceDim_c : public moDimClass_c {
    DECLARE_DYNAMIC(ParallelPlaneDistanceDim_c)
};
class KVOMOD_API ThreeDRadiusDim_c : public moDimClass_c {
    DECLARE_DYNAMIC(ThreeDRadiusDim_c)
};
class KVOMOD_API AngleDim_c : public moDimClass_c {
    DECLARE_DYNAMIC(AngleDim_c)
};
class KVOMOD_API moNumberDim_c : public moDimClass_c {
    DECLARE_DYNAMIC(moNumberDim_c)
};

// The link of a dimension to its parameter: its own, or a shared one.
class KVOMOD_API moDimHandle_c {
public:
    moDimHandle_c();
    ~moDimHandle_c();
    moDimHandle_c(const moDimHandle_c&) = delete;
    moDimHandle_c& operator=(const moDimHandle_c&) = delete;

    moParameter_c* getParameter() const { return m_param; }
    // Reads and writes `shared` from now on (its value becomes the dimension's);
    // null goes back to a parameter of the dimension's own with the current value.
    void useSharedParameter(moParameter_c* shared);
    bool isShared() const { return !m_owned; }

private:
    moParameter_c* m_param;
    bool m_owned = true;
};

class KVOMOD_API moDisplayDim_c : public CObject {
    DECLARE_SERIAL(moDisplayDim_c)
public:
    // Loading: a plain number, no model, owner or number.
    moDisplayDim_c() : moDisplayDim_c(nullptr, RUNTIME_CLASS(moScalerDim_c), 0.0, nullptr, -1) {}
    moDisplayDim_c(moModel_c* model, const CRuntimeClass* dimClass, double value, moFeature_c* owner, int number);
    ~moDisplayDim_c() override = default;
    moDisplayDim_c(const moDisplayDim_c&) = delete;
    moDisplayDim_c& operator=(const moDisplayDim_c&) = delete;

    double getValue() const;
    // Sets the value; the owner feature then needs an update, as after any edit.
    virtual void setValue(double value);
    const CRuntimeClass* getDimClass() const { return m_class; }
    moModel_c* getModel() const { return m_model; }
    moFeature_c* getFeatureOwner() const { return m_owner; }
    // Sets the owner feature (and, when the dimension has no model yet, the
    // owner's); the second argument is accepted and unused.
    void safeSetFeatureOwner(moFeature_c* owner, void*);
    int getNumber() const { return m_number; }
    void setNumber(int number) { m_number = number; }
    moParameter_c* getParameter() const { return m_handle.getParameter(); }
    moDimHandle_c* getModelDimH() { return &m_handle; }

    // Where the dimension is drawn: a direction, an anchor point and the normal
    // of its plane, kept as given.
    void regenDimRef(const mgVector_c& v, const mgPoint_c& p, const mgVector_c& normal);
    const mgVector_c& getRefVector() const { return m_refVector; }
    const mgPoint_c& getRefPoint() const { return m_refPoint; }
    const mgVector_c& getRefNormal() const { return m_refNormal; }

    // The number, the dimension class's name, the value and, for a dimension
    // bound to a shared parameter, that parameter's class and name (a loaded
    // one binds again to the loading model's parameter). The owner is not
    // stored: the feature that holds the dimension gives it again.
    void Serialize(CArchive& ar) override;

private:
    moModel_c* m_model;
    const CRuntimeClass* m_class;
    moFeature_c* m_owner;
    int m_number;
    moDimHandle_c m_handle;
    mgVector_c m_refVector, m_refNormal;
    mgPoint_c m_refPoint;
};

class KVOMOD_API moDisplayDistanceDim_c : public moDisplayDim_c {
    DECLARE_SERIAL(moDisplayDistanceDim_c)
public:
    using moDisplayDim_c::moDisplayDim_c;
    moDisplayDistanceDim_c() = default;
};
class KVOMOD_API moDisplayRadialDim_c : public moDisplayDim_c {
    DECLARE_SERIAL(moDisplayRadialDim_c)
public:
    using moDisplayDim_c::moDisplayDim_c;
    moDisplayRadialDim_c() = default;
};
class KVOMOD_API moDisplayAngularDim_c : public moDisplayDim_c {
    DECLARE_SERIAL(moDisplayAngularDim_c)
public:
    using moDisplayDim_c::moDisplayDim_c;
    moDisplayAngularDim_c() = default;
};
class KVOMOD_API moDisplayArcDim_c : public moDisplayDim_c {
    DECLARE_SERIAL(moDisplayArcDim_c)
public:
    using moDisplayDim_c::moDisplayDim_c;
    moDisplayArcDim_c() = default;
};
