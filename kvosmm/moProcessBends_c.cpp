/*
 * Folds a flat body back into shape along the bend records held by a flatten feature. iRegenGeom
 * drives the work: it takes the plane of the flat body, updates the bend sketch, runs the line
 * pass, asks foldSequence for the order and folds record by record, feeding each result into the
 * next. Records sit in the flatten while this feature keeps its own bends, so removing a bend may
 * have to touch both, and the fixed-face record as well. Serialize does not write the flatten
 * pointer; SerializePass2 looks it up again.
 */
#include "moProcessBends_c.h"

#include "bendFaceLists.h"
#include "foldOneBend.h"
#include "gcAttrib_w.h"
#include "gcBendData_c.h"
#include "gcBody_w.h"
#include "moFixedFaceInFlat_c.h"
#include "moFlattenBends_c.h"
#include "moOneBend_c.h"
#include "moModel_c.h"
#include "moProfileFeature_c.h"
#include "moRefPlane_c.h"
#include "moSheetMetal_c.h"
#include "sm_archive.h"
#include "sgSketch.h"
#include "sm_messages.h"
#include "ut_strings.h"

#include <algorithm>
#include <vector>

IMPLEMENT_SERIAL(moProcessBends_c, moSheetMetalBendGroup_c, 0x80000001)

moProcessBends_c::moProcessBends_c(moModel_c* model, moFlattenBends_c* flatten, moSheetMetal_c* parent)
    : moSheetMetalBendGroup_c(model, parent, -1.0, nullptr), m_flatten(flatten)
{
}

moProcessBends_c::moProcessBends_c() = default;

moProcessBends_c::~moProcessBends_c()
{
    // The fixed-face record and the line-order map are owned here; m_flatten is only pointed at
    // and is left alone.
    delete m_fixedFace;
    delete m_lineOrderMap;
}

void moProcessBends_c::setFixedFaceRecord(moFixedFaceInFlat_c* record)
{
    // Without this test, storing the same record again would free it and keep a dangling pointer.
    if (record == m_fixedFace)
        return;
    delete m_fixedFace;
    m_fixedFace = record;
}

namespace {
int order_of(const void* bend)
{
    return static_cast<const moOneBend_c*>(bend)->getOrder();
}
}  // namespace

int moProcessBends_c::getAllBends(suPtrArray* bends, int sort)
{
    const int count = (m_flatten ? m_flatten->getBendCount() : 0) + getBendCount();
    if (count == 0 || !bends)
        return count;
    // Entries the caller already had stay in front, unsorted: with 3 present and 4 added, the sort
    // covers indexes 3 to 6 and the answer is 4.
    const int first = bends->GetSize();
    if (m_flatten)
        for (int i = 0; i < m_flatten->getBendCount(); ++i)
            bends->Add(m_flatten->getBend(i));
    for (int i = 0; i < getBendCount(); ++i)
        bends->Add(getBend(i));
    // The sort is stable, so bends of equal order keep the flatten's ones ahead of this feature's
    // own.
    if (sort)
        std::stable_sort(bends->GetData() + first, bends->GetData() + bends->GetSize(),
                         [](const void* a, const void* b) { return order_of(a) < order_of(b); });
    return count;
}

void moProcessBends_c::orderBends(suPtrArray& records)
{
    for (gcBendData_c* record : foldSequence())
        records.Add(record);
}

std::vector<gcBendData_c*> moProcessBends_c::foldSequence()
{
    std::vector<gcBendData_c*> sequence;
    if (!m_flatten)
        return sequence;
    std::vector<gcBendData_c*> ordered, unordered;
    for (gcBendData_c* record : m_flatten->getBendDataArray()) {
        // Order 0 means not yet ordered; such bends, and records without a bend, go behind the
        // ordered ones.
        moOneBend_c* bend = moOneBend_c::fromRecord(record);
        (bend && bend->getOrder() != 0 ? ordered : unordered).push_back(record);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const gcBendData_c* a, const gcBendData_c* b) {
        return moOneBend_c::fromRecord(a)->getOrder() < moOneBend_c::fromRecord(b)->getOrder();
    });
    // Records with orders 0, 5 and 2 come out as third, second, first, and their bends are
    // renumbered 1, 2, 3. A record without a bend still uses up a number. Asking for the sequence
    // therefore changes the bends.
    int n = 0;
    for (const std::vector<gcBendData_c*>* list : {&ordered, &unordered})
        for (gcBendData_c* record : *list) {
            ++n;
            if (moOneBend_c* bend = moOneBend_c::fromRecord(record))
                bend->setOrder(n, 0);
            sequence.push_back(record);
        }
    return sequence;
}

