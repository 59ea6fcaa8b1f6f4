#pragma once
// References from a feature to an entity of the part's body: a face, or an
// edge through one of its co-edges, within a component of the model.

#include "afx.h"
#include "kvomod_api.h"

#include <memory>

class gcCoEdge_w;
class gcFace_w;
class moComponent_c;
class moSurfaceId_c;

class KVOMOD_API moCompBEntRef_c : public CObject {
    DECLARE_DYNAMIC(moCompBEntRef_c)
public:
    moComponent_c* getComponent() const { return m_component; }
    // An independent reference to the same entity.
    virtual moCompBEntRef_c* copy() const = 0;
    // The id of the entity in its body (0: none).
    int getEntityId() const { return m_entityId; }
    void setEntityId(int id) { m_entityId = id; }
    // The record: the entity's id.
    void Serialize(CArchive& ar) override;

protected:
    explicit moCompBEntRef_c(moComponent_c* component) : m_component(component) {}

private:
    moComponent_c* m_component;
    int m_entityId = 0;
};

// A face, known by its surface id: found again in the current body of the
// component's part. A reference outside any part answers the face it was made
// from (its body must outlive the reference).
class KVOMOD_API moCompFace_c : public moCompBEntRef_c {
    DECLARE_SERIAL(moCompFace_c)
public:
    moCompFace_c() : moCompFace_c(nullptr, nullptr) {}
    moCompFace_c(gcFace_w* face, moComponent_c* component);
    // The geometric face, null when there is none. The argument is accepted and unused.
    gcFace_w* getFace(int) const;
    const std::shared_ptr<moSurfaceId_c>& getSurfaceId() const { return m_id; }
    moCompBEntRef_c* copy() const override;
    // The entity id and the surface id.
    void Serialize(CArchive& ar) override;

private:
    gcFace_w* m_face;
    std::shared_ptr<moSurfaceId_c> m_id;
};

// An edge through one of its coedges, known by the surface ids of the
// coedge's face and of the face across the edge.
class KVOMOD_API moCompEdge_c : public moCompBEntRef_c {
    DECLARE_SERIAL(moCompEdge_c)
public:
    moCompEdge_c() : moCompEdge_c(nullptr, nullptr) {}
    moCompEdge_c(gcCoEdge_w* coedge, moComponent_c* component);
    // The coedge, found again in the component's current body; null when gone.
    gcCoEdge_w* getCoEdge() const;
    moCompBEntRef_c* copy() const override;
    // The entity id and the two surface ids.
    void Serialize(CArchive& ar) override;

private:
    gcCoEdge_w* m_coedge;
    std::shared_ptr<moSurfaceId_c> m_faceId, m_otherId;
};
