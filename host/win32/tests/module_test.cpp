#include "win32_module.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {
TEST(Modules, AnExportedFunctionIsFoundByNameAndAMissingOneIsNot)
{
    // The stand-in's own library, loaded once more (the same copy).
    void* handle = dlopen(KVO_WIN32_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto module = reinterpret_cast<HMODULE>(handle);
    EXPECT_EQ(GetProcAddress(module, "FreeLibrary"), reinterpret_cast<FARPROC>(&FreeLibrary));
    EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "FreeLibrary"), nullptr);
    // Gives back the reference the dlopen above took, so it comes after the last lookup through
    // the handle.
    EXPECT_EQ(FreeLibrary(module), TRUE);
    EXPECT_EQ(FreeLibrary(nullptr), FALSE);
}
}  // namespace
