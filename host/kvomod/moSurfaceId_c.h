#pragma once
// Face identity: the surface id a feature gives a face of the part's body,
// so that features and references find "the same face" after the body is
// made again. Ids are shared values (reference counted) that the kernel keeps
// on the faces (the face-id attribute).

#include "gcAttrib_w.h"
#include "kvomod_api.h"

#include <memory>

class CArchive;
class gcEdge_w;
class gcFace_w;
class moFeature_c;
class suObList;

class KVOMOD_API moSurfaceId_c : public gcAttribValue_c {
public:
    enum origin_e { imported = 0, unbend = 1, bendModified = 2, bendEnd = 3, sketchEntity = 4 };
    using ptr = std::shared_ptr<moSurfaceId_c>;
    // Out of line, so that the class's type information lives in this library only.
    ~moSurfaceId_c() override;

    static ptr makeImportedSurfId(const moFeature_c* feature, int index);
    static ptr makeUnBendSurfId(const moFeature_c* feature, int kind, int index);
    // From a bend and the surface id of the face it modified.
    static ptr makeBendModifiedSurfaceId(const moFeature_c* feature, const ptr& base, int index);
    static ptr makeBendEndSurfId(const moFeature_c* feature, int kind, int index);
    static ptr makeFromSktEntSurfaceId(const moFeature_c* feature, int number);

    origin_e origin() const { return m_origin; }
    const moFeature_c* feature() const { return m_feature; }
    int kind() const { return m_kind; }
    int index() const { return m_index; }
    const ptr& base() const { return m_base; }
    // The same id: same origin, feature, kind, index and equal bases.
    bool equals(const moSurfaceId_c& other) const;

    // The archive form: origin, kind, index, feature (an object) and the base.
    static void store(CArchive& ar, const ptr& id);
    static ptr load(CArchive& ar);

private:
    moSurfaceId_c(origin_e origin, const moFeature_c* feature, int kind, int index, ptr base)
        : m_origin(origin), m_feature(feature), m_kind(kind), m_index(index), m_base(std::move(base))
    {
    }
    origin_e m_origin;
    const moFeature_c* m_feature;
    int m_kind, m_index;
    ptr m_base;
};

// The host's face services over the kernel's faces.
class KVOMOD_API moFace {
public:
    // Gives the face the surface id (replacing any it had).
    static void assignId(gcFace_w* face, const moSurfaceId_c::ptr& id);
    // The face's surface id; null when it has none.
    static moSurfaceId_c::ptr getSurfaceId(const gcFace_w* face);
    // How many surface ids of a kind the face carries: kind 0 its surface id
    // (0 or 1), kind 1 its temporary ids (the kernel's tempSurfId_ad).
    static int getMultiSurfaceId(const gcFace_w* face, int kind);
    static int areSurfIdsSame(const gcFace_w* a, const gcFace_w* b);
    // The feature whose id the face carries (null without one).
    static moFeature_c* featureOwner(const gcFace_w* face);
    // The features of the face's id and of the ids it was made from; answers how many.
    static int getFeatureOwners(const gcFace_w* face, suObList& list, int);
    static void assignTrackingId(gcFace_w* face, int id);
};

class KVOMOD_API moEdge_c {
public:
    static void assignTrackingId(gcEdge_w* edge, int id);
};
