#pragma once
// MFC extension libraries: a module that adds classes and resources to the
// application's. Initialising it records its handle; each CDynLinkLibrary
// puts a module on the application's chain of libraries, where MFC looks for
// classes and resources, until it is deleted.

#include "afx_object.h"

#include <vector>

struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HMODULE hModule = nullptr;
    HINSTANCE hResource = nullptr;
};

KVOAFX_API BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE module);

class KVOAFX_API CDynLinkLibrary : public CObject {
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state);
    ~CDynLinkLibrary() override;
    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;
    HMODULE m_hModule;
    HINSTANCE m_hResource;
};

// The application's chain of extension libraries, oldest first.
KVOAFX_API const std::vector<CDynLinkLibrary*>& afx_dyn_link_libraries();