void moProcessBends_c::setNeedsUpdate(int state, int flag)
{
    // The flatten is marked only while it has no flat body, and a zero state is not passed on to
    // it; setNeedsReconfigure forwards every state.
    if (state && m_flatten && !m_flatten->getFlatBody())
        m_flatten->setNeedsUpdate(state, flag);
    moSheetMetalBendGroup_c::setNeedsUpdate(state, flag);
}

void moProcessBends_c::setNeedsReconfigure(int state, int flag)
{
    if (m_flatten)
        m_flatten->setNeedsReconfigure(state, flag);
    moSheetMetalBendGroup_c::setNeedsReconfigure(state, flag);
}

void moProcessBends_c::getTypeName(CString& text) const
{
    text = ut_String(sm_str_process_bends);
}

void moProcessBends_c::addParentFeatures(suObList& list)
{
    moSheetMetalCommon_c::addParentFeatures(list);
    if (m_flatten)
        list.addUnique(m_flatten);
}

void moProcessBends_c::notifyChange(CObject* context)
{
    if (moFeature_c* sketch = getNextFeature(nullptr, RUNTIME_CLASS(moProfileFeature_c)))
        sketch->notifyChange(context);
}

int moProcessBends_c::removeBend(moOneBend_c* bend)
{
    // The reference has to go before the base call below, which deletes the bend from the history.
    if (m_fixedFace && bend && m_fixedFace->getBend() == bend)
        m_fixedFace->clearBend();
    // Asked before the base removal takes the bend out. The base refuses a bend by the same
    // position test, so one from elsewhere does not make the flatten regenerate.
    if (bend && getFeaturePosition(bend) && m_flatten)
        m_flatten->setNeedsUpdate(1, 1);
    return moSheetMetalBendGroup_c::removeBend(bend);
}

CArchive& operator>>(CArchive& ar, moProcessBends_c*& feature)
{
    return afx_extract(ar, feature);
}

void moProcessBends_c::Serialize(CArchive& ar)
{
    moSheetMetalBendGroup_c::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_fixedFace);
        ar << m_storedWord;
        return;
    }
    const int version = sm_document_version(ar);
    // The reads follow the order of the writes. A document of version 610 holds the fixed face but
    // no word, so m_storedWord keeps its value; below 605 neither is read and SerializePass2 sets
    // the word to 1.
    if (version >= 605) {
        moFixedFaceInFlat_c* fixed = nullptr;
        ar >> fixed;
        setFixedFaceRecord(fixed);
    }
    if (version >= 622)
        ar >> m_storedWord;
}

void moProcessBends_c::SerializePass2(CArchive& ar)
{
    moSheetMetalCommon_c::SerializePass2(ar);
    CObject* model = moArchiveHelper_c(ar).getModel();
    // The nearest link is found by position in the history, and stays null when the model is not a
    // moConcept_c.
    m_flatten = nullptr;
    if (model && model->IsKindOf(RUNTIME_CLASS(moConcept_c)))
        m_flatten = static_cast<moFlattenBends_c*>(
            static_cast<moConcept_c*>(model)->getPreviousFeature(this, RUNTIME_CLASS(moFlattenBends_c)));
    if (moFeature_c* next = getNextFeature(nullptr, RUNTIME_CLASS(moProfileFeature_c)))
        static_cast<moProfileFeature_c*>(next)->setSketchPlaneEditable(0);
    if (sm_document_version(ar) < 605)
        m_storedWord = 1;
    if (m_fixedFace)
        m_fixedFace->clearDeletedBend();
}

// ------------------------------------------------------------ the regeneration

namespace {
enum : int { msg_no_flat_body = 20000, msg_fold_failed = 20001, msg_flatten_not_done = 20002,
             msg_zone_failed = 20018, msg_self_intersecting = 20049 };

// Answers 0.0 when the parent chain does not end in a moSheetMetal_c.
double root_thickness(moSheetMetalCommon_c* feature)
{
    moSheetMetalCommon_c* root = feature->getRootSheetMetal();
    return root && root->IsKindOf(RUNTIME_CLASS(moSheetMetal_c)) ? static_cast<moSheetMetal_c*>(root)->getStoredThickness()
                                                                  : 0.0;
}
}  // namespace

