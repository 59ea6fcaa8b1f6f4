/*
 * Holds one bend and carries its values between its dimensions, the kernel's bend record, the bend
 * sketch and the archive. Angle and order live in the values of two dimensions, so reading and
 * setting them goes through those objects. A record filled by `fillBendData` points back to its
 * bend, which is how `fromRecord` and `findBendData` match the two later. `iAssignFaceIds` names
 * the faces of the bend zone, and `findBendFace` and `regenDimRefs` depend on those names, so they
 * find nothing before it has run. Loading takes two passes, because old documents store bare
 * numbers from which the dimensions are made in the second.
 */
#include "moOneBend_c.h"

#include "bendFaceLists.h"
#include "gcAttrib_w.h"
#include "gcBendData_c.h"
#include "gcBody_w.h"
#include "moCompBEntRef_c.h"
#include "moDisplayDim_c.h"
#include "moFlattenBends_c.h"
#include "moProcessBends_c.h"
#include "moProfileFeature_c.h"
#include "moSheetMetal_c.h"
#include "moSurfaceId_c.h"
#include "sgSketch.h"
#include "sm_archive.h"
#include "sm_messages.h"
#include "ut_strings.h"

#include <algorithm>
#include <vector>

IMPLEMENT_SERIAL(moOneBend_c, moSheetMetalCommon_c, 0x80000001)

namespace {
// A sketch-line bend starts as a right angle.
constexpr double line_bend_angle = 1.5707963267949;
// Two points of the bend sketch closer than this are one.
constexpr double sketch_point_tolerance = 1e-8;
}  // namespace

moOneBend_c::moOneBend_c(moSheetMetalBendGroup_c* group, CObject* entity)
    : moSheetMetalCommon_c(group->getModelOwner(), group, -1.0, nullptr), m_entity(entity)
{
    m_bendId = group->takeNextBendId();
    group->addNewFeature(this, nullptr, 1);
    setOwner(group);
    // A face bend keeps a radius of its own, which `takeBendData` later fills from the record.
    if (entity && entity->IsKindOf(RUNTIME_CLASS(moCompFace_c)))
        getCommonBendData().setUseParentRadius(0);
    // The angle starts at 0 and gets its value from the kernel's record through `takeBendData`.
    makeDims(group, 0.0);
    setNeedsUpdate(0, 1);
}

// Leaves `m_entity` null, which is what makes `getType` answer `lineBend`.
moOneBend_c::moOneBend_c(moSheetMetalBendGroup_c* group, sgLineHandle* line, int fixedSide)
    : moSheetMetalCommon_c(group->getModelOwner(), group, -1.0, nullptr), m_line(line), m_fixedSide(fixedSide)
{
    m_bendId = group->takeNextBendId();
    group->addNewFeature(this, nullptr, 1);
    setOwner(group);
    makeDims(group, line_bend_angle);
    setNeedsUpdate(0, 1);
}

// The sense -1 stands until one is loaded or set; the face numbering here tests for zero or
// nonzero, so it acts there like 1.
moOneBend_c::moOneBend_c() : m_sense(-1) {}

moOneBend_c::~moOneBend_c()
{
    delete m_entity;
    delete m_angleDim;
    delete m_orderDim;
    // The handle goes with the bend; its line stays in the sketch.
    delete m_line;
}

void moOneBend_c::makeDims(moSheetMetalBendGroup_c* group, double angle)
{
    moModel_c* model = group->getFiledOwner();
    // `SerializePass2` makes the same two dimensions with the same classes and the numbers 4 and
    // 5, so a change here belongs there too.
    m_angleDim = new moDisplayAngularDim_c(model, RUNTIME_CLASS(AngleDim_c), angle, this, 4);
    m_orderDim = new moDisplayDim_c(model, RUNTIME_CLASS(moNumberDim_c), 0.0, this, 5);
}

