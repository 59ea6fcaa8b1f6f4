#pragma once
// The host application as the modules see it at start-up: the maps where a
// module registers the tree icons and the colour of its feature classes.

#include "afx.h"
#include "kvoui_api.h"

#include <vector>

// The feature browser's icons by feature class: three icon ids (the host's
// tree states) and a fourth value.
class KVOUI_API uiBrowserIconMap {
public:
    struct entry {
        const CRuntimeClass* featureClass;
        UINT icons[3];
        int extra;
    };
    // A later registration of the same class replaces the earlier one.
    void registerIcon(const CRuntimeClass* featureClass, UINT icon1, UINT icon2, UINT icon3, int extra);
    // Takes a class's icons back (a module that unloads).
    void unregisterIcon(const CRuntimeClass* featureClass);
    const entry* find(const CRuntimeClass* featureClass) const;
    const std::vector<entry>& entries() const { return m_entries; }

private:
    std::vector<entry> m_entries;
};

// The colour a feature class is drawn in.
class KVOUI_API uiFeatColorMap_c {
public:
    struct entry {
        const CRuntimeClass* featureClass;
        int color;
    };
    void registerFeatColor(const CRuntimeClass* featureClass, int color);
    void unregisterFeatColor(const CRuntimeClass* featureClass);
    const entry* find(const CRuntimeClass* featureClass) const;
    const std::vector<entry>& entries() const { return m_entries; }

private:
    std::vector<entry> m_entries;
};

class KVOUI_API amApplication_c {
public:
    uiBrowserIconMap* getBrowserIconMap() { return &m_icons; }
    uiFeatColorMap_c* getFeatColorMap() { return &m_colors; }

private:
    uiBrowserIconMap m_icons;
    uiFeatColorMap_c m_colors;
};

// The application object (one in the process).
KVOUI_API amApplication_c* am_GetApp();
