/*
 * Gives the faces of an unbent bend zone surface ids that belong to the zone's bend. The caller
 * passes the thickened bodies one at a time to collectFaces, which distributes their faces over
 * lists, and then calls assignIds, which hands out the ids and ends in cleanUp. Lists and bodies
 * accumulate in the assigner between calls, so assignIds has to come last. Both assigners want two
 * big faces per body; they differ in the side faces, which one picks by ranges of the face id and
 * the other by start and far zone codes.
 */
#include "faceIdAssigner.h"

#include "gcAttrib_w.h"
#include "gcBendData_c.h"
#include "gcBody_w.h"
#include "moOneBend_c.h"
#include "moSurfaceId_c.h"
#include "smgRegion_c.h"

#include <algorithm>
#include <map>

faceIdAssigner::faceIdAssigner(gcBendData_c* record) : m_record(record)
{
    if (record)
        m_reference = record->getExtendedBendLineStart();
}

faceIdAssigner::~faceIdAssigner() = default;

int faceIdAssigner::collectFaces(gcBody_w*, const gcEntityList_c&, const gcEntityList_c&)
{
    return 0;
}

int faceIdAssigner::assignIds()
{
    return 0;
}

moOneBend_c* faceIdAssigner::bend() const
{
    return m_record ? moOneBend_c::fromRecord(m_record) : nullptr;
}

// The result is the index in `big` of the face that goes to list or group 0; the other face goes
// to 1. No record or no moving region counts like offset word 0 and gives 1.
int faceIdAssigner::firstBig() const
{
    const smgRegion_c* moving = m_record ? m_record->getMovingRegion() : nullptr;
    return !moving || moving->getOffsetWord() == 0 ? 1 : 0;
}

double faceIdAssigner::distance(const gcFace_w* face) const
{
    mgPoint_c on;
    // A null face, or one without a closest point, counts as 1e300 away, so a face with a real
    // distance comes out nearer.
    return face && face->closestPointOn(m_reference, on) ? on.distance(m_reference) : 1e300;
}

// Only bodies that collectFaces accepted are in m_bodies, so a refused body keeps its marks.
// Without a bend the ids go to no list and the tracking id is 0.
void faceIdAssigner::cleanUp(std::vector<std::shared_ptr<moSurfaceId_c>>& ids)
{
    moOneBend_c* b = bend();
    if (b)
        mo_addToFeatIdList(b, ids);
    // The bend's tracking id: its bend id, counted from 1 (0 is no tracking id).
    const int tracking = b ? b->getBendId() + 1 : 0;
    for (gcBody_w* body : m_bodies) {
        for (const gcAttribDef_c* def : {&gcFaceIdAttrib_w::edgeId_ad, &gcFaceIdAttrib_w::fromEdgeId_ad,
                                         &gcFaceIdAttrib_w::fromEdgeId2_ad, &gcPointerAttrib_w::trackEdge_ad,
                                         &gcPointerAttrib_w::trackFace_ad})
            gcAttrib_w::destroyAllOnBody(body, def);
        gcEntityList_c edges, faces;
        body->getEdges(edges);
        body->getFaces(faces);
        for (gcEnt_w* e : edges.items())
            static_cast<gcEdge_w*>(e)->setTrackingId(tracking);
        for (gcEnt_w* f : faces.items())
            static_cast<gcFace_w*>(f)->setTrackingId(tracking);
    }
    ids.clear();
}

int unbendIdAssigner::collectFaces(gcBody_w* body, const gcEntityList_c& big, const gcEntityList_c& side)
{
    if (big.count() != 2)
        return 0;
    const int s = firstBig();
    m_lists[0].add(big[s]);
    m_lists[1].add(big[1 - s]);
    if (side.count() < 5) {
        if (side.count() == 4) {
            // Wanted are one face with an id from 1001 to 1999 and one from 2001 to 2999. If
            // either is missing, lists 2 and 3 get nothing, yet the body is still accepted.
            gcFace_w *f1 = nullptr, *f2 = nullptr;
            for (gcEnt_w* e : side.items()) {
                auto* f = static_cast<gcFace_w*>(e);
                const int id = f->getId();
                if (id > 1000 && id < 2000)
                    f1 = f;
                else if (id > 2000 && id < 3000)
                    f2 = f;
            }
            if (f1 && f2) {
                // List 2 gets the face nearer to the start of the bend line, whatever its id
                // range; a tie goes to f1. With d1 = 7 and d2 = 2, f2 lands in list 2.
                const double d1 = distance(f1), d2 = distance(f2);
                m_lists[2].add(d2 >= d1 ? f1 : f2);
                m_lists[3].add(d2 >= d1 ? f2 : f1);
            }
        }
    } else {
        for (gcEnt_w* e : side.items())
            m_lists[4].add(e);
    }
    m_bodies.push_back(body);
    return 1;
}

