#pragma once
// The loader context of a part document (its document version, the model it
// loads into, the objects loaded so far) and the helper every record builds
// on its archive to reach it.

#include "afx.h"
#include "kvomfc_api.h"
#include "suArrays.h"

// The document version that 0 stands for.
constexpr int mo_CurrentDocumentVersion = 822;

class KVOMFC_API moArchiveContext_c : public CObject {
    DECLARE_DYNAMIC(moArchiveContext_c)
public:
    moArchiveContext_c(int version, CObject* model) : m_version(version), m_model(model) {}
    int getVersion() const { return m_version; }
    CObject* getModel() const { return m_model; }
    suObArray& getLoadedObjects() { return m_loaded; }

private:
    int m_version;
    CObject* m_model;
    suObArray m_loaded;
};

class KVOMFC_API moArchiveHelper_c {
public:
    explicit moArchiveHelper_c(CArchive& ar);
    // The document version (0 read as the current one); without a loader
    // context, CFileException (generic, OS error -1).
    int getVersion() const;
    // The model being loaded into (null without one); the same exception
    // without a context.
    CObject* getModel() const;
    // Appends an object to the context's loaded objects (nothing without a context).
    void addLoadedObject(CObject* object);
    bool hasContext() const { return m_context != nullptr; }

private:
    moArchiveContext_c* context() const;
    moArchiveContext_c* m_context;
};
