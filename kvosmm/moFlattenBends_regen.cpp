// The flatten's regeneration: the folded body cut into flat regions joined
// by bends, each region laid into the fixed face's plane by the unbend
// transforms of the bends between it and the fixed region, every bend zone
// made flat material W wide, the pieces swept to full thickness and united
// into the flat pattern, whose faces carry surface ids.

#include "moFlattenBends_c.h"

#include "faceIdAssigner.h"
#include "gcAttrib_w.h"
#include "gcBendData_c.h"
#include "gcBody_w.h"
#include "moFixedFaceInFlat_c.h"
#include "moOneBend_c.h"
#include "moPart_c.h"
#include "moProfileFeature_c.h"
#include "moSheetMetal_c.h"
#include "moSurfaceId_c.h"
#include "smgRegion_c.h"
#include "ut_strings.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// These numbers serve both as status ids and as string ids: status_text and reportBendFailure pass
// them to ut_String. Changing a value therefore also changes the text the user sees.
enum : int {
    msg_no_fixed_face = 20000,
    msg_bends_not_connected = 20002,
    msg_tracking_failed = 20013,
    msg_zone_failed = 20018,
    msg_bend_failed = 20036,
    msg_bends_failed = 20037,
    msg_fixed_region_not_flat = 20053,
    msg_extra_bodies = 20054,
};

// Answers null when the root is missing or is not a moSheetMetal_c, so callers have to test the
// result before using it.
moSheetMetal_c* root_of(moFlattenBends_c* fb)
{
    moSheetMetalCommon_c* root = fb->getRootSheetMetal();
    return root && root->IsKindOf(RUNTIME_CLASS(moSheetMetal_c)) ? static_cast<moSheetMetal_c*>(root) : nullptr;
}

// The record and its adjacent bends.
std::vector<gcBendData_c*> pieces_of(gcBendData_c* record)
{
    std::vector<gcBendData_c*> out{record};
    out.insert(out.end(), record->getAdjBends().begin(), record->getAdjBends().end());
    return out;
}

// A null face leaves the normal as its default constructor made it; no error is raised.
mgUnitVector_c face_normal(const gcFace_w* face)
{
    mgPoint_c p(0, 0, 0);
    mgUnitVector_c n;
    if (face)
        face->getPointOnSurf(p, n);
    return n;
}

// The status's own text wins; otherwise a positive message id is looked up as a string, and
// anything else gives an empty text.
std::string status_text(const utStatus_c& s)
{
    if (!s.getText().empty())
        return s.getText();
    return s.getMessageId() > 0 ? static_cast<const char*>(ut_String(static_cast<UINT>(s.getMessageId()))) : "";
}

void destroy_all(std::vector<gcBody_w*>& bodies)
{
    // Null entries are skipped, so a partly emptied list may be passed. Clearing the list
    // afterwards makes a second call harmless.
    for (gcBody_w* b : bodies)
        if (b)
            b->destroy(0);
    bodies.clear();
}
}  // namespace

smgRegion_c* moFlattenBends_c::findOrMakeRegion(gcFace_w* a, gcFace_w* b)
{
    // Sides that meet the same pair of faces must share one region object. That sharing is what
    // chains bends together: the moving region of one bend can be the fixed region of the next.
    for (smgRegion_c* region : m_regions)
        if (region->holds(a, b))
            return region;
    m_regions.push_back(new smgRegion_c(a, b));
    return m_regions.back();
}

int moFlattenBends_c::makeRegions()
{
    // Every link is made anew below, because the links of an earlier run would point at the
    // regions deleted here.
    clearRegions();
    for (gcBendData_c* record : m_bendData)
        for (gcBendData_c* piece : pieces_of(record)) {
            piece->setFixedRegionLink(new smgRegionLink_c(
                findOrMakeRegion(piece->getBendRegionFace(0), piece->getBendRegionOtherFace(0))));
            piece->setMovingRegionLink(new smgRegionLink_c(
                findOrMakeRegion(piece->getBendRegionFace(1), piece->getBendRegionOtherFace(1))));
        }
    return static_cast<int>(m_regions.size());
}