int moOneBend_c::getType() const
{
    if (!m_entity)
        return lineBend;
    // Any entity other than a face reference counts as an edge bend, so `getEdgeRef`, which checks
    // the class, can still answer null for one.
    return m_entity->IsKindOf(RUNTIME_CLASS(moCompFace_c)) ? faceBend : edgeBend;
}

int moOneBend_c::canBeDeletedByUser() const
{
    return 1;
}

double moOneBend_c::getAngle() const
{
    return m_angleDim ? m_angleDim->getValue() : 0.0;
}

void moOneBend_c::iSetAngle(double angle)
{
    if (m_angleDim)
        m_angleDim->setValue(angle);
}

int moOneBend_c::getOrder() const
{
    // The cast drops a fraction: 2.9 reads as 2.
    return m_orderDim ? static_cast<int>(m_orderDim->getValue()) : 0;
}

void moOneBend_c::setOrder(int order, int notify)
{
    if (!m_orderDim)
        return;
    if (notify) {
        m_orderDim->setValue(order);
        return;
    }
    moFeature_c* owner = getOwner() && getOwner()->IsKindOf(RUNTIME_CLASS(moFeature_c))
                             ? static_cast<moFeature_c*>(getOwner())
                             : nullptr;
    // The silent way needs a feature as owner; without one the order stays unchanged.
    if (!owner)
        return;
    // Both states are read before `setValue`, which may mark the bend and its owner for update.
    // Afterwards a state is cleared only if it was clear before, so an update already pending is
    // not lost.
    const int bendState = needsUpdate(1), ownerState = owner->needsUpdate(1);
    m_orderDim->setValue(order);
    if (!bendState)
        setNeedsUpdate(0, 1);
    if (!ownerState)
        owner->setNeedsUpdate(0, 1);
}

namespace {
// The kernel bend records whose bends the owner's fold orders: a flatten's
// own, or the flatten's of a process-bends feature.
const std::vector<gcBendData_c*>* bend_records_of(moConcept_c* owner)
{
    if (!owner)
        return nullptr;
    if (owner->IsKindOf(RUNTIME_CLASS(moFlattenBends_c)))
        return &static_cast<moFlattenBends_c*>(owner)->getBendDataArray();
    if (owner->IsKindOf(RUNTIME_CLASS(moProcessBends_c)))
        if (moFlattenBends_c* flatten = static_cast<moProcessBends_c*>(owner)->getFlatten())
            return &flatten->getBendDataArray();
    return nullptr;
}
}  // namespace

moOneBend_c* moOneBend_c::fromRecord(const gcBendData_c* record)
{
    // The record holds a plain object pointer, so its class is checked before the cast.
    CObject* bend = record ? record->getUnBendData() : nullptr;
    return bend && bend->IsKindOf(RUNTIME_CLASS(moOneBend_c)) ? static_cast<moOneBend_c*>(bend) : nullptr;
}

int moOneBend_c::onChangeBendOrder(int from, int to)
{
    if (from == to)
        return 1;
    const int lo = std::min(from, to), hi = std::max(from, to);
    std::vector<moOneBend_c*> moved;
    if (const std::vector<gcBendData_c*>* records = bend_records_of(getOwner()))
        for (gcBendData_c* record : *records)
            if (moOneBend_c* bend = fromRecord(record))
                if (bend->getOrder() >= lo && bend->getOrder() <= hi)
                    moved.push_back(bend);
    // With no recorded bend in the range this bend still gets its new order, but the answer is 0.
    if (moved.empty()) {
        setOrder(to, 1);
        return 0;
    }
    // Sorting puts the bend being moved at one end: first when it goes up, last when it goes down.
    // The loops leave out that end by position, not by identity, so `from` must be this bend's
    // present order and no other bend should share it.
    std::stable_sort(moved.begin(), moved.end(),
                     [](const moOneBend_c* a, const moOneBend_c* b) { return a->getOrder() < b->getOrder(); });
    // With orders A1 B2 C3 D4, moving A from 1 to 3 collects A, B, C, skips A, sets B to 1 and C
    // to 2, and then A becomes 3. Moving D from 4 to 2 collects B, C, D, skips D, sets B to 3 and
    // C to 4, and D becomes 2.
    if (from < to) {
        for (size_t i = 1; i < moved.size(); ++i)
            moved[i]->setOrder(moved[i]->getOrder() - 1, 1);
    } else {
        for (size_t i = 0; i + 1 < moved.size(); ++i)
            moved[i]->setOrder(moved[i]->getOrder() + 1, 1);
    }
    setOrder(to, 1);
    return 1;
}

