/*
 * Gives the host's dialog bases their runtime classes and the modeless one its self-deletion.
 */
#include "uiModelessDialog_c.h"

IMPLEMENT_DYNAMIC(uiDialog_c, CDialog)
IMPLEMENT_DYNAMIC(uiModelessDialog_c, uiDialog_c)

uiDialog_c::~uiDialog_c() = default;

BOOL uiDialog_c::OnInitDialog()
{
    return CDialog::OnInitDialog();
}

uiModelessDialog_c::~uiModelessDialog_c() = default;

void uiModelessDialog_c::PostNcDestroy()
{
    // The dialog must come from new, and no member may be touched after this.
    delete this;
}
