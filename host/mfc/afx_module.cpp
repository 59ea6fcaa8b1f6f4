#include "afx_module.h"

#include <algorithm>

namespace {
// Kept to the end of the process: a library unloaded at exit leaves the chain
// after this library's statics are gone.
std::vector<CDynLinkLibrary*>& chain()
{
    static auto* libraries = new std::vector<CDynLinkLibrary*>;
    return *libraries;
}
}  // namespace

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE module)
{
    if (state.bInitialized)
        return TRUE;
    state.hModule = module;
    state.hResource = module;
    state.bInitialized = TRUE;
    return TRUE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state) : m_hModule(state.hModule), m_hResource(state.hResource)
{
    chain().push_back(this);
}

CDynLinkLibrary::~CDynLinkLibrary()
{
    std::vector<CDynLinkLibrary*>& c = chain();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

const std::vector<CDynLinkLibrary*>& afx_dyn_link_libraries()
{
    return chain();
}
