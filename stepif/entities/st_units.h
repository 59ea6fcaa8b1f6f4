#pragma once
// Units: the unit view, the partial entities of unit complexes, the
// UNIVERSAL_NAMED_UNIT record that stands for a whole unit complex, the plain
// SI_UNIT record and the SI prefix factors.

#include "entities/st_complexnode.h"

// What a representation context or a measure asks of the unit it refers to.
class ST_UnitView {
public:
    virtual ~ST_UnitView() = default;
    // UNIVERSAL_NAMED_UNIT 10, SI_UNIT 6, CONVERSION_BASED_UNIT 7, LENGTH_UNIT 0, others 9.
    virtual int kind() const = 0;
    // Metres per unit; -1.0 for a unit that is no length unit. The base view
    // (partials that carry no factor) reports an assertion.
    virtual double length_factor() const;
    // Radians per unit; -1.0 for a unit that is no plane-angle unit.
    virtual double angle_factor() const;
    // The record that carries the view (null for a partial entity).
    virtual ST_RecNode* unit_record() { return nullptr; }
};

double si_prefix_factor(int prefix);

// The base of the partial entities of unit complexes.
class ST_UnitComponent : public ST_ComplexComponent, public ST_UnitView {
public:
    int kind() const override { return 9; }
};

class ST_NamedUnit : public ST_UnitComponent {
    ST_ENTITY_CLASS(ST_NamedUnit)
public:
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    // The DIMENSIONAL_EXPONENTS record, null for "*".
    ST_RecNode* dimensions = nullptr;
};

// Prefix (0..16, 16 none) and name (0..27) of an SI unit, shared by the
// partial entity and the plain record.
struct st_si_unit_data {
    int prefix = 16;
    int name = 25;
    void read(ST_StrToken& token);
    void write(BL_OStream& out) const;
    void debug(BL_OStream& out, const FH_Object* self) const;
};

class ST_SIUnitComp : public ST_UnitComponent {
    ST_ENTITY_CLASS(ST_SIUnitComp)
public:
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override { si.debug(out, this); }
    int kind() const override { return 6; }
    // The prefix factor; the name must be METRE (RADIAN for the angle), an
    // assertion otherwise.
    double length_factor() const override;
    double angle_factor() const override;
    st_si_unit_data si;
};

class ST_ConversionBasedUnit : public ST_UnitComponent {
    ST_ENTITY_CLASS(ST_ConversionBasedUnit)
public:
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int kind() const override { return 7; }
    // The conversion factor's length_value (plane_angle_value). A missing
    // factor, or one that is no measure with unit, posts BL_MALFORMED_PTR; a
    // unit defined through itself posts BL_MALFORMED_PTR too.
    double length_factor() const override;
    double angle_factor() const override;

    BL_String unit_name{""};
    ST_RecNode* conversion_factor = nullptr;

private:
    double factor(bool length) const;
    mutable bool busy_ = false;
};

#define ST_KIND_ONLY_UNIT(cls)                                          \
    class cls : public ST_UnitComponent {                               \
        ST_ENTITY_CLASS(cls)                                            \
    public:                                                             \
        void write(BL_OStream& out, ST_NodeChart& chart) override;      \
    };
ST_KIND_ONLY_UNIT(ST_LengthUnit)
ST_KIND_ONLY_UNIT(ST_PlaneAngleUnit)
ST_KIND_ONLY_UNIT(ST_SldAngleUnit)
ST_KIND_ONLY_UNIT(ST_MassUnit)
ST_KIND_ONLY_UNIT(ST_AreaUnit)
ST_KIND_ONLY_UNIT(ST_VolumeUnit)
#undef ST_KIND_ONLY_UNIT

// The plain SI_UNIT record: SI_UNIT ( dimensions, prefix, name ).
class ST_SIUnit : public ST_RecNode, public ST_UnitView {
    ST_ENTITY_CLASS(ST_SIUnit)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    // " ( *," prefix ", " name " );" with no line feed.
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override { si.debug(out, this); }
    int kind() const override { return 6; }
    // The prefix factor for METRE (RADIAN); -1.0 for a unit of another name,
    // which is no length (angle) unit.
    double length_factor() const override;
    double angle_factor() const override;
    ST_RecNode* unit_record() override { return this; }
    ST_RecNode* dimensions = nullptr;
    st_si_unit_data si;
};

// UNIVERSAL_NAMED_UNIT: a unit complex; its partial entities are attached to
// it under their entity names.
class ST_UniversalUnit : public ST_ComplexRecNode, public ST_UnitView {
    ST_ENTITY_CLASS(ST_UniversalUnit)
public:
    int kind() const override { return 10; }
    // -1.0 without a LENGTH_UNIT part; else the SI part's factor, else the
    // conversion part's, else 1.0. The angle likewise with PLANE_ANGLE_UNIT.
    double length_factor() const override;
    double angle_factor() const override;
    ST_RecNode* unit_record() override { return this; }
};

// The unit view of a referenced record: null for null; a plain SI_UNIT or a
// UNIVERSAL_NAMED_UNIT record itself; another complex instance gets a
// UNIVERSAL_NAMED_UNIT claimed for it (one per instance). Null for a record
// of any other entity (a derived unit, say): a context passes over it, and a
// measure without unit reports an assertion when its value is asked.
ST_UnitView* unit_view_of(ST_RecNode* record, ST_NodeChart& chart);

// Gives the record its three partial entities, attached in argument order.
void make_universal_unit(ST_UniversalUnit& record, ST_ComplexComponent* first, ST_ComplexComponent* second,
                         ST_ComplexComponent* third);