int unbendIdAssigner::assignIds()
{
    moOneBend_c* b = bend();
    std::vector<std::shared_ptr<moSurfaceId_c>> ids;
    // Sense 0 swaps the kinds within each pair of lists: lists 0 to 3 get 1, 0, 3, 2, otherwise 0,
    // 1, 2, 3.
    const int k = b && b->getBendSense() == 0 ? 1 : 0;
    const int kinds[4] = {k, 1 - k, k + 2, 3 - k};
    for (int l = 0; l < 4; ++l) {
        gcEntityList_c sorted = m_lists[l];
        if (m_record)
            m_record->sortFacesFromBendLine(sorted);
        // The index restarts with each list, so only kind and index together tell faces apart.
        int i = 0;
        for (gcEnt_w* e : sorted.items()) {
            if (!e)
                continue;
            moSurfaceId_c::ptr id = moSurfaceId_c::makeUnBendSurfId(b, kinds[l], i++);
            moFace::assignId(static_cast<gcFace_w*>(e), id);
            ids.push_back(id);
        }
    }
    // The count is the total over the bodies collected. These faces get no new id: their face id
    // is looked up as an entity id in the record's body, and they share the surface id of the face
    // found there.
    if (m_lists[4].count() == 5 || m_lists[4].count() == 6) {
        gcBody_w* folded = m_record ? m_record->getBody() : nullptr;
        for (gcEnt_w* e : m_lists[4].items()) {
            auto* f = static_cast<gcFace_w*>(e);
            gcAttrib_w::destroyAllOnEntity(f, &gcFaceIdAttrib_w::fromEdgeId_ad);
            const int code = f->getId();
            if (code == 0 || code == 1 || code == 1000 || code == 1002)
                continue;
            gcEnt_w* from = folded ? folded->getEntFromId(code, gcEnt_w::faceType) : nullptr;
            if (moSurfaceId_c::ptr id = moFace::getSurfaceId(static_cast<gcFace_w*>(from))) {
                moFace::assignId(f, id);
                ids.push_back(id);
            }
        }
    }
    cleanUp(ids);
    return 1;
}

namespace {
// An empty list gets the face; a list of one face gets it in front; a longer list is left alone.
void two_slot(gcEntityList_c& list, gcEnt_w* face)
{
    // The front place matters because assignIds sorts a list by its first face and numbers from
    // there.
    if (list.count() == 0) {
        list.add(face);
    } else if (list.count() == 1) {
        gcEnt_w* there = list[0];
        list.clear();
        list.add(face);
        list.add(there);
    }
}
}  // namespace

int bendEndIdAssigner::collectFaces(gcBody_w* body, const gcEntityList_c& big, const gcEntityList_c& side)
{
    if (big.count() != 2)
        return 0;
    const int s = firstBig();
    m_groups[0].emplace_back(new gcEntityList_c);
    m_groups[0].back()->add(big[s]);
    m_groups[1].emplace_back(new gcEntityList_c);
    m_groups[1].back()->add(big[1 - s]);
    if (side.count() > 0) {
        std::unique_ptr<gcEntityList_c> A(new gcEntityList_c), B(new gcEntityList_c);
        // The order comes out the same whichever face is met first: a start end and one start
        // relief give end, relief either way.
        for (gcEnt_w* e : side.items()) {
            const int id = static_cast<gcFace_w*>(e)->getId();
            if (id == gcZoneStartEnd || id == gcZoneStartReliefCorner)
                two_slot(*A, e);
            else if (id == gcZoneStartRelief)
                A->add(e);
            else if (id == gcZoneFarEnd)
                B->add(e);
            else if (id == gcZoneFarRelief || id == gcZoneFarReliefCorner)
                two_slot(*B, e);
        }
        // Group 2 takes the nearer end and group 3 the farther. If a list is empty or the
        // distances tie, A goes to group 3 and B to group 2.
        const bool aNearer = A->count() && B->count() &&
                             distance(static_cast<gcFace_w*>((*A)[0])) < distance(static_cast<gcFace_w*>((*B)[0]));
        // A list joins its group only when it holds a face.
        if (A->count())
            m_groups[aNearer ? 2 : 3].push_back(std::move(A));
        if (B->count())
            m_groups[aNearer ? 3 : 2].push_back(std::move(B));
    }
    m_bodies.push_back(body);
    return 1;
}

int bendEndIdAssigner::assignIds()
{
    moOneBend_c* b = bend();
    std::vector<std::shared_ptr<moSurfaceId_c>> ids;
    const int a = b ? b->getBendSense() : 1;
    for (int g = 0; g < 4; ++g) {
        auto& lists = m_groups[g];
        if (lists.empty())
            continue;
        // The lists in the order of their first faces along the bend line.
        gcEntityList_c firsts;
        // Only the first faces are sorted, and the map leads from each back to its list. The sort
        // may reorder them but must bring in no other face, or the lookup would give a null list.
        std::map<gcEnt_w*, gcEntityList_c*> byFirst;
        for (auto& l : lists) {
            firsts.add((*l)[0]);
            byFirst[(*l)[0]] = l.get();
        }
        if (m_record)
            m_record->sortFacesFromBendLine(firsts);
        const int kind = g == 0 ? (a == 0 ? 1 : 0) : (a == 0 ? 0 : 1);
        const int n = firsts.count();
        for (int i = 0; i < n; ++i) {
            const gcEntityList_c& list = *byFirst[firsts[i]];
            // Group 2 takes the codes 1, 3, 5 and group 3 takes 4, 6 and so on, but 2 for its last
            // list. Three lists in each give 1, 3, 5 and 4, 6, 2, so the groups share no code.
            const int code = 4 + 2 * i;
            int j = 0;
            for (gcEnt_w* e : list.items()) {
                if (!e)
                    continue;
                moSurfaceId_c::ptr id;
                if (g < 2)
                    id = moSurfaceId_c::makeUnBendSurfId(b, kind, i);
                else if (g == 2)
                    id = moSurfaceId_c::makeBendEndSurfId(b, code - 3, j);
                else
                    id = moSurfaceId_c::makeBendEndSurfId(b, i == n - 1 ? 2 : code, j);
                ++j;
                moFace::assignId(static_cast<gcFace_w*>(e), id);
                ids.push_back(id);
            }
        }
    }
    cleanUp(ids);
    return 1;
}
