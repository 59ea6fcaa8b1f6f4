/*
 * Checks that the save/load exception is thrown as a pointer that a handler for the framework's
 * base class catches, with its message id and loading flag intact.
 */
#include "suSaveLoadException_c.h"

#include <gtest/gtest.h>

namespace {
TEST(SaveLoadException, CarriesTheMessageAndTheLoadingBitAsAFrameworkException)
{
    for (int loading : {0, 1}) {
        try {
            su_ThrowSaveLoadException(20010, loading);
            FAIL() << "nothing thrown";
        } catch (CException* e) {
            // The assertion guards the cast below: it leaves the test when the object is of
            // another class.
            ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(suSaveLoadException_c)));
            auto* s = static_cast<suSaveLoadException_c*>(e);
            EXPECT_EQ(s->getMessageId(), 20010u);
            EXPECT_EQ(s->isLoading(), loading);
            e->Delete();
        }
    }
}
}  // namespace
