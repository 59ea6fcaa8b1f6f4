#pragma once
// Features of the host's history: the feature base with its state and flag
// words and update state, the model feature, and the body feature whose
// regeneration turns the body the features before it made into its own.

#include "moNode_c.h"

#include <memory>
#include <vector>

class gcBody_w;
class gcEntityList_c;
class gcFace_w;
class moDisplayDim_c;
class moModel_c;
class moSurfaceId_c;

// What a face-id assignment is handed (the kernel's face lists of a feature).
class KVOMOD_API moSurfaceIdHelper_c {
public:
    virtual ~moSurfaceIdHelper_c();
};

class KVOMOD_API moFeature_c : public moConcept_c {
    DECLARE_DYNAMIC(moFeature_c)
public:
    // The state word.
    enum state_e { stateNormal = 0, stateLeftAlone = 1, stateDeleted = 2 };
    // Bits of the flag word.
    enum : unsigned { flagRolledBack = 0x1u, flagThickenOption = 0x10000000u };

    ~moFeature_c() override = default;

    // The model the feature was made on.
    moModel_c* getModelOwner() const { return m_model; }
    // The model while the feature is filed in its history (directly or as a
    // sub-feature of a filed feature); null otherwise.
    moModel_c* getFiledOwner() const;
    moConcept_c* getOwner() const { return m_owner; }
    void setOwner(moConcept_c* owner) { m_owner = owner; }

    int getState() const { return m_state; }
    void setState(int state) { m_state = state; }
    unsigned getFlags() const { return m_flags; }
    void setFlags(unsigned flags) { m_flags = flags; }
    bool isRolledBack() const { return (m_flags & flagRolledBack) != 0; }

    // The update state: 0 up to date. The int argument is accepted and unused.
    int needsUpdate(int) const { return m_needsUpdate; }
    virtual void setNeedsUpdate(int state, int flag);
    virtual void setNeedsReconfigure(int state, int flag);

    // The features that depend on this one (name it among their parents in
    // addParentFeatures), anywhere in its model's history, sub-features
    // included; with `recursive`, their dependents too. Deleted features are
    // passed over; the last argument is accepted and unused. Appended to
    // `children` in history order; answers how many were appended.
    int getHardChildren(suObList& children, int recursive, int);

    const CString& name() const { return m_name; }
    void setName(const CString& name) { m_name = name; }
    void setUpdateErrorMsg(const CString& text) { m_errorMsg = text; }
    const CString& getUpdateErrorMsg() const { return m_errorMsg; }
    // The status of the feature's last regeneration.
    void setLastStatus(const utStatus_c& status) { m_lastStatus = status; }
    const utStatus_c& getLastStatus() const { return m_lastStatus; }
    // Nonzero when the last regeneration failed or left an error message.
    int hasErrors(int, int) const { return m_lastStatus.getSeverity() >= 2 || !m_errorMsg.IsEmpty(); }

    // The slots a feature class overrides; the base answers as a feature with
    // nothing to add.
    virtual void getTypeName(CString& text) const;
    virtual int isSketchOkAfterEdit() const { return 1; }
    virtual void addDependentFeatures(suObArray&) {}
    virtual void addParentFeatures(suObList&) {}
    // A notice the host passes to a feature after asking its parents (what it
    // carries is the host's); empty in the base.
    virtual void notifyChange(CObject*) {}
    // The minimum value of one of the feature's dimensions: nonzero with it in `min`.
    virtual int getDimMin(moDisplayDim_c*, double&) { return 0; }
    // The feature's editable dimensions.
    virtual void getDDims(suObList&) {}
    virtual void getUserEntities(gcBody_w*, gcEntityList_c&, gcEntityList_c&) {}
    virtual int forceBodyToDumpTessellation() { return 0; }
    virtual int showAxisOfCylinderFace(gcFace_w*) { return 1; }
    virtual int iAssignFaceIds(gcBody_w*, moSurfaceIdHelper_c*) { return 0; }

    // The base record: name, state and flag words, and the sub-features (as
    // objects). A loaded feature takes the loader context's model.
    void Serialize(CArchive& ar) override;
    // Called on every loaded object after the whole document is read; the
    // base has nothing to complete.
    virtual void SerializePass2(CArchive&) {}

protected:
    explicit moFeature_c(moModel_c* model) : m_model(model) {}
    const moConcept_c* searchOwner() const override { return m_owner; }
    const moFeature_c* searchStart() const override { return this; }

private:
    moModel_c* m_model;
    moConcept_c* m_owner = nullptr;
    int m_state = stateNormal;
    unsigned m_flags = 0;
    int m_needsUpdate = 1;
    CString m_name, m_errorMsg;
    utStatus_c m_lastStatus;
};

class KVOMOD_API moModelFeature_c : public moFeature_c {
    DECLARE_DYNAMIC(moModelFeature_c)
protected:
    explicit moModelFeature_c(moModel_c* model) : moFeature_c(model) {}
};

class KVOMOD_API moBodyFeature_c : public moModelFeature_c {
    DECLARE_DYNAMIC(moBodyFeature_c)
public:
    using surfaceIdList = std::vector<std::shared_ptr<moSurfaceId_c>>;
    ~moBodyFeature_c() override;
    // The feature's body from the body the features before it made. The base
    // answers the incoming body.
    virtual gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c* status, int);

    // The surface ids the feature gave faces (its id list, see mo_addToFeatIdList).
    const surfaceIdList& getFeatIdList() const { return m_idList; }
    // Completes a face-id assignment: the ids of the list that faces of
    // `body` carry become the feature's posted face ids. A null body clears
    // the list and the posted ids.
    virtual void iPostFaceIds(gcBody_w* body);
    const surfaceIdList& getPostedFaceIds() const { return m_posted; }

protected:
    explicit moBodyFeature_c(moModel_c* model) : moModelFeature_c(model) {}

private:
    friend KVOMOD_API void mo_addToFeatIdList(moBodyFeature_c*, const surfaceIdList&);
    surfaceIdList m_idList, m_posted;
};

// Adds the ids (without repeats of an equal id) to the feature's id list.
KVOMOD_API void mo_addToFeatIdList(moBodyFeature_c* feature, const moBodyFeature_c::surfaceIdList& ids);

