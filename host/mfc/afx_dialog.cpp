/*
 * Runs dialogs by direct calls on objects in memory. A click updates check states and goes to
 * OnCommand, whose base handling of IDOK leads through OnOK and UpdateData to DoDataExchange,
 * where the DDX functions copy values between members and the controls found by id. That lookup
 * prefers a bound member control and otherwise falls back on a child made on demand. Create and
 * DestroyWindow maintain one shared list of open dialogs, which afx_destroy_open_dialogs empties
 * from its newest end.
 */
#include "afx_dialog.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

IMPLEMENT_DYNAMIC(CWnd, CObject)
IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {
std::vector<CDialog*>& open_dialogs()
{
    static std::vector<CDialog*> dialogs;
    return dialogs;
}

void forget_dialog(CDialog* dialog)
{
    std::vector<CDialog*>& open = open_dialogs();
    open.erase(std::remove(open.begin(), open.end(), dialog), open.end());
}
}  // namespace

CWnd::~CWnd() = default;

BOOL CWnd::EnableWindow(BOOL enable)
{
    // The answer tells whether the window was disabled before, hence the negation.
    BOOL was = !m_enabled;
    m_enabled = enable ? TRUE : FALSE;
    return was;
}

BOOL CWnd::ShowWindow(int show)
{
    BOOL was = m_shown;
    m_shown = show != SW_HIDE;
    return was;
}

CWnd* CWnd::GetDlgItem(UINT id)
{
    auto it = m_children.find(id);
    if (it != m_children.end())
        return it->second.get();
    // The child is a plain CWnd owned by m_children, so it must not be cast to a derived control
    // type.
    auto* made = new CWnd;
    made->m_id = id;
    m_children[id].reset(made);
    return made;
}

int CWnd::AddString(const char* text)
{
    m_items.push_back(CString(text));
    return GetCount() - 1;
}

// The search begins after `start`: with 2 it looks from item 3, with -1 from item 0. It does not
// wrap, an empty or null text matches the first item looked at, and a miss leaves the selection as
// it was.
int CWnd::SelectString(int start, const char* text)
{
    const size_t n = std::strlen(text ? text : "");
    for (int i = start < 0 ? 0 : start + 1; i < GetCount(); ++i)
        if (strncasecmp(m_items[static_cast<size_t>(i)].GetString(), text ? text : "", n) == 0) {
            m_selection = i;
            return i;
        }
    return CB_ERR;
}

int CWnd::SetCurSel(int i)
{
    m_selection = i >= 0 && i < GetCount() ? i : CB_ERR;
    return m_selection;
}

void CWnd::GetLBText(int i, CString& text) const
{
    text = i >= 0 && i < GetCount() ? m_items[static_cast<size_t>(i)] : CString();
}

void CWnd::ResetContent()
{
    m_items.clear();
    m_selection = CB_ERR;
}

void CDataExchange::Fail()
{
    // Thrown by pointer to match the catch in UpdateData, which disposes of it with Delete.
    throw new CUserException;
}

namespace {
CWnd* item(CDataExchange* pDX, UINT id)
{
    auto* dialog = static_cast<CDialog*>(pDX->m_pDlgWnd);
    return dialog->control(id);
}
}  // namespace

// A button without a registered group stands alone as index 0. Saving gives the index of the last
// checked button, or -1 for none: 11 checked in {10, 11, 12} gives 1. Loading -1 unchecks them
// all.
void DDX_Radio(CDataExchange* pDX, UINT firstId, int& value)
{
    auto* dialog = static_cast<CDialog*>(pDX->m_pDlgWnd);
    const std::vector<UINT>* group = dialog->radioGroup(firstId);
    std::vector<UINT> single{firstId};
    if (!group)
        group = &single;
    if (pDX->m_bSaveAndValidate) {
        value = -1;
        for (size_t i = 0; i < group->size(); ++i)
            if (dialog->control((*group)[i])->GetCheck())
                value = static_cast<int>(i);
        return;
    }
    for (size_t i = 0; i < group->size(); ++i)
        dialog->control((*group)[i])->SetCheck(static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED);
}

void DDX_Check(CDataExchange* pDX, UINT id, int& value)
{
    if (pDX->m_bSaveAndValidate)
        value = item(pDX, id)->GetCheck();
    else
        item(pDX, id)->SetCheck(value ? BST_CHECKED : BST_UNCHECKED);
}

void DDX_Text(CDataExchange* pDX, UINT id, CString& value)
{
    if (pDX->m_bSaveAndValidate)
        item(pDX, id)->GetWindowText(value);
    else
        item(pDX, id)->SetWindowText(value);
}

// Has to run before other exchanges of the same id, which would otherwise reach the plain child
// instead of `control`.
void DDX_Control(CDataExchange* pDX, UINT id, CWnd& control)
{
    static_cast<CDialog*>(pDX->m_pDlgWnd)->bindControl(id, &control);
}

// Nothing is rolled back on failure: members saved before the Fail keep their new values.
BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// Keeps the shared list from pointing at a dialog deleted while open; PostNcDestroy is not called
// on this path.
CDialog::~CDialog()
{
    forget_dialog(this);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    if (m_created)
        return FALSE;
    m_template = templateId;
    m_parent = parent;
    m_created = TRUE;
    // Listed before OnInitDialog runs, so an override already finds the dialog created and open.
    open_dialogs().push_back(this);
    OnInitDialog();
    return TRUE;
}

