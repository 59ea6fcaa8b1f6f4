#pragma once
// The host's model document as the commands see it: its part, its edit
// target, its kind, rollback and the end of a feature edit, and its selection.

#include "afx.h"
#include "kvoui_api.h"
#include "uiSelection.h"

#include <memory>
#include <vector>

class moComponent_c;
class moFeature_c;
class moModel_c;
class moPart_c;

class KVOUI_API uiModelDoc_c : public CObject {
    DECLARE_DYNAMIC(uiModelDoc_c)
public:
    enum { partDocument = 1, assemblyDocument = 2 };
    // A document of `part` (it files the part as its model); kind 1 is a part document.
    explicit uiModelDoc_c(moPart_c* part, int kind = partDocument);
    ~uiModelDoc_c() override;

    // The component being edited: the part's own, unless another is set.
    moComponent_c* getEditTarget() const;
    void setEditTarget(moComponent_c* target) { m_target = target; }
    int getDocumentKind() const { return m_kind; }
    // The document's two models (the second one is its part's as well here)
    // and whether the second is the one in use.
    moModel_c* getModel(int second) const;
    int isSecondModelInUse() const { return 0; }
    moPart_c* getPart() const { return m_part; }
    // Rolls the history back to just before `feature`, or forward to the end
    // (null), and regenerates the part: its body is the one the features
    // before the position make.
    void doRollback(moFeature_c* feature);

    // The feature being edited (its definition), with the edit's undo record
    // (owned); one edit at a time, a new one ends the one before.
    void beginFeatureEdit(moFeature_c* feature, CObject* undo);
    moFeature_c* featureInEdit() const { return m_editing; }
    CObject* featureEditUndo() const { return m_undo.get(); }
    // Ends the edit, recording how (applied or not, the extra value).
    void endFeatureEdit(moFeature_c* feature, int apply, int extra);
    struct finished_edit {
        moFeature_c* feature;
        int applied, extra;
    };
    const std::vector<finished_edit>& finishedEdits() const { return m_finished; }
    // The end of a feature edit: the part is regenerated (the flags are accepted).
    void postProcessFeatureEdit(uiModelDoc_c* document, int, int, int, int);
    int postProcessCount() const { return m_postProcessed; }
    uiSelectionMan_c* getSelectionMan() { return &m_selection; }
    // The document that files a model (null for a model outside any).
    static uiModelDoc_c* documentOf(const moModel_c* model);

private:
    moPart_c* m_part;
    int m_kind;
    moComponent_c* m_target = nullptr;
    int m_postProcessed = 0;
    moFeature_c* m_editing = nullptr;
    std::unique_ptr<CObject> m_undo;
    std::vector<finished_edit> m_finished;
    uiSelectionMan_c m_selection;
};

// Whether the call runs on the host's primary thread (the modules run only there).
KVOUI_API int su_IsPrimaryThread();