moCompEdge_c* moOneBend_c::getEdgeRef() const
{
    return m_entity && m_entity->IsKindOf(RUNTIME_CLASS(moCompEdge_c)) ? static_cast<moCompEdge_c*>(m_entity)
                                                                        : nullptr;
}

moCompFace_c* moOneBend_c::getFaceRef() const
{
    return m_entity && m_entity->IsKindOf(RUNTIME_CLASS(moCompFace_c)) ? static_cast<moCompFace_c*>(m_entity)
                                                                        : nullptr;
}

void moOneBend_c::setEntity(CObject* entity)
{
    // Setting the same entity again must do nothing, or the object would be deleted and then kept.
    if (entity == m_entity)
        return;
    delete m_entity;
    m_entity = entity;
}

void moOneBend_c::fillBendData(gcBendData_c* record)
{
    if (!record)
        return;
    record->setUnBendData(this);
    record->setRadius(getCommonBendData().getBendRadius());
    // For edge and face bends the flow is the other way: the record's angle and sense come back
    // through `takeBendData`.
    if (getType() == lineBend) {
        record->setAngle(getAngle());
        record->setSense(m_sense);
    }
}

void moOneBend_c::takeBendData(const gcBendData_c* record)
{
    if (!record)
        return;
    iSetAngle(record->getAngle());
    m_sense = record->getSense();
    // Edge and line bends keep their radius, the one `fillBendData` gave to the record.
    if (getType() == faceBend)
        getCommonBendData().setBendRadius(record->getRadius());
}

gcBendData_c* moOneBend_c::findBendData(const std::vector<gcBendData_c*>& records) const
{
    for (gcBendData_c* record : records)
        if (record && record->getUnBendData() == this)
            return record;
    return nullptr;
}

int moOneBend_c::assignReliefFaceIds(gcBody_w* body, std::vector<std::shared_ptr<moSurfaceId_c>>& ids,
                                     gcEntityList_c* remaining, int n)
{
    std::vector<gcAttrib_w*> marks;
    if (!body || !gcAttrib_w::getAllFromBody(body, &gcFaceIdAttrib_w::fromEdgeId_ad, marks))
        return 0;
    for (gcAttrib_w* mark : marks) {
        gcEnt_w* entity = mark->entity();
        // Stops at the first mark that is not on a face; faces handled before it keep their new
        // ids.
        if (!entity || entity->getType() != gcEnt_w::faceType)
            return 0;
        auto* face = static_cast<gcFace_w*>(entity);
        // The step of 200000 keeps the faces of different reliefs apart as long as the marks stay
        // below it: mark 37 with n = 2 gives 400037. Kind 6 is not among the kinds 0 to 4 that
        // `iAssignFaceIds` gives out.
        const long long index = gcPointerAttrib_w::getPointer(mark) + 200000LL * n;
        moSurfaceId_c::ptr id = moSurfaceId_c::makeUnBendSurfId(this, 6, static_cast<int>(index));
        moFace::assignId(face, id);
        ids.push_back(id);
        if (remaining)
            remaining->remove(face);
    }
    return 1;
}

void moOneBend_c::getUserEntities(gcBody_w* body, gcEntityList_c& faces, gcEntityList_c& edges)
{
    if (!body)
        return;
    if (moCompEdge_c* ref = getEdgeRef()) {
        gcCoEdge_w* coedge = ref->getCoEdge();
        if (coedge && coedge->face() && coedge->face()->getBody() == body)
            edges.addUnique(coedge->edge());
    } else if (moCompFace_c* ref = getFaceRef()) {
        gcFace_w* face = ref->getFace(1);
        if (face && face->getBody() == body)
            faces.addUnique(face);
    }
}

