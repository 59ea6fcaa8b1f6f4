/*
 * Checks the run-time class records that the declaration macros create: name, base, schema,
 * creation by record and lookup by name. The macros register their records before the tests run,
 * so FromName finds them without any setup. CreateObject hands over a new object that the caller
 * must delete, hence the unique_ptr holders.
 */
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
    // The schema of a class that can be created but not serialised.
    EXPECT_EQ(rc->m_wSchema, 0xFFFFu);
    EXPECT_EQ(rc->m_pBaseClass, RUNTIME_CLASS(CObject));
    EXPECT_EQ(CRuntimeClass::FromName("sample_c"), rc);
    std::unique_ptr<CObject> made(rc->CreateObject());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(sample_c)));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
    // CObject's own record cannot create objects, and the call answers with null instead of
    // raising.
    EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
}

namespace {
class stored_c : public CObject {
    DECLARE_SERIAL(stored_c)
};
IMPLEMENT_SERIAL(stored_c, CObject, VERSIONABLE_SCHEMA | 1)
}  // namespace

// Outside the unnamed namespace: a class with linkage can export its record.
class exported_record_c : public CObject {
    DECLARE_SERIAL_API(exported_record_c, KVOAFX_API)
};
// The same value as VERSIONABLE_SCHEMA | 1, written out as a number.
IMPLEMENT_SERIAL(exported_record_c, CObject, 0x80000001)

TEST(CRuntimeClass, SerialRecordsCarryTheirSchemaAndCreateObjects)
{
    const CRuntimeClass* rc = CRuntimeClass::FromName("stored_c");
    ASSERT_EQ(rc, RUNTIME_CLASS(stored_c));
    EXPECT_EQ(rc->m_wSchema, 0x80000001u);
    std::unique_ptr<CObject> made(rc->CreateObject());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetRuntimeClass(), rc);
    std::unique_ptr<CObject> other(CRuntimeClass::FromName("exported_record_c")->CreateObject());
    EXPECT_TRUE(other->IsKindOf(RUNTIME_CLASS(exported_record_c)));
}

// A module's records leave the by-name table when it is unloaded (its
// AFX_CLASSINIT objects end), so that no lookup reaches an unloaded record.
TEST(CRuntimeClass, ARecordLeavesTheTableWithItsRegistration)
{
    CRuntimeClass record = {"unloaded_c", 8, 0xFFFF, nullptr, RUNTIME_CLASS(CObject)};
    {
        // The inner block ends the registration while record itself lives on, so the failed lookup
        // below is due to the registration alone.
        AFX_CLASSINIT registration(&record);
        EXPECT_EQ(CRuntimeClass::FromName("unloaded_c"), &record);
    }
    EXPECT_EQ(CRuntimeClass::FromName("unloaded_c"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("sample_c"), RUNTIME_CLASS(sample_c));
}
