#pragma once
// The host's selection: selected objects (faces of the part, features) in the
// order selected, asked for by request.

#include "afx.h"
#include "kvoui_api.h"

#include <memory>
#include <vector>

class mgPoint_c;
class moCompFace_c;
class moComponent_c;
class moFeature_c;
class uiEditFeatDefCmd_c;
class uiModelDoc_c;

enum uoSelType_e { uo_GenSelANY = 0, uo_GenSelFACES = 1, uo_GenSelFEATURES = 2 };

class KVOUI_API uoSelRequest_c {
public:
    explicit uoSelRequest_c(int type) : m_type(type) {}
    int type() const { return m_type; }

private:
    int m_type;
};

class KVOUI_API uoSelectedObj_c : public CObject {
    DECLARE_DYNAMIC(uoSelectedObj_c)
public:
    virtual int selType() const { return uo_GenSelANY; }
    // Whether the object lies in the document's edit target; the context is accepted and unused.
    virtual int isInEditTarget(void*) const { return m_inTarget; }
    void setInEditTarget(int on) { m_inTarget = on; }
    // A new face reference for a plane the object gives (null when it gives none); the caller deletes it.
    virtual moCompFace_c* makePlaneRef(int) const { return nullptr; }

private:
    int m_inTarget = 1;
};

// A selected face: a reference to it in a component.
class KVOUI_API uoSelFace_c : public uoSelectedObj_c {
    DECLARE_DYNAMIC(uoSelFace_c)
public:
    // Takes the reference (owned).
    explicit uoSelFace_c(moCompFace_c* face);
    ~uoSelFace_c() override;
    int selType() const override { return uo_GenSelFACES; }
    moCompFace_c* getFace() const { return m_face; }
    moCompFace_c* makePlaneRef(int) const override;

private:
    moCompFace_c* m_face;
};

// A selected feature (in the feature tree or in the model).
class KVOUI_API uoSelFeature_c : public uoSelectedObj_c {
    DECLARE_DYNCREATE(uoSelFeature_c)
public:
    uoSelFeature_c() = default;
    ~uoSelFeature_c() override;
    int selType() const override { return uo_GenSelFEATURES; }
    moFeature_c* getFeature() const { return m_feature; }
    void setFeature(moFeature_c* feature) { m_feature = feature; }
    uiModelDoc_c* getDocument() const { return m_document; }
    void setDocument(uiModelDoc_c* document) { m_document = document; }
    // Highlight the feature's body even where the host would not.
    void setHighlightBodyAnyway(int on) { m_highlight = on; }
    int getHighlightBodyAnyway() const { return m_highlight; }

    // Makes `selectionClass` (dynamically creatable, a uoSelFeature_c) the
    // class of the selections of features of `featureClass` and of classes
    // derived from it; a later registration of the same feature class replaces it.
    static void registerClass(const CRuntimeClass* featureClass, CRuntimeClass* selectionClass);
    // Takes back every registration of `selectionClass` (a module that unloads).
    static void unregisterClass(const CRuntimeClass* selectionClass);
    // The class registered for the nearest registered base of `featureClass`; null when none.
    static CRuntimeClass* registeredClass(const CRuntimeClass* featureClass);
    static int registeredCount();
    // A new selection (the caller owns it) of `feature` in `document`: of the
    // class registered for it, else a uoSelBodyFeature_c. Null without a
    // feature. The target, flag and point are accepted and unused.
    static uoSelFeature_c* createModelSelFeature(uiModelDoc_c* document, moComponent_c* target, moFeature_c* feature,
                                                 int flag, const mgPoint_c* point);

private:
    moFeature_c* m_feature = nullptr;
    uiModelDoc_c* m_document = nullptr;
    int m_highlight = 0;
};

class uiBaseView_c;
class uiPopup_c;

// A selected feature that has a body: its pop-up menu, deletion, the actions
// it supports and the command that edits its definition.
class KVOUI_API uoSelBodyFeature_c : public uoSelFeature_c {
    DECLARE_DYNCREATE(uoSelBodyFeature_c)
public:
    enum action_e { actionEditDefinition = 1, actionDelete = 2 };
    uoSelBodyFeature_c() = default;
    ~uoSelBodyFeature_c() override;
    // Adds the object's items to a pop-up menu; 1 when it has a feature to offer.
    virtual int doPopup(uiBaseView_c* view, uiPopup_c* popup);
    // Deletes the feature from its owner's list (state 2); 1 when done.
    virtual int doDelete();
    // Whether the host may run `action` on the selection: editing any
    // feature; deleting a feature filed in the history itself (a sub-feature
    // goes with its owner). The context is accepted and unused.
    virtual int iSupportsAction(int action, void* context);
    // The command that edits the feature's definition (the caller owns it); the base has none.
    virtual uiEditFeatDefCmd_c* createEditDefCommand(uiModelDoc_c* document);
    // The host's edit-definition action: the command made and started (it
    // ends itself). 1 when there was one.
    int editDefinition(uiModelDoc_c* document);
};

// A view of a document.
class KVOUI_API uiBaseView_c {
public:
    explicit uiBaseView_c(uiModelDoc_c* document = nullptr) : m_document(document) {}
    uiModelDoc_c* getDocument() const { return m_document; }

private:
    uiModelDoc_c* m_document;
};

// A pop-up menu being built: the command ids of its items, in order.
class KVOUI_API uiPopup_c {
public:
    // Appends item `id` unless the menu has it already; answers 1 when
    // appended. The position and flags are accepted and unused; a null text
    // is the host's text of the command.
    int appendUniqueItem(int position, UINT id, int flags, const char* text);
    const std::vector<UINT>& items() const { return m_items; }

private:
    std::vector<UINT> m_items;
};

class KVOUI_API uiSelectionMan_c {
public:
    // Adds an object (owned) as the last selected.
    void submit(uoSelectedObj_c* object);
    void clear() { m_objects.clear(); }
    // The last selected object the request asks for (any without one); the filter is accepted and unused.
    uoSelectedObj_c* getLastSelectedObj(const uoSelRequest_c* request, void* filter) const;
    // Every selected object the request asks for (any without one), appended in
    // the order selected; answers how many.
    int getAllSelectedObj(std::vector<uoSelectedObj_c*>& list, const uoSelRequest_c* request = nullptr) const;

private:
    std::vector<std::unique_ptr<uoSelectedObj_c>> m_objects;
};
