/*
 * Reads and writes the parts of a representation context, works out its length and angle factors,
 * and builds a default context for a chart. The parts are attached to an ST_UniversalRepContext
 * under the markers of their descriptors, and the factor methods find the unit part by that key. A
 * factor is taken from the units on first use and then kept in the context. The default builder
 * creates whole records through the chart and parts with new, and joins them at the end.
 */
#include "entities/st_repcontext.h"

#include "entities/st_nodechart.h"

ST_ENTITY_DEFINE(ST_UniversalRepContext, st_entity_factory(), "UNIVERSAL_REPRESENTATION_CONTEXT", nullptr, nullptr)
ST_ENTITY_DEFINE(ST_GeomRepContext, st_component_factory(), "GEOMETRIC_REPRESENTATION_CONTEXT", "GMRPCN", nullptr)
ST_ENTITY_DEFINE(ST_GlobalUncertAsgnContext, st_component_factory(), "GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT", "GC",
                 nullptr)
ST_ENTITY_DEFINE(ST_GlobalUnitAsgnContext, st_component_factory(), "GLOBAL_UNIT_ASSIGNED_CONTEXT", "GUAC", nullptr)
ST_ENTITY_DEFINE(ST_RepContext, st_component_factory(), "REPRESENTATION_CONTEXT", "RPRCNT", nullptr)
ST_ENTITY_DEFINE(ST_ParamRepContext, st_component_factory(), "PARAMETRIC_REPRESENTATION_CONTEXT", "PRRPCN", nullptr)
ST_ENTITY_DEFINE(ST_DimensionalExponentsNode, st_entity_factory(), "DIMENSIONAL_EXPONENTS", "DMNEXP", nullptr)

namespace {

ST_RecNode* make_default_context(ST_NodeChart& chart)
{
    return build_default_context(chart);
}

// The maker is installed as a side effect of initialising this constant at load; the value itself
// is not used here.
[[maybe_unused]] const st_default_context_maker previous_maker = st_install_default_context_maker(&make_default_context);

BL_String text_of(std::string_view token)
{
    BL_String value = st_string_value(token);
    return value.is_null() ? st_shared_text(token) : value;
}

}  // namespace

void ST_GeomRepContext::read(ST_StrToken& token, ST_NodeChart&)
{
    read_prologue(token);
    dimension = ST_StepParse(token.next()).integer();
}

void ST_GeomRepContext::write(BL_OStream& out, ST_NodeChart&)
{
    out << " " << descriptor().primary_name() << " ( " << dimension << " )";
}

void ST_GlobalUncertAsgnContext::read(ST_StrToken& token, ST_NodeChart& chart)
{
    read_prologue(token);
    st_read_ref_list(token, chart, measures);
}

void ST_GlobalUncertAsgnContext::write(BL_OStream& out, ST_NodeChart& chart)
{
    // Two parentheses open in a row: one for the attributes of this part, one from
    // st_write_ref_list for the single attribute that is a list. One measure at chart index 4
    // gives ( ( #5 ) ).
    out << " " << descriptor().primary_name() << " (";
    st_write_ref_list(out, chart, measures);
    out << " )";
}

void ST_GlobalUnitAsgnContext::read(ST_StrToken& token, ST_NodeChart& chart)
{
    read_prologue(token);
    ST_StrToken group = list_group(token);
    while (!group.is_empty())
        units.add(unit_view_of(chart.resolve_ref(group.next()), chart));
}

void ST_GlobalUnitAsgnContext::write(BL_OStream& out, ST_NodeChart& chart)
{
    // The views are turned back into records so that the shared list writer can be used. A null
    // view still adds an entry, which keeps the later units in their places.
    Cltn<ST_RecNode*> records{Ptr_obj_hndlr()};
    for (ST_UnitView* unit : units)
        records.add(unit ? unit->unit_record() : nullptr);
    out << " " << descriptor().primary_name() << " (";
    st_write_ref_list(out, chart, records);
    out << " )";
}

