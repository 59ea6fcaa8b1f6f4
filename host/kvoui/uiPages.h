#pragma once
// Modeless property pages and sheets, the data exchange of values in the
// model's units, message boxes by string id, and the language folder with
// its files. Nothing is shown: sheets record their title and pages and stay
// with the host's framework (ui_OpenSheets) until it closes them.

#include "afx.h"
#include "kvoui_api.h"
#include "utStatus_c.h"

#include <memory>
#include <vector>

struct moUnit_c;
class uiModelDoc_c;

class KVOUI_API uiModelessPropPage_c : public CDialog {
public:
    uiModelessPropPage_c(UINT templateId, uiModelDoc_c* document) : CDialog(templateId), m_document(document) {}
    ~uiModelessPropPage_c() override;
    uiModelDoc_c* document() const { return m_document; }
    // The page's OK: 0 when applied, 1 when not (the reason in `status`).
    virtual int applyPage(utStatus_c* status);
    // The page's Cancel.
    virtual void cancelPage() {}
    virtual void updatePage() {}

private:
    uiModelDoc_c* m_document;
};

class KVOUI_API uiModelessPropSheet_c {
public:
    uiModelessPropSheet_c(uiModelDoc_c* document, UINT titleId) : m_document(document), m_title(titleId) {}
    // Takes the page (owned by the sheet).
    void addPage(uiModelessPropPage_c* page) { m_pages.emplace_back(page); }
    // Initialises the pages (the arguments are accepted and unused).
    void initAfterAddPage(int, int, int);
    UINT titleId() const { return m_title; }
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    uiModelessPropPage_c* page(int i) const { return m_pages.at(static_cast<size_t>(i)).get(); }
    uiModelDoc_c* document() const { return m_document; }

private:
    uiModelDoc_c* m_document;
    UINT m_title;
    std::vector<std::unique_ptr<uiModelessPropPage_c>> m_pages;
};

// The sheets the framework holds open (it owns them), and their closing.
KVOUI_API void ui_OpenSheet(uiModelessPropSheet_c* sheet);
KVOUI_API const std::vector<std::unique_ptr<uiModelessPropSheet_c>>& ui_OpenSheets();
KVOUI_API void ui_CloseAllSheets();

// A value exchanged with a text control in `unit`, within [min, max]; a text
// that is no number or lies outside fails the exchange. The flags are accepted
// and unused.
KVOUI_API void ui_DDX_userUnits(CDataExchange* pDX, UINT id, double& value, const moUnit_c* unit, double min,
                                double max, int, int, int);
KVOUI_API void ui_DDX_userUnitsInt(CDataExchange* pDX, UINT id, int& value, const moUnit_c* unit, int min, int max,
                                   int, int, int);

// A message box by string id (recorded); the help id is passed on.
KVOUI_API int ui_MessageBox(UINT id, UINT style, int helpId);
// The language folder (the host setting KVO_LANGUAGE_FOLDER; empty when unset).
KVOUI_API CString ui_GetLangDir();
// The names of the files of `folder` whose extension is `ext` (ignoring
// case), sorted ignoring case; answers how many.
KVOUI_API int su_FindFilesWithExt(const char* folder, const char* ext, std::vector<CString>& names);
