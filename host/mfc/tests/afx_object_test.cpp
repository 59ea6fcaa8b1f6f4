#include "afx.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
class sample_c : public CObject {
    DECLARE_DYNCREATE(sample_c)
};
IMPLEMENT_DYNCREATE(sample_c, CObject)
}  // namespace

TEST(CRuntimeClass, RecordsNameBaseSchemaAndCreation)
{
    const CRuntimeClass* rc = RUNTIME_CLASS(sample_c);
    EXPECT_STREQ(rc->m_lpszClassName, "sample_c");
    EXPECT_EQ(rc->m_wSchema, 0xFFFFu);
    EXPECT_EQ(rc->m_pBaseClass, RUNTIME_CLASS(CObject));
    EXPECT_EQ(CRuntimeClass::FromName("sample_c"), rc);
    std::unique_ptr<CObject> made(rc->CreateObject());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(sample_c)));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
}
