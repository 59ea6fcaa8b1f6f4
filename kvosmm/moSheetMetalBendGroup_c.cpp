/*
 * Keeps the list of bends shared by both kinds of bend group and holds it in step with the history
 * and the document. Removal goes through the sketch line, the array and the history, while loading
 * checks the entries and later drops those without an owner.
 */
#include "moSheetMetalBendGroup_c.h"

#include "moOneBend_c.h"
#include "moProfileFeature_c.h"

IMPLEMENT_DYNAMIC(moSheetMetalBendGroup_c, moSheetMetalCommon_c)

moOneBend_c* moSheetMetalBendGroup_c::getBend(int i) const
{
    return static_cast<moOneBend_c*>(m_bends.GetAt(i));
}

void moSheetMetalBendGroup_c::addBend(moOneBend_c* bend)
{
    m_bends.addUnique(bend);
}

int moSheetMetalBendGroup_c::removeBend(moOneBend_c* bend)
{
    if (!bend || !getFeaturePosition(bend))
        return 0;
    // The line is released while the bend is still in the group; deleting it from the history
    // comes last.
    bend->removeSketchLine();
    m_bends.remove(bend);
    deleteFeature(bend, 0);
    return 1;
}

int moSheetMetalBendGroup_c::isUsingAutoRelief() const
{
    for (int i = 0; i < m_bends.GetSize(); ++i)
        if (getBend(i)->getRelief(2))
            return 1;
    return 0;
}

void moSheetMetalBendGroup_c::addDependentFeatures(suObArray& list)
{
    if (moFeature_c* sketch = getNextFeature(nullptr, RUNTIME_CLASS(moProfileFeature_c)))
        list.addUnique(sketch);
}

namespace {
// Drops null entries and bends in the deleted state.
void drop_deleted(suObArray& bends)
{
    // Walks backwards so that RemoveAt does not shift entries still to be visited.
    for (int i = bends.GetSize() - 1; i >= 0; --i) {
        CObject* b = bends[i];
        if (!b || static_cast<moFeature_c*>(b)->getState() == moFeature_c::stateDeleted)
            bends.RemoveAt(i);
    }
}
}  // namespace

void moSheetMetalBendGroup_c::Serialize(CArchive& ar)
{
    moSheetMetalCommon_c::Serialize(ar);
    m_bends.Serialize(ar);
    // getBend casts without a check, so an object of another class must be caught here; the array
    // is emptied before the throw.
    if (!ar.IsStoring())
        for (int i = 0; i < m_bends.GetSize(); ++i)
            if (m_bends[i] && !m_bends[i]->IsKindOf(RUNTIME_CLASS(moOneBend_c))) {
                m_bends.RemoveAll();
                AfxThrowArchiveException(CArchiveException::badClass);
            }
    drop_deleted(m_bends);
    if (ar.IsStoring())
        ar << m_nextBendId;
    else
        ar >> m_nextBendId;
}

void moSheetMetalBendGroup_c::SerializePass2(CArchive& ar)
{
    moSheetMetalCommon_c::SerializePass2(ar);
    for (int i = m_bends.GetSize() - 1; i >= 0; --i)
        if (!getBend(i)->getOwner())
            m_bends.RemoveAt(i);
}