int moOneBend_c::getSketchLineId() const
{
    return m_line ? m_line->getId() : -1;
}

int moOneBend_c::getRelief(int end) const
{
    if (end == 0 || end == 1)
        return m_relief[end];
    // Every `end` other than 0 or 1 comes here, not just 2, whereas `setRelief` ignores such
    // values.
    return m_relief[0] || m_relief[1] ? 1 : 0;
}

void moOneBend_c::setRelief(int end, int value)
{
    if (end == 0 || end == 1)
        m_relief[end] = value;
}

void moOneBend_c::updateSketchLine(moProfileFeature_c* profile, const mgPoint_c& start, const mgPoint_c& end)
{
    if (!profile)
        return;
    const mgXform_c& toSketch = profile->getModelToSketchXform();
    // The ends arrive in model space, but the line is stored in sketch coordinates.
    const mgPoint_c s = toSketch.apply(start), e = toSketch.apply(end);
    // A line is moved only while it is valid and in this very sketch, which keeps its id;
    // otherwise a new one is drawn.
    if (m_line && m_line->getSketch() == profile->getSketch() && m_line->isValid()) {
        m_line->resetStartPtCoord(s);
        m_line->resetEndPtCoord(e);
        return;
    }
    sgSketch* sketch = profile->getSketch();
    // An existing point within the tolerance is reused, so lines that meet at an end share one
    // point.
    const int p0 = sketch->addOrFindPointNew(s, sketch_point_tolerance, nullptr);
    const int p1 = sketch->addOrFindPointNew(e, sketch_point_tolerance, nullptr);
    // Drops the handle alone: a line it held in another sketch stays there.
    delete m_line;
    m_line = new sgLineHandle(sketch, sketch->addLine(p0, p1, 1));
    m_line->makeSelfPermanent();
}

void moOneBend_c::removeSketchLine()
{
    if (!m_line)
        return;
    if (m_line->isValid())
        m_line->getSketch()->deleteEntity(m_line->getId());
    delete m_line;
    m_line = nullptr;
}

void moOneBend_c::getTypeName(CString& text) const
{
    // Indexed by `type_e`, so the names must stay in the order edge, face, line.
    static const unsigned names[] = {sm_str_edge_bend, sm_str_face_bend, sm_str_line_bend};
    text = ut_String(names[getType()]);
}

void moOneBend_c::addParentFeatures(suObList& list)
{
    if (getOwner())
        list.addUnique(getOwner());
}

int moOneBend_c::getDimMin(moDisplayDim_c*, double& min)
{
    min = 0.0;
    return 1;
}

void moOneBend_c::getDDims(suObList& list)
{
    // Offered for line bends alone, since the angle of the others is taken from the record.
    if (getType() == lineBend && m_angleDim)
        list.AddHead(m_angleDim);
    moSheetMetalCommon_c::getDDims(list);
}

CArchive& operator>>(CArchive& ar, moOneBend_c*& bend)
{
    return afx_extract(ar, bend);
}

