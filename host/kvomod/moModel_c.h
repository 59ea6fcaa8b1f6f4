#pragma once
// The part model: its feature history with the rollback position, its
// shared parameters, and the regeneration of the history.

#include "moFeature_c.h"

#include <memory>
#include <vector>

// A named value that dimensions read and write.
class KVOMOD_API moParameter_c : public CObject {
    DECLARE_DYNCREATE(moParameter_c)
public:
    moParameter_c() = default;
    double getValue() const { return m_value; }
    void setValue(double value) { m_value = value; }
    const CString& getName() const { return m_name; }
    void setName(const CString& name) { m_name = name; }

private:
    double m_value = 0.0;
    CString m_name;
};

class KVOMOD_API moLengthParameter_c : public moParameter_c {
    DECLARE_DYNCREATE(moLengthParameter_c)
};

// The parameters of a model that several dimensions can share, by class and name.
class KVOMOD_API moSharedParams_c {
public:
    moSharedParams_c() = default;
    ~moSharedParams_c();
    moSharedParams_c(const moSharedParams_c&) = delete;
    moSharedParams_c& operator=(const moSharedParams_c&) = delete;

    // The parameter of class `cls` named `name`; made with the initial value
    // `value` when there is none (`created` then receives 1, else 0). Null
    // for a class that is not a parameter class.
    moParameter_c* get(const CRuntimeClass* cls, const CString& name, double value, int* created);
    int getCount() const { return static_cast<int>(m_params.size()); }
    moParameter_c* getAt(int i) const { return m_params.at(static_cast<size_t>(i)); }

private:
    std::vector<moParameter_c*> m_params;
};

// A unit of the model's values: what one model unit is shown as.
struct KVOMOD_API moUnit_c {
    const char* name;
    double scale;  // model units per shown unit
};

// The model's header: the stamps it hands out to the bodies its features make.
class KVOMOD_API moHeader_c {
public:
    int getNextBodyStamp() { return ++m_stamp; }

private:
    int m_stamp = 0;
};

class KVOMOD_API moModel_c : public moConcept_c {
    DECLARE_DYNAMIC(moModel_c)
public:
    moModel_c() = default;
    // The features go before the shared parameters their dimensions read.
    ~moModel_c() override;

    moSharedParams_c* getSharedParams() { return &m_shared; }
    moHeader_c* getHeader() { return &m_header; }
    // The default units of lengths, angles, plain and whole numbers.
    const moUnit_c* getDefaultLengthUnit() const;
    const moUnit_c* getDefaultAngleUnit() const;
    const moUnit_c* getDefaultFloatNumberUnit() const;
    const moUnit_c* getDefaultNumberUnit() const;
    // The feature at the current position (the first rolled-back one); null
    // when the history is rolled forward.
    moFeature_c* getCurrentPosition() const { return getRollbackPosition(); }
    // The document that files the model (the host's), null outside one.
    CObject* document() const { return m_document; }
    void setDocument(CObject* document) { m_document = document; }

    // Deletes every feature of the history and every unfiled object.
    void clearHistory();
    // Keeps an object a loaded document held outside the history (a feature
    // that nothing files); it is deleted with the model.
    void keepUnfiled(CObject* object) { m_unfiled.push_back(object); }
    int getUnfiledCount() const { return static_cast<int>(m_unfiled.size()); }

    // Rolls the history back to just before `feature` (it and every later
    // feature carry the rolled-back flag); null rolls forward to the end.
    void setRollbackPosition(moFeature_c* feature);
    // The first rolled-back feature, null when the history is rolled forward.
    moFeature_c* getRollbackPosition() const;

    // Regenerates the history as the host does: every body feature's
    // iRegenGeom in history order, each with the body the features before it
    // made, stopping at the rollback position; deleted features are passed
    // over. Each feature keeps its own status (getLastStatus) and is marked up
    // to date; `status` gathers them. Answers the last body. With
    // `replaceBodies` the model owns the bodies: a body a feature replaces
    // with another is destroyed.
    gcBody_w* regenerate(gcBody_w* body, utStatus_c& status, bool replaceBodies = false);
    // While the history regenerates: the body handed to the feature being
    // regenerated (the one its references find their entities in); null otherwise.
    gcBody_w* getWorkingBody() const { return m_working; }

private:
    moSharedParams_c m_shared;
    moHeader_c m_header;
    std::vector<CObject*> m_unfiled;
    CObject* m_document = nullptr;
    gcBody_w* m_working = nullptr;
};