// The member pointer chooses which factor is asked for. Units are asked in list order, and an
// answer of -1.0 passes the question to the next one: answers of -1.0, 0.001 and 1000 give 0.001.
// With no units, or no other answer, the result is 1.0, which leaves values unscaled.
double ST_GlobalUnitAsgnContext::first_factor(double (ST_UnitView::*of_unit)() const) const
{
    for (const ST_UnitView* unit : units) {
        if (!unit)
            continue;
        const double factor = (unit->*of_unit)();
        if (factor != -1.0)
            return factor;
    }
    return 1.0;
}

void ST_ParamRepContext::write(BL_OStream& out, ST_NodeChart&)
{
    out << " " << descriptor().primary_name() << " ( )";
}

void ST_RepContext::read(ST_StrToken& token, ST_NodeChart&)
{
    read_prologue(token);
    identifier = text_of(token.next_view());
    type = text_of(token.next_view());
}

void ST_RepContext::write(BL_OStream& out, ST_NodeChart&)
{
    out << " " << descriptor().primary_name() << " (";
    st_write_string(out, identifier);
    out << ",";
    st_write_string(out, type);
    out << " )";
}

const ST_GlobalUnitAsgnContext* ST_UniversalRepContext::unit_context() const
{
    // The cast relies on the part under this descriptor's marker being of this class. With nothing
    // attached the result is null, which factor() tests for.
    return static_cast<const ST_GlobalUnitAsgnContext*>(attached(ST_GlobalUnitAsgnContext::descriptor()));
}

// The cache comes in by reference so that length and angle share these steps but keep separate
// values. Here -1.0 means not worked out yet; once another value is stored the units are not asked
// again, so units changed later do not alter it. A context with no unit part posts an error and
// does not fall back to 1.0.
double ST_UniversalRepContext::factor(double& cache, double (ST_GlobalUnitAsgnContext::*of_units)() const)
{
    if (cache != -1.0)
        return cache;
    const ST_GlobalUnitAsgnContext* units = unit_context();
    if (!units)
        BL_Error::post("ST_INCONS_UNIT_CNTXT", "context #" + std::to_string(instance_number()) + " without units");
    cache = (units->*of_units)();
    return cache;
}

double ST_UniversalRepContext::length_factor()
{
    return factor(length_factor_cache, &ST_GlobalUnitAsgnContext::length_factor);
}

double ST_UniversalRepContext::angle_factor()
{
    return factor(angle_factor_cache, &ST_GlobalUnitAsgnContext::angle_factor);
}

ST_UniversalRepContext* ST_UniversalRepContext::of(ST_RecNode* record)
{
    // The long name is compared before the cast because static_cast checks nothing at run time.
    // Null and records of another kind give null.
    return record && record->name().match(descriptor().long_name()) ? static_cast<ST_UniversalRepContext*>(record)
                                                                     : nullptr;
}

int ST_DimensionalExponentsNode::read(ST_StrToken& token, ST_NodeChart&)
{
    // The base read is not called, as this record has no name to take: its attributes are the
    // exponents alone.
    token.set_ws(st_ws::list);
    for (double& exponent : exponents)
        exponent = ST_StepParse(token.next()).real();
    return 1;
}

void ST_DimensionalExponentsNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (";
    for (int i = 0; i < 7; ++i) {
        if (i)
            out << ",";
        out << exponents[i];
    }
    out << " ) ;\n";
}

ST_RecNode* context_node_of(ST_RecNode* node, ST_NodeChart& chart)
{
    return st_typed_node_of(node, chart, ST_UniversalRepContext::descriptor());
}