void moOneBend_c::Serialize(CArchive& ar)
{
    moSheetMetalCommon_c::Serialize(ar);
    if (ar.IsStoring()) {
        // Written ahead of the rest because loading needs the sketch to build the handle, whose
        // own record comes last.
        ar.WriteObject(m_line ? m_line->getSketch() : nullptr);
        ar.WriteObject(m_entity);
        ar.WriteObject(m_angleDim);
        ar.WriteObject(m_orderDim);
        ar << m_sense << m_bendId << m_reserved << m_fixedSide << m_relief[0] << m_relief[1];
        if (m_line)
            m_line->Serialize(ar);
        return;
    }
    const int version = sm_document_version(ar);
    CObject* sketch = ar.ReadObject(nullptr);
    if (sketch && !sketch->IsKindOf(RUNTIME_CLASS(sgSketch)))
        AfxThrowArchiveException(CArchiveException::badClass);
    delete m_line;
    // A bend without a line stores a null sketch, so null here means that no handle is made and no
    // line record is read at the end.
    m_line = sketch ? new sgLineHandle(static_cast<sgSketch*>(sketch), -2) : nullptr;
    delete m_entity;
    m_entity = ar.ReadObject(nullptr);
    delete m_angleDim;
    m_angleDim = nullptr;
    delete m_orderDim;
    m_orderDim = nullptr;
    if (version >= 474) {
        moDisplayAngularDim_c* angle = nullptr;
        afx_extract(ar, angle);
        m_angleDim = angle;
        afx_extract(ar, m_orderDim);
    } else {
        // Kept aside until `SerializePass2`, which has the model owner it needs to turn them into
        // dimensions.
        double angle;
        DWORD order;
        ar >> angle >> order;
        m_rawAngle = angle;
        m_rawOrder = order;
    }
    ar >> m_sense >> m_bendId;
    // The tests follow the order in which storing writes the fields, and a field missing from an
    // older document keeps its present value. Version 475, for instance, has the reserved word but
    // neither the fixed side nor the relief flags.
    if (version >= 471)
        ar >> m_reserved;
    if (version >= 479)
        ar >> m_fixedSide;
    if (version >= 599)
        ar >> m_relief[0] >> m_relief[1];
    if (m_line)
        m_line->Serialize(ar);
}

void moOneBend_c::SerializePass2(CArchive& ar)
{
    moSheetMetalCommon_c::SerializePass2(ar);
    const int version = sm_document_version(ar);
    if (version >= 474) {
        // Dimensions read as objects need to be tied to this bend again.
        for (moDisplayDim_c* dim : {m_angleDim, m_orderDim})
            if (dim)
                dim->safeSetFeatureOwner(this, nullptr);
    } else {
        moModel_c* model = getModelOwner();
        delete m_angleDim;
        m_angleDim = new moDisplayAngularDim_c(model, RUNTIME_CLASS(AngleDim_c), m_rawAngle.value_or(0.0), this, 4);
        delete m_orderDim;
        m_orderDim = new moDisplayDim_c(model, RUNTIME_CLASS(moNumberDim_c),
                                        static_cast<double>(m_rawOrder.value_or(0u)), this, 5);
        m_rawAngle.reset();
        m_rawOrder.reset();
    }
    // The order from documents before 628 is dropped, including one just rebuilt from the raw
    // number above.
    if (version < 628 && m_orderDim)
        m_orderDim->setValue(0.0);
}

utStatus_c moOneBend_c::computeBendRegion(const gcBendData_c* record, mgPoint_c points[6])
{
    utStatus_c status;
    // Without a record the points stay as the caller passed them.
    if (!record)
        return status;
    const double BA = getBendAllowance(record->getRadius(), record->getAngle(), status);
    if (!status.isOk())
        return status;
    // The region is flipped for a line bend with fixed side 0 alone; the default side -1 does not
    // flip it.
    const int flip = getType() == lineBend && getFixedSide() == 0 ? 1 : 0;
    record->computeBendRegionLines(points[0], points[1], points[2], points[3], points[4], points[5], BA, flip, 1);
    return status;
}

namespace {
// Collects rather than tests: a face with none of the three attributes joins the list passed as
// `data`, and the answer is 0 either way.
int has_no_face_id(gcFace_w* face, void* data)
{
    for (const gcAttribDef_c* def :
         {&gcFaceIdAttrib_w::faceId_ad, &gcFaceIdAttrib_w::tempSurfId_ad, &gcFaceIdAttrib_w::fromEdgeId_ad})
        if (gcAttrib_w::getFromEntity(face, def))
            return 0;
    static_cast<gcEntityList_c*>(data)->add(face);
    return 0;
}
}  // namespace

