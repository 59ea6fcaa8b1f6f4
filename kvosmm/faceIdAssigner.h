#pragma once
// The face ids of an unbent bend zone: an assigner collects the faces of the
// zone's thickened connecting sheets, sorts them along the bend line and
// gives each an unbend or bend-end surface id of the zone's bend. The older
// assigner serves bends of documents before version 758 (first compatibility
// word 0), the newer one the others.

#include "gcEntityList_c.h"
#include "mgPoint_c.h"

#include <memory>
#include <vector>

class gcBendData_c;
class gcBody_w;
class gcFace_w;
class moOneBend_c;
class moSurfaceId_c;

class faceIdAssigner {
public:
    virtual ~faceIdAssigner();
    // Takes one thickened body of the zone: `big` its two faces made from the
    // sheet, `side` its other faces. 0 when it cannot.
    virtual int collectFaces(gcBody_w* body, const gcEntityList_c& big, const gcEntityList_c& side);
    // Gives the ids and cleans the bodies.
    virtual int assignIds();

protected:
    explicit faceIdAssigner(gcBendData_c* record);
    // s: 1 when the record's moving region has no offset word set, else 0.
    int firstBig() const;
    // The distance from the reference point to the face.
    double distance(const gcFace_w* face) const;
    // The ids go to the bend's list; the bodies lose the kernel's marks and
    // every face and edge takes the bend's tracking id.
    void cleanUp(std::vector<std::shared_ptr<moSurfaceId_c>>& ids);
    moOneBend_c* bend() const;

    gcBendData_c* m_record;
    mgPoint_c m_reference;
    std::vector<gcBody_w*> m_bodies;
};

class unbendIdAssigner : public faceIdAssigner {
public:
    explicit unbendIdAssigner(gcBendData_c* record) : faceIdAssigner(record) {}
    int collectFaces(gcBody_w* body, const gcEntityList_c& big, const gcEntityList_c& side) override;
    int assignIds() override;
    const gcEntityList_c& getList(int i) const { return m_lists[i]; }

private:
    gcEntityList_c m_lists[5];
};

class bendEndIdAssigner : public faceIdAssigner {
public:
    explicit bendEndIdAssigner(gcBendData_c* record) : faceIdAssigner(record) {}
    int collectFaces(gcBody_w* body, const gcEntityList_c& big, const gcEntityList_c& side) override;
    int assignIds() override;
    int getListCount(int group) const { return static_cast<int>(m_groups[group].size()); }
    const gcEntityList_c& getList(int group, int i) const { return *m_groups[group].at(static_cast<size_t>(i)); }

private:
    std::vector<std::unique_ptr<gcEntityList_c>> m_groups[4];
};
