/*
 * Reads and writes a value together with its unit, in a base class that leaves the value's type
 * keyword and any trailing attributes to the subclasses. A read takes the value and then the unit
 * from the token stream, the uncertainty takes its two texts after them, and a write keeps this
 * order. Conversion to metres or radians happens in the length and plane-angle subclasses and
 * needs a unit to be there.
 */
#include "entities/st_meswithunit.h"

#include "entities/st_nodechart.h"

ST_ENTITY_DEFINE(ST_UncertaintyMeasureWithUnit, st_entity_factory(), "UNCERTAINTY_MEASURE_WITH_UNIT", "UMWU", nullptr)
ST_ENTITY_DEFINE(ST_PlaneAngleMeasureWithUnit, st_entity_factory(), "PLANE_ANGLE_MEASURE_WITH_UNIT", "PAMWU", nullptr)
ST_ENTITY_DEFINE(ST_LengthMeasureWithUnit, st_entity_factory(), "LENGTH_MEASURE_WITH_UNIT", "LMWU", nullptr)
ST_ENTITY_DEFINE(ST_AreaMeasureWithUnit, st_entity_factory(), "AREA_MEASURE_WITH_UNIT", "AMWU", nullptr)
ST_ENTITY_DEFINE(ST_VolumeMeasureWithUnit, st_entity_factory(), "VOLUME_MEASURE_WITH_UNIT", "VMWU", nullptr)
ST_ENTITY_DEFINE(ST_MassMeasureWithUnit, st_entity_factory(), "MASS_MEASURE_WITH_UNIT", "MMWU", nullptr)
ST_ENTITY_DEFINE(ST_SldAngleMeasureWithUnit, st_entity_factory(), "SOLID_ANGLE_MEASURE_WITH_UNIT", "SAMWU", nullptr)

double ST_MeasureWithUnit::length_value() const
{
    BL_ASSERT(!"length value of a measure that is no length");
    return -1.0;
}

double ST_MeasureWithUnit::plane_angle_value() const
{
    BL_ASSERT(!"plane-angle value of a measure that is no plane angle");
    return -1.0;
}

const ST_UnitView& ST_MeasureWithUnit::unit_of_measure() const
{
    BL_ASSERT(unit);
    return *unit;
}

int ST_MeasureWithUnit::read(ST_StrToken& token, ST_NodeChart& chart)
{
    token.set_ws(st_ws::list);
    // A typed value brings its keyword first: in LENGTH_MEASURE( 2.5 ) the keyword is no real and
    // is dropped, so 2.5 comes next. A bare 2.5 is a real already and nothing is skipped.
    if (!ST_StepParse(token.peek()).is_real())
        token.next();
    value = ST_StepParse(token.next()).real();
    unit = unit_view_of(chart.resolve_ref(token.next()), chart);
    return 1;
}

void ST_MeasureWithUnit::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << name().primary_name() << " ( " << value_type() << "( " << value << " ),";
    // Without a unit a null record is handed on as the reference, so writing does not run into the
    // assertion of unit_of_measure.
    st_write_ref(out, chart, unit ? unit->unit_record() : nullptr);
    write_tail(out);
    out << ");\n";
}

void ST_MeasureWithUnit::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << value << "\n";
}

int ST_UncertaintyMeasureWithUnit::read(ST_StrToken& token, ST_NodeChart& chart)
{
    // The base read must come first: it leaves the stream just after the unit reference, where the
    // two texts stand.
    ST_MeasureWithUnit::read(token, chart);
    // A quoted token gives its text; an unquoted one is kept as it stands.
    auto text = [](const BL_String& token_text) {
        BL_String value = ST_StepParse(token_text).string();
        return value.is_null() ? token_text : value;
    };
    description_name = text(token.next());
    description = text(token.next());
    return 1;
}

void ST_UncertaintyMeasureWithUnit::write_tail(BL_OStream& out)
{
    out << ",";
    st_write_string(out, description_name);
    out << ",";
    st_write_string(out, description);
}

ST_MeasureWithUnit* st_measure_of(ST_RecNode* record)
{
    if (!record)
        return nullptr;
    // The static_cast below is valid only because each entry belongs to a class derived from
    // ST_MeasureWithUnit. A new measure class needs an entry too, or its records answer null.
    static const FH_CatDesc* const measures[] = {
        &ST_UncertaintyMeasureWithUnit::descriptor(), &ST_PlaneAngleMeasureWithUnit::descriptor(),
        &ST_LengthMeasureWithUnit::descriptor(),      &ST_AreaMeasureWithUnit::descriptor(),
        &ST_VolumeMeasureWithUnit::descriptor(),      &ST_MassMeasureWithUnit::descriptor(),
        &ST_SldAngleMeasureWithUnit::descriptor()};
    const FH_CatDesc desc = record->name();
    for (const FH_CatDesc* measure : measures)
        if (desc.match(measure->long_name()))
            return static_cast<ST_MeasureWithUnit*>(record);
    return nullptr;
}