int moOneBend_c::assignFaceIdsFromEdges(gcBody_w* body, std::vector<std::shared_ptr<moSurfaceId_c>>& ids,
                                        gcEntityList_c& remaining)
{
    std::vector<gcAttrib_w*> marks;
    if (!body)
        return 0;
    // The count is not tested, so a body without marks passes with 1, unlike in
    // `assignReliefFaceIds`.
    gcAttrib_w::getAllFromBody(body, &gcFaceIdAttrib_w::fromEdgeId_ad, marks);
    for (gcAttrib_w* mark : marks) {
        gcEnt_w* entity = mark->entity();
        const long long pointer = gcPointerAttrib_w::getPointer(mark);
        if (!pointer || !entity || entity->getType() != gcEnt_w::faceType)
            return 0;
        // Despite its name, `pointer` is the entity id of another face on the same body, not an
        // address. The new id is derived from that face's id, so that face must have been named
        // already.
        auto* named = static_cast<gcFace_w*>(body->getEntFromId(static_cast<int>(pointer), gcEnt_w::faceType));
        moSurfaceId_c::ptr base = named ? moFace::getSurfaceId(named) : nullptr;
        if (!base)
            return 0;
        moSurfaceId_c::ptr id = moSurfaceId_c::makeBendModifiedSurfaceId(this, base, 0);
        moFace::assignId(static_cast<gcFace_w*>(entity), id);
        ids.push_back(id);
        remaining.remove(entity);
    }
    return 1;
}

int moOneBend_c::iAssignFaceIds(gcBody_w* body, moSurfaceIdHelper_c* helper)
{
    auto* record = dynamic_cast<bendFaceLists*>(helper);
    if (!body || !record)
        return 0;
    bendFaceLists& lists = *record;
    gcEntityList_c remaining;
    body->doForAllFacesIf(has_no_face_id, &remaining);
    // Entry k is the kind given to the faces of list k. The opposite sense swaps 0 with 1 and 2
    // with 3, so the numbers follow the sense of the bend and not the position of the list.
    static const int kinds_sensed[4] = {0, 2, 3, 1}, kinds_unsensed[4] = {1, 3, 2, 0};
    const int* kinds = m_sense ? kinds_sensed : kinds_unsensed;
    std::vector<std::shared_ptr<moSurfaceId_c>> ids;
    // Indexes start again at 0 for each list, and a null entry uses up no number. Each face named
    // is struck off `remaining`, whose emptiness is the final check.
    auto number = [&](gcEntityList_c& faces, int kind) {
        int j = 0;
        for (gcEnt_w* e : faces.items()) {
            if (!e)
                continue;
            moSurfaceId_c::ptr id = moSurfaceId_c::makeUnBendSurfId(this, kind, j++);
            moFace::assignId(static_cast<gcFace_w*>(e), id);
            ids.push_back(id);
            remaining.remove(e);
        }
    };
    int used = 0;
    for (int k = 0; k < 4; ++k) {
        // With `mode` set, lists 1 and 2 are passed over, and their place is taken by faces named
        // from the edge marks. The check after the loop then wants lists 0 and 3 filled, otherwise
        // all four.
        if ((lists.mode && (k == 1 || k == 2)) || lists.lists[k].count() == 0)
            continue;
        ++used;
        // Sorting before numbering ties a face's index to its place along the bend line instead of
        // the order in which it was collected.
        if (lists.record)
            lists.record->sortFacesFromBendLine(lists.lists[k]);
        number(lists.lists[k], kinds[k]);
    }
    if (used != (lists.mode ? 2 : 4))
        return 0;
    if (lists.mode && !assignFaceIdsFromEdges(body, ids, remaining))
        return 0;
    // Cross faces must come in threes: 6 get the indexes 0 to 5 under kind 4, while 7 stop the
    // numbering.
    if (lists.cross.count() % 3 != 0)
        return 0;
    number(lists.cross, 4);
    // A face still without an id means failure. The ids given so far stay on the body, but `done`
    // is not set and the edge marks are still there.
    if (remaining.count() != 0)
        return 0;
    lists.done = 1;
    // The marks may go only now, since `assignFaceIdsFromEdges` had to read them.
    gcAttrib_w::destroyAllOnBody(body, &gcFaceIdAttrib_w::fromEdgeId_ad);
    gcAttrib_w::destroyAllOnBody(body, &gcFaceIdAttrib_w::fromEdgeId2_ad);
    mo_addToFeatIdList(this, ids);
    iPostFaceIds(body);
    return 1;
}