smgRegion_c* moFlattenBends_c::findFixedRegion()
{
    // Without bends there are no sides to compare, so the region is looked up by the recorded
    // fixed face, which must still be valid.
    if (m_bendData.empty()) {
        moSheetMetal_c* root = root_of(this);
        moFixedFaceInFlat_c* record = root ? root->getFixedFaceRecord() : nullptr;
        gcFace_w* face = record ? record->getFace() : nullptr;
        if (!face || !face->isValid())
            return nullptr;
        for (smgRegion_c* region : m_regions)
            if (region->getFirstFace() == face || region->getSecondFace() == face)
                return region;
        return nullptr;
    }
    // The fixed region is the one that is a fixed side somewhere and a moving side nowhere. With
    // bends R0-R1 and R1-R2, the fixed list is {R0, R1} and the moving list {R1, R2}, which leaves
    // R0. If several qualify, the first in bend-data order is taken; if none does, the answer is
    // null.
    std::vector<smgRegion_c*> fixed, moving;
    auto add = [](std::vector<smgRegion_c*>& list, smgRegion_c* r) {
        if (r && std::find(list.begin(), list.end(), r) == list.end())
            list.push_back(r);
    };
    for (gcBendData_c* record : m_bendData)
        for (gcBendData_c* piece : pieces_of(record)) {
            add(moving, piece->getMovingRegion());
            add(fixed, piece->getFixedRegion());
        }
    for (smgRegion_c* r : fixed)
        if (std::find(moving.begin(), moving.end(), r) == moving.end())
            return r;
    return nullptr;
}

mgXform_c moFlattenBends_c::computeUnbendXform(gcBendData_c* record, utStatus_c* status)
{
    gcCoEdge_w* moving = record ? record->getBendCoedge(1) : nullptr;
    gcCoEdge_w* fixed = record ? record->getBendCoedge(0) : nullptr;
    moOneBend_c* bend = moOneBend_c::fromRecord(record);
    // The identity returned here is not a usable unbend, so the caller must look at the status and
    // not at the transform.
    if (!moving || !fixed || !bend) {
        if (status)
            status->set(msg_bends_not_connected, utStatus_c::error);
        return mgXform_c();
    }
    mgPoint_c A, B, C, D;
    moving->getEndPts(A, B);
    const mgUnitVector_c u(B - A);
    const mgVector_c nf = face_normal(record->getBendRegionFace(0)).vector();
    const mgVector_c nm = face_normal(record->getBendRegionFace(1)).vector();
    fixed->getEndPts(C, D);
    const mgUnitVector_c d(D - C);
    // Perpendicular to both the fixed edge and the fixed face's normal, so it lies in the fixed
    // face's plane and gives the direction in which the flat width is laid off.
    const mgUnitVector_c g(d.vector().cross(nf));
    // The angle runs from the moving normal to the fixed one about d. The same axis goes to the
    // transform below, so the order of the normals and the direction of d have to stay matched.
    const double theta = mg_AngleBetween(nm, nf, d.vector());
    const double R = record->getRadius();
    utStatus_c own;
    const double W = record->getType() == gcBendData_c::cylindricalBend ? bend->getBendAllowance(R, theta, own)
                                                                         : bend->getAllowanceLessSetback(R, theta, own);
    if (!own.isOk()) {
        if (status)
            *status = own;
        return mgXform_c();
    }
    // D is projected onto the plane through A square to the moving edge, which keeps the moving
    // side from sliding along the bend line. With A = (3,0,-5), u along x, D = (10,0,0), g =
    // (0,1,0) and W = 2, the projection is (3,0,0) and P is (3,2,0), where A is to land.
    const mgPoint_c P = mgPlane_c(A, u.vector()).pointPerp(D) + g.vector() * W;
    return mg_PointAngleXform(A, P, theta, d.vector());
}

gcBody_w* moFlattenBends_c::thickenConnectingSheet(gcBody_w* sheet, const mgVector_c& v, gcEntityList_c& first,
                                                   gcEntityList_c& second)
{
    gcBody_w* body = gc_GenericSweep(sheet, v, &first, &second, nullptr);
    // The lists name faces of the swept body, so they are emptied together with its destruction;
    // otherwise the caller would hold faces that no longer exist.
    if (body && body->check() > 0) {
        body->destroy(0);
        first.clear();
        second.clear();
        return nullptr;
    }
    return body;
}