namespace {

template <class T>
T* new_part()
{
    T* part = new T;
    // The entity pattern's operator new is noexcept, so a failed allocation shows as a null
    // pointer and not as an exception. It is tested here once for every part built below.
    BL_ASSERT(part);
    return part;
}

ST_UniversalUnit* new_unit(ST_NodeChart& chart, ST_ComplexComponent* a, ST_ComplexComponent* b,
                           ST_ComplexComponent* c)
{
    auto* unit = static_cast<ST_UniversalUnit*>(chart.create_node(ST_UniversalUnit::descriptor().primary_name()));
    BL_ASSERT(unit);
    make_universal_unit(*unit, a, b, c);
    return unit;
}

ST_NamedUnit* named(ST_RecNode* dimensions)
{
    ST_NamedUnit* part = new_part<ST_NamedUnit>();
    part->dimensions = dimensions;
    return part;
}

ST_SIUnitComp* si(int name)
{
    ST_SIUnitComp* part = new_part<ST_SIUnitComp>();
    part->si.prefix = 16;
    part->si.name = name;
    return part;
}

}  // namespace

ST_UniversalRepContext* build_default_context(ST_NodeChart& chart)
{
    const char* dims_name = ST_DimensionalExponentsNode::descriptor().primary_name();
    auto* length_dims = static_cast<ST_DimensionalExponentsNode*>(chart.create_node(dims_name));
    BL_ASSERT(length_dims);
    length_dims->exponents[0] = 1.0;
    // This second record keeps its exponents as created and is shared by the plane and solid angle
    // units. Only the length record has its first exponent set to 1.
    auto* no_dims = static_cast<ST_DimensionalExponentsNode*>(chart.create_node(dims_name));
    BL_ASSERT(no_dims);

    // The partial entities of each unit in the alphabetical order a complex
    // instance is written in.
    ST_UniversalUnit* length = new_unit(chart, new_part<ST_LengthUnit>(), named(length_dims), si(25));
    ST_UniversalUnit* angle = new_unit(chart, named(no_dims), new_part<ST_PlaneAngleUnit>(), si(23));
    // The SI part comes second here but last in the other two units, since SI_UNIT sorts before
    // SOLID_ANGLE_UNIT but after NAMED_UNIT and PLANE_ANGLE_UNIT.
    ST_UniversalUnit* solid = new_unit(chart, named(no_dims), si(17), new_part<ST_SldAngleUnit>());

    auto* uncertainty = static_cast<ST_UncertaintyMeasureWithUnit*>(
        chart.create_node(ST_UncertaintyMeasureWithUnit::descriptor().primary_name()));
    BL_ASSERT(uncertainty);
    uncertainty->value = 1e-6;
    // The uncertainty points at the same length record that the context lists below, so 1e-6 is
    // counted in the context's own length unit.
    uncertainty->unit = length;

    auto* context = static_cast<ST_UniversalRepContext*>(
        chart.create_node(ST_UniversalRepContext::descriptor().primary_name()));
    BL_ASSERT(context);
    // Both caches start at the mark for not worked out, so the first request for a factor asks the
    // units added below.
    context->length_factor_cache = -1.0;
    context->angle_factor_cache = -1.0;
    ST_GeomRepContext* geometric = new_part<ST_GeomRepContext>();
    geometric->dimension = 3;
    ST_GlobalUncertAsgnContext* uncertainties = new_part<ST_GlobalUncertAsgnContext>();
    uncertainties->measures.add(uncertainty);
    ST_GlobalUnitAsgnContext* units = new_part<ST_GlobalUnitAsgnContext>();
    units->units.add(length);
    units->units.add(angle);
    units->units.add(solid);
    ST_RepContext* identity = new_part<ST_RepContext>();
    // Each part is marked under its own class's descriptor, the key that attached() looks up;
    // without the units entry, length_factor() and angle_factor() would post an error. The list
    // type is spelled out because the four pointers differ in type and none could be deduced.
    for (ST_ComplexComponent* part : std::initializer_list<ST_ComplexComponent*>{geometric, uncertainties, units, identity})
        context->info().mark(FH_Marker(part->name()), part, true);
    return context;
}
