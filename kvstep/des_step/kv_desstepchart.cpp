/*
 * Turns the solids of a STEP file into bodies. The faces of a solid become trimmed surfaces with
 * their boundary circuits, are scaled by the context's length unit and gathered in an envelope
 * with a sewing tolerance, from which the body is processed. The rest looks after the design
 * chart, which owns its model chart and the containers made for shape representations; an owning
 * list keeps those alive and a map finds them by parent.
 */
#include "des_step/kv_desstepchart.h"

#include "entities/st_repcontext.h"

#include <algorithm>

namespace {

BL_Free_Store& design_chart_store()
{
    static BL_Free_Store store("KvSt_ST_NodeDesignChart", sizeof(KvSt_ST_NodeDesignChart));
    return store;
}

BL_Free_Store& trimmed_surface_store()
{
    static BL_Free_Store store("StKv_TrimmedSurface", sizeof(StKv_TrimmedSurface));
    return store;
}

FH_AssemLine& import_line()
{
    static FH_AssemLine line;
    return line;
}

// Sewing tolerance without an uncertainty in the file, and the least one taken
// from a file (in metres).
constexpr double default_tolerance = 1e-6;
constexpr double least_tolerance = 1e-7;

// The first uncertainty of the context in metres, or none (-1).
double uncertainty_of(ST_RecNode* context)
{
    const auto* assigned =
        context ? static_cast<const ST_GlobalUncertAsgnContext*>(context->attached(ST_GlobalUncertAsgnContext::descriptor()))
                : nullptr;
    if (!assigned)
        return -1.0;
    for (ST_RecNode* record : assigned->measures) {
        if (!record || !record->name().match(ST_UncertaintyMeasureWithUnit::descriptor().long_name()))
            continue;
        const auto* measure = static_cast<const ST_UncertaintyMeasureWithUnit*>(record);
        const double factor = measure->unit ? measure->unit->length_factor() : -1.0;
        // Measures without a usable length unit or with a value that is not positive are passed
        // over. A value of 0.01 in millimetres gives 0.01 * 0.001 = 1e-5 metres.
        if (factor > 0.0 && measure->value > 0.0)
            return measure->value * factor;
    }
    return -1.0;
}

}  // namespace

ST_ENTITY_DEFINE(StKv_DesBodyNode, import_line(), "MANIFOLD_SOLID_BREP", "MNSLBR", nullptr)
ST_ENTITY_DEFINE(StKv_DesAdvancedFace, import_line(), "ADVANCED_FACE", "ADVFC", nullptr)

StKv_DesBodyNode::~StKv_DesBodyNode() = default;
StKv_DesAdvancedFace::~StKv_DesAdvancedFace() = default;

const FH_Marker& kvst_part_marker()
{
    static FH_CatDesc desc("part for step entity");
    static const FH_Marker marker(desc);
    return marker;
}

const FH_Marker& kvst_participant_marker()
{
    static FH_CatDesc desc("part participates in assembly");
    static const FH_Marker marker(desc);
    return marker;
}

KvSt_KV_NodeDesignChart::~KvSt_KV_NodeDesignChart() = default;

void* KvSt_ST_NodeDesignChart::operator new(std::size_t size) noexcept
{
    return size == sizeof(KvSt_ST_NodeDesignChart) ? design_chart_store().allocate() : nullptr;
}

void KvSt_ST_NodeDesignChart::operator delete(void* object) noexcept
{
    design_chart_store().discard(object);
}

KvSt_ST_NodeDesignChart::~KvSt_ST_NodeDesignChart()
{
    delete model;
}

FH_CatDesc KvSt_ST_NodeDesignChart::name() const
{
    return FH_CatDesc("KvSt_ST_NodeDesignChart");
}

void KvSt_ST_NodeDesignChart::discard_containers()
{
    // The map holds plain pointers to containers that the list owns, so the two must be emptied
    // together.
    containers.clear();
    owned_containers_.clear();
    nested = BL_Array<ST_RecNode*>();
    top = BL_Array<ST_RecNode*>();
}

std::vector<ST_ShpRepContainer*> KvSt_ST_NodeDesignChart::container_order() const
{
    std::vector<ST_ShpRepContainer*> order;
    // Follows the owning list, which grows in order of creation; the map by parent does not record
    // that order.
    for (const auto& container : owned_containers_)
        order.push_back(container.get());
    return order;
}

