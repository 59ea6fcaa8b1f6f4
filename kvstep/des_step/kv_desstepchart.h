#pragma once
// The import's chart: the records of the file read, the framework's model
// design chart, and what the import finds in them (the assembly
// representations, nested and top-level, and the solids). The import
// operations on the records (a solid's trimmed envelope and body, a face's
// trimmed surface) and the markers it attaches under.

#include "entities/st_brepshapenode.h"
#include "entities/st_cntxtdepshprep.h"
#include "entities/st_nodechart.h"
#include "kv_build.h"

#include <map>
#include <memory>
#include <vector>

// "part for step entity": the part or assembly made for a solid or an
// assembly representation (null when the body of a solid failed).
const FH_Marker& kvst_part_marker();
// "part participates in assembly": a solid reached from an assembly representation.
const FH_Marker& kvst_participant_marker();

class KvSt_KV_NodeDesignChart : public KV_NodeDesignChart {
public:
    ~KvSt_KV_NodeDesignChart() override;
};

class KvSt_ST_NodeDesignChart : public ST_NodeChart {
public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;
    // The import builds solids alone: representations that keep no item are read.
    KvSt_ST_NodeDesignChart() { reads_for_solids = true; }
    ~KvSt_ST_NodeDesignChart() override;
    FH_CatDesc name() const override;

    KvSt_KV_NodeDesignChart* model = nullptr;  // owned
    BL_Array<ST_RecNode*> nested;
    BL_Array<ST_RecNode*> top;
    BL_Array<ST_RecNode*> solids;

    // The containers made for relationship-based assemblies, by the
    // representation they stand for (owned).
    std::map<const ST_RecNode*, ST_ShpRepContainer*> containers;
    // The containers in the order they were made.
    std::vector<ST_ShpRepContainer*> container_order() const;
    void discard_containers();

private:
    std::vector<std::unique_ptr<ST_ShpRepContainer>> owned_containers_;
    friend ST_ShpRepContainer* kvst_make_container(KvSt_ST_NodeDesignChart& chart, ST_ShapeRepNode* parent);
};

ST_ShpRepContainer* kvst_make_container(KvSt_ST_NodeDesignChart& chart, ST_ShapeRepNode* parent);

// The import's record classes: registered on a line of their own that is
// never put on the entity factory, so reading makes the plain records.
class StKv_DesBodyNode : public ST_BodyNode {
    ST_ENTITY_CLASS(StKv_DesBodyNode)
public:
    ~StKv_DesBodyNode() override;
};

class StKv_DesAdvancedFace : public ST_AdvancedFace {
    ST_ENTITY_CLASS(StKv_DesAdvancedFace)
public:
    ~StKv_DesAdvancedFace() override;
};

// A trimmed surface and the face it was made from.
class StKv_TrimmedSurface : public KV_TrimmedSurface {
public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;
    StKv_TrimmedSurface(std::unique_ptr<FH_Surface3D> surface, int flag, ST_AdvancedFace* face)
        : KV_TrimmedSurface(std::move(surface), flag), face(face)
    {
    }
    ST_AdvancedFace* face;
};

// The face's trimmed surface: its surface (ST_UNSUPPORTED_SURFACE_TYPE when
// it has none), one circuit per bound with the loop's curves, the senses.
std::unique_ptr<StKv_TrimmedSurface> make_trimmed_surface(ST_AdvancedFace& face);
// The solid's faces as trimmed surfaces in metres, with the sewing tolerance
// of its context's uncertainty.
std::unique_ptr<KV_TrimmedEnvelope> trimmed_envelope(ST_BodyBase& solid);
int build_body(ST_BodyBase& solid, KV_DesBody* body);
