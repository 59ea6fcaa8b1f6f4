#pragma once
// The host's dialog bases: `uiDialog_c`, whose initialisation every host
// dialog runs first, and `uiModelessDialog_c`, a dialog that lives from its
// creation until its window is destroyed and then deletes itself, so that
// whoever created it keeps no pointer to it.

#include "afx.h"
#include "kvomfc_api.h"

class KVOMFC_API uiDialog_c : public CDialog {
    DECLARE_DYNAMIC(uiDialog_c)
public:
    explicit uiDialog_c(UINT templateId) : CDialog(templateId) {}
    ~uiDialog_c() override;
    BOOL OnInitDialog() override;
};

class KVOMFC_API uiModelessDialog_c : public uiDialog_c {
    DECLARE_DYNAMIC(uiModelessDialog_c)
public:
    explicit uiModelessDialog_c(UINT templateId) : uiDialog_c(templateId) {}
    ~uiModelessDialog_c() override;

protected:
    void PostNcDestroy() override;
};
