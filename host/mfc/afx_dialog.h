#pragma once
// Windows, controls and dialogs without a screen: a window is a record of
// its id, text, enabled and shown states, check state and list items; a
// dialog holds its controls by id (a control is made the first time its id is
// asked for) and exchanges their values with its members (DDX); a click is a
// call of the dialog's command handler with the control's id.

#include "afx_file.h"
#include "afx_message.h"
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
#define IDCANCEL 2

// List-view item states and the directions of GetNextItem.
#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVNI_ABOVE 0x0100
#define LVNI_BELOW 0x0200
// The notification of a click on a control.
#define NM_CLICK (0u - 2u)

class KVOAFX_API CWnd : public CObject {
    DECLARE_DYNAMIC(CWnd)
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
    // Repaints what is invalid; counted (nothing is painted).
    void UpdateWindow() { ++m_updates; }
    int updateCount() const { return m_updates; }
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
    int m_updates = 0;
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

// A list view: items with a text per column, an item data word and a state
// (selected, focused), in one column of rows, so the item above another is the
// one before it. Redraws are counted.
class KVOAFX_API CListCtrl : public CWnd {
public:
    ~CListCtrl() override;
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    BOOL DeleteAllItems();
    // Inserts an item at `i` (at the end when beyond it); answers its index, -1 when `i` is negative.
    int InsertItem(int i, const char* text);
    CString GetItemText(int i, int column) const;
    BOOL SetItemText(int i, int column, const char* text);
    DWORD_PTR GetItemData(int i) const;
    BOOL SetItemData(int i, DWORD_PTR data);
    UINT GetItemState(int i, UINT mask) const;
    BOOL SetItemState(int i, UINT state, UINT mask);
    // The next item from `i` (-1: from before the first) in the direction the
    // flags give (LVNI_ABOVE, LVNI_BELOW, else onwards) with the state they
    // ask for (LVNI_SELECTED, LVNI_FOCUSED); -1 when there is none.
    int GetNextItem(int i, int flags) const;
    BOOL RedrawItems(int first, int last);
    int redrawCount() const { return m_redraws; }

private:
    struct row {
        std::vector<CString> texts;
        DWORD_PTR data = 0;
        UINT state = 0;
    };
    bool valid(int i) const { return i >= 0 && i < GetItemCount(); }
    std::vector<row> m_rows;
    int m_redraws = 0;
};

// The item of a menu or tool bar whose state a command's update handler sets:
// what it was set to is kept (-1: never set).
class KVOAFX_API CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}
    virtual ~CCmdUI();
    virtual void Enable(BOOL on = TRUE) { m_enabled = on ? TRUE : FALSE; }
    virtual void SetCheck(int check = 1) { m_checked = check; }
    int enabled() const { return m_enabled; }
    int checked() const { return m_checked; }
    UINT m_nID;

private:
    int m_enabled = -1, m_checked = -1;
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
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT templateId) : m_template(templateId) {}
    ~CDialog() override;
    UINT templateId() const { return m_template; }
    // Makes the dialog's window from a template (a modeless dialog): the
    // dialog is open (afx_open_dialogs) and initialised (OnInitDialog) until
    // its window is destroyed.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Destroys the window (the dialog is no longer open), then PostNcDestroy.
    BOOL DestroyWindow();
    BOOL isCreated() const { return m_created; }
    CWnd* parentWindow() const { return m_parent; }
    // Exchanges the values: TRUE saves the controls into the members (FALSE
    // when a value fails its validation), FALSE moves the members into the controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual BOOL OnInitDialog();
    // A control's command (a click); the dialog's message map. Answers TRUE
    // when handled. The base sends IDOK to OnOK and IDCANCEL to OnCancel.
    virtual BOOL OnCommand(UINT id);
    // A control's notification (NM_CLICK ...); the base handles none.
    virtual BOOL OnNotify(UINT id, UINT code);
    // OK validates the values and destroys the window; Cancel destroys it.
    virtual void OnOK();
    virtual void OnCancel();
    // What a control would notify (a click on a list: NM_CLICK).
    void notifyControl(UINT id, UINT code) { OnNotify(id, code); }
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
    // The last call on a destroyed window; modeless dialogs delete themselves here.
    virtual void PostNcDestroy() {}

private:
    UINT m_template;
    BOOL m_created = FALSE;
    CWnd* m_parent = nullptr;
    std::map<UINT, std::vector<UINT>> m_groups;
    std::map<UINT, CWnd*> m_bound;
};

// The dialogs whose windows are open, oldest first; and the closing of all of
// them (as when the host ends), each destroyed as a user's Cancel would.
KVOAFX_API const std::vector<CDialog*>& afx_open_dialogs();
KVOAFX_API void afx_destroy_open_dialogs();
