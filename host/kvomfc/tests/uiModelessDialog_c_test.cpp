/*
 * Checks that closing a modeless dialog destroys the object, and that the runtime classes chain up
 * to CDialog.
 */
#include "uiModelessDialog_c.h"

#include <gtest/gtest.h>

namespace {
// Counts destructor runs, since the test cannot look into the dialog once it is gone.
int deleted = 0;

class counted_dialog : public uiModelessDialog_c {
public:
    counted_dialog() : uiModelessDialog_c(42) {}
    ~counted_dialog() override { ++deleted; }
};

TEST(ModelessDialog, DeletesItselfWhenItsWindowIsDestroyed)
{
    deleted = 0;
    // Not deleted here: the IDCANCEL click below ends its life.
    auto* d = new counted_dialog;
    ASSERT_EQ(d->Create(42), TRUE);
    EXPECT_EQ(afx_open_dialogs().size(), 1u);
    d->clickControl(IDCANCEL);
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(afx_open_dialogs().empty());
    EXPECT_EQ(RUNTIME_CLASS(uiModelessDialog_c)->m_pBaseClass, RUNTIME_CLASS(uiDialog_c));
    EXPECT_EQ(RUNTIME_CLASS(uiDialog_c)->m_pBaseClass, RUNTIME_CLASS(CDialog));
}
}  // namespace