void moProcessBends_c::dropLineOrderMap()
{
    // Map and flag change together here and in startLineOrderMap, so that renumbering is not left
    // on without a map to fill.
    delete m_lineOrderMap;
    m_lineOrderMap = nullptr;
    m_renumberOrders = 0;
}

void moProcessBends_c::startLineOrderMap()
{
    delete m_lineOrderMap;
    m_lineOrderMap = new std::map<int, int>;
    m_renumberOrders = 1;
}

void moProcessBends_c::getFlatPlane(utStatus_c& status, mgPlane_c& plane) const
{
    gcBody_w* flat = m_flatten ? m_flatten->getFlatBody() : nullptr;
    gcFace_w* face = flat ? flat->getFirstFace() : nullptr;
    if (!face) {
        // The plane is left as it was on this path, so a caller must look at the status before
        // using it.
        status.set(msg_no_flat_body, utStatus_c::error);
        return;
    }
    mgPoint_c p(0, 0, 0);
    mgUnitVector_c n = face->normal(p);
    face->getPointOnSurf(p, n);
    plane = mgPlane_c(p, n.vector());
    status.setOk();
}

void moProcessBends_c::pruneDeletedBends(std::map<int, moOneBend_c*>& bends)
{
    auto* sketch = static_cast<moProfileFeature_c*>(getNextFeature(nullptr, RUNTIME_CLASS(moProfileFeature_c)));
    // Runs backwards because deleted bends leave the array inside the loop.
    for (int i = getBendCount() - 1; i >= 0; --i) {
        moOneBend_c* bend = getBend(i);
        moUpdateEngine_c engine;
        bend->update(&engine);
        sgLineHandle* line = bend->getSketchLine();
        // Without a bend sketch every bend counts as deleted.
        const bool deleted = !sketch || !line || line->isDeleted();
        if (!deleted) {
            // Should two bends share a line id, the one with the lower index is visited last and
            // keeps the entry.
            bends[bend->getSketchLineId()] = bend;
            continue;
        }
        if (line)
            line->removeExternalReference();
        // The record is found through the bend, so it must be taken out while the bend still
        // exists.
        if (m_flatten)
            if (gcBendData_c* record = bend->findBendData(m_flatten->getBendDataArray()))
                m_flatten->removeBendData(record);
        if (m_fixedFace && m_fixedFace->getBend() == bend)
            m_fixedFace->clearBend();
        removeFeature(bend);
        getBends().remove(bend);
        // Taken out of the history, the bend is this feature's to free.
        delete bend;
    }
}

void moProcessBends_c::updateBendDimensions(gcBody_w* body)
{
    if (!m_flatten)
        return;
    for (gcBendData_c* record : m_flatten->getBendDataArray()) {
        moOneBend_c* bend = moOneBend_c::fromRecord(record);
        // Bends owned by the flatten, skipped records and bends in state 1 are passed over.
        if (record->getSkipMark() || !bend || bend->getOwner() != this || bend->getState() == 1)
            continue;
        bend->regenDimRefs(body);
    }
}

