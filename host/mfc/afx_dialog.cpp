#include "afx_dialog.h"

#include <cstring>
#include <strings.h>

CWnd::~CWnd() = default;

BOOL CWnd::EnableWindow(BOOL enable)
{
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
    throw new CUserException;
}

namespace {
CWnd* item(CDataExchange* pDX, UINT id)
{
    auto* dialog = static_cast<CDialog*>(pDX->m_pDlgWnd);
    return dialog->control(id);
}
}  // namespace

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

void DDX_Control(CDataExchange* pDX, UINT id, CWnd& control)
{
    static_cast<CDialog*>(pDX->m_pDlgWnd)->bindControl(id, &control);
}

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

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::OnCommand(UINT)
{
    return FALSE;
}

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

void CDialog::bindControl(UINT id, CWnd* c)
{
    m_bound[id] = c;
}

CWnd* CDialog::GetDlgItem(UINT id)
{
    auto it = m_bound.find(id);
    return it != m_bound.end() ? it->second : CWnd::GetDlgItem(id);
}

CComboBox::~CComboBox() = default;
CButton::~CButton() = default;
CEdit::~CEdit() = default;
CUserException::~CUserException() = default;
