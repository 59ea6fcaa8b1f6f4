#pragma once
// Measures with units: a value and the unit it is counted in.

#include "entities/st_units.h"

class ST_MeasureWithUnit : public ST_RecNode {
public:
    // The measure as a length in metres / as a plane angle in radians; the
    // base reports an assertion and answers -1.0.
    virtual double length_value() const;
    virtual double plane_angle_value() const;

    // Typed value ("LENGTH_MEASURE" and the like, or a bare real) and the unit
    // reference; the record name stays null.
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    // " ( " typed value "( v ), #unit)" and ";" and a line end.
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;

    double value = 0.0;
    ST_UnitView* unit = nullptr;

protected:
    // "LENGTH_MEASURE" and the like.
    virtual const char* value_type() const = 0;
    // What follows the unit reference before ")" (the uncertainty's texts).
    virtual void write_tail(BL_OStream&) {}
    // Asserts the unit is there.
    const ST_UnitView& unit_of_measure() const;
};

class ST_UncertaintyMeasureWithUnit : public ST_MeasureWithUnit {
    ST_ENTITY_CLASS(ST_UncertaintyMeasureWithUnit)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    // Name and description are kept as texts (their quotes taken off) and
    // written quoted once.
    BL_String description_name{"NONE"};
    BL_String description{"NONE"};

protected:
    const char* value_type() const override { return "LENGTH_MEASURE"; }
    void write_tail(BL_OStream& out) override;
};

class ST_LengthMeasureWithUnit : public ST_MeasureWithUnit {
    ST_ENTITY_CLASS(ST_LengthMeasureWithUnit)
public:
    double length_value() const override { return value * unit_of_measure().length_factor(); }

protected:
    const char* value_type() const override { return "LENGTH_MEASURE"; }
};

class ST_PlaneAngleMeasureWithUnit : public ST_MeasureWithUnit {
    ST_ENTITY_CLASS(ST_PlaneAngleMeasureWithUnit)
public:
    double plane_angle_value() const override { return value * unit_of_measure().angle_factor(); }

protected:
    const char* value_type() const override { return "PLANE_ANGLE_MEASURE"; }
};

#define ST_PLAIN_MEASURE(cls, type)                                       \
    class cls : public ST_MeasureWithUnit {                               \
        ST_ENTITY_CLASS(cls)                                              \
    protected:                                                            \
        const char* value_type() const override { return type; }          \
    };
ST_PLAIN_MEASURE(ST_AreaMeasureWithUnit, "AREA_MEASURE")
ST_PLAIN_MEASURE(ST_VolumeMeasureWithUnit, "VOLUME_MEASURE")
ST_PLAIN_MEASURE(ST_MassMeasureWithUnit, "MASS_MEASURE")
ST_PLAIN_MEASURE(ST_SldAngleMeasureWithUnit, "SOLID_ANGLE_MEASURE")
#undef ST_PLAIN_MEASURE

// The record as a measure with unit; null for null or a record of another entity.
ST_MeasureWithUnit* st_measure_of(ST_RecNode* record);
