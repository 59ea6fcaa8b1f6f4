// The module loaded as the host loads it: dlopen, then the attach call. With
// the resource library in the language folder it registers the sheet-metal
// classes with the host's user interface and initialises the library once;
// without the library, or without its initialisation, the load is refused
// and nothing stays registered; unloading takes the registrations back.

#include "moFlattenBends_c.h"
#include "moOneBend_c.h"
#include "moProcessBends_c.h"
#include "moSheetMetal_c.h"
#include "uiApplication.h"
#include "uiSelection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {
namespace fs = std::filesystem;

// A language folder of the work folder holding `library` as kvosmures.so (none: empty).
void language_folder(const std::string& name, const char* library)
{
    fs::create_directories(name);
    if (library)
        fs::copy_file(library, name + "/kvosmures.so", fs::copy_options::overwrite_existing);
    ::setenv("KVO_LANGUAGE_FOLDER", fs::absolute(name).c_str(), 1);
}

// Loads the module and calls its attach function with its handle; the
// handle when it answered 1, else the module is unloaded again and null is answered.
void* load_module()
{
    void* module = dlopen(KVOSMU_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << dlerror();
    if (!module)
        return nullptr;
    auto attach = reinterpret_cast<int (*)(void*)>(dlsym(module, "KvoSMUAttach"));
    EXPECT_NE(attach, nullptr);
    if (attach && attach(module) == 1)
        return module;
    dlclose(module);
    return nullptr;
}

bool nothing_registered()
{
    amApplication_c* app = am_GetApp();
    return app->getBrowserIconMap()->entries().empty() && app->getFeatColorMap()->entries().empty() &&
           uoSelFeature_c::registeredCount() == 0;
}

TEST(ModuleStartup, WithItsResourceLibraryTheModuleRegistersItsClasses)
{
    language_folder("lang", KVOSMURES_LIBRARY);
    void* module = load_module();
    ASSERT_NE(module, nullptr);
    uiBrowserIconMap* icons = am_GetApp()->getBrowserIconMap();
    struct row {
        const CRuntimeClass* cls;
        UINT icons[3];
    } rows[] = {{RUNTIME_CLASS(moProcessBends_c), {169, 163, 164}},
                {RUNTIME_CLASS(moFlattenBends_c), {165, 168, 166}},
                {RUNTIME_CLASS(moSheetMetal_c), {588, 590, 589}},
                {RUNTIME_CLASS(moOneBend_c), {159, 161, 160}}};
    EXPECT_EQ(icons->entries().size(), 4u);
    for (const row& r : rows) {
        const uiBrowserIconMap::entry* e = icons->find(r.cls);
        ASSERT_NE(e, nullptr) << r.cls->m_lpszClassName;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(e->icons[i], r.icons[i]) << r.cls->m_lpszClassName;
        EXPECT_EQ(e->extra, 0);
    }
    // One selection class, for every sheet-metal feature.
    EXPECT_EQ(uoSelFeature_c::registeredCount(), 1);
    CRuntimeClass* selection = uoSelFeature_c::registeredClass(RUNTIME_CLASS(moOneBend_c));
    ASSERT_NE(selection, nullptr);
    EXPECT_STREQ(selection->m_lpszClassName, "uoSelBend_c");
    EXPECT_EQ(uoSelFeature_c::registeredClass(RUNTIME_CLASS(moProcessBends_c)), selection);
    // Feature colour 0 for bends.
    ASSERT_EQ(am_GetApp()->getFeatColorMap()->entries().size(), 1u);
    EXPECT_EQ(am_GetApp()->getFeatColorMap()->entries()[0].featureClass, RUNTIME_CLASS(moOneBend_c));
    EXPECT_EQ(am_GetApp()->getFeatColorMap()->entries()[0].color, 0);
    // The module is an extension library on the application's chain.
    EXPECT_EQ(afx_dyn_link_libraries().size(), 1u);
    // The resource library was initialised once, also when the host calls the start-up again.
    auto attach = reinterpret_cast<int (*)(void*)>(dlsym(module, "KvoSMUAttach"));
    EXPECT_EQ(attach(module), 1);
    void* resources = dlopen(fs::absolute("lang/kvosmures.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(resources, nullptr);
    auto initialisations = reinterpret_cast<int (*)()>(dlsym(resources, "kvosmures_initialisations"));
    ASSERT_NE(initialisations, nullptr);
    EXPECT_EQ(initialisations(), 1);
    dlclose(resources);
    // Unloading the module takes everything back.
    EXPECT_EQ(dlclose(module), 0);
    EXPECT_TRUE(nothing_registered());
    EXPECT_TRUE(afx_dyn_link_libraries().empty());
    EXPECT_EQ(CRuntimeClass::FromName("uoSelBend_c"), nullptr);
}

TEST(ModuleStartup, WithoutAUsableResourceLibraryTheLoadIsRefusedAndNothingRegistered)
{
    struct row {
        const char* folder;
        const char* library;
    } rows[] = {{"empty", nullptr}, {"without-init", KVOSMURES_WITHOUT_INIT_LIBRARY}};
    for (const row& r : rows) {
        language_folder(r.folder, r.library);
        EXPECT_EQ(load_module(), nullptr) << r.folder;
        EXPECT_TRUE(nothing_registered()) << r.folder;
        EXPECT_TRUE(afx_dyn_link_libraries().empty()) << r.folder;
    }
    ::unsetenv("KVO_LANGUAGE_FOLDER");
    EXPECT_EQ(load_module(), nullptr);
    EXPECT_TRUE(nothing_registered());
}
}  // namespace
