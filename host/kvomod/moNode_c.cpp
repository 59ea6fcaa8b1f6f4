/*
 * Keeps the ordered feature lists that a model and its features own, and searches, files, marks
 * and frees what is in them. A feature has one owner at a time: filing demands that it has none
 * and sets it, removal clears it. Dependents given to an unfiled feature wait in m_pending until
 * addNewFeature files that feature and places them after it. Positions are addresses inside the
 * vector, so they hold only until the list next changes.
 */
#include "moFeature_c.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(moNode_c, CObject)
IMPLEMENT_DYNAMIC(moLoggedNode_c, moNode_c)
IMPLEMENT_DYNAMIC(moConcept_c, moLoggedNode_c)

int moNode_c::update(moUpdateEngine_c* engine)
{
    return engine ? engine->update(this) : 0;
}

moConcept_c::~moConcept_c()
{
    deleteAllFeatures();
    // Dependents that never got filed are this concept's to free.
    for (moFeature_c* f : m_pending)
        delete f;
}

void moConcept_c::deleteAllFeatures()
{
    // The entry leaves the list before the delete, so code run by the feature's destructor cannot
    // reach it through the list.
    while (!m_features.empty()) {
        moFeature_c* last = m_features.back();
        m_features.pop_back();
        delete last;
    }
}

int moConcept_c::indexOf(const moFeature_c* feature) const
{
    auto it = std::find(m_features.begin(), m_features.end(), feature);
    return it == m_features.end() ? -1 : static_cast<int>(it - m_features.begin());
}

namespace {
bool answers(const moFeature_c* f, const CRuntimeClass* cls)
{
    return f->getState() != moFeature_c::stateDeleted && (!cls || f->IsKindOf(cls));
}
}  // namespace

moFeature_c* moConcept_c::getNextFeature(const moFeature_c* start, const CRuntimeClass* cls) const
{
    const moConcept_c* list = searchOwner();
    if (!list)
        return nullptr;
    if (!start)
        start = searchStart();
    int from = 0;
    // For a list A, B, C with B deleted, a start of A makes from 1, B is passed over and C is the
    // answer. A start outside the list answers null rather than the first feature.
    if (start) {
        from = list->indexOf(start);
        if (from < 0)
            return nullptr;
        ++from;
    }
    for (size_t i = static_cast<size_t>(from); i < list->m_features.size(); ++i)
        if (answers(list->m_features[i], cls))
            return list->m_features[i];
    return nullptr;
}

moFeature_c* moConcept_c::getPreviousFeature(const moFeature_c* start, const CRuntimeClass* cls) const
{
    const moConcept_c* list = searchOwner();
    if (!list)
        return nullptr;
    if (!start)
        start = searchStart();
    // The bound is exclusive: the search begins one below it, which is the last entry when there
    // is no start.
    int from = static_cast<int>(list->m_features.size());
    if (start) {
        from = list->indexOf(start);
        if (from < 0)
            return nullptr;
    }
    for (int i = from - 1; i >= 0; --i)
        if (answers(list->m_features[static_cast<size_t>(i)], cls))
            return list->m_features[static_cast<size_t>(i)];
    return nullptr;
}

int moConcept_c::getFeatures(suObArray& out, const CRuntimeClass* cls) const
{
    int n = 0;
    for (moFeature_c* f : m_features)
        if (answers(f, cls)) {
            out.Add(f);
            ++n;
        }
    return n;
}

int moConcept_c::hasFeatures(const CRuntimeClass* cls) const
{
    for (moFeature_c* f : m_features)
        if (answers(f, cls))
            return 1;
    return 0;
}

int moConcept_c::addNewFeature(moFeature_c* feature, moFeaturePosition_t position, int)
{
    if (!feature || feature->getOwner() || feature == this)
        return 0;
    auto at = m_features.end();
    // The position is read and turned into an index before the insertion can move the storage it
    // points into. A feature not found in this list falls back to the end.
    if (position) {
        int i = indexOf(*position);
        if (i >= 0)
            at = m_features.begin() + i;
    }
    m_features.insert(at, feature);
    feature->setOwner(this);
    // Its dependents waiting to be filed follow it now.
    std::vector<moFeature_c*> pending;
    // The owner is set by now, which addFeature needs to file the dependents instead of queueing
    // them again. The swap empties the queue, so the feature's destructor does not free them as
    // well.
    pending.swap(feature->m_pending);
    for (moFeature_c* dependent : pending)
        feature->addFeature(dependent, nullptr, 0);
    return 1;
}

int moConcept_c::addFeature(moFeature_c* feature, moFeaturePosition_t, int)
{
    if (!feature || feature->getOwner())
        return 0;
    if (!IsKindOf(RUNTIME_CLASS(moFeature_c)))
        return addNewFeature(feature, nullptr, 1);
    moConcept_c* list = static_cast<moFeature_c*>(this)->getOwner();
    if (!list) {
        m_pending.push_back(feature);
        return 1;
    }
    // After this feature and the dependents filed after it before.
    int at = list->indexOf(static_cast<moFeature_c*>(this)) + 1;
    // For history F, D, X with D already filed after F, the index goes from 1 to 2 and the new
    // dependent lands before X.
    while (at < list->getFeatureCount() &&
           std::find(m_dependents.begin(), m_dependents.end(), list->getFeatureAt(at)) != m_dependents.end())
        ++at;
    moFeaturePosition_t before = at < list->getFeatureCount() ? list->getFeaturePosition(list->getFeatureAt(at)) : nullptr;
    if (!list->addNewFeature(feature, before, 1))
        return 0;
    m_dependents.push_back(feature);
    return 1;
}

int moConcept_c::deleteFeature(moFeature_c* feature, int)
{
    if (indexOf(feature) < 0)
        return 0;
    feature->setState(moFeature_c::stateDeleted);
    return 1;
}

int moConcept_c::removeFeature(moFeature_c* feature)
{
    int i = indexOf(feature);
    if (i < 0)
        return 0;
    m_features.erase(m_features.begin() + i);
    feature->setOwner(nullptr);
    return 1;
}

moFeaturePosition_t moConcept_c::getFeaturePosition(const moFeature_c* feature) const
{
    int i = indexOf(feature);
    return i < 0 ? nullptr : &m_features[static_cast<size_t>(i)];
}

int moUpdateEngine_c::update(moNode_c* node)
{
    if (!node)
        return 0;
    // No geometry is rebuilt here: a feature's update state is set to 0, and other nodes are
    // accepted unchanged.
    if (node->IsKindOf(RUNTIME_CLASS(moFeature_c)))
        static_cast<moFeature_c*>(node)->setNeedsUpdate(0, 1);
    return 1;
}

void moUpdateEngine_c::onEachFeature(moFeature_c* feature, utStatus_c& status)
{
    if (feature)
        m_status.isOk(status);
}
