/*
 * Turns the units of a STEP file into factors to metres or radians, and reads, writes and dumps
 * the records that hold them. A caller passes a referenced record to unit_view_of and asks the
 * returned view for a factor. A plain SI record answers from its own prefix and name, while a unit
 * complex looks up its attached parts and hands the question to the SI part or the conversion
 * part. The conversion part in turn asks the measure it refers to.
 */
#include "entities/st_units.h"

#include "entities/st_meswithunit.h"
#include "entities/st_nodechart.h"

// SI_UNIT is registered twice, in the component factory for a part of a complex and in the entity
// factory for a plain record, so each form gets its own class.
ST_ENTITY_DEFINE(ST_NamedUnit, st_component_factory(), "NAMED_UNIT", "NMDUNT", nullptr)
ST_ENTITY_DEFINE(ST_SIUnitComp, st_component_factory(), "SI_UNIT", "SUNT", nullptr)
ST_ENTITY_DEFINE(ST_ConversionBasedUnit, st_component_factory(), "CONVERSION_BASED_UNIT", "CNBSUN", nullptr)
ST_ENTITY_DEFINE(ST_LengthUnit, st_component_factory(), "LENGTH_UNIT", "LNGUNT", nullptr)
ST_ENTITY_DEFINE(ST_PlaneAngleUnit, st_component_factory(), "PLANE_ANGLE_UNIT", "PLANUN", nullptr)
ST_ENTITY_DEFINE(ST_SldAngleUnit, st_component_factory(), "SOLID_ANGLE_UNIT", "SLANUN", nullptr)
ST_ENTITY_DEFINE(ST_MassUnit, st_component_factory(), "MASS_UNIT", "MSSUNT", nullptr)
ST_ENTITY_DEFINE(ST_AreaUnit, st_component_factory(), "AREA_UNIT", "ARUNT", nullptr)
ST_ENTITY_DEFINE(ST_VolumeUnit, st_component_factory(), "VOLUME_UNIT", "VLMUNT", nullptr)
ST_ENTITY_DEFINE(ST_SIUnit, st_entity_factory(), "SI_UNIT", "SUNT", nullptr)
ST_ENTITY_DEFINE(ST_UniversalUnit, st_entity_factory(), "UNIVERSAL_NAMED_UNIT", nullptr, nullptr)

namespace {
// Positions in the numbering of st_si_unit_data::name; they must stay in step with what si_unit()
// returns, or lengths and angles are taken for other units.
constexpr int si_metre = 25;
constexpr int si_radian = 23;
}  // namespace

double ST_UnitView::length_factor() const
{
    BL_ASSERT(!"length factor of a unit part without one");
    return -1.0;
}

double ST_UnitView::angle_factor() const
{
    BL_ASSERT(!"angle factor of a unit part without one");
    return -1.0;
}

double si_prefix_factor(int prefix)
{
    // Indexed by the prefix number, so the order of the entries is fixed: entry 11 is 1e-3, which
    // makes a millimetre 0.001 metres, and entry 16, no prefix, is 1.0.
    static const double factors[] = {1e18, 1e-12, 1e6, 1e-15, 1e-18, 0.01, 1e-9, 100.0, 1e-6,
                                     1e12, 1e9,   1e-3, 1e15, 0.1,  1000.0, 10.0, 1.0};
    return prefix >= 0 && prefix <= 16 ? factors[prefix] : 1.0;
}

void ST_NamedUnit::read(ST_StrToken& token, ST_NodeChart& chart)
{
    read_prologue(token);
    dimensions = chart.resolve_ref(token.next());
}

void ST_NamedUnit::write(BL_OStream& out, ST_NodeChart& chart)
{
    out << " " << descriptor().primary_name() << " (";
    if (dimensions)
        st_write_ref(out, chart, dimensions);
    else
        out << " *";
    out << " )";
}

void ST_NamedUnit::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(dimensions) << "\n";
}