gcBody_w* moProcessBends_c::iRegenGeom(gcBody_w* body, int, utStatus_c* status, int)
{
    utStatus_c own;
    utStatus_c& st = status ? *status : own;
    // 1-2
    m_tessellation = 0;
    // The tessellation flag is already cleared, so every early return below leaves it at 0.
    if (!body)
        return nullptr;
    if (moModel_c* model = getFiledOwner())
        body->updateTimeStamp(model->getHeader()->getNextBodyStamp(), 0);
    // Collects outcomes that do not stop the run, while st carries those that do; the two meet
    // only at the end.
    utStatus_c pending;
    // 3
    mgPlane_c flatPlane(mgPoint_c(0, 0, 0), mgUnitVector_c().vector());
    {
        utStatus_c s;
        getFlatPlane(s, flatPlane);
        if (!st.isOk(s))
            return body;
    }
    // 4-5
    auto* sketch = static_cast<moProfileFeature_c*>(getNextFeature(nullptr, RUNTIME_CLASS(moProfileFeature_c)));
    if (sketch) {
        moRefPlane_c* ref = sketch->getRefPlane();
        // The sketch has to lie on the flat plane before it is updated below.
        if (ref && !ref->getPlane().isEquivalent(flatPlane) && m_flatten)
            m_flatten->resetNextSketchPlane(flatPlane);
        moUpdateEngine_c engine;
        sketch->update(&engine);
        if (!st.isOk(engine.getStatus()))
            return body;
    }
    // 6
    if (m_flatten && !m_flatten->getFlatDone()) {
        st.set(msg_flatten_not_done, utStatus_c::error);
        return body;
    }
    if (!m_flatten)
        return body;
    // 7
    const double T = root_thickness(this);
    for (gcBendData_c* record : m_flatten->getBendDataArray())
        record->updateFromFupData();
    // 8
    {
        // Must run before the fold sequence is taken, so that records added here are numbered and
        // folded in this same regeneration.
        utStatus_c lines = buildBendsFromLines(body, T);
        if (!st.isOk(lines))
            return body;
        pending.isOk(lines);
    }
    // 9
    const std::vector<gcBendData_c*> order = foldSequence();
    const int n = static_cast<int>(order.size());
    // 10
    gcBody_w* current = body;
    utStatus_c allowance;
    for (int i = 0; i < n; ++i) {
        gcBendData_c* record = order[static_cast<size_t>(i)];
        moOneBend_c* bend = moOneBend_c::fromRecord(record);
        if (record->getSkipMark() || !bend || bend->getState() == 1)
            continue;
        const double BA = bend->getBendAllowance(record->getRadius(), record->getAngle(), allowance);
        if (allowance.getSeverity() >= utStatus_c::error) {
            st = allowance;
            // Only an intermediate body is destroyed; the one passed in is left to the caller.
            if (current != body)
                current->destroy(0);
            return nullptr;
        }
        // A warning of the allowance (a value beyond the bend table, from the
        // K-factor rule) does not stop the fold; it reaches the status at the end.
        pending.isOk(allowance);
        bendFaceLists lists(1, record);
        std::vector<gcBody_w*> scratch;
        gcBody_w* folded = nullptr;
        gcBody_w* moving = nullptr;
        mgXform_c X;
        utStatus_c fold;
        foldOneBend(fold, current, record, T, BA, lists, folded, moving, scratch,
                    getFlags() & moFeature_c::flagThickenOption, X);
        // Frees the helper bodies of one fold. Every way out of the step has to call it, and only
        // after the later records have used the moving body.
        auto drop = [&]() {
            if (moving)
                moving->destroy(0);
            for (gcBody_w* b : scratch)
                b->destroy(0);
        };
        st = fold;
        if (!fold.isOk() || !folded) {
            drop();
            if (folded)
                folded->destroy(0);
            // A failed fold hands back the last good body: if the third of five folds fails, two
            // folds remain. A failure without a message number becomes 20001, and only 20018 is
            // raised to an error.
            const int id = fold.getMessageId() ? fold.getMessageId() : msg_fold_failed;
            st.set(id, id == msg_zone_failed ? utStatus_c::error : utStatus_c::warning);
            return current;
        }
        if (current != body)
            current->destroy(0);
        current = folded;
        bend->iAssignFaceIds(current, &lists);
        // Unlike a failed fold, incomplete face lists give up the whole result and return null.
        if (!lists.done) {
            drop();
            st.set(msg_fold_failed, utStatus_c::error);
            // The body folded so far goes with the failure.
            current->destroy(0);
            return nullptr;
        }
        // Later records still describe the position before this fold, so they must follow the part
        // that moved. After the first of four folds, records two to four are brought along by X.
        for (int j = i + 1; j < n; ++j) {
            gcBendData_c* later = order[static_cast<size_t>(j)];
            if (!later->getSkipMark())
                later->updateAndMove(moving, X);
        }
        drop();
        // Clears this fold's tracking attributes so that the next fold does not meet them on its
        // input body.
        gcAttrib_w::destroyAllOnBody(current, &gcFaceIdAttrib_w::fromEdgeId_ad);
        gcAttrib_w::destroyAllOnBody(current, &gcPointerAttrib_w::trackEdge_ad);
        gcAttrib_w::destroyAllOnBody(current, &gcPointerAttrib_w::trackFace_ad);
        bend->setNeedsUpdate(0, 1);
    }
    // 11-14
    if (pending.getSeverity() == utStatus_c::ok && n > 0 && current->isSelfIntersecting())
        pending.set(msg_self_intersecting, utStatus_c::warning);
    m_tessellation = n > 0 ? 1 : 0;
    updateBendDimensions(current);
    // An earlier warning in pending suppresses the self-intersection check, so it is the earlier
    // message that gets through.
    if (st.isOk())
        st.isOk(pending);
    return current;
}
