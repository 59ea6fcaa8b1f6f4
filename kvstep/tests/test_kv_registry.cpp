// The registry stand-in over its settings file, and the registered user that
// the add-in writes into the header of the files it exports.

#include "kv_stepreport.h"
#include "kv_test_support.h"
#include "registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Both sections hold a "Name", so a lookup that ignored the section would give the wrong person.
// The entries also cover both spellings: quoted with backslash escapes, and bare with blanks
// around the equals sign.
const char* const security_settings =
    "; the registered user\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kvoria\\Security]\n"
    "\"Name\"=\"Ada \\\"A.\\\" Lovelace\"\n"
    "Company = Analytical Engines Ltd\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n"
    "Name=Someone Else\n";

// The value's text, or the error code as text.
std::string value_of(const char* key_path, const char* name)
{
    // The prefix of an error text tells which call failed: "open 2" means the key was not found,
    // "query 2" that the key opened but holds no such value.
    HKEY key = nullptr;
    LONG status = RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_path, 0, KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS)
        return "open " + std::to_string(status);
    char buffer[64] = {};
    // Goes in as the capacity of the buffer and comes back as the bytes of the value, the closing
    // NUL included.
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    // Closed before the query's status is looked at, so the handle is released on the failing path
    // too.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    if (status != ERROR_SUCCESS)
        return "query " + std::to_string(status);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, std::strlen(buffer) + 1);
    return buffer;
}


}  // namespace

TEST(Registry, ReadsValuesOfTheSettingsFile)
{
    settings_file file(security_settings);
    EXPECT_EQ(value_of("SOFTWARE\\Kvoria\\Security", "Name"), "Ada \"A.\" Lovelace");
    // Key paths and value names are matched without regard to case.
    EXPECT_EQ(value_of("software\\kvoria\\SECURITY", "company"), "Analytical Engines Ltd");
    EXPECT_EQ(value_of("SOFTWARE\\Other", "Name"), "Someone Else");
    EXPECT_EQ(value_of("SOFTWARE\\Kvoria\\Security", "Missing"), "query 2");
    EXPECT_EQ(value_of("SOFTWARE\\Kvoria\\Nothing", "Name"), "open 2");
    // A key above a section exists, without values.
    EXPECT_EQ(value_of("SOFTWARE\\Kvoria", "Name"), "query 2");
}

TEST(Registry, EmptyWithoutASettingsFile)
{
    settings_file none(nullptr);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kvoria\\Security", 0, KEY_QUERY_VALUE, &key),
              ERROR_FILE_NOT_FOUND);
    // A failed open leaves the caller's handle as it was.
    EXPECT_EQ(key, nullptr);
}

TEST(Registry, ShortBuffersBadHandlesAndWriteAccess)
{
    settings_file file(security_settings);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kvoria\\Security", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    DWORD size = 0;
    // Without a data buffer the call succeeds and only reports the size: 22 characters of
    // "Analytical Engines Ltd" and the NUL make 23.
    EXPECT_EQ(RegQueryValueEx(key, "Company", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 23u);
    char small[8] = {};
    size = sizeof small;
    // Eight bytes cannot hold 23: the call fails, still reports the size needed, and leaves no
    // partial text in the buffer.
    EXPECT_EQ(RegQueryValueEx(key, "Company", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 23u);
    EXPECT_EQ(small[0], '\0');
    // A sub-key of an open key.
    HKEY sub = nullptr;
    EXPECT_EQ(RegOpenKeyEx(key, "Deeper", 0, KEY_QUERY_VALUE, &sub), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle has to be recognised as such, both by a second close and by a query.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    // Asking for write access is refused even though the key exists and has just been opened for
    // reading.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kvoria\\Security", 0, 0x0002 /* KEY_SET_VALUE */, &key),
              ERROR_ACCESS_DENIED);
}

TEST(RegisteredUser, WrittenAsAuthorAndOrganizationOfTheHeader)
{
    // Has to stay in scope while the sample is written, since the header's author and organization
    // come from these settings.
    settings_file file(security_settings);
    std::string report;
    ASSERT_EQ(kvstep_write_sample("registered-user.stp", report), 1) << report;
    const std::string text = text_of("registered-user.stp");
    // The double quotes around "A." need no escape inside a STEP string, where only the apostrophe
    // is doubled.
    EXPECT_NE(text.find("\t( 'Ada \"A.\" Lovelace' ),\n\t( 'Analytical Engines Ltd' ),\n"), std::string::npos) << text;
}

TEST(RegisteredUser, EmptyWhenTheKeyIsMissing)
{
    // The Name under another key must not end up in the header. Both lists are still written, each
    // with one empty string.
    settings_file file("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\nName=x\n");
    std::string report;
    ASSERT_EQ(kvstep_write_sample("no-registered-user.stp", report), 1) << report;
    EXPECT_NE(text_of("no-registered-user.stp").find("\t( '' ),\n\t( '' ),\n"), std::string::npos);
}

TEST(RegisteredUser, AValueFillingTheWholeBufferIsNotReadPastIt)
{
    // 1023 characters and the NUL fill the buffer; 1024 do not fit and give no text.
    const std::string fits(1023, 'n');
    // With its NUL this takes 1025 bytes, one more than the buffer holds.
    const std::string too_long(1024, 'c');
    const std::string settings =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kvoria\\Security]\nName=" + fits + "\nCompany=" + too_long + "\n";
    settings_file file(settings.c_str());
    std::string report;
    ASSERT_EQ(kvstep_write_sample("long-registered-user.stp", report), 1) << report;
    const std::string text = text_of("long-registered-user.stp");
    // The value that fits is written to its last character; the one that does not becomes an empty
    // string, not a shortened one.
    EXPECT_NE(text.find("\t( '" + fits + "' ),\n\t( '' ),\n"), std::string::npos);
}
