#pragma once
// The bend-order dialog: the bends of a process-bends feature (the flatten's
// and its own) listed in bend order, moved up and down by the user; OK gives
// each bend its place in the list as its order. Modeless: it lives until its
// window is destroyed and then deletes itself.

#include "uiModelessDialog_c.h"

class moOneBend_c;
class moProcessBends_c;
class uiModelDoc_c;

class uiBendOrderDlg_c : public uiModelessDialog_c {
    DECLARE_DYNAMIC(uiBendOrderDlg_c)
public:
    enum : UINT { templateId = 777, upButton = 2005, downButton = 2006, bendList = 2007 };
    // Makes the dialog and its window at once (no parent: the host's frame).
    uiBendOrderDlg_c(uiModelDoc_c* document, moProcessBends_c* feature, CWnd* parent);
    ~uiBendOrderDlg_c() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    BOOL OnNotify(UINT id, UINT code) override;
    void OnOK() override;
    void OnCancel() override;

    CListCtrl& bends() { return m_list; }
    moProcessBends_c* feature() const { return m_feature; }
    moOneBend_c* bendAt(int item) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // The first selected item from the top; -1 when none.
    int selectedItem() const;
    // Swaps the selected item with its neighbour in the direction of `flags`
    // (LVNI_ABOVE or LVNI_BELOW); the neighbour becomes the selected item.
    void moveSelected(int flags);
    void onListClick();

    CListCtrl m_list;
    uiModelDoc_c* m_document;
    moProcessBends_c* m_feature;
};
