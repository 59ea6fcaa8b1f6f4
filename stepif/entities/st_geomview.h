#pragma once
// The geometry views: the curve view and the surface view that curve and
// surface records carry, through which topology records and conversions reach
// them, and the way from a record to its view.

#include "entities/st_recnode.h"
#include "fh_geom.h"

#include <map>
#include <memory>
#include <string>

class ST_NodeChart;

// Curve view. Kinds: LINE 0; the other curve classes give their own.
class ST_Curve3D {
public:
    virtual ~ST_Curve3D() = default;
    virtual void first_hook() {}
    virtual void second_hook() {}
    virtual int curve_kind() const = 0;
    // A new framework curve for the record; classes that have none post
    // ST_UNSUPPORTED_CURVE_TYPE.
    virtual std::unique_ptr<FH_Curve3D> make_fh_curve() = 0;
    virtual ST_RecNode* rec_node() = 0;
};

// Surface view. Kinds: PLANE 1; the other surface classes give their own.
class ST_Surface3D {
public:
    virtual ~ST_Surface3D() = default;
    virtual int surface_kind() const = 0;
    // A new framework surface for the record; classes that have none post
    // ST_UNSUPPORTED_SURFACE_TYPE.
    virtual std::unique_ptr<FH_Surface3D> make_fh_surface() = 0;
    virtual ST_RecNode* rec_node() = 0;
};

// A class that carries a view (or an interface a record reached by reference
// must answer) registers the way to it under its descriptor, one line in its
// source file: ST_VIEW_OF(ST_Curve3D, ST_LineNode). A record then gives its view
// without any guess about its class.
template <class View>
class st_view_table {
public:
    using cast = View* (*)(ST_RecNode*);
    static void add(const FH_CatDesc& desc, cast to_view) { table()[desc.long_name()] = to_view; }
    static void remove(const char* long_name) { table().erase(long_name); }
    // Whether the class registered under the entity name carries the view.
    static bool has(const char* long_name) { return table().count(long_name) != 0; }
    // The view the record's class carries; null for null or a class without one.
    static View* of(ST_RecNode* node)
    {
        if (!node)
            return nullptr;
        auto it = table().find(node->name().long_name());
        return it == table().end() ? nullptr : it->second(node);
    }

private:
    static std::map<std::string, cast>& table()
    {
        static std::map<std::string, cast> views;
        return views;
    }
};

template <class View>
struct st_view_registration {
    st_view_registration(const FH_CatDesc& desc, typename st_view_table<View>::cast to_view)
    {
        st_view_table<View>::add(desc, to_view);
    }
};

#define ST_VIEW_OF(view, cls)                                                                 \
    namespace {                                                                               \
    st_view_registration<view> cls##_##view##_registration(                                   \
        cls::descriptor(), [](ST_RecNode* node) -> view* { return static_cast<cls*>(node); }); \
    }

inline ST_Curve3D* st_curve_view(ST_RecNode* node) { return st_view_table<ST_Curve3D>::of(node); }
inline ST_Surface3D* st_surface_view(ST_RecNode* node) { return st_view_table<ST_Surface3D>::of(node); }

// The record's node as class T when the record is of T's entity (by its
// class descriptor); null for null; a record of another entity posts
// BL_MALFORMED_PTR (a reference that points at the wrong kind of record).
template <class T>
T* st_node_as(ST_RecNode* node)
{
    if (!node)
        return nullptr;
    if (!node->name().match(T::descriptor().long_name()))
        BL_Error::post("BL_MALFORMED_PTR", std::string("#") + std::to_string(node->instance_number()) + " is no " +
                                               T::descriptor().long_name());
    return static_cast<T*>(node);
}
