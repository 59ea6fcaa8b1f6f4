#pragma once
// Representation contexts: UNIVERSAL_REPRESENTATION_CONTEXT (the complex
// context instance as one node), its four components, DIMENSIONAL_EXPONENTS,
// and the default context an export writes.

#include "entities/st_meswithunit.h"

class ST_GeomRepContext : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_GeomRepContext)
public:
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    long dimension = 3;
};

class ST_GlobalUncertAsgnContext : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_GlobalUncertAsgnContext)
public:
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    // UNCERTAINTY_MEASURE_WITH_UNIT records, not owned; "$" entries kept as null.
    Cltn<ST_RecNode*> measures{Ptr_obj_hndlr()};
};

class ST_GlobalUnitAsgnContext : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_GlobalUnitAsgnContext)
public:
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    // The first unit (in list order) whose factor is not -1.0 gives it; 1.0
    // when none does. Empty ("$") entries are skipped.
    double length_factor() const { return first_factor(&ST_UnitView::length_factor); }
    double angle_factor() const { return first_factor(&ST_UnitView::angle_factor); }
    Cltn<ST_UnitView*> units{Ptr_obj_hndlr()};

private:
    double first_factor(double (ST_UnitView::*of_unit)() const) const;
};

class ST_RepContext : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_RepContext)
public:
    // Identifier and type are kept as texts (their quotes taken off), so a
    // context read and written again keeps them as they were.
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    BL_String identifier{"NONE"};
    BL_String type{"WORKASPACE"};
};

// PARAMETRIC_REPRESENTATION_CONTEXT ( ): the parameter-space context of the
// curves of a pcurve; it has no attributes.
class ST_ParamRepContext : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_ParamRepContext)
public:
    void write(BL_OStream& out, ST_NodeChart& chart) override;
};

class ST_UniversalRepContext : public ST_ComplexRecNode {
    ST_ENTITY_CLASS(ST_UniversalRepContext)
public:

    // Metres per length unit / radians per plane-angle unit, computed once
    // from the GLOBAL_UNIT_ASSIGNED_CONTEXT component; ST_INCONS_UNIT_CNTXT
    // without one.
    double length_factor();
    double angle_factor();
    const ST_GlobalUnitAsgnContext* unit_context() const;

    // The record as a universal context; null for null or another entity.
    static ST_UniversalRepContext* of(ST_RecNode* record);

    double length_factor_cache = -1.0;
    double angle_factor_cache = -1.0;

private:
    double factor(double& cache, double (ST_GlobalUnitAsgnContext::*of_units)() const);
};

class ST_DimensionalExponentsNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_DimensionalExponentsNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    // length, mass, time, electric current, thermodynamic temperature,
    // amount of substance, luminous intensity.
    double exponents[7] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

// The context node a representation keeps for its context reference: null
// for null; a record that is no complex instance, or already a universal
// context, itself; a complex instance gets one UNIVERSAL_REPRESENTATION_CONTEXT
// claimed for it (a context referenced twice gets one node).
ST_RecNode* context_node_of(ST_RecNode* node, ST_NodeChart& chart);

// Builds the default context into the chart (metre, radian, steradian,
// uncertainty 1e-6) and answers it. Installed as the chart's default-context
// maker.
ST_UniversalRepContext* build_default_context(ST_NodeChart& chart);
