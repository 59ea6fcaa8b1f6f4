#pragma once
// The host's sketch, as the modules use it: a plain list of 2D points and
// lines with ids (sketch coordinates, z = 0), and handles that name an entity
// by its id and outlive it (a handle of a deleted entity is no longer valid).

#include "afx.h"
#include "kvomod_api.h"
#include "mgPoint_c.h"

#include <vector>

enum sgPointType_e { sgPointNormal = 0, sgPointMarker = 1 };

class KVOMOD_API sgSketch : public CObject {
    DECLARE_SERIAL(sgSketch)
public:
    sgSketch() = default;
    // The profile feature that owns the sketch (null until one takes it).
    CObject* getOwner() const { return m_owner; }
    void setOwner(CObject* owner) { m_owner = owner; }
    // Every entity with its id, kind, place, type and flags, and the next id.
    void Serialize(CArchive& ar) override;

    // The id of a point within `tol` of p (nearest first found), else of a new point.
    int addOrFindPointNew(const mgPoint_c& p, double tol, void*);
    // A new point of the given type; the last argument is accepted and unused.
    int addNewPoint(const mgPoint_c& p, int type, int);
    // A new line between two existing points; -1 when either is missing. The
    // flag is accepted and unused.
    int addLine(int startId, int endId, int flag);
    // Deletes an entity (a point also deletes the lines on it); 0 when missing.
    int deleteEntity(int id);

    // The ids of the points and of the lines, in order of making.
    std::vector<int> getPntArr() const;
    std::vector<int> getLinArr() const;

    bool isPoint(int id) const { return find(id) && find(id)->kind == kindPoint; }
    bool isLine(int id) const { return find(id) && find(id)->kind == kindLine; }
    bool getPoint(int id, mgPoint_c& p) const;
    int getPointType(int id) const;
    bool setPoint(int id, const mgPoint_c& p);
    bool getLineEnds(int id, int& startId, int& endId) const;
    bool isPermanent(int id) const;
    void setPermanent(int id, bool on);
    bool isExternal(int id) const;
    void setExternal(int id, bool on);
    // The line's place in getLinArr, -1 when there is no line of that id.
    int getLinArrI(int id) const;
    // Whether the entity underlies an offset (this sketch makes no offsets).
    bool isUnderlyingOffset(int) const { return false; }
    // References from outside the sketch (a bend on its line), counted; and
    // the entity's word. Neither is kept in the sketch's record.
    int getExternalReferences(int id) const;
    void addExternalReference(int id, int delta);
    int getWord(int id) const;
    void setWord(int id, int word);

private:
    enum kind_e { kindPoint, kindLine };
    struct entity {
        int id;
        kind_e kind;
        mgPoint_c at;  // points
        int type = sgPointNormal;
        int start = -1, end = -1;  // lines
        bool permanent = false, external = false;
        int references = 0, word = 0;
    };
    const entity* find(int id) const;
    entity* find(int id);
    std::vector<entity> m_entities;
    int m_nextId = 1;
    CObject* m_owner = nullptr;
};

class KVOMOD_API sgEntHandle {
public:
    sgEntHandle(sgSketch* sketch, int id) : m_sketch(sketch), m_id(id) {}
    virtual ~sgEntHandle() = default;
    sgSketch* getSketch() const { return m_sketch; }
    int getId() const { return m_id; }
    // The entity still exists.
    virtual bool isValid() const;
    bool isDeleted() const { return !isValid(); }
    void makeSelfPermanent();
    bool isNotPermanent() const;
    bool isExternal() const;
    bool isUnderlyingOffset() const { return m_sketch && m_sketch->isUnderlyingOffset(m_id); }
    // A reference from outside the sketch taken on the entity, and dropped.
    void addExternalReference();
    void removeExternalReference();
    // Deletes the entity from its sketch.
    void doDelete();
    // The handle's record: the id of its entity.
    void Serialize(CArchive& ar);

protected:
    sgSketch* m_sketch;
    int m_id;
};

class KVOMOD_API sgPointHandle : public sgEntHandle {
public:
    using sgEntHandle::sgEntHandle;
    bool isValid() const override;
    mgPoint_c center() const;
    int getType() const;
};

class KVOMOD_API sgLineHandle : public sgEntHandle {
public:
    using sgEntHandle::sgEntHandle;
    bool isValid() const override;
    mgPoint_c getStartPt() const;
    mgPoint_c getEndPt() const;
    void resetStartPtCoord(const mgPoint_c& p);
    void resetEndPtCoord(const mgPoint_c& p);
};
