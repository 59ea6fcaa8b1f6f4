#pragma once
// The geometry views: the curve view and the surface view that curve and
// surface records carry, through which topology records and conversions reach
// them, and the way from a record to its view.

#include "entities/st_recnode.h"
#include "fh_geom.h"

#include <memory>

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

// A class that carries a view registers the way to it under its descriptor
// (one line in its source file: ST_CURVE_VIEW(cls) or ST_SURFACE_VIEW(cls)),
// so that a record reached by reference gives its view without any guess about
// its class.
using st_curve_view_fn = ST_Curve3D* (*)(ST_RecNode*);
using st_surface_view_fn = ST_Surface3D* (*)(ST_RecNode*);
struct st_view_registration {
    st_view_registration(const FH_CatDesc& desc, st_curve_view_fn curve);
    st_view_registration(const FH_CatDesc& desc, st_surface_view_fn surface);
};
// The view the record's class carries; null for null or a class without one.
ST_Curve3D* st_curve_view(ST_RecNode* node);
ST_Surface3D* st_surface_view(ST_RecNode* node);

#define ST_CURVE_VIEW(cls)                                                                     \
    namespace {                                                                                \
    st_view_registration cls##_curve_view(cls::descriptor(),                                  \
                                          static_cast<st_curve_view_fn>([](ST_RecNode* n) {   \
                                              return static_cast<ST_Curve3D*>(static_cast<cls*>(n)); \
                                          }));                                                 \
    }
#define ST_SURFACE_VIEW(cls)                                                                   \
    namespace {                                                                                \
    st_view_registration cls##_surface_view(cls::descriptor(),                                \
                                            static_cast<st_surface_view_fn>([](ST_RecNode* n) { \
                                                return static_cast<ST_Surface3D*>(static_cast<cls*>(n)); \
                                            }));                                               \
    }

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
