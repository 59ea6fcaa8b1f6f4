#pragma once
// The part: a model whose history makes a body, the first feature (an
// imported body) bringing it in; and the component that stands for the part
// itself, through which references find the faces of its current body.

#include "moFaceVizProps_c.h"
#include "moModel_c.h"
#include "occt_shape.h"

#include <memory>

class gcBody_w;
class moPart_c;

class KVOMOD_API moComponent_c {
public:
    explicit moComponent_c(moPart_c* part) : m_part(part) {}
    moPart_c* part() const { return m_part; }

private:
    moPart_c* m_part;
};

class KVOMOD_API moPart_c : public moModel_c {
    DECLARE_DYNAMIC(moPart_c)
public:
    moPart_c();
    ~moPart_c() override;

    // The body the history made (owned), null before the first regeneration.
    gcBody_w* getBody() const { return m_body; }
    // The component that is the part itself.
    moComponent_c* getSelfComponent() { return &m_self; }
    // Regenerates the history from nothing; a feature that answers another
    // body than it was given replaces it (the one given is destroyed).
    gcBody_w* regenerateBody(utStatus_c& status);
    // The visual properties the part keeps for its faces (owned; null: none).
    moFaceVizProps_c* getFaceVizProps() const { return m_faceVizProps.get(); }
    void setFaceVizProps(std::unique_ptr<moFaceVizProps_c> props) { m_faceVizProps = std::move(props); }

private:
    gcBody_w* m_body = nullptr;
    moComponent_c m_self;
    std::unique_ptr<moFaceVizProps_c> m_faceVizProps;
};

// A body brought into the part from outside (the first feature of a part made
// from a solid): it answers a copy of its shape's body with a surface id of
// its own on every face.
class KVOMOD_API moImported_c : public moBodyFeature_c {
    DECLARE_DYNAMIC(moImported_c)
public:
    moImported_c(moModel_c* model, const occt_shape& shape);
    const occt_shape& shape() const { return m_shape; }
    gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c* status, int) override;

private:
    occt_shape m_shape;
};
