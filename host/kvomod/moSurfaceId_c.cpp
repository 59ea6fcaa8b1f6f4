/*
 * Makes, compares and archives the ids that tell which feature a face came from, and keeps them on
 * the kernel's faces as attribute data. An id made by a bend holds the id the face had before, so
 * ids form a chain that comparison, storing, loading and the search for owners all follow to its
 * end. Faces share ids by reference count, while the feature in an id is a plain pointer that the
 * id does not own.
 */
#include "moSurfaceId_c.h"

#include "gcTopology_w.h"
#include "moFeature_c.h"
#include "suArrays.h"

moSurfaceId_c::~moSurfaceId_c() = default;

moSurfaceId_c::ptr moSurfaceId_c::makeImportedSurfId(const moFeature_c* feature, int index)
{
    return ptr(new moSurfaceId_c(imported, feature, 0, index, nullptr));
}

moSurfaceId_c::ptr moSurfaceId_c::makeUnBendSurfId(const moFeature_c* feature, int kind, int index)
{
    return ptr(new moSurfaceId_c(unbend, feature, kind, index, nullptr));
}

moSurfaceId_c::ptr moSurfaceId_c::makeBendModifiedSurfaceId(const moFeature_c* feature, const ptr& base, int index)
{
    return ptr(new moSurfaceId_c(bendModified, feature, 0, index, base));
}

moSurfaceId_c::ptr moSurfaceId_c::makeBendEndSurfId(const moFeature_c* feature, int kind, int index)
{
    return ptr(new moSurfaceId_c(bendEnd, feature, kind, index, nullptr));
}

moSurfaceId_c::ptr moSurfaceId_c::makeFromSktEntSurfaceId(const moFeature_c* feature, int number)
{
    return ptr(new moSurfaceId_c(sketchEntity, feature, 0, number, nullptr));
}

bool moSurfaceId_c::equals(const moSurfaceId_c& o) const
{
    // Features are compared by address, so two ids match when they name the same feature object,
    // not merely a similar one.
    if (m_origin != o.m_origin || m_feature != o.m_feature || m_kind != o.m_kind || m_index != o.m_index)
        return false;
    // Chains of different length differ: when one has run out, the ids are equal if the other has
    // too.
    if (!m_base || !o.m_base)
        return !m_base && !o.m_base;
    return m_base->equals(*o.m_base);
}

void moSurfaceId_c::store(CArchive& ar, const ptr& id)
{
    // The leading byte marks whether an id follows, which is how the chain ends in the archive. A
    // bend's id over an imported one is written as 1, its fields, 1, the base's fields, 0.
    ar << static_cast<BYTE>(id ? 1 : 0);
    if (!id)
        return;
    ar << static_cast<int>(id->m_origin) << id->m_kind << id->m_index;
    ar.WriteObject(id->m_feature);
    store(ar, id->m_base);
}

moSurfaceId_c::ptr moSurfaceId_c::load(CArchive& ar)
{
    BYTE present;
    ar >> present;
    if (!present)
        return nullptr;
    int origin, kind, index;
    ar >> origin >> kind >> index;
    // Checked before the number is cast to the enumeration below; 0 to 4 are accepted.
    if (origin < imported || origin > sketchEntity)
        AfxThrowArchiveException(CArchiveException::badIndex);
    // No class is asked for here, because the feature may be of any class derived from
    // moFeature_c; the test that follows checks this. A null feature is accepted.
    CObject* feature = ar.ReadObject(nullptr);
    if (feature && !feature->IsKindOf(RUNTIME_CLASS(moFeature_c)))
        AfxThrowArchiveException(CArchiveException::badClass);
    ptr base = load(ar);
    return ptr(new moSurfaceId_c(static_cast<origin_e>(origin), static_cast<moFeature_c*>(feature), kind, index, base));
}

void moFace::assignId(gcFace_w* face, const moSurfaceId_c::ptr& id)
{
    if (!face)
        return;
    gcAttrib_w* a = gcAttrib_w::create(face, &gcFaceIdAttrib_w::faceId_ad, 0);
    if (a)
        a->setData(id);
}

moSurfaceId_c::ptr moFace::getSurfaceId(const gcFace_w* face)
{
    if (!face)
        return nullptr;
    gcAttrib_w* a = gcAttrib_w::getFromEntity(const_cast<gcFace_w*>(face), &gcFaceIdAttrib_w::faceId_ad);
    // Only moFace puts data on the face-id attribute: it is a surface id.
    return a ? std::static_pointer_cast<moSurfaceId_c>(a->getData()) : nullptr;
}

int moFace::getMultiSurfaceId(const gcFace_w* face, int kind)
{
    if (!face)
        return 0;
    if (kind == 0)
        return getSurfaceId(face) ? 1 : 0;
    std::vector<gcAttrib_w*> list;
    return kind == 1 ? gcAttrib_w::getAllFromEntity(const_cast<gcFace_w*>(face), &gcFaceIdAttrib_w::tempSurfId_ad, list)
                     : 0;
}

int moFace::areSurfIdsSame(const gcFace_w* a, const gcFace_w* b)
{
    moSurfaceId_c::ptr x = getSurfaceId(a), y = getSurfaceId(b);
    // A face without an id matches nothing, not even another face without one.
    return x && y && x->equals(*y) ? 1 : 0;
}

moFeature_c* moFace::featureOwner(const gcFace_w* face)
{
    moSurfaceId_c::ptr id = getSurfaceId(face);
    // The id holds its feature as const, while callers get one they may change.
    return id ? const_cast<moFeature_c*>(id->feature()) : nullptr;
}

int moFace::getFeatureOwners(const gcFace_w* face, suObList& list, int)
{
    int n = 0;
    // Goes from the face's present id back through its bases: for a bend's id over an imported
    // one, the bend is visited first, then the import. Ids without a feature are passed over, but
    // their bases are still followed.
    for (moSurfaceId_c::ptr id = getSurfaceId(face); id; id = id->base())
        if (id->feature())
            n += list.addUnique(const_cast<moFeature_c*>(id->feature()));
    return n;
}

void moFace::assignTrackingId(gcFace_w* face, int id)
{
    if (face)
        face->setTrackingId(id);
}

void moEdge_c::assignTrackingId(gcEdge_w* edge, int id)
{
    if (edge)
        edge->setTrackingId(id);
}