void st_si_unit_data::read(ST_StrToken& token)
{
    prefix = ST_StepParse(token.next()).si_prefix();
    name = ST_StepParse(token.next()).si_unit();
}

void st_si_unit_data::write(BL_OStream& out) const
{
    const char* prefix_word = prefix >= 0 && prefix <= 16 ? st_si_prefix_word(prefix) : nullptr;
    const char* name_word = name >= 0 && name <= 27 ? st_si_unit_word(name) : nullptr;
    out << (prefix_word ? prefix_word : "") << ", " << (name_word ? name_word : "");
}

void st_si_unit_data::debug(BL_OStream& out, const FH_Object* self) const
{
    auto bare = [](const char* word) {
        std::string text = word ? word : "";
        if (text.size() >= 2 && text.front() == '.' && text.back() == '.')
            text = text.substr(1, text.size() - 2);
        return text;
    };
    const char* name_word = name >= 0 && name <= 27 ? st_si_unit_word(name) : nullptr;
    // The bound leaves out 16, unlike the one in write, so that prefix 16 ends in the NO PREFIX
    // SET text.
    const char* prefix_word = prefix >= 0 && prefix < 16 ? st_si_prefix_word(prefix) : nullptr;
    out << self << ":\n\t" << bare(name_word) << "\t" << (prefix_word ? bare(prefix_word) : "NO PREFIX SET") << "\n";
}

void ST_SIUnitComp::read(ST_StrToken& token, ST_NodeChart&)
{
    read_prologue(token);
    si.read(token);
}

void ST_SIUnitComp::write(BL_OStream& out, ST_NodeChart&)
{
    out << " " << descriptor().primary_name() << " (";
    si.write(out);
    out << " )";
}

double ST_SIUnitComp::length_factor() const
{
    BL_ASSERT(si.name == si_metre);
    return si_prefix_factor(si.prefix);
}

double ST_SIUnitComp::angle_factor() const
{
    BL_ASSERT(si.name == si_radian);
    return si_prefix_factor(si.prefix);
}

void ST_ConversionBasedUnit::read(ST_StrToken& token, ST_NodeChart& chart)
{
    read_prologue(token);
    BL_String name = ST_StepParse(token.next()).string();
    // A null string becomes an empty one, so unit_name can go into the error texts of factor()
    // without a test.
    unit_name = name.is_null() ? BL_String("") : name;
    conversion_factor = chart.resolve_ref(token.next());
}

void ST_ConversionBasedUnit::write(BL_OStream& out, ST_NodeChart& chart)
{
    out << " " << descriptor().primary_name() << " (";
    st_write_string(out, unit_name);
    out << ",";
    st_write_ref(out, chart, conversion_factor);
    out << " )";
}

void ST_ConversionBasedUnit::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << unit_name << "\t"
        << static_cast<const FH_Object*>(conversion_factor) << "\n";
}

double ST_ConversionBasedUnit::factor(bool length) const
{
    ST_MeasureWithUnit* measure = st_measure_of(conversion_factor);
    if (!measure)
        BL_Error::post("BL_MALFORMED_PTR", "conversion-based unit '" + unit_name.str() + "' without a measure");
    // The measure may ask its own unit for a factor and so come back here; without this test such
    // a loop would not end. The test stands before the guard, so a failing inner call leaves the
    // flag for the outer call to clear.
    if (busy_)
        BL_Error::post("BL_MALFORMED_PTR", "conversion-based unit '" + unit_name.str() + "' defined by itself");
    busy_ = true;
    // Clears the flag on return and also when the measure's call throws; a flag left set would
    // make the next question look like a self-reference.
    struct release {
        bool& flag;
        ~release() { flag = false; }
    } guard{busy_};
    return length ? measure->length_value() : measure->plane_angle_value();
}

double ST_ConversionBasedUnit::length_factor() const
{
    return factor(true);
}

double ST_ConversionBasedUnit::angle_factor() const
{
    return factor(false);
}