// The counter is added to and not reset, so the caller sets its start value. With a null counter
// only the faces without an owner are counted.
int moFlattenBends_c::countUnidedFaces(gcBody_w* body, int* counter)
{
    int n = 0;
    for (gcFace_w* f = body ? body->getFirstFace() : nullptr; f; f = f->getNextInBody()) {
        moFeature_c* owner = moFace::featureOwner(f);
        if (!owner) {
            ++n;
            continue;
        }
        if (counter && owner->IsKindOf(RUNTIME_CLASS(moOneBend_c))) {
            const moSurfaceId_c::ptr id = moFace::getSurfaceId(f);
            if (id && id->equals(*moSurfaceId_c::makeUnBendSurfId(owner, 5, 0)))
                ++*counter;
        }
    }
    return n;
}

int moFlattenBends_c::hasFaceWithoutIds(gcBody_w* body)
{
    // A face counts as lacking ids only when both slots, 0 and 1, answer zero. A null body answers
    // 0, the same as a fully marked one.
    for (gcFace_w* f = body ? body->getFirstFace() : nullptr; f; f = f->getNextInBody())
        if (moFace::getMultiSurfaceId(f, 0) + moFace::getMultiSurfaceId(f, 1) == 0)
            return 1;
    return 0;
}

int moFlattenBends_c::makeFixedFaceSheet(utStatus_c* status)
{
    // The sheet of the last run is released first, so a run that finds no fixed face leaves no old
    // sheet behind.
    if (m_flatBody)
        m_flatBody->destroy(0);
    m_flatBody = nullptr;
    moSheetMetal_c* root = root_of(this);
    gcFace_w* face = root ? root->getFixedFace() : nullptr;
    if (!face) {
        if (status)
            status->set(msg_no_fixed_face, utStatus_c::error);
        return 0;
    }
    gcEntityList_c faces;
    faces.add(face);
    m_flatBody = gcSheet_w::makeFromFaces(faces, 1, 1);
    // An answer of 1 means only that a fixed face was found. The sheet is dropped when its first
    // face is missing or invalid, so m_flatBody can still be null.
    if (m_flatBody && (!m_flatBody->getFirstFace() || !m_flatBody->getFirstFace()->isValid())) {
        m_flatBody->destroy(0);
        m_flatBody = nullptr;
    }
    return 1;
}

int moFlattenBends_c::setFixedFaceBend(utStatus_c* status)
{
    moSheetMetal_c* root = root_of(this);
    gcFace_w* face = root ? root->getFixedFace() : nullptr;
    moFixedFaceInFlat_c* record = root ? root->getFixedFaceRecord() : nullptr;
    if (face && record)
        for (gcBendData_c* r : m_bendData)
            for (gcBendData_c* piece : pieces_of(r))
                if (piece->getBendRegionFace(0) == face || piece->getBendRegionOtherFace(0) == face) {
                    // The match may be on an adjacent piece, but the bend recorded is that of the
                    // main record r. Only side 0, the fixed side, is tested, and the first match
                    // in bend-data order wins.
                    record->setBend(moOneBend_c::fromRecord(r), 0);
                    return 1;
                }
    if (status)
        status->set(msg_no_fixed_face, utStatus_c::error);
    return 0;
}

// Always answers 0; the regeneration drops that value with a comma expression and returns a null
// body. The cause is read before `out` is written.
int moFlattenBends_c::reportBendFailure(moOneBend_c* bend, const utStatus_c& cause, utStatus_c* out, int withName)
{
    if (bend)
        bend->setUpdateErrorMsg(CString(status_text(cause).c_str()));
    if (out) {
        if (withName) {
            CString name;
            if (bend) {
                name = bend->name();
                // An unnamed bend is reported by its type name, so the message does not end in a
                // blank.
                if (name.IsEmpty())
                    bend->getTypeName(name);
            }
            out->set(msg_bend_failed, utStatus_c::error);
            out->setText(std::string(static_cast<const char*>(ut_String(msg_bend_failed))) +
                         static_cast<const char*>(name));
        } else {
            out->set(msg_bends_failed, utStatus_c::warning);
        }
    }
    return 0;
}

// Static because it is stored in the kernel's function pointer gcBendEnd_c::pAssignEndIds. Only
// the first two faces get ids: 5 and 6 when the end has flags set, 10005 and 10006 when it has
// none. Every path answers 1.
int moFlattenBends_c::assignBendEndIds(gcBendEnd_c* end, gcEntityList_c* faces)
{
    moOneBend_c* bend = end ? moOneBend_c::fromRecord(end->getBendData()) : nullptr;
    if (!bend || !faces)
        return 1;
    const int flagged = end->getFlags() != 0;
    if (faces->count() > 0)
        moFace::assignId(static_cast<gcFace_w*>((*faces)[0]),
                         moSurfaceId_c::makeUnBendSurfId(bend, 6, flagged ? 5 : 10005));
    if (faces->count() > 1)
        moFace::assignId(static_cast<gcFace_w*>((*faces)[1]),
                         moSurfaceId_c::makeUnBendSurfId(bend, 6, flagged ? 6 : 10006));
    return 1;
}

