// The flatten's bend search (the bends of the incoming body matched to the
// bend features and ordered from the fixed face) and its bend tracking with
// automatic reliefs.

#include "moFlattenBends_c.h"

#include "gcAttrib_w.h"
#include "gcBendData_c.h"
#include "gcBendFinder.h"
#include "gcBody_w.h"
#include "moCompBEntRef_c.h"
#include "moOneBend_c.h"
#include "moPart_c.h"
#include "moProfileFeature_c.h"
#include "moRefPlane_c.h"
#include "moSheetMetal_c.h"
#include "moSurfaceId_c.h"
#include "suArrays.h"
#include "ut_strings.h"

#include <algorithm>
#include <map>

namespace {
// String ids with two uses: as the code of a returned utStatus_c, and through ut_String as the
// text put on a bend feature. Candidates from gcBendFinder carry codes from the same range, so
// findBends can compare them with these and show them directly.
enum : int {
    msg_no_fixed_face = 20000,
    msg_bends_not_connected = 20002,
    msg_no_bends = 20012,
    msg_relief_failed = 20013,
    msg_fixed_face_not_planar = 20014,
    msg_relief_off = 20017,
    msg_other_bend_edge = 20033,
    msg_no_thickness = 20035,
    msg_bend_not_recognised = 20040,
};
// Candidate opposite faces farther than this many times the nearest are not the sheet's.
constexpr double opposite_face_factor = 2.0;

// Lets a caller pass null when the returned status is enough; with a pointer, the same value goes
// both ways.
utStatus_c answer(utStatus_c* status, const utStatus_c& s)
{
    if (status)
        *status = s;
    return s;
}

// A root of any other class gives null, so callers must test the result unless an earlier step has
// proved it.
moSheetMetal_c* root_of(moFlattenBends_c* fb)
{
    moSheetMetalCommon_c* root = fb->getRootSheetMetal();
    return root && root->IsKindOf(RUNTIME_CLASS(moSheetMetal_c)) ? static_cast<moSheetMetal_c*>(root) : nullptr;
}

// The component that is the model itself (a part's), null for another model.
moComponent_c* own_component(const moFeature_c* feature)
{
    moModel_c* model = feature->getModelOwner();
    return model && model->IsKindOf(RUNTIME_CLASS(moPart_c)) ? static_cast<moPart_c*>(model)->getSelfComponent()
                                                              : nullptr;
}

template <class K>
moOneBend_c* lookup(const std::map<const K*, moOneBend_c*>& map, const K* key)
{
    if (!key)
        return nullptr;
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

// The record with its adjacent bends.
std::vector<gcBendData_c*> pieces_of(gcBendData_c* record)
{
    std::vector<gcBendData_c*> out{record};
    out.insert(out.end(), record->getAdjBends().begin(), record->getAdjBends().end());
    return out;
}

void add_all(gcEntityList_c& to, const gcEntityList_c& from)
{
    for (gcEnt_w* e : from.items())
        to.addUnique(e);
}
}  // namespace

// Fills the plane only on success. For a face that is not planar it still hands the face back but
// returns 0, so callers must go by the return value. Success also proves that root_of gives a
// sheet-metal root.
int moFlattenBends_c::getFixedFacePlane(utStatus_c* status, mgPlane_c& plane, gcFace_w*& face)
{
    moSheetMetal_c* root = root_of(this);
    face = root ? root->getFixedFace() : nullptr;
    if (!face) {
        answer(status, utStatus_c(msg_no_fixed_face, utStatus_c::error));
        return 0;
    }
    if (!face->isPlanar()) {
        answer(status, utStatus_c(msg_fixed_face_not_planar, utStatus_c::error));
        return 0;
    }
    mgPoint_c p(0, 0, 0);
    mgUnitVector_c n;
    face->getPointOnSurf(p, n);
    plane = mgPlane_c(p, n.vector());
    return 1;
}

// Carries the fixed face's plane over to the next profile feature; having none is no error. The
// transforms are set after the reference plane is reset, so they are not worked out while the old
// plane is in place.
void moFlattenBends_c::resetNextSketchPlane(const mgPlane_c& plane)
{
    moFeature_c* next = getNextFeature(nullptr, RUNTIME_CLASS(moProfileFeature_c));
    if (!next)
        return;
    auto* sketch = static_cast<moProfileFeature_c*>(next);
    if (moRefPlane_c* ref = sketch->getRefPlane())
        ref->getAbsoluteData()->reset(plane.getPoint(), plane.getNormal());
    sketch->setSketchXforms();
}

// A face can have several owning features; the first bend feature in the owner list wins and
// owners of other classes are passed over.
moOneBend_c* moFlattenBends_c::oneBendOwnerOfFace(const gcFace_w* face)
{
    if (!face)
        return nullptr;
    suObList owners;
    moFace::getFeatureOwners(face, owners, 1);
    for (POSITION pos = owners.GetHeadPosition(); pos;) {
        CObject* owner = owners.GetNext(pos);
        if (owner && owner->IsKindOf(RUNTIME_CLASS(moOneBend_c)))
            return static_cast<moOneBend_c*>(owner);
    }
    return nullptr;
}

// Counts only faces that were newly added, so one already in the list is not in the result. For a
// caller that starts with an empty list, a nonzero result proves that the list has an entry, which
// is what lets findExistingBendOwner index its last one.
int moFlattenBends_c::commonNeighbours(const gcFace_w* a, const gcFace_w* b, gcEntityList_c& list)
{
    if (!a || !b)
        return 0;
    gcEntityList_c na, nb;
    a->getNeighbors(0, na, nullptr, 1);
    b->getNeighbors(0, nb, nullptr, 1);
    int n = 0;
    for (gcEnt_w* f : na.items())
        if (nb.isIn(f) && list.addUnique(f))
            ++n;
    return n;
}

// Looks for a bend feature in two places. First comes the face across the side-1 coedge, unless
// that is the side-0 region face itself. If that gives no owner, a face that touches both other
// faces of the record is tried, the last one found. Null means that no feature owns the bend yet.
moOneBend_c* moFlattenBends_c::findExistingBendOwner(const gcBendData_c* record)
{
    if (!record)
        return nullptr;
    gcCoEdge_w* coedge = record->getBendCoedge(1);
    gcCoEdge_w* partner = coedge ? coedge->partner() : nullptr;
    gcFace_w* far = partner ? partner->face() : nullptr;
    if (far && far != record->getBendRegionFace(0))
        if (moOneBend_c* owner = oneBendOwnerOfFace(far))
            return owner;
    gcEntityList_c common;
    if (!commonNeighbours(record->getBendRegionOtherFace(1), record->getBendRegionOtherFace(0), common))
        return nullptr;
    return oneBendOwnerOfFace(static_cast<gcFace_w*>(common[common.count() - 1]));
}

// Asks findExistingBendOwner first, so a bend that already has a feature does not get a second
// one. Only without an owner is a feature built on the edge, added to this flatten and tied to the
// record.
moOneBend_c* moFlattenBends_c::bendForEdge(gcCoEdge_w* coedge, gcBendData_c* record)
{
    if (moOneBend_c* bend = findExistingBendOwner(record)) {
        bend->fillBendData(record);
        return bend;
    }
    auto* bend = new moOneBend_c(this, new moCompEdge_c(coedge, own_component(this)));
    addBend(bend);
    record->setUnBendData(bend);
    return bend;
}

// Follows the same path as bendForEdge, except that a new feature refers to the face instead of an
// edge.
moOneBend_c* moFlattenBends_c::bendForFace(gcFace_w* face, gcBendData_c* record)
{
    if (moOneBend_c* bend = findExistingBendOwner(record)) {
        bend->fillBendData(record);
        return bend;
    }
    auto* bend = new moOneBend_c(this, new moCompFace_c(face, own_component(this)));
    addBend(bend);
    record->setUnBendData(bend);
    return bend;
}

// Turns the bends of the body into ordered records tied to bend features. The fixed face gives the
// plane and a first thickness, and the features' edges go to the finder. Its candidates and bends
// are matched back through coedgeMap, face bends then follow through faceMap, and
// orderBendsFromFixedFace fills m_bendData last. Each step uses the maps and lists left by the one
// before, so their order matters.
utStatus_c moFlattenBends_c::findBends(utStatus_c* status, gcBody_w* body)
{
    // Records of an earlier body never outlive a search that fails before
    // the ordering makes the list anew.
    clearBendData();
    m_orderLog.clear();
    utStatus_c s;
    mgPlane_c plane;
    gcFace_w* fixed = nullptr;
    if (!getFixedFacePlane(&s, plane, fixed))
        return answer(status, s);
    resetNextSketchPlane(plane);
    setFlatNormal(plane.getNormal());
    // Not null here: getFixedFacePlane has succeeded, and it needs this same root.
    moSheetMetal_c* root = root_of(this);

    // The thickness across the sheet from the fixed face.
    gcEdge_w* firstEdge = nullptr;
    // The first edge of the outer loop goes with the face into the thickness search; it stays null
    // when no outer loop yields coedges.
    gcEntityList_c loops;
    fixed->getLoops(loops);
    for (gcEnt_w* l : loops.items()) {
        auto* loop = static_cast<gcLoop_w*>(l);
        gcEntityList_c coedges;
        if (loop->isOuter() && loop->getCoEdges(coedges)) {
            firstEdge = static_cast<gcCoEdge_w*>(coedges[0])->edge();
            break;
        }
    }
    gcFaceDistances_c distances;
    gcEntityList_c opposite;
    double T = -1.0;
    if (!gc_getOFCandidates(fixed, firstEdge, distances, opposite, &T, opposite_face_factor))
        return answer(status, utStatus_c(msg_no_thickness, utStatus_c::error));
    root->setMeasuredThickness(T);

    // The bend features: their edges go to the finder; those whose entity is gone go.
    gcEntityList_c edges;
    std::map<const gcCoEdge_w*, moOneBend_c*> coedgeMap;
    std::vector<int> gone;
    // Each feature is updated before its reference is asked for an entity. Indices of features
    // without one are only noted, because removing a feature inside the loop would disturb the
    // count and the positions.
    for (int i = 0; i < getBendCount(); ++i) {
        moOneBend_c* bend = getBend(i);
        moUpdateEngine_c engine;
        bend->update(&engine);
        engine.onEachFeature(bend, engine.getStatus());
        if (moCompEdge_c* ref = bend->getEdgeRef()) {
            if (gcCoEdge_w* coedge = ref->getCoEdge()) {
                edges.add(coedge);
                coedgeMap[coedge] = bend;
            } else {
                gone.push_back(i);
            }
        } else if (moCompFace_c* ref = bend->getFaceRef()) {
            if (!ref->getFace(1))
                gone.push_back(i);
        }
    }
    // Removal runs from the highest index down so that the lower ones stay valid. With 1 and 3
    // noted, removing 1 first would move the feature at 3 to 2.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        removeBend(getBend(*it));

    gcBendFinder finder(body, edges, getCommonBendData().getBendRadius(), T);
    finder.release();
    std::vector<gcBendData_c*>& bends = finder.getBends();
    std::vector<gcBendData_c*>& additional = finder.getAdditionalBends();
    std::vector<smCandidateBend_s>& candidates = finder.getCandidates();
    // Every record this search must account for. The release lambda deletes those that did not end
    // up in m_bendData, so it has to run on each way out after this point, and only after the last
    // use of the records.
    std::vector<gcBendData_c*> owned = bends;
    auto release = [&]() {
        for (gcBendData_c* record : owned)
            if (std::find(m_bendData.begin(), m_bendData.end(), record) == m_bendData.end())
                delete record;
    };
    // Replaces the value measured from the fixed face by the finder's own. The local T keeps the
    // first value and is used again for the face bends.
    root->setMeasuredThickness(finder.getThickness());

    // Rejected candidates, last first: their bend features carry the message,
    // unless the edge belongs to an additional bend the feature then takes over.
    for (int i = static_cast<int>(candidates.size()) - 1; i >= 0; --i) {
        // A copy, as the entry may be erased below. Counting down keeps the indices still to come
        // valid after such an erase.
        const smCandidateBend_s candidate = candidates[static_cast<size_t>(i)];
        // The feature may be filed under either coedge of the candidate. The key that matched is
        // kept, since that map entry has to go if the feature moves to another edge.
        const gcCoEdge_w* key = candidate.coedge[0];
        moOneBend_c* bend = lookup(coedgeMap, key);
        if (!bend) {
            key = candidate.coedge[1];
            bend = lookup(coedgeMap, key);
        }
        if (!bend)
            continue;
        if (candidate.code == msg_other_bend_edge)
            if (gcBendData_c* other = candidate.findOtherBendEdge(additional)) {
                gcCoEdge_w* side1 = other->getBendCoedge(1);
                moComponent_c* component = bend->getEdgeRef() ? bend->getEdgeRef()->getComponent() : own_component(this);
                bend->setEntity(new moCompEdge_c(side1, component));
                bend->fillBendData(other);
                // Off the additional list and filed under its new edge, the record is matched to
                // this feature in the loop below if it is among the finder's bends, instead of
                // being passed to bendForEdge.
                additional.erase(std::find(additional.begin(), additional.end(), other));
                coedgeMap.erase(key);
                coedgeMap[side1] = bend;
                candidates.erase(candidates.begin() + i);
                continue;
            }
        // A code below 1 carries no message of its own: 0 shows text 20040, while 20033 with no
        // other bend edge found shows 20033.
        bend->setUpdateErrorMsg(ut_String(static_cast<UINT>(candidate.code < 1 ? msg_bend_not_recognised : candidate.code)));
    }

    // The finder's bends, last first, get their features.
    for (int i = static_cast<int>(bends.size()) - 1; i >= 0; --i) {
        gcBendData_c* record = bends[static_cast<size_t>(i)];
        // Records still on the additional list match no feature's edge, so bendForEdge finds or
        // makes their feature.
        if (std::find(additional.begin(), additional.end(), record) != additional.end()) {
            bendForEdge(record->getBendCoedge(1), record);
            continue;
        }
        gcCoEdge_w* coedge = record->getBendCoedge(1);
        moOneBend_c* bend = lookup(coedgeMap, static_cast<const gcCoEdge_w*>(coedge));
        // A feature's reference may give the coedge on the neighbouring face, so the partner is
        // tried before the bend counts as unconnected.
        if (!bend && coedge)
            bend = lookup(coedgeMap, static_cast<const gcCoEdge_w*>(coedge->partner()));
        if (!bend) {
            release();
            return answer(status, utStatus_c(msg_bends_not_connected, utStatus_c::error));
        }
        bend->fillBendData(record);
    }
    // Copied before the face bends join the list, so intersectBendEnds works on the finder's bends
    // alone.
    const std::vector<gcBendData_c*> edgeBends = bends;

    // Bends of the face bends that the finder did not cover.
    gcEntityList_c faces;
    std::map<const gcFace_w*, moOneBend_c*> faceMap;
    for (int i = 0; i < getBendCount(); ++i)
        if (moCompFace_c* ref = getBend(i)->getFaceRef())
            if (gcFace_w* face = ref->getFace(1)) {
                faces.add(face);
                faceMap[face] = getBend(i);
            }
    std::vector<gcBendData_c*> made, unowned;
    const int h = gc_findPreMadeBends(body, bends, faces, made, unowned, T);
    bends.insert(bends.end(), made.begin(), made.end());
    owned.insert(owned.end(), made.begin(), made.end());
    // Bounded by both the returned count and the list size, so a negative or oversized count
    // cannot index past the end.
    for (int k = 0; k < h && k < static_cast<int>(made.size()); ++k) {
        gcBendData_c* record = made[static_cast<size_t>(k)];
        if (std::find(unowned.begin(), unowned.end(), record) != unowned.end()) {
            bendForFace(record->getInnerFace(), record);
            continue;
        }
        // The feature may refer to the face on either side of the sheet, so the outer face is
        // tried when the inner one is not filed.
        moOneBend_c* bend = lookup(faceMap, static_cast<const gcFace_w*>(record->getInnerFace()));
        if (!bend)
            bend = lookup(faceMap, static_cast<const gcFace_w*>(record->getOuterFace()));
        record->setUnBendData(bend);
    }

    // The outcome is kept in s and returned only at the end, because the release must also run
    // when the ordering fails.
    orderBendsFromFixedFace(&s, bends, fixed);
    intersectBendEnds(edgeBends);
    release();
    return answer(status, s);
}

// Finds the record that touches the fixed face and turns it so that this face lies on its fixed
// side. The test number says how it matched: 1 fixed, 2 other fixed, 3 moving, 4 other moving.
// Cases 2 and 4 clear the sense, 3 and 4 swap the sides. The face sets A and B are then seeded
// from both sides of the record, which gives acceptBend something to grow from.
gcBendData_c* moFlattenBends_c::findFirstBend(const std::vector<gcBendData_c*>& records, gcFace_w* fixed,
                                              gcEntityList_c& A, gcEntityList_c& B, int flag, int& test)
{
    test = 0;
    for (gcBendData_c* record : records) {
        if (record->isFixedFace(fixed)) {
            test = 1;
        } else if (record->isOtherFixedFace(fixed)) {
            test = 2;
            record->setSense(0);
        } else if (record->isMovingFace(fixed)) {
            test = 3;
            record->swapFixedAndMoving();
        } else if (record->isOtherMovingFace(fixed)) {
            test = 4;
            record->setSense(0);
            record->swapFixedAndMoving();
        }
        if (!test)
            continue;
        // With flag 1, a match through an other face exchanges the sets: A takes the other faces
        // and B the region faces. With flag 0, A takes the region faces in all four cases.
        const bool throughOther = flag == 1 && (test == 2 || test == 4);
        for (int k = 0; k < 2; ++k) {
            gcEntityList_c regions, others;
            record->getAllBendRegionFaces(k, regions);
            record->getAllBendRegionOtherFaces(k, others);
            add_all(throughOther ? B : A, regions);
            add_all(throughOther ? A : B, others);
        }
        return record;
    }
    return nullptr;
}

// Joins a record to the bends already reached if one of its region faces is in A or B. With A =
// {f1}, a record with f1 on side 0 and f2 on side 1 gives rule 1, and f2 joins A; a later record
// with f2 on side 1 gives rule 3 and is swapped. The tests run in a fixed order and the first hit
// decides. Zero means not reachable yet, and neither the sets nor the record has been changed.
int moFlattenBends_c::acceptBend(gcBendData_c* record, gcEntityList_c& A, gcEntityList_c& B)
{
    // All four lists are read before any swap or change of sense, so sides 0 and 1 mean the same
    // throughout the tests and additions below.
    gcEntityList_c r0, r1, o0, o1;
    record->getAllBendRegionFaces(0, r0);
    record->getAllBendRegionFaces(1, r1);
    record->getAllBendRegionOtherFaces(0, o0);
    record->getAllBendRegionOtherFaces(1, o1);
    if (A.isIntersect(r0)) {
        add_all(A, r1);
        add_all(B, o1);
        return 1;
    }
    if (B.isIntersect(r0)) {
        record->setSense(0);
        add_all(A, o1);
        add_all(B, r1);
        return 2;
    }
    if (A.isIntersect(r1)) {
        record->swapFixedAndMoving();
        add_all(A, r0);
        add_all(B, o0);
        return 3;
    }
    if (B.isIntersect(r1)) {
        record->swapFixedAndMoving();
        record->setSense(0);
        add_all(A, o0);
        add_all(B, r0);
        return 4;
    }
    return 0;
}

// Grows a chain outwards from the fixed face. Each pass takes the first waiting record that
// acceptBend can attach, then starts again at index 0, since the new faces may make an earlier
// record reachable. If b1 touches the fixed face, b2 touches b1 and b0 touches b2, the order
// becomes b1, b2, b0. An empty list is only a warning, but a record that never connects is an
// error.
utStatus_c moFlattenBends_c::orderBendsFromFixedFace(utStatus_c* status, const std::vector<gcBendData_c*>& records,
                                                     gcFace_w* fixed)
{
    clearBendData();
    m_orderLog.clear();
    if (records.empty())
        return answer(status, utStatus_c(msg_no_bends, utStatus_c::warning));
    for (gcBendData_c* record : records)
        record->alignSidesOnAdjacentBends();
    gcEntityList_c A, B;
    int test = 0;
    gcBendData_c* first = findFirstBend(records, fixed, A, B, getCompatibility1() > 0 ? 1 : 0, test);
    if (!first)
        return answer(status, utStatus_c(msg_bends_not_connected, utStatus_c::error));
    std::vector<bool> ordered(records.size(), false);
    ordered[static_cast<size_t>(std::find(records.begin(), records.end(), first) - records.begin())] = true;
    addBendData(first);
    // The log runs parallel to the ordered records: the test number of the first, then the
    // acceptBend rule, 1 to 4, of each later one.
    m_orderLog.push_back(test);
    for (size_t done = 1; done < records.size(); ++done) {
        int rule = 0;
        for (size_t i = 0; i < records.size() && !rule; ++i) {
            if (ordered[i])
                continue;
            rule = acceptBend(records[i], A, B);
            if (rule) {
                ordered[i] = true;
                addBendData(records[i]);
                m_orderLog.push_back(rule);
            }
        }
        // A full pass without a match means that the remaining records cannot connect, as the sets
        // did not change.
        if (!rule)
            return answer(status, utStatus_c(msg_bends_not_connected, utStatus_c::error));
    }
    return answer(status, utStatus_c());
}

// Takes the list by value because it is consumed: each record is paired with those before it and
// then dropped, so no two meet twice. Three records give the pairs 2-0, 2-1 and 1-0. Adjacent
// bends take part as pieces of their record but are not paired with pieces of the same one.
void moFlattenBends_c::intersectBendEnds(std::vector<gcBendData_c*> records)
{
    moSheetMetal_c* root = root_of(this);
    const double ratio = root ? root->getAutoReliefRatio() : 0.0;
    for (int i = static_cast<int>(records.size()) - 1; i >= 1; --i) {
        gcBendData_c* taken = records[static_cast<size_t>(i)];
        records.erase(records.begin() + i);
        for (gcBendData_c* g : pieces_of(taken))
            for (gcBendData_c* rest : records)
                for (gcBendData_c* h : pieces_of(rest))
                    if (g->howManyIntersectingEnds() != 2 && h->howManyIntersectingEnds() != 2)
                        g->intersectEnds(h, ratio);
    }
}

// A negative index starts at the first record, and records that are not valid are skipped.
void moFlattenBends_c::startTrackingFrom(int index)
{
    for (size_t i = static_cast<size_t>(std::max(index, 0)); i < m_bendData.size(); ++i)
        if (m_bendData[i]->isValid())
            m_bendData[i]->startTracking();
}

// An index outside the list is answered with the same error as a record whose coedges cannot be
// updated on the body.
utStatus_c moFlattenBends_c::updateBendCoedges(utStatus_c* status, int index, gcBody_w* body)
{
    if (index < 0 || index >= getBendDataCount() || !m_bendData[static_cast<size_t>(index)]->updateCoedges(body))
        return answer(status, utStatus_c(msg_bend_not_recognised, utStatus_c::error));
    return answer(status, utStatus_c());
}

// Touches only the records behind the index, because the one at the index has had its reliefs
// handled by then.
utStatus_c moFlattenBends_c::updateCoedgesAfter(utStatus_c* status, gcBody_w* body, int index)
{
    utStatus_c s;
    for (int i = index + 1; i < getBendDataCount(); ++i)
        updateBendCoedges(&s, i, body);
    return answer(status, s);
}

// Cuts the reliefs the record needs at its two ends and gives the new faces their ids. The first
// failing end puts its message on the bend and returns 0, so end 1 is not tried after end 0 fails.
// An index below 0 marks an adjacent piece, which has no place of its own in m_bendData to
// refresh. The number goes into the id assignment to tell the pieces of one bend apart.
int moFlattenBends_c::addAutoReliefs(gcBendData_c* record, int index, moOneBend_c* bend, int number)
{
    moSheetMetal_c* root = root_of(this);
    for (int e = 0; e < 2; ++e) {
        bend->setRelief(e, 0);
        if (!record->needsRelief(e))
            continue;
        int code = 0;
        gcBody_w* made = nullptr;
        // Reliefs switched off give 20017. A ratio of 0 gives 20013 without addAutoRelief being
        // called, as the test stops there.
        if (!root || !root->getAutoRelief())
            code = msg_relief_off;
        else if (!(root->getAutoReliefRatio() > 0) || !record->addAutoRelief(e, root->getAutoReliefRatio(), &made))
            code = msg_relief_failed;
        if (!code) {
            gcBody_w* relieved = made ? made : (record->getBendRegionFace(0) ? record->getBendRegionFace(0)->getBody()
                                                                              : nullptr);
            // The cut can leave the record invalid; its coedges are then looked up again on the
            // relieved body before ids are assigned.
            if (!record->isValid() && index >= 0) {
                utStatus_c s;
                updateBendCoedges(&s, index, relieved);
                if (!s.isOk() || !record->isValid())
                    code = msg_relief_failed;
            }
            if (!code) {
                std::vector<std::shared_ptr<moSurfaceId_c>> ids;
                if (bend->assignReliefFaceIds(relieved, ids, nullptr, number)) {
                    // Cleared only once the ids have been assigned, so the next end starts without
                    // the marks of this one.
                    gcAttrib_w::destroyAllOnBody(relieved, &gcFaceIdAttrib_w::fromEdgeId_ad);
                    gcAttrib_w::destroyAllOnBody(relieved, &gcFaceIdAttrib_w::fromEdgeId2_ad);
                    mo_addToFeatIdList(this, ids);
                } else {
                    code = msg_relief_failed;
                }
            }
        }
        if (code > 0) {
            bend->setUpdateErrorMsg(ut_String(static_cast<UINT>(code)));
            return 0;
        }
        bend->setRelief(e, 1);
    }
    return 1;
}

// Runs through the ordered records, cuts their reliefs and keeps the later records in step with
// the changed body. Afterwards it posts face ids, updates the opposite faces if a relief was made,
// and removes the tracking attributes. It needs the list that findBends filled; with an empty list
// it does nothing and succeeds.
utStatus_c moFlattenBends_c::trackBends(utStatus_c* status, gcBody_w* body)
{
    const utStatus_c failed(msg_relief_failed, utStatus_c::error);
    // Started for every record before the first relief is cut, so that the opposite faces are
    // followed through all the changes.
    for (gcBendData_c* record : m_bendData)
        record->startTrackingOFFaces();
    for (int j = 0; j < getBendDataCount(); ++j) {
        gcBendData_c* record = m_bendData[static_cast<size_t>(j)];
        moOneBend_c* bend = moOneBend_c::fromRecord(record);
        startTrackingFrom(j);
        if (!bend)
            continue;
        // A failure of the record's own reliefs does not end the run: the message stays on its
        // feature and the later records are refreshed on the incoming body. A failure on an
        // adjacent bend ends it at once.
        if (addAutoReliefs(record, j, bend, 0)) {
            auto body_of = [&](const gcBendData_c* r) {
                return r->getBendRegionFace(0) ? r->getBendRegionFace(0)->getBody() : body;
            };
            updateCoedgesAfter(nullptr, body_of(record), j);
            // Sorted before numbering, since the position becomes part of the face ids: the record
            // itself has number 0, its adjacent bends 1, 2 and so on.
            record->sortAdjBends();
            for (int k = 0; k < record->getNumAdjBends(); ++k) {
                gcBendData_c* adj = record->getAdjBends()[static_cast<size_t>(k)];
                if (!addAutoReliefs(adj, -1, bend, k + 1))
                    return answer(status, failed);
                updateCoedgesAfter(nullptr, body_of(adj), j);
            }
        } else {
            utStatus_c s;
            updateCoedgesAfter(&s, body, j);
            if (!s.isOk())
                return answer(status, failed);
        }
    }
    bool relieved = false;
    for (gcBendData_c* record : m_bendData) {
        gcFace_w* face = record->getBendRegionFace(0);
        if (!face)
            return answer(status, failed);
        moOneBend_c* bend = moOneBend_c::fromRecord(record);
        if (bend && bend->getRelief(2)) {
            bend->iPostFaceIds(face->getBody());
            relieved = true;
        }
    }
    int ok = 1;
    if (relieved) {
        moSheetMetal_c* root = root_of(this);
        const double T = root ? root->getStoredThickness() : 0.0;
        // The update stands before the && so that it runs for every record, even after one has
        // failed.
        for (gcBendData_c* record : m_bendData)
            ok = record->updateOFFaces(T) && ok;
    }
    // Done before ok is judged, so the tracking attributes are also removed when an opposite-face
    // update failed.
    if (!m_bendData.empty())
        if (gcFace_w* face = m_bendData.back()->getBendRegionFace(0)) {
            gcAttrib_w::destroyAllOnBody(face->getBody(), &gcPointerAttrib_w::trackEdge_ad);
            gcAttrib_w::destroyAllOnBody(face->getBody(), &gcPointerAttrib_w::trackFace_ad);
            gcAttrib_w::destroyAllOnBody(face->getBody(), &gcPointerAttrib_w::trackFace2_ad);
        }
    return answer(status, ok ? utStatus_c() : failed);
}