gcFace_w* moOneBend_c::findBendFace(gcBody_w* body) const
{
    if (!body)
        return nullptr;
    // This is the kind `iAssignFaceIds` gives to list 3 in either sense, so the two must change
    // together.
    const int kind = m_sense ? 1 : 0;
    const int count = body->faceCount();
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody()) {
        moSurfaceId_c::ptr id = moFace::getSurfaceId(f);
        if (id && id->origin() == moSurfaceId_c::unbend && id->feature() == this && id->kind() == kind &&
            id->index() >= 0 && id->index() < count)
            return f;
    }
    return nullptr;
}

void moOneBend_c::regenDimRefs(gcBody_w* body)
{
    gcFace_w* face = findBendFace(body);
    const auto* cylinder = face && face->isCylindrical() ? static_cast<const gcCylinder_w*>(face->getSurface()) : nullptr;
    if (!cylinder)
        return;
    const mgLine_c axis(cylinder->origin(), cylinder->axis().vector());
    std::vector<mgPoint_c> kept;
    gcEntityList_c edges;
    face->getEdges(edges);
    for (gcEnt_w* e : edges.items()) {
        mgPoint_c s, t;
        // Keeps a start point from each of the first two edges parallel to the axis, the straight
        // sides of the cylindrical face. With fewer than two, both dimensions stay where they
        // were.
        if (kept.size() < 2 && static_cast<gcEdge_w*>(e)->getEndPts(s, t) && (t - s).isParallelTo(axis.getDirection()))
            kept.push_back(s);
    }
    if (kept.size() < 2)
        return;
    // In the plane across the axis through `P0`, `u` and `w` run from the axis to the two sides of
    // the bend.
    const mgPoint_c P0 = axis.pointPerp(kept[0]);
    const mgPlane_c plane(P0, axis.getDirection().vector());
    const mgVector_c u = plane.pointPerp(kept[0]) - P0, w = plane.pointPerp(kept[1]) - P0;
    const mgVector_c n = plane.getNormal().vector();
    const mgVector_c cross = u.cross(w);
    // Picks the side from which the other lies counterclockwise about `n`, so the order of the
    // edges does not matter. With n = (0,0,1), u = (1,0,0) and w = (0,1,0) the cross product
    // points along `n` and `u` is taken; with the two exchanged it points against `n`, and `w`,
    // again (1,0,0), is taken. Parallel sides fall to `w`.
    const mgVector_c c = !cross.isNull(0.0) && cross.dot(n) > 0.0 ? u : w;
    if (m_angleDim)
        m_angleDim->regenDimRef(c, P0, n);
    if (moDisplayDim_c* radius = getCommonBendData().getRadiusDim()) {
        const mgPoint_c P = plane.pointPerp(cylinder->origin());
        // The sum points midway between the sides. In a half-turn bend the two cancel out, and `u`
        // stands in because a null vector has no direction.
        mgVector_c f = u + w;
        if (f.isNull(0.0))
            f = u;
        const mgVector_c g = mgUnitVector_c(f).vector();
        moSheetMetalCommon_c* root = const_cast<moOneBend_c*>(this)->getRootSheetMetal();
        const double T = root && root->IsKindOf(RUNTIME_CLASS(moSheetMetal_c))
                             ? static_cast<moSheetMetal_c*>(root)->getStoredThickness()
                             : 0.0;
        // Puts the reference two thicknesses beyond the radius: radius 3 and thickness 1 give 5.
        // Without a sheet-metal root the thickness counts as 0.
        radius->regenDimRef(g * (radius->getValue() + 2.0 * T), P, n);
    }
}
