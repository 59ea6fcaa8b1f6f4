#pragma once
// The host's commands: a command runs, ends once (done or aborted), and a
// page tells it that its dialog ended; feature commands hand the feature
// they made to the host's companion and report what changed.

#include "afx.h"
#include "kvoui_api.h"
#include "utStatus_c.h"

#include <vector>

class moFeature_c;
class uiModelDoc_c;

class KVOUI_API uiBaseCommand_c {
public:
    explicit uiBaseCommand_c(uiModelDoc_c* document) : m_document(document) {}
    virtual ~uiBaseCommand_c();
    virtual int run();
    void done() { ++m_finished; }
    void abort() { ++m_finished; }
    // How often the command was finished (a command is finished exactly once).
    int finishedCount() const { return m_finished; }
    int isRunning() const { return m_running && !m_finished; }
    uiModelDoc_c* document() const { return m_document; }
    // The page's dialog ended: action 0 from an API, 1 apply, 2 cancel.
    virtual utStatus_c onDialogDone(CDialog* page, int action);

private:
    uiModelDoc_c* m_document;
    int m_running = 0;
    int m_finished = 0;
};

// What the host's command framework attaches to a feature command.
class KVOUI_API uiCommandCompanion_c {
public:
    virtual ~uiCommandCompanion_c();
    virtual void takeFeature(moFeature_c* feature, int flag);
    moFeature_c* taken() const { return m_feature; }

private:
    moFeature_c* m_feature = nullptr;
};

class KVOUI_API uiFeatureCommand_c : public uiBaseCommand_c {
public:
    // On the document and the feature it edits (none when it makes one).
    explicit uiFeatureCommand_c(uiModelDoc_c* document, moFeature_c* feature = nullptr)
        : uiBaseCommand_c(document), m_feature(feature)
    {
    }
    ~uiFeatureCommand_c() override;
    moFeature_c* getFeature() const { return m_feature; }
    uiCommandCompanion_c* companion() const { return m_companion; }
    void setCompanion(uiCommandCompanion_c* companion) { m_companion = companion; }
    // Reports a change (operation type, selected object).
    void setEntityChanged(int type, void*) { m_changes.push_back(type); }
    const std::vector<int>& changes() const { return m_changes; }
    // Puts the feature into the document's feature-edit state, with the undo
    // record the command makes.
    void initFeatureEdit();
    // Ends the document's feature edit: with `apply` the feature is marked for
    // update and the part regenerated, and the feature's status answered;
    // without, nothing changes (OK). `extra` is handed to the document's
    // record of the edit. The command is not finished here.
    utStatus_c finishFeatureEdit(int apply, int extra);
    // The undo record of a feature edit (owned by the document while the edit
    // lasts); the base makes one naming the feature, null makes none.
    virtual CObject* createUndoObject();

private:
    moFeature_c* m_feature;
    uiCommandCompanion_c* m_companion = nullptr;
    std::vector<int> m_changes;
};

class KVOUI_API uiInsertFeatureCommand_c : public uiFeatureCommand_c {
public:
    uiInsertFeatureCommand_c(uiModelDoc_c* document, moFeature_c* feature) : uiFeatureCommand_c(document, feature) {}
    ~uiInsertFeatureCommand_c() override;
    void setCommandId(UINT id) { m_commandId = id; }
    UINT commandId() const { return m_commandId; }

private:
    UINT m_commandId = 0;
};

// The command that edits a feature's definition: the host's edit-definition
// action makes it and calls startRun; a page's apply or cancel makes another
// that it runs and tells onDialogDone.
class KVOUI_API uiEditFeatDefCmd_c : public uiFeatureCommand_c {
public:
    uiEditFeatDefCmd_c(uiModelDoc_c* document, moFeature_c* feature) : uiFeatureCommand_c(document, feature) {}
    ~uiEditFeatDefCmd_c() override;
    // Starts the edit; the command is deleted before this returns (whoever
    // started it keeps no pointer). The base begins the feature edit.
    virtual void startRun();
};

// The undo record a feature edit keeps: the feature it names.
class KVOUI_API uiFeatureUndo_c : public CObject {
public:
    explicit uiFeatureUndo_c(moFeature_c* feature) : m_feature(feature) {}
    ~uiFeatureUndo_c() override;
    moFeature_c* getFeature() const { return m_feature; }

private:
    moFeature_c* m_feature;
};
