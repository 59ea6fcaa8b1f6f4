// The language folder is the host's setting; resource libraries load from a
// path, or not at all.

#include "suResource.h"
#include "win32_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>

TEST(Resources, TheLanguageFolderIsTheHostSetting)
{
    ::setenv("KVO_LANGUAGE_FOLDER", "/opt/kvoria/english", 1);
    EXPECT_EQ(su_GetLangDirForDLL(nullptr), "/opt/kvoria/english");
    ::unsetenv("KVO_LANGUAGE_FOLDER");
    EXPECT_EQ(su_GetLangDirForDLL(nullptr), "");
}

TEST(Resources, ALibraryLoadsFromItsPathOrGivesNoHandle)
{
    HMODULE module = su_LoadResourceDLL(KVO_LOADABLE_LIBRARY, 0);
    ASSERT_NE(module, nullptr) << dlerror();
    dlclose(module);
    EXPECT_EQ(su_LoadResourceDLL("/no/such/folder/kvostepres.so", 0), nullptr);
    EXPECT_EQ(su_LoadResourceDLL("", 0), nullptr);
    EXPECT_EQ(su_LoadResourceDLL(nullptr, 0), nullptr);
}

namespace fs = std::filesystem;

TEST(Resources, ALibraryLoadsFromItsFolderWithTheSuffixOfTheSystem)
{
    fs::create_directories("lang");
    fs::copy_file(KVO_SAMPLE_LIBRARY, "lang/sample.so", fs::copy_options::overwrite_existing);
    const std::string folder = fs::absolute("lang").string();
    struct row {
        std::string path;
        bool loads;
    } rows[] = {
        {folder + "/sample", true},    // no extension: ".so" is added
        {folder + "\\sample", true},   // the platform's separator
        {folder + "/sample.so", true},
        {folder + "/other", false},
        {folder + "/", false},
        {"sample", false},  // a bare name is not searched for on the library path
        {"", false},
    };
    for (const row& r : rows) {
        HMODULE library = su_LoadResourceDLL(r.path.c_str(), 0);
        EXPECT_EQ(library != nullptr, r.loads) << r.path;
        if (library) {
            EXPECT_NE(GetProcAddress(library, "GetProcAddress"), nullptr);
            EXPECT_EQ(FreeLibrary(library), TRUE);
        }
    }
    EXPECT_EQ(su_LoadResourceDLL(nullptr, 0), nullptr);
}
