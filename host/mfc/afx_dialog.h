#pragma once
// Windows, controls and dialogs without a screen: a window is a record of
// its id, text, enabled and shown states, check state and list items; a
// dialog holds its controls by id (a control is made the first time its id is
// asked for) and exchanges their values with its members (DDX); a click is a
// call of the dialog's command handler with the control's id.

#include "afx_file.h"
#include "afx_object.h"
#include "afx_string.h"

#include <map>
#include <memory>
#include <vector>

#define SW_HIDE 0
#define SW_SHOW 5
#define CB_ERR (-1)
#define BST_UNCHECKED 0
#define BST_CHECKED 1

class KVOAFX_API CWnd : public CObject {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    UINT GetDlgCtrlID() const { return m_id; }
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const { return m_enabled; }
    BOOL ShowWindow(int show);
    BOOL IsWindowVisible() const { return m_shown; }
    void SetWindowText(const char* text) { m_text = text; }
    void GetWindowText(CString& text) const { text = m_text; }
    const CString& text() const { return m_text; }
    // A child control of this window (made on first use).
    virtual CWnd* GetDlgItem(UINT id);

    // Check boxes and radio buttons.
    void SetCheck(int check) { m_check = check; }
    int GetCheck() const { return m_check; }
    // List controls (combo boxes): items and the selection (CB_ERR: none).
    int AddString(const char* text);
    // Selects the first item from `start` (-1: the beginning) whose text
    // begins with `text` (ignoring case); answers its index or CB_ERR.
    int SelectString(int start, const char* text);
    int GetCurSel() const { return m_selection; }
    int SetCurSel(int i);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    void GetLBText(int i, CString& text) const;
    void ResetContent();

protected:
    UINT m_id = 0;
    CString m_text;
    BOOL m_enabled = TRUE, m_shown = TRUE;
    int m_check = BST_UNCHECKED;
    std::vector<CString> m_items;
    int m_selection = CB_ERR;
    std::map<UINT, std::unique_ptr<CWnd>> m_children;
};

// The destructors are out of line so that the classes' virtual tables and
// types live in this library only.
class KVOAFX_API CComboBox : public CWnd {
public:
    ~CComboBox() override;
};
class KVOAFX_API CButton : public CWnd {
public:
    ~CButton() override;
};
class KVOAFX_API CEdit : public CWnd {
public:
    ~CEdit() override;
};

// The failure of a data exchange (MFC's CUserException); the exchange catches it.
class KVOAFX_API CUserException : public CException {
public:
    ~CUserException() override;
};

class KVOAFX_API CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    [[noreturn]] void Fail();
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

class CDialog;
// The radio group whose first button is `firstId` (the dialog names its
// buttons), as the index of the checked one.
KVOAFX_API void DDX_Radio(CDataExchange* pDX, UINT firstId, int& value);
KVOAFX_API void DDX_Check(CDataExchange* pDX, UINT id, int& value);
KVOAFX_API void DDX_Text(CDataExchange* pDX, UINT id, CString& value);
// Binds a member control to the dialog's control of that id (its values are the control's).
KVOAFX_API void DDX_Control(CDataExchange* pDX, UINT id, CWnd& control);

class KVOAFX_API CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId) : m_template(templateId) {}
    UINT templateId() const { return m_template; }
    // Exchanges the values: TRUE saves the controls into the members (FALSE
    // when a value fails its validation), FALSE moves the members into the controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual BOOL OnInitDialog();
    // A control's command (a click); the dialog's message map. Answers TRUE when handled.
    virtual BOOL OnCommand(UINT id);
    // What a user's click does: a check box toggles, a radio button becomes
    // the checked one of its group; then the command goes to the dialog.
    void clickControl(UINT id);
    // The buttons of a radio group, in order.
    void setRadioGroup(UINT firstId, const std::vector<UINT>& buttons);
    const std::vector<UINT>* radioGroup(UINT firstId) const;
    // A control bound to a member (DDX_Control) is the member itself.
    void bindControl(UINT id, CWnd* control);
    CWnd* control(UINT id) { return GetDlgItem(id); }
    CWnd* GetDlgItem(UINT id) override;

protected:
    virtual void DoDataExchange(CDataExchange*) {}

private:
    UINT m_template;
    std::map<UINT, std::vector<UINT>> m_groups;
    std::map<UINT, CWnd*> m_bound;
};
