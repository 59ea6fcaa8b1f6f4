/*
 * Lets the user rearrange the bends of a process-bends feature in a list. Each row carries its
 * bend's pointer as item data, so row position is the working order. The up and down buttons only
 * swap rows; the bends keep their orders until OK numbers them from the top, and Cancel drops the
 * arrangement. Clicking a row also selects its bend in the document.
 */
#include "uiBendOrderDlg_c.h"

#include "moOneBend_c.h"
#include "moProcessBends_c.h"
#include "suArrays.h"
#include "uiModelDoc_c.h"
#include "uiSelection.h"

IMPLEMENT_DYNAMIC(uiBendOrderDlg_c, uiModelessDialog_c)

uiBendOrderDlg_c::uiBendOrderDlg_c(uiModelDoc_c* document, moProcessBends_c* feature, CWnd* parent)
    : uiModelessDialog_c(templateId), m_document(document), m_feature(feature)
{
    Create(templateId, parent);
}

uiBendOrderDlg_c::~uiBendOrderDlg_c() = default;

void uiBendOrderDlg_c::DoDataExchange(CDataExchange* pDX)
{
    uiModelessDialog_c::DoDataExchange(pDX);
    DDX_Control(pDX, bendList, m_list);
}

moOneBend_c* uiBendOrderDlg_c::bendAt(int item) const
{
    return reinterpret_cast<moOneBend_c*>(m_list.GetItemData(item));
}

BOOL uiBendOrderDlg_c::OnInitDialog()
{
    uiModelessDialog_c::OnInitDialog();
    m_list.DeleteAllItems();
    suPtrArray bends;
    // With no feature the array stays empty and the dialog opens with an empty list.
    if (m_feature)
        m_feature->getAllBends(&bends, 1);
    for (int i = 0; i < bends.GetSize(); ++i) {
        auto* bend = static_cast<moOneBend_c*>(bends[i]);
        m_list.InsertItem(i, bend->name());
        m_list.SetItemData(i, reinterpret_cast<DWORD_PTR>(bend));
    }
    ShowWindow(SW_SHOW);
    return TRUE;
}

int uiBendOrderDlg_c::selectedItem() const
{
    return m_list.GetNextItem(-1, LVNI_SELECTED);
}

void uiBendOrderDlg_c::moveSelected(int flags)
{
    const int i = selectedItem();
    if (i < 0)
        return;
    // Gives -1 past either end of the list, so moving the top row up changes nothing.
    const int j = m_list.GetNextItem(i, flags);
    if (j < 0)
        return;
    // Text and pointer must move together, since the user reads one and OK uses the other. With
    // rows A, B, C and B selected, up gives i = 1, j = 0 and leaves B, A, C.
    const CString text = m_list.GetItemText(i, 0);
    const DWORD_PTR data = m_list.GetItemData(i);
    m_list.SetItemText(i, 0, m_list.GetItemText(j, 0));
    m_list.SetItemData(i, m_list.GetItemData(j));
    m_list.SetItemText(j, 0, text);
    m_list.SetItemData(j, data);
    // A list of one selection: selecting j takes the selection from i.
    m_list.SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    // The selection follows the moved bend, so repeated presses keep moving the same one.
    m_list.SetItemState(j, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.RedrawItems(i, i);
    m_list.RedrawItems(j, j);
    UpdateWindow();
}

void uiBendOrderDlg_c::onListClick()
{
    const int i = selectedItem();
    if (i < 0 || !m_document)
        return;
    uoSelFeature_c* selection =
        uoSelFeature_c::createModelSelFeature(m_document, m_document->getEditTarget(), bendAt(i), 1, nullptr);
    if (!selection)
        return;
    selection->setHighlightBodyAnyway(1);
    m_document->getSelectionMan()->submit(selection);
}

BOOL uiBendOrderDlg_c::OnCommand(UINT id)
{
    switch (id) {
    case downButton:
        moveSelected(LVNI_BELOW);
        return TRUE;
    case upButton:
        moveSelected(LVNI_ABOVE);
        return TRUE;
    default:
        return uiModelessDialog_c::OnCommand(id);
    }
}

BOOL uiBendOrderDlg_c::OnNotify(UINT id, UINT code)
{
    if (id == bendList && code == NM_CLICK) {
        onListClick();
        return TRUE;
    }
    return uiModelessDialog_c::OnNotify(id, code);
}

void uiBendOrderDlg_c::OnOK()
{
    // Orders count from 1. If A, B, C had orders 1, 2, 3 and now stand as B, A, C, B gets 1, A
    // gets 2 and C is left untouched.
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        if (moOneBend_c* bend = bendAt(i))
            if (bend->getOrder() != i + 1)
                bend->setOrder(i + 1, 1);
    DestroyWindow();
}

void uiBendOrderDlg_c::OnCancel()
{
    DestroyWindow();
}
