/*
 * Tests string conversion, the ProgID and running-object registry, and the host application's
 * revision and file-type calls. The registry is shared by the whole process, so the test that
 * fills it also revokes its entries. Objects are made with new and dropped with Release, and a
 * counter of live fakes shows whether references balance.
 */
#include "kvo_host_interfaces.h"
#include "kvo_host_objects.h"

#include <gtest/gtest.h>

namespace {
// Goes up in the constructor and down in the destructor of fake_main, so zero means that no
// reference was leaked.
int main_objects = 0;

class fake_main : public KvoDispatchObject<IKvoMain> {
public:
    fake_main() { ++main_objects; }
    HRESULT get_ActiveDocument(IKvoDocument** document) override
    {
        *document = nullptr;
        return E_FAIL;
    }
    HRESULT get_Revision(int*) override { return S_OK; }
    HRESULT RegisterFileSaveType(BSTR, BSTR, int, VARIANT_BOOL*) override { return S_OK; }
    HRESULT RegisterFileOpenType(BSTR, BSTR, VARIANT_BOOL*) override { return S_OK; }

protected:
    ~fake_main() override { --main_objects; }
};

IUnknown* make_main()
{
    return new fake_main;
}
}  // namespace

TEST(Bstr, CarriesLengthAndUtf8RoundTrip)
{
    BSTR s = KvoSysAllocStringFromText("/tmp/Bild \xc3\xa4.tif");
    ASSERT_NE(s, nullptr);
    // The text is 16 bytes of UTF-8, but the two-byte letter becomes one UTF-16 unit, which leaves
    // 15.
    EXPECT_EQ(SysStringLen(s), 15u);
    EXPECT_EQ(KvoTextFromOle(s), "/tmp/Bild \xc3\xa4.tif");
    SysFreeString(s);
    BSTR bad = KvoSysAllocStringFromText("a\xff");
    // 0xFF cannot start a UTF-8 sequence, so it turns into a single U+FFFD after the "a".
    EXPECT_EQ(SysStringLen(bad), 2u);
    EXPECT_EQ(bad[1], 0xFFFD);
    SysFreeString(bad);
}

TEST(RunningObjectTable, FindsWhatIsRegisteredUntilRevoked)
{
    CLSID clsid;
    // Needs the ProgID to be absent at the start, so any earlier user of the registry in this
    // process must have revoked it.
    EXPECT_EQ(CLSIDFromProgID(u"KvoMain.Application", &clsid), CO_E_CLASSSTRING);
    ASSERT_EQ(KvoRegisterProgID(u"KvoMain.Application", CLSID_KvoMainApplication, make_main), S_OK);
    ASSERT_EQ(CLSIDFromProgID(u"KvoMain.Application", &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_KvoMainApplication);

    IUnknown* found = nullptr;
    // Registering a ProgID makes a class creatable but does not put an object in the running
    // table.
    EXPECT_EQ(GetActiveObject(clsid, nullptr, &found), MK_E_UNAVAILABLE);
    auto* app = new fake_main;
    DWORD cookie = 0;
    ASSERT_EQ(RegisterActiveObject(app, clsid, ACTIVEOBJECT_STRONG, &cookie), S_OK);
    ASSERT_EQ(GetActiveObject(clsid, nullptr, &found), S_OK);
    EXPECT_EQ(found, static_cast<IUnknown*>(app));
    // One reference each from new, the table and GetActiveObject.
    EXPECT_EQ(app->references(), 3u);
    found->Release();
    EXPECT_EQ(RevokeActiveObject(cookie, nullptr), S_OK);
    EXPECT_EQ(GetActiveObject(clsid, nullptr, &found), MK_E_UNAVAILABLE);
    app->Release();
    // Releasing the found pointer, revoking and this last Release drop the three references, so
    // the fake is gone.
    EXPECT_EQ(main_objects, 0);

    COleDispatchDriver driver;
    EXPECT_TRUE(driver.CreateDispatch(u"KvoMain.Application"));
    // The driver holds the only reference: the creator's was released once the IDispatch query had
    // added its own.
    EXPECT_EQ(main_objects, 1);
    driver.ReleaseDispatch();
    EXPECT_EQ(main_objects, 0);
    KvoRevokeProgID(u"KvoMain.Application");
    COleException error(S_OK);
    // The lookup fails before anything is created, and its code replaces the S_OK preset in the
    // error.
    EXPECT_FALSE(driver.CreateDispatch(u"KvoMain.Application", &error));
    EXPECT_EQ(error.m_sc, CO_E_CLASSSTRING);
}

TEST(HostApplication, TheRevisionQueryAnswersWhatTheHostSetsAndElseLeavesThePreset)
{
    auto* app = new KvoHostApplication;
    int revision = -1;
    EXPECT_EQ(app->get_Revision(&revision), S_OK);
    // With no revision set the query still succeeds, so only the untouched preset of -1 tells the
    // caller that there is none.
    EXPECT_EQ(revision, -1);
    app->revision = 7;
    EXPECT_EQ(app->get_Revision(&revision), S_OK);
    EXPECT_EQ(revision, 7);
    EXPECT_EQ(app->get_Revision(nullptr), E_POINTER);
    // The call with a null pointer is logged too, because logging precedes the argument check.
    EXPECT_EQ(app->calls, (std::vector<std::string>{"get_Revision", "get_Revision", "get_Revision"}));
    app->Release();
}

TEST(HostApplication, RecordsTheFileTypesAddInsRegister)
{
    auto* app = new KvoHostApplication;
    BSTR callback = KvoSysAllocStringFromText("ADDIN@save");
    BSTR filter = KvoSysAllocStringFromText("ext\nEXT files (*.ext)");
    VARIANT_BOOL done = VARIANT_FALSE;
    EXPECT_EQ(app->RegisterFileSaveType(callback, filter, 1, &done), S_OK);
    EXPECT_EQ(done, VARIANT_TRUE);
    // The done pointer is optional, so null is accepted here.
    EXPECT_EQ(app->RegisterFileOpenType(callback, filter, nullptr), S_OK);
    // The strings are freed before the checks, which shows that the application kept its own
    // copies.
    SysFreeString(callback);
    SysFreeString(filter);
    ASSERT_EQ(app->fileTypes.size(), 2u);
    EXPECT_TRUE(app->fileTypes[0].save);
    EXPECT_EQ(app->fileTypes[0].callback, "ADDIN@save");
    EXPECT_EQ(app->fileTypes[0].filter, "ext\nEXT files (*.ext)");
    EXPECT_EQ(app->fileTypes[0].flag, 1);
    EXPECT_FALSE(app->fileTypes[1].save);
    app->Release();
}
