#pragma once
// The free-form curves: BEZIER_CURVE, B_SPLINE_CURVE_WITH_KNOTS, the
// quasi-uniform and uniform curves as simple records, and the complex
// RATIONAL_B_SPLINE_CURVE instance with its components B_SPLINE_CURVE,
// B_SPLINE_CURVE_WITH_KNOTS, QUASI_UNIFORM_CURVE and RATIONAL_B_SPLINE_CURVE.

#include "entities/st_bspline_common.h"
#include "entities/st_complexnode.h"
#include "entities/st_curve.h"
#include "fh_curve.h"

// The B_SPLINE_CURVE attributes after the name.
struct ST_BsplineCurveData {
    int degree = 0;
    Cltn<ST_PointNode*> control_points{Ptr_obj_hndlr()};
    int curve_form = 4;
    int closed = 0;
    int self_intersect = 0;

    // Degree, control points (unset ones refused), form, closed flag,
    // self-intersect flag.
    void read(ST_StrToken& token, ST_NodeChart& chart);
    // " d, ( #a, #b ), .FORM., .T.," (up to the closed flag with its comma).
    void write_head(BL_OStream& out, const ST_NodeChart& chart) const;
    // Export: degree, closed flag and new point records from the curve;
    // form unspecified, self-intersect 0.
    void from_fh_curve(ST_NodeChart& chart, const FH_Bs3Curve& curve);
    void debug(BL_OStream& out) const;
};

// B_SPLINE_CURVE_WITH_KNOTS as a simple record. Reading checks degree,
// points and knots against each other (ST_INCONS_SPLINE_CURVE_DATA).
class ST_BsplineCurveNode : public ST_Curve3DNode {
    ST_ENTITY_CLASS(ST_BsplineCurveNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int curve_kind() const override { return 5; }
    // A new FH_Bs3Curve: end multiplicities lowered by one, weights 1.
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;
    // Export of a non-rational framework curve.
    void from_fh_curve(ST_NodeChart& chart, const FH_Bs3Curve& curve);

    ST_BsplineCurveData data;
    Cltn<int> multiplicities;
    Cltn<double> knots;
    int knot_type = 3;
};

// BEZIER_CURVE, QUASI_UNIFORM_CURVE and UNIFORM_CURVE: the B_SPLINE_CURVE
// attributes; the knots are implied. Reading refuses fewer points than
// degree + 1 (ST_INCONS_SPLINE_CURVE_DATA).
class ST_ImpliedKnotsCurveNode : public ST_Curve3DNode {
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    // " ( 'NONE', d, ( #a, #b ), .FORM., .F.,.F. ) ;".
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;

    ST_BsplineCurveData data;
};

// BEZIER_CURVE: read and written, never converted.
class ST_BezierCurveNode : public ST_ImpliedKnotsCurveNode {
    ST_ENTITY_CLASS(ST_BezierCurveNode)
public:
    int curve_kind() const override { return 15; }
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;
};

class ST_QuasiUniformCurveNode : public ST_ImpliedKnotsCurveNode {
    ST_ENTITY_CLASS(ST_QuasiUniformCurveNode)
public:
    int curve_kind() const override { return 19; }
    // A new FH_Bs3Curve on knots 0 .. n - degree, ends of framework
    // multiplicity degree, inner ones 1.
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;
};

class ST_UniformCurveNode : public ST_ImpliedKnotsCurveNode {
    ST_ENTITY_CLASS(ST_UniformCurveNode)
public:
    int curve_kind() const override { return 23; }
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;
};

// The complex instance RATIONAL_B_SPLINE_CURVE (a record that stands for it;
// its components are attached to it).
class ST_RationalBSpineCurveNode : public ST_ComplexRecNode, public ST_Curve3D {
    ST_ENTITY_CLASS(ST_RationalBSpineCurveNode)
public:
    int curve_kind() const override { return 6; }
    // From the B_SPLINE_CURVE, the knot source (B_SPLINE_CURVE_WITH_KNOTS or
    // QUASI_UNIFORM_CURVE) and the RATIONAL_B_SPLINE_CURVE components; a
    // missing one posts ST_UNSUPPORTED_CURVE_TYPE, data that do not fit
    // together ST_INCONS_SPLINE_CURVE_DATA.
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;
    ST_RecNode* rec_node() override { return this; }
    // Export of a rational framework curve: the components B_SPLINE_CURVE,
    // B_SPLINE_CURVE_WITH_KNOTS, RATIONAL_B_SPLINE_CURVE, CURVE,
    // BOUNDED_CURVE, REPRESENTATION_ITEM, GEOMETRIC_REPRESENTATION_ITEM in
    // this order.
    void from_fh_curve(ST_NodeChart& chart, const FH_Bs3Curve& curve);
};

// B_SPLINE_CURVE component.
class ST_BspBaseCurveNode : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_BspBaseCurveNode)
public:
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    void from_fh_curve(ST_NodeChart& chart, const FH_Bs3Curve& curve) { data.from_fh_curve(chart, curve); }

    ST_BsplineCurveData data;
};

// B_SPLINE_CURVE_WITH_KNOTS component.
class ST_BspCrvKnots : public ST_ComplexComponent, public ST_KnotVecSpecifier {
    ST_ENTITY_CLASS(ST_BspCrvKnots)
public:
    // Multiplicities (each at least 1), knots as many, knot type.
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    Cltn<int> multiplicities() const override { return multiplicities_; }
    Cltn<double> knots() const override { return knots_; }
    // Export: the record knots of the curve; knot type unspecified.
    void from_fh_curve(ST_NodeChart& chart, const FH_Bs3Curve& curve);

    Cltn<int> multiplicities_;
    Cltn<double> knots_;
    int knot_type = 3;
};

// QUASI_UNIFORM_CURVE component: the knots follow from the degree and the
// number of distinct knots, which the conversion sets.
class ST_QuasiUniKnots : public ST_ComplexComponent, public ST_KnotVecSpecifier {
    ST_ENTITY_CLASS(ST_QuasiUniKnots)
public:
    // " QUASI_UNIFORM_CURVE ( ) ", so that the instance keeps its knot source.
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    Cltn<int> multiplicities() const override;
    Cltn<double> knots() const override;

    int degree = 0;
    int n_distinct = 0;
};

// RATIONAL_B_SPLINE_CURVE component: the weights.
class ST_BspCrvWts : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_BspCrvWts)
public:
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    void from_fh_curve(ST_NodeChart& chart, const FH_Bs3Curve& curve);

    Cltn<double> weights;
};
