#include "moProcessBends_c.h"

#include "gcBendData_c.h"
#include "moFixedFaceInFlat_c.h"
#include "moFlattenBends_c.h"
#include "moOneBend_c.h"
#include "moProfileFeature_c.h"
#include "moSheetMetal_c.h"
#include "sm_archive.h"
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
    delete m_fixedFace;
    delete m_lineOrderMap;
}

void moProcessBends_c::setFixedFaceRecord(moFixedFaceInFlat_c* record)
{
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
    const int first = bends->GetSize();
    if (m_flatten)
        for (int i = 0; i < m_flatten->getBendCount(); ++i)
            bends->Add(m_flatten->getBend(i));
    for (int i = 0; i < getBendCount(); ++i)
        bends->Add(getBend(i));
    if (sort)
        std::stable_sort(bends->GetData() + first, bends->GetData() + bends->GetSize(),
                         [](const void* a, const void* b) { return order_of(a) < order_of(b); });
    return count;
}

void moProcessBends_c::orderBends(suPtrArray& records)
{
    if (!m_flatten)
        return;
    std::vector<gcBendData_c*> ordered, unordered;
    for (gcBendData_c* record : m_flatten->getBendDataArray()) {
        moOneBend_c* bend = moOneBend_c::fromRecord(record);
        (bend && bend->getOrder() != 0 ? ordered : unordered).push_back(record);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const gcBendData_c* a, const gcBendData_c* b) {
        return moOneBend_c::fromRecord(a)->getOrder() < moOneBend_c::fromRecord(b)->getOrder();
    });
    int n = 0;
    for (const std::vector<gcBendData_c*>* list : {&ordered, &unordered})
        for (gcBendData_c* record : *list) {
            ++n;
            if (moOneBend_c* bend = moOneBend_c::fromRecord(record))
                bend->setOrder(n, 0);
            records.Add(record);
        }
}

void moProcessBends_c::setNeedsUpdate(int state, int flag)
{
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
    if (m_fixedFace && bend && m_fixedFace->getBend() == bend)
        m_fixedFace->clearBend();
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
