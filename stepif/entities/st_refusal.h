#pragma once
// The errors the surface records post when they cannot be converted: a
// refused surface class, and a required reference the file left
// unset ("$").

#include "entities/st_geomview.h"

#include <string>

inline std::string st_record_text(const ST_RecNode& node)
{
    return std::string(node.name().long_name()) + " #" + std::to_string(node.instance_number());
}

[[noreturn]] inline void st_refuse_surface(const ST_RecNode& node)
{
    BL_Error::post("ST_UNSUPPORTED_SURFACE_TYPE", st_record_text(node));
}

[[noreturn]] inline void st_missing_reference(const ST_RecNode& node, const char* what)
{
    BL_Error::post("BL_MALFORMED_PTR", st_record_text(node) + " without " + what);
}

// The record behind a view, for writing (null for a missing view).
template <class View>
const ST_RecNode* st_view_record(View* view)
{
    return view ? view->rec_node() : nullptr;
}