// These parts carry no data: being attached to a complex is what tells its kind, so the parameter
// list is empty.
#define ST_KIND_ONLY_WRITE(cls)                                           \
    void cls::write(BL_OStream& out, ST_NodeChart&)                       \
    {                                                                     \
        out << " " << descriptor().primary_name() << " ( )";              \
    }
ST_KIND_ONLY_WRITE(ST_LengthUnit)
ST_KIND_ONLY_WRITE(ST_PlaneAngleUnit)
ST_KIND_ONLY_WRITE(ST_SldAngleUnit)
ST_KIND_ONLY_WRITE(ST_MassUnit)
ST_KIND_ONLY_WRITE(ST_AreaUnit)
ST_KIND_ONLY_WRITE(ST_VolumeUnit)
#undef ST_KIND_ONLY_WRITE

int ST_SIUnit::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    token.set_ws(st_ws::list);
    dimensions = chart.resolve_ref(token.next());
    si.read(token);
    return 1;
}

void ST_SIUnit::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " ( *,";
    si.write(out);
    out << " );";
}

double ST_SIUnit::length_factor() const
{
    // Another name is an ordinary answer here, not an assertion as in ST_SIUnitComp: a plain
    // radian without prefix gives -1.0 as a length and 1.0 as an angle.
    return si.name == si_metre ? si_prefix_factor(si.prefix) : -1.0;
}

double ST_SIUnit::angle_factor() const
{
    return si.name == si_radian ? si_prefix_factor(si.prefix) : -1.0;
}

namespace {

// The cast is unchecked: it relies on each part being attached under the entity name of its own
// class, as make_universal_unit does with component->name().
template <class T>
const T* part(const ST_RecNode& node)
{
    return static_cast<const T*>(node.attached(T::descriptor()));
}

}  // namespace

double ST_UniversalUnit::length_factor() const
{
    // The kind is settled first because the SI part asserts on a wrong name: a radian complex has
    // no LENGTH_UNIT part and leaves here with -1.0.
    if (!part<ST_LengthUnit>(*this))
        return -1.0;
    if (const ST_SIUnitComp* si = part<ST_SIUnitComp>(*this))
        return si->length_factor();
    if (const ST_ConversionBasedUnit* conversion = part<ST_ConversionBasedUnit>(*this))
        return conversion->length_factor();
    return 1.0;
}

double ST_UniversalUnit::angle_factor() const
{
    if (!part<ST_PlaneAngleUnit>(*this))
        return -1.0;
    if (const ST_SIUnitComp* si = part<ST_SIUnitComp>(*this))
        return si->angle_factor();
    if (const ST_ConversionBasedUnit* conversion = part<ST_ConversionBasedUnit>(*this))
        return conversion->angle_factor();
    return 1.0;
}

ST_UnitView* unit_view_of(ST_RecNode* record, ST_NodeChart& chart)
{
    if (!record)
        return nullptr;
    const FH_CatDesc desc = record->name();
    // The name match is what makes the cast valid. It must go to the concrete class, since
    // ST_UnitView is a second base and the pointer has to be adjusted to it.
    if (desc.match(ST_SIUnit::descriptor().long_name()))
        return static_cast<ST_SIUnit*>(record);
    if (desc.match(ST_UniversalUnit::descriptor().long_name()))
        return static_cast<ST_UniversalUnit*>(record);
    if (record->is_complex()) {
        ST_RecNode* unit = st_typed_node_of(record, chart, ST_UniversalUnit::descriptor());
        if (unit && unit->name().match(ST_UniversalUnit::descriptor().long_name()))
            return static_cast<ST_UniversalUnit*>(unit);
    }
    return nullptr;
}

void make_universal_unit(ST_UniversalUnit& record, ST_ComplexComponent* first, ST_ComplexComponent* second,
                         ST_ComplexComponent* third)
{
    for (ST_ComplexComponent* component : {first, second, third}) {
        BL_ASSERT(component);
        record.info().mark(FH_Marker(component->name()), component, true);
    }
}
