/*
 * Finds the model a feature is filed in and the features that depend on it, keeps the surface ids
 * a body feature gave to faces, and reads and writes the feature record. Filing is judged by the
 * owner chain alone, so the dependency search finds nothing for a feature outside a history. Ids
 * are gathered by mo_addToFeatIdList first; iPostFaceIds then picks those that a body's faces
 * carry.
 */
#include "moFeature_c.h"

#include "gcBody_w.h"
#include "moArchiveHelper_c.h"
#include "moModel_c.h"
#include "moSurfaceId_c.h"

#include <algorithm>

#include <vector>

// Out of line: the helper's virtual table and type live in this library only.
moSurfaceIdHelper_c::~moSurfaceIdHelper_c() = default;

IMPLEMENT_DYNAMIC(moFeature_c, moConcept_c)
IMPLEMENT_DYNAMIC(moModelFeature_c, moFeature_c)
IMPLEMENT_DYNAMIC(moBodyFeature_c, moModelFeature_c)

moModel_c* moFeature_c::getFiledOwner() const
{
    // Filed means: the owner chain ends at a model.
    const moConcept_c* c = m_owner;
    while (c && c->IsKindOf(RUNTIME_CLASS(moFeature_c)))
        c = static_cast<const moFeature_c*>(c)->getOwner();
    if (!c || !c->IsKindOf(RUNTIME_CLASS(moModel_c)))
        return nullptr;
    return static_cast<moModel_c*>(const_cast<moConcept_c*>(c));
}

namespace {
// Every live feature of a concept's list and of their lists, depth first.
void collect_features(const moConcept_c* concept, std::vector<moFeature_c*>& out)
{
    // The skip comes before the recursion, so the sub-features of a deleted feature are left out
    // with it.
    for (int i = 0; i < concept->getFeatureCount(); ++i) {
        moFeature_c* f = concept->getFeatureAt(i);
        if (f->getState() == moFeature_c::stateDeleted)
            continue;
        out.push_back(f);
        collect_features(f, out);
    }
}
}  // namespace

int moFeature_c::getHardChildren(suObList& children, int recursive, int)
{
    moModel_c* model = getFiledOwner();
    if (!model)
        return 0;
    std::vector<moFeature_c*> all;
    collect_features(model, all);
    // A feature is a child when one of its parents is this feature or, walking
    // on, a child found before; repeated until nothing more is found.
    std::vector<moFeature_c*> found;
    std::vector<char> taken(all.size(), 0);
    // A pass can meet a dependent before the feature it depends on. With C listed before B, C
    // naming B and B naming this feature, pass one takes B, pass two takes C, and pass three finds
    // nothing and ends the loop. Without recursive, more stays false and one pass is enough.
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < all.size(); ++i) {
            if (taken[i] || all[i] == this)
                continue;
            suObList parents;
            all[i]->addParentFeatures(parents);
            bool child = parents.Find(this) != nullptr;
            for (size_t j = 0; !child && recursive && j < found.size(); ++j)
                child = parents.Find(found[j]) != nullptr;
            if (child) {
                taken[i] = 1;
                found.push_back(all[i]);
                more = recursive != 0;
            }
        }
    }
    int added = 0;
    // Walking all rather than found gives history order instead of the order of discovery.
    for (size_t i = 0; i < all.size(); ++i)
        if (taken[i] && children.addUnique(all[i]))
            ++added;
    return added;
}

void moFeature_c::setNeedsUpdate(int state, int)
{
    m_needsUpdate = state;
}

void moFeature_c::setNeedsReconfigure(int state, int flag)
{
    setNeedsUpdate(state, flag);
}

void moFeature_c::getTypeName(CString& text) const
{
    text = GetRuntimeClass()->m_lpszClassName;
}

// Handing back the same pointer tells moModel_c::regenerate that the body was not replaced, so it
// is not destroyed.
gcBody_w* moBodyFeature_c::iRegenGeom(gcBody_w* body, int, utStatus_c*, int)
{
    return body;
}

moBodyFeature_c::~moBodyFeature_c() = default;

void moBodyFeature_c::iPostFaceIds(gcBody_w* body)
{
    m_posted.clear();
    if (!body) {
        m_idList.clear();
        return;
    }
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody()) {
        const std::shared_ptr<moSurfaceId_c> id = moFace::getSurfaceId(f);
        if (!id)
            continue;
        // Ids are matched by equals, not by pointer. With a list of P and Q and faces carrying Q,
        // R and Q, only Q is posted, once, and it is the face's object that is kept.
        auto same = [&](const std::shared_ptr<moSurfaceId_c>& x) { return x->equals(*id); };
        if (std::any_of(m_idList.begin(), m_idList.end(), same) &&
            std::none_of(m_posted.begin(), m_posted.end(), same))
            m_posted.push_back(id);
    }
}

void mo_addToFeatIdList(moBodyFeature_c* feature, const moBodyFeature_c::surfaceIdList& ids)
{
    if (!feature)
        return;
    for (const std::shared_ptr<moSurfaceId_c>& id : ids) {
        if (!id)
            continue;
        auto& list = feature->m_idList;
        if (std::none_of(list.begin(), list.end(), [&](const std::shared_ptr<moSurfaceId_c>& x) { return x->equals(*id); }))
            list.push_back(id);
    }
}


void moFeature_c::Serialize(CArchive& ar)
{
    // The read below must take the fields in this same order. Deleted sub-features are counted and
    // written as well; the update state, error text and last status are not part of the record.
    if (ar.IsStoring()) {
        ar << m_name << m_state << static_cast<DWORD>(m_flags);
        ar << static_cast<DWORD>(getFeatureCount());
        for (int i = 0; i < getFeatureCount(); ++i)
            ar.WriteObject(getFeatureAt(i));
        return;
    }
    moArchiveHelper_c helper(ar);
    if (helper.hasContext()) {
        CObject* model = helper.getModel();
        m_model = model && model->IsKindOf(RUNTIME_CLASS(moModel_c)) ? static_cast<moModel_c*>(model) : nullptr;
    }
    // The count is bounded before the loop uses it: with 40 bytes left, 10 passes and 11 throws.
    DWORD flags, n;
    ar >> m_name >> m_state >> flags >> n;
    m_flags = flags;
    // Each sub-feature takes at least its object tag.
    if (n > ar.GetBytesLeft() / 4)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    for (DWORD i = 0; i < n; ++i) {
        auto* sub = static_cast<moFeature_c*>(ar.ReadObject(RUNTIME_CLASS(moFeature_c)));
        // A null entry, a sub-feature filed elsewhere or this feature itself: a corrupt record.
        if (!sub || !addNewFeature(sub, nullptr, 1))
            AfxThrowArchiveException(CArchiveException::badIndex);
    }
}
