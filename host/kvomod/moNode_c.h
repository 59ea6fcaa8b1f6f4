#pragma once
// The bases of every object of the host's model: nodes that an update engine
// regenerates, and concepts that own an ordered list of features (a model
// owns its feature history, a feature its sub-features).

#include "afx.h"
#include "kvomod_api.h"
#include "suArrays.h"
#include "utStatus_c.h"

#include <vector>

class moFeature_c;
class moUpdateEngine_c;

class KVOMOD_API moNode_c : public CObject {
    DECLARE_DYNAMIC(moNode_c)
public:
    ~moNode_c() override = default;
    // Regenerates this node through the engine (the engine's update virtual).
    int update(moUpdateEngine_c* engine);
};

class KVOMOD_API moLoggedNode_c : public moNode_c {
    DECLARE_DYNAMIC(moLoggedNode_c)
};

// A position in a concept's feature list; null for a feature not in it.
typedef moFeature_c* const* moFeaturePosition_t;

class KVOMOD_API moConcept_c : public moLoggedNode_c {
    DECLARE_DYNAMIC(moConcept_c)
public:
    // Deletes the features it owns, the last first.
    ~moConcept_c() override;

    // The next (previous) feature of class `cls` (null: any class) after
    // (before) `start`, skipping deleted features. Asked on a model the search
    // runs through its history, from its ends when `start` is null; asked on a
    // feature it runs through the list the feature is filed in, from the
    // feature itself when `start` is null.
    moFeature_c* getNextFeature(const moFeature_c* start, const CRuntimeClass* cls) const;
    moFeature_c* getPreviousFeature(const moFeature_c* start, const CRuntimeClass* cls) const;
    // This concept's own features of class `cls` (not deleted), appended in
    // order; answers how many were appended.
    int getFeatures(suObArray& out, const CRuntimeClass* cls) const;
    int hasFeatures(const CRuntimeClass* cls) const;

    // Files `feature` in this concept's list, before `position` (at the end when
    // null), and makes this concept its owner. `flag` is accepted and unused.
    // Answers 0 when the feature is null or already filed somewhere.
    int addNewFeature(moFeature_c* feature, moFeaturePosition_t position, int flag);
    int addFeature(moFeature_c* feature) { return addNewFeature(feature, nullptr, 1); }
    // Files `feature` as a dependent of this concept: asked on a model, at the
    // end of its history; asked on a feature, in the history right after it
    // (and after its dependents filed before), or, while the feature is not
    // filed yet, as soon as it is. The position and the flag are accepted and unused.
    int addFeature(moFeature_c* feature, moFeaturePosition_t position, int flag);
    // Puts `feature` into the deleted state (state word 2). It stays in the
    // list, owned, so references to it stay valid; queries pass over it.
    int deleteFeature(moFeature_c* feature, int flag);
    // Takes `feature` out of the list without deleting it: the caller owns it.
    int removeFeature(moFeature_c* feature);
    moFeaturePosition_t getFeaturePosition(const moFeature_c* feature) const;

    // Every feature of the list, deleted ones included, in order.
    int getFeatureCount() const { return static_cast<int>(m_features.size()); }
    moFeature_c* getFeatureAt(int i) const { return m_features.at(static_cast<size_t>(i)); }

protected:
    moConcept_c() = default;
    // Deletes every feature of the list, the last first (what the destructor
    // does; a derived concept whose members the features use calls it first).
    void deleteAllFeatures();
    // The concept whose list getNextFeature and getPreviousFeature search, and
    // the start a null `start` stands for (null: the ends).
    virtual const moConcept_c* searchOwner() const { return this; }
    virtual const moFeature_c* searchStart() const { return nullptr; }

private:
    int indexOf(const moFeature_c* feature) const;
    std::vector<moFeature_c*> m_features;
    std::vector<moFeature_c*> m_pending;     // dependents waiting for this feature to be filed
    std::vector<moFeature_c*> m_dependents;  // dependents filed after it
};

// Regenerates nodes; collects the status of what it regenerated.
class KVOMOD_API moUpdateEngine_c {
public:
    moUpdateEngine_c() = default;
    virtual ~moUpdateEngine_c() = default;
    // Regenerates the node: a feature is brought up to date. Answers nonzero
    // when the node is up to date afterwards.
    virtual int update(moNode_c* node);
    // Called for each feature an operation walks; merges the feature's status
    // into the engine's.
    virtual void onEachFeature(moFeature_c* feature, utStatus_c& status);
    utStatus_c& getStatus() { return m_status; }

private:
    utStatus_c m_status;
};
