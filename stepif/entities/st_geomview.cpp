/*
 * Finds a record's curve or surface view through two tables keyed by the entity's long name, which
 * registrations fill before lookups use them.
 */
#include "entities/st_geomview.h"

#include <map>
#include <string>

namespace {

std::map<std::string, st_curve_view_fn>& curve_views()
{
    // Built on first use, so registrations running during static initialisation find it ready.
    static std::map<std::string, st_curve_view_fn> views;
    return views;
}

std::map<std::string, st_surface_view_fn>& surface_views()
{
    static std::map<std::string, st_surface_view_fn> views;
    return views;
}

}  // namespace

st_view_registration::st_view_registration(const FH_CatDesc& desc, st_curve_view_fn curve)
{
    // A later registration under the same name replaces the earlier one.
    curve_views()[desc.long_name()] = curve;
}

st_view_registration::st_view_registration(const FH_CatDesc& desc, st_surface_view_fn surface)
{
    surface_views()[desc.long_name()] = surface;
}

ST_Curve3D* st_curve_view(ST_RecNode* node)
{
    if (!node)
        return nullptr;
    auto it = curve_views().find(node->name().long_name());
    return it == curve_views().end() ? nullptr : it->second(node);
}

ST_Surface3D* st_surface_view(ST_RecNode* node)
{
    if (!node)
        return nullptr;
    auto it = surface_views().find(node->name().long_name());
    // An unregistered entity gives null, not an error.
    return it == surface_views().end() ? nullptr : it->second(node);
}
