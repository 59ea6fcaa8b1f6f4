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
    using uiBaseCommand_c::uiBaseCommand_c;
    ~uiFeatureCommand_c() override;
    uiCommandCompanion_c* companion() const { return m_companion; }
    void setCompanion(uiCommandCompanion_c* companion) { m_companion = companion; }
    // Reports a change (operation type, selected object).
    void setEntityChanged(int type, void*) { m_changes.push_back(type); }
    const std::vector<int>& changes() const { return m_changes; }
    void initFeatureEdit() {}
    // Ends a feature edit: `apply` 0 drops it; `extra` is handed on.
    void finishFeatureEdit(int apply, int extra);

private:
    uiCommandCompanion_c* m_companion = nullptr;
    std::vector<int> m_changes;
};

class KVOUI_API uiInsertFeatureCommand_c : public uiFeatureCommand_c {
public:
    uiInsertFeatureCommand_c(uiModelDoc_c* document, moFeature_c*) : uiFeatureCommand_c(document) {}
    ~uiInsertFeatureCommand_c() override;
    void setCommandId(UINT id) { m_commandId = id; }
    UINT commandId() const { return m_commandId; }

private:
    UINT m_commandId = 0;
};
