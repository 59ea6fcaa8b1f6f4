#pragma once
// The host's extrusion feature, as far as other features see it: a depth
// dimension that can be linked to a parameter of theirs.

#include "moFeature_c.h"

class moParameter_c;

class KVOMOD_API moExtrusion_c : public moBodyFeature_c {
    DECLARE_SERIAL(moExtrusion_c)
public:
    moExtrusion_c() : moExtrusion_c(nullptr) {}
    explicit moExtrusion_c(moModel_c* model, double depth = 0.0);
    ~moExtrusion_c() override;

    moDisplayDim_c* getDepthDim() const { return m_depth; }
    // Makes the depth read and write `param`; nonzero when linked (a null
    // parameter links nothing).
    virtual int linkParameter(moParameter_c* param);
    // The base record and the depth dimension.
    void Serialize(CArchive& ar) override;

private:
    moDisplayDim_c* m_depth;
};
