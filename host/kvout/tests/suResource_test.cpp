// The language folder is the host's setting; resource libraries load from a
// path, or not at all.

#include "suResource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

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