ST_ShpRepContainer* kvst_make_container(KvSt_ST_NodeDesignChart& chart, ST_ShapeRepNode* parent)
{
    auto* container = new ST_ShpRepContainer(parent);
    BL_ASSERT(container);
    // The list takes ownership and the map only finds. A second container for the same parent
    // replaces the map entry, while the first lives on in the list until discard_containers.
    chart.owned_containers_.emplace_back(container);
    chart.containers[parent] = container;
    return container;
}

void* StKv_TrimmedSurface::operator new(std::size_t size) noexcept
{
    return size == sizeof(StKv_TrimmedSurface) ? trimmed_surface_store().allocate() : nullptr;
}

void StKv_TrimmedSurface::operator delete(void* object) noexcept
{
    trimmed_surface_store().discard(object);
}

std::unique_ptr<StKv_TrimmedSurface> make_trimmed_surface(ST_AdvancedFace& face)
{
    // Missing geometry and geometry that yields no surface end in the same error, which names the
    // face by its instance number.
    std::unique_ptr<FH_Surface3D> surface = face.face_geometry ? face.face_geometry->make_fh_surface() : nullptr;
    if (!surface)
        BL_Error::post("ST_UNSUPPORTED_SURFACE_TYPE", "face #" + std::to_string(face.instance_number()));
    std::unique_ptr<StKv_TrimmedSurface> trimmed(new StKv_TrimmedSurface(std::move(surface), 1, &face));
    BL_ASSERT(trimmed);
    for (ST_FaceBound* bound : face.bounds) {
        if (!bound || !bound->bound)
            continue;
        KV_Circuit circuit;
        circuit.flag = 1;
        circuit.curves = bound->bound->curves();
        if (!bound->orientation)
            circuit.orientation = !circuit.orientation;
        trimmed->circuits().push_back(circuit);
    }
    if (!face.same_sense)
        trimmed->sense = !trimmed->sense;
    return trimmed;
}

std::unique_ptr<KV_TrimmedEnvelope> trimmed_envelope(ST_BodyBase& solid)
{
    auto envelope = std::make_unique<KV_TrimmedEnvelope>();
    // Returns before the context is looked up, so a solid without faces raises no error about
    // units.
    if (solid.face_count() == 0)
        return envelope;
    // Must precede the next line, which reads the context that the solid's owner sets here.
    set_current_context(solid.owner);
    ST_RecNode* context = st_current_rep_context();
    ST_UniversalRepContext* units = ST_UniversalRepContext::of(context);
    if (!units)
        BL_Error::post("ST_INCONS_REPRESENTATION_CNTXT",
                       "solid #" + std::to_string(solid.instance_number()) + " without a context of units");
    const double scale = units->length_factor();
    const double uncertainty = uncertainty_of(context);
    // An uncertainty of 1e-5 is used as it is, 1e-8 is raised to 1e-7, and the -1 for none gives
    // 1e-6.
    envelope->tolerance = uncertainty > 0.0 ? std::max(uncertainty, least_tolerance) : default_tolerance;
    for (ST_ShellBase* shell : solid.shells) {
        if (!shell)
            continue;
        BL_Array<ST_AdvancedFace*> faces;
        shell->faces(faces);
        for (ST_AdvancedFace* face : faces) {
            if (!face)
                continue;
            std::unique_ptr<StKv_TrimmedSurface> trimmed = make_trimmed_surface(*face);
            // The shell's flip comes on top of the face's own: a face with same_sense 0 in a shell
            // of orientation 0 is turned twice and ends with its initial sense.
            if (shell->orientation() == 0)
                trimmed->sense = !trimmed->sense;
            // Brings the surface to metres, the unit of the tolerance: with a factor of 0.001, a
            // length of 25 becomes 0.025.
            trimmed->scale(scale);
            envelope->add(std::move(trimmed));
        }
    }
    return envelope;
}

int build_body(ST_BodyBase& solid, KV_DesBody* body)
{
    const std::unique_ptr<KV_TrimmedEnvelope> envelope = trimmed_envelope(solid);
    return envelope->process(body);
}
