// The module's start-up and end: what process attach and detach do on the
// host's platform. The resource library is loaded and its initialisation
// found before anything is registered, so that a refused load leaves the host
// nothing that points into the module; unloading the module takes back what
// its start-up registered.

#include "kvosmu.h"
#include "uoSelBend_c.h"

#include "moFlattenBends_c.h"
#include "moOneBend_c.h"
#include "moProcessBends_c.h"
#include "moSheetMetal_c.h"
#include "suResource.h"
#include "uiApplication.h"
#include "win32_module.h"

namespace {
struct browser_icons {
    const CRuntimeClass* featureClass;
    UINT icons[3];
};

const browser_icons icon_table[] = {
    {RUNTIME_CLASS(moProcessBends_c), {169, 163, 164}},
    {RUNTIME_CLASS(moFlattenBends_c), {165, 168, 166}},
    {RUNTIME_CLASS(moSheetMetal_c), {588, 590, 589}},
    {RUNTIME_CLASS(moOneBend_c), {159, 161, 160}},
};

// What the start-up made, until the module is unloaded.
struct attached_module {
    AFX_EXTENSION_MODULE state;
    CDynLinkLibrary* library = nullptr;
    HINSTANCE resources = nullptr;
};
attached_module* attached = nullptr;
}  // namespace

extern "C" int KvoSMUAttach(void* module)
{
    if (attached)
        return 1;
    auto self = static_cast<HINSTANCE>(module);
    const CString path = su_GetLangDirForDLL(self) + "/kvosmures";
    HINSTANCE resources = su_LoadResourceDLL(path, 0);
    if (!resources)
        return 0;
    auto initialise = reinterpret_cast<void (*)()>(GetProcAddress(resources, "InitSmuResDLL"));
    if (!initialise) {
        FreeLibrary(resources);
        return 0;
    }
    attached = new attached_module;
    attached->resources = resources;
    AfxInitExtensionModule(attached->state, self);
    attached->library = new CDynLinkLibrary(attached->state);
    amApplication_c* app = am_GetApp();
    for (const browser_icons& row : icon_table)
        app->getBrowserIconMap()->registerIcon(row.featureClass, row.icons[0], row.icons[1], row.icons[2], 0);
    uoSelFeature_c::registerClass(RUNTIME_CLASS(moSheetMetalCommon_c), RUNTIME_CLASS(uoSelBend_c));
    app->getFeatColorMap()->registerFeatColor(RUNTIME_CLASS(moOneBend_c), 0);
    initialise();
    return 1;
}

// Unloading the module: the registrations of its classes go, and its
// resource library with them.
__attribute__((destructor)) static void kvosmu_unload()
{
    if (!attached)
        return;
    amApplication_c* app = am_GetApp();
    for (const browser_icons& row : icon_table)
        app->getBrowserIconMap()->unregisterIcon(row.featureClass);
    uoSelFeature_c::unregisterClass(RUNTIME_CLASS(uoSelBend_c));
    app->getFeatColorMap()->unregisterFeatColor(RUNTIME_CLASS(moOneBend_c));
    delete attached->library;
    FreeLibrary(attached->resources);
    delete attached;
    attached = nullptr;
}