// Runs in numbered steps: find the bends, build the regions, place each region's sheet in the
// flat, sweep sheets and bend zones, unite them, then post ids. Early exits before or without
// bends give back the incoming body; later failures mostly give null with the reason in the
// status.
gcBody_w* moFlattenBends_c::iRegenGeom(gcBody_w* body, int, utStatus_c* status, int)
{
    utStatus_c local;
    // The caller may pass no status, yet later steps branch on it, so a local one stands in.
    utStatus_c& st = status ? *status : local;
    // The records and regions of the last regeneration point into the body it
    // flattened, which is gone.
    clearRegions();
    clearBendData();

    // 1-3
    gcBendEnd_c::pAssignEndIds = &moFlattenBends_c::assignBendEndIds;
    m_tessellation = 0;
    if (moModel_c* model = getFiledOwner())
        if (body && model->hasFeatures(RUNTIME_CLASS(moImported_c)))
            body->mend(0);
    // This also proves that the root exists, which the uses of `root` further down rely on without
    // a test.
    if (!makeFixedFaceSheet(&st))
        return body;
    // 4
    auto* sketch = static_cast<moProfileFeature_c*>(getNextFeature(nullptr, RUNTIME_CLASS(moProfileFeature_c)));
    if (sketch) {
        moUpdateEngine_c engine;
        sketch->update(&engine);
        if (!st.isOk(engine.getStatus()))
            return body;
    }
    // 5-6
    utStatus_c pending;
    {
        // A separate status keeps a mere warning out of `st`, which the region loop would take for
        // a failure. The warning waits in `pending` and is handed over at the end if nothing worse
        // happened.
        utStatus_c found;
        findBends(&found, body);
        if (found.getSeverity() >= utStatus_c::error) {
            st = found;
            return nullptr;
        }
        if (found.getSeverity() == utStatus_c::warning)
            pending = found;
    }
    // A part without bends is already flat, so the incoming body goes back unchanged and the
    // tessellation flag stays 0.
    if (m_bendData.empty())
        return body;
    m_tessellation = 1;
    moSheetMetal_c* root = root_of(this);
    // 7
    moFixedFaceInFlat_c* fixedRecord = root->getFixedFaceRecord();
    // A bend already recorded is kept. When none touches the fixed face, the error stays in `st`
    // and ends the run at the test in the region loop.
    if (!fixedRecord || !fixedRecord->getBend())
        setFixedFaceBend(&st);
    // 8-9
    const mgUnitVector_c n = face_normal(root->getFixedFace());
    // Stays 0 on every failing return below and goes back to 1 only at the end, so a broken-off
    // run can be told from a finished one.
    m_flatDone = 0;
    {
        utStatus_c tracked;
        trackBends(&tracked, body);
        // Unlike the bend search, tracking must be fully OK; a warning also ends the run.
        if (!tracked.isOk()) {
            st = tracked;
            return nullptr;
        }
    }
    // 10-11
    makeRegions();
    // The links that take the transforms are made by makeRegions, so this loop cannot run before
    // it.
    for (gcBendData_c* record : m_bendData) {
        moOneBend_c* bend = moOneBend_c::fromRecord(record);
        if (bend)
            bend->takeBendData(record);
        utStatus_c s;
        const mgXform_c unbend = computeUnbendXform(record, &s);
        if (!s.isOk())
            return reportBendFailure(bend, s, &st, 1), nullptr;
        // Adjacent pieces belong to the same bend and get the same transform, so their moving
        // sides stay together.
        for (gcBendData_c* piece : pieces_of(record))
            piece->getMovingRegionLink()->setXform(unbend);
    }
    // 12-13
    smgRegion_c* fixedRegion = findFixedRegion();
    if (!fixedRegion) {
        st.set(msg_no_fixed_face, utStatus_c::error);
        return nullptr;
    }
    bool moving = false;
    for (gcBendData_c* record : m_bendData)
        moving = moving || record->isMovingRegion(fixedRegion);
    // Everything is laid into the fixed face's plane, so the region that stays put must have its
    // first face parallel to that face, within 1e-6.
    if (moving || !n.vector().isParallelTo(face_normal(fixedRegion->getFirstFace()).vector(), 1e-6)) {
        st.set(msg_fixed_region_not_flat, utStatus_c::error);
        return nullptr;
    }
    // 14-15
    std::vector<gcBendData_c*> N0;
    std::vector<smgRegion_c*> F;
    // Fills N0 with the bends next to the fixed region. The flat transforms then start from the
    // fixed regions of those bends, or from the fixed region alone when it has no neighbours.
    if (fixedRegion->findNbrBends(m_bendData, N0) == 0) {
        F.push_back(fixedRegion);
    } else {
        for (gcBendData_c* record : N0)
            record->getFixedRegions(F);
    }
    const double T = root->getStoredThickness();
    // The sweep runs against the fixed face's normal, through the sheet. With n = (0,0,1) and T =
    // 2, v is (0,0,-2).
    const mgVector_c v = n.vector() * -T;
    // 16-17
    int extra = 0;
    for (smgRegion_c* region : m_regions) {
        mgXform_c X;
        region->computeFlatXform(F, m_bendData, X);
        region->setXform(X);
        std::vector<gcBendData_c*> neighbours;
        region->findNbrBends(m_bendData, neighbours);
        gcBody_w* sheet = nullptr;
        region->makeSheetToThicken(n, T, neighbours, &sheet);
        if (!st.isOk() || !sheet) {
            // A region that cannot be laid out is the failure of the bend next
            // to the fixed region (with none, of the part's bends as a whole).
            const utStatus_c cause = st.isOk() ? utStatus_c(msg_bends_not_connected, utStatus_c::error) : st;
            if (!N0.empty())
                return reportBendFailure(moOneBend_c::fromRecord(N0.front()), cause, &st, 1), nullptr;
            st = cause;
            return nullptr;
        }
        sheet->applyXform(X);
        // The shift is along n, which is the sheet's normal only in the flat, so it follows X. It
        // makes up for the downward sweep: with T = 2, a sheet at z = -2 is lifted to z = 0 and
        // the sweep fills the space down to -2.
        if (region->getOffsetWord())
            sheet->applyXform(mg_TranslateXform(n.vector() * T));
        region->placeExtraBodies(X);
        if (region->numExtraBodies() > 0)
            extra |= region->getExtraBodyWord();
    }
    if (extra)
        pending.set(msg_extra_bodies, utStatus_c::warning);
    // 18-19
    for (gcBendData_c* record : m_bendData) {
        moOneBend_c* bend = moOneBend_c::fromRecord(record);
        const double A = record->getAngle(), R = record->getRadius();
        utStatus_c ignored;
        const double BA = bend ? bend->getBendAllowance(R, A, ignored) : 0.0;
        // For other bend types the two tangent lengths, R tan(A/2) each, come off the allowance.
        // With R = 1, A = 90 degrees and BA = 3, W is 3 - 2 = 1. A is in radians, as std::tan
        // requires.
        const double W = record->getType() == gcBendData_c::cylindricalBend ? BA : BA - 2 * R * std::tan(A / 2);
        record->setFoldUpData(W);
        // Bends with compatibility 0 use the fixed value 1; the others ask the record.
        const int relief = !bend || bend->getCompatibility1() == 0 ? 1 : record->needsRelief(-1);
        // Only an answer of 2 counts as a failure here; other answers let the run go on.
        if (record->makeConnectingSheets(smgCSHelper_c(W, BA, relief)) == 2)
            return reportBendFailure(bend, utStatus_c(msg_zone_failed, utStatus_c::error), &st, 1), nullptr;
    }
    // 20
    std::vector<gcBody_w*> pieces;
    for (smgRegion_c* region : m_regions) {
        if (!region->getSheet())
            continue;
        gcBody_w* piece = region->sweepRegion(v);
        if (!piece) {
            destroy_all(pieces);
            st.set(msg_bends_not_connected, utStatus_c::error);
            return nullptr;
        }
        // Extra bodies that cannot be spliced in only raise a warning; the piece itself is still
        // used.
        if (!region->spliceInExtraBodies(piece))
            pending.set(msg_extra_bodies, utStatus_c::warning);
        pieces.push_back(piece);
        region->destroySheet();
    }
    // 21
    auto clearBendIds = [&] {
        // Goes over all bends of the group, not just those with a record, so that no bend keeps
        // posted faces after a failure.
        for (int i = 0; i < getBendCount(); ++i)
            getBend(i)->iPostFaceIds(nullptr);
    };
    for (gcBendData_c* record : m_bendData) {
        moOneBend_c* bend = moOneBend_c::fromRecord(record);
        std::unique_ptr<faceIdAssigner> older(new unbendIdAssigner(record));
        std::unique_ptr<faceIdAssigner> newer(new bendEndIdAssigner(record));
        // The compatibility number selects the id scheme, so a bend keeps the scheme that goes
        // with its number.
        faceIdAssigner* assigner = bend && bend->getCompatibility1() != 0 ? newer.get() : older.get();
        for (gcBody_w* sheet : record->getConnectingSheets()) {
            gcEntityList_c first, second;
            gcBody_w* zone = thickenConnectingSheet(sheet, v, first, second);
            if (!zone)
                continue;
            // The lists go in swapped: the two faces made from the sheet come first and the side
            // faces second, the reverse of thickenConnectingSheet.
            if (!assigner->collectFaces(zone, second, first)) {
                zone->destroy(0);
                destroy_all(pieces);
                clearBendIds();
                return reportBendFailure(bend, utStatus_c(msg_zone_failed, utStatus_c::error), &st, 1), nullptr;
            }
            pieces.push_back(zone);
        }
        record->destroyConnectingSheets();
        // Ids are given once all zones of the record are collected and before the union, so the
        // pieces enter it already marked.
        assigner->assignIds();
    }
    // 22
    if (pieces.empty()) {
        st.set(msg_bends_not_connected, utStatus_c::error);
        return nullptr;
    }
    // The first piece is the target that the others are united into; it is left out of `rest` so
    // that destroy_all cannot free it.
    gcBody_w* united = pieces.front();
    std::vector<gcBody_w*> rest(pieces.begin() + 1, pieces.end());
    int count = 1;
    const int failed = rest.empty() ? 0 : united->uniteMany(rest, 0, count);
    destroy_all(rest);  // what the kernel did not take
    // A flat pattern has to be one connected body, so a count other than 1 is an error even when
    // the union itself reports none. Each face must also carry an id.
    if (failed || count != 1 || hasFaceWithoutIds(united)) {
        clearBendIds();
        st.set(msg_bends_not_connected, utStatus_c::error);
    }
    // 23
    for (gcBendData_c* record : m_bendData) {
        moOneBend_c* bend = moOneBend_c::fromRecord(record);
        if (!bend)
            continue;
        // Bends take their faces from the united body, because the separate pieces no longer stand
        // on their own. The sketch line is then set to the ends of the extended bend line.
        bend->iPostFaceIds(united);
        if (sketch)
            bend->updateSketchLine(sketch, record->getExtendedBendLineStart(), record->getExtendedBendLineEnd());
        bend->setNeedsUpdate(0, 1);
    }
    // 24-27
    if (countUnidedFaces(united, nullptr) > 0) {
        // The caller gets null and could not free this body, so it is destroyed here.
        united->destroy(0);
        st.set(msg_bends_not_connected, utStatus_c::error);
        return nullptr;
    }
    for (gcBendData_c* record : m_bendData)
        if (record->needsRelief(-1))
            record->setSkipMark(1);
    // The tracking marks served only this run and are taken off so that the flat pattern does not
    // carry them. The owner check is repeated afterwards, on the body as it will be returned.
    gcAttrib_w::destroyAllOnBody(united, &gcPointerAttrib_w::trackEdge_ad);
    gcAttrib_w::destroyAllOnBody(united, &gcPointerAttrib_w::trackFace_ad);
    // (The incoming body is destroyed by the host once the flat pattern replaces it.)
    if (countUnidedFaces(united, nullptr) > 0) {
        united->destroy(0);
        st.set(msg_bends_not_connected, utStatus_c::error);
        return nullptr;
    }
    // 28. The host destroys the folded body this flat pattern replaces: the
    // records keep their values (angles, fold-up data), not its entities.
    if (sketch)
        sketch->setNeedsUpdate(0, 1);
    // A stored warning must not cover an error, so it is copied only over an OK status.
    if (st.isOk())
        st = pending;
    m_flatDone = 1;
    return united;
}
