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