BOOL CDialog::DestroyWindow()
{
    if (!m_created)
        return FALSE;
    // The flag and the list are settled before PostNcDestroy, since an override may delete the
    // dialog; no member may be touched after that call.
    m_created = FALSE;
    forget_dialog(this);
    PostNcDestroy();
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::OnCommand(UINT id)
{
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

BOOL CDialog::OnNotify(UINT, UINT)
{
    return FALSE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        DestroyWindow();
}

void CDialog::OnCancel()
{
    DestroyWindow();
}

const std::vector<CDialog*>& afx_open_dialogs()
{
    return open_dialogs();
}

void afx_destroy_open_dialogs()
{
    // Newest first; a dialog may delete itself, so each is taken off the list first.
    while (!open_dialogs().empty()) {
        CDialog* dialog = open_dialogs().back();
        dialog->OnCancel();
        // An OnCancel override may leave the dialog open; destroying it here lets the loop move
        // on. `dialog` may already be deleted, so its address is only compared until the list
        // shows it is still there.
        if (!open_dialogs().empty() && open_dialogs().back() == dialog)
            dialog->DestroyWindow();
    }
}

// Check states change before OnCommand so that the handler reads the new ones. An id in no group
// toggles, whatever control it names. OnCommand may delete the dialog, so it comes last.
void CDialog::clickControl(UINT id)
{
    CWnd* c = control(id);
    if (!c->IsWindowEnabled())
        return;
    bool radio = false;
    for (auto& group : m_groups)
        for (UINT b : group.second)
            if (b == id) {
                radio = true;
                for (UINT other : group.second)
                    control(other)->SetCheck(other == id ? BST_CHECKED : BST_UNCHECKED);
            }
    if (!radio)
        c->SetCheck(c->GetCheck() ? BST_UNCHECKED : BST_CHECKED);
    OnCommand(id);
}

void CDialog::setRadioGroup(UINT firstId, const std::vector<UINT>& buttons)
{
    m_groups[firstId] = buttons;
}

const std::vector<UINT>* CDialog::radioGroup(UINT firstId) const
{
    auto it = m_groups.find(firstId);
    return it == m_groups.end() ? nullptr : &it->second;
}

// Only the pointer is kept, so the control must live as long as the dialog looks it up.
void CDialog::bindControl(UINT id, CWnd* c)
{
    m_bound[id] = c;
}

CWnd* CDialog::GetDlgItem(UINT id)
{
    auto it = m_bound.find(id);
    return it != m_bound.end() ? it->second : CWnd::GetDlgItem(id);
}

CListCtrl::~CListCtrl() = default;

BOOL CListCtrl::DeleteAllItems()
{
    m_rows.clear();
    return TRUE;
}

int CListCtrl::InsertItem(int i, const char* text)
{
    if (i < 0)
        return -1;
    // Clamped to the end: inserting at 9 into three rows places and answers 3.
    const size_t at = std::min(static_cast<size_t>(i), m_rows.size());
    row r;
    r.texts.push_back(CString(text ? text : ""));
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), r);
    return static_cast<int>(at);
}

CString CListCtrl::GetItemText(int i, int column) const
{
    if (!valid(i) || column < 0)
        return CString();
    const std::vector<CString>& texts = m_rows[static_cast<size_t>(i)].texts;
    return static_cast<size_t>(column) < texts.size() ? texts[static_cast<size_t>(column)] : CString();
}

BOOL CListCtrl::SetItemText(int i, int column, const char* text)
{
    if (!valid(i) || column < 0)
        return FALSE;
    std::vector<CString>& texts = m_rows[static_cast<size_t>(i)].texts;
    // Skipped columns become empty strings: setting column 2 on a row with one text grows it to
    // three.
    if (texts.size() <= static_cast<size_t>(column))
        texts.resize(static_cast<size_t>(column) + 1);
    texts[static_cast<size_t>(column)] = CString(text ? text : "");
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int i) const
{
    return valid(i) ? m_rows[static_cast<size_t>(i)].data : 0;
}

BOOL CListCtrl::SetItemData(int i, DWORD_PTR data)
{
    if (!valid(i))
        return FALSE;
    m_rows[static_cast<size_t>(i)].data = data;
    return TRUE;
}

UINT CListCtrl::GetItemState(int i, UINT mask) const
{
    return valid(i) ? m_rows[static_cast<size_t>(i)].state & mask : 0;
}

BOOL CListCtrl::SetItemState(int i, UINT state, UINT mask)
{
    if (!valid(i))
        return FALSE;
    UINT& s = m_rows[static_cast<size_t>(i)].state;
    // Only bits in `mask` change: 3 with state 0 and mask 2 becomes 1.
    s = (s & ~mask) | (state & mask);
    return TRUE;
}

// The search starts beside `i`, not on it, and with no state asked for `wanted` is 0, so the
// neighbouring row matches. Starting from -1 works only without a direction flag.
int CListCtrl::GetNextItem(int i, int flags) const
{
    UINT wanted = 0;
    if (flags & LVNI_SELECTED)
        wanted |= LVIS_SELECTED;
    if (flags & LVNI_FOCUSED)
        wanted |= LVIS_FOCUSED;
    const int step = (flags & LVNI_ABOVE) ? -1 : 1;
    if ((flags & (LVNI_ABOVE | LVNI_BELOW)) && !valid(i))
        return -1;
    for (int j = i + step; valid(j); j += step)
        if ((m_rows[static_cast<size_t>(j)].state & wanted) == wanted)
            return j;
    return -1;
}

BOOL CListCtrl::RedrawItems(int first, int last)
{
    if (!valid(first) && !valid(last))
        return FALSE;
    ++m_redraws;
    return TRUE;
}

CCmdUI::~CCmdUI() = default;

CComboBox::~CComboBox() = default;
CButton::~CButton() = default;
CEdit::~CEdit() = default;
CUserException::~CUserException() = default;
