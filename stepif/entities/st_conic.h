#pragma once
// The conics: CIRCLE, ELLIPSE, HYPERBOLA and PARABOLA, each on an
// AXIS2_PLACEMENT_3D, or, as the curve of a pcurve in a surface's parameter
// space, on an AXIS2_PLACEMENT_2D.

#include "entities/st_curve.h"
#include "entities/st_placement.h"
#include "fh_curve.h"

// What the conics share: the position and the reals that follow it.
class ST_ConicNode : public ST_RecNode, public ST_Curve3D {
public:
    // The position is either placement; any other record posts BL_MALFORMED_PTR.
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    // " ( 'NONE', #position, r1, r2 ) ;" with as many reals as the class has.
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    ST_RecNode* rec_node() override { return this; }

    // The placement that was read or made: one of the two, the other null.
    ST_RecNode* position_record() const;

    ST_Axis2Placement3DNode* position = nullptr;
    // A conic in a parameter space; it is read and written but has no
    // framework curve.
    ST_Axis2Placement2DNode* position_2d = nullptr;

protected:
    // The class's reals in file order.
    virtual int n_reals() const = 0;
    virtual double& real(int i) = 0;
    double real_value(int i) const { return const_cast<ST_ConicNode*>(this)->real(i); }
    // The position's frame (x, y, z rows; orthonormal, defaults for missing
    // directions); posts BL_MALFORMED_PTR without position, and
    // ST_UNSUPPORTED_CURVE_TYPE for a conic on a 2D placement.
    FH_Transf frame() const;
    // Posts ST_UNSUPPORTED_CURVE_TYPE when the value is not positive.
    void require_positive(double value, const char* what) const;
    // Export: a new placement at the centre with the axis and the reference direction.
    void place(ST_NodeChart& chart, const FH_Pt3& centre, const FH_Pt3& axis, const FH_Pt3& ref);
};

class ST_CircleNode : public ST_ConicNode {
    ST_ENTITY_CLASS(ST_CircleNode)
public:
    int curve_kind() const override { return 1; }
    // FH_Ellipse(C, Z, radius X, 1).
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;
    // Export: radius = the major-axis length; the placement at the centre with
    // the normal as given and the major axis normalised.
    void from_fh_ellipse(ST_NodeChart& chart, const FH_Ellipse& ellipse);

    double radius = 0.0;

protected:
    int n_reals() const override { return 1; }
    double& real(int) override { return radius; }
};

class ST_EllipseNode : public ST_ConicNode {
    ST_ENTITY_CLASS(ST_EllipseNode)
public:
    int curve_kind() const override { return 2; }
    // The longer semi-axis becomes the major-axis vector (along X, or along Y
    // when semi_axis_2 is longer); the ratio never exceeds 1.
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;
    // Export: semi_axis_1 = the major-axis length, semi_axis_2 = that length
    // times the ratio; the placement as for the circle.
    void from_fh_ellipse(ST_NodeChart& chart, const FH_Ellipse& ellipse);

    double semi_axis_1 = 0.0;
    double semi_axis_2 = 0.0;

protected:
    int n_reals() const override { return 2; }
    double& real(int i) override { return i == 0 ? semi_axis_1 : semi_axis_2; }
};

class ST_HyperbolaNode : public ST_ConicNode {
    ST_ENTITY_CLASS(ST_HyperbolaNode)
public:
    int curve_kind() const override { return 12; }
    // FH_Hyperbola(C, Z, semi_axis X, semi_imag_axis Y).
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;

    double semi_axis = 0.0;
    double semi_imag_axis = 0.0;

protected:
    int n_reals() const override { return 2; }
    double& real(int i) override { return i == 0 ? semi_axis : semi_imag_axis; }
};

class ST_ParabolaNode : public ST_ConicNode {
    ST_ENTITY_CLASS(ST_ParabolaNode)
public:
    int curve_kind() const override { return 16; }
    // FH_Parabola(location, ref_direction, axis x ref_direction, focal_dist),
    // the directions as stored (not normalised); (0, 0, 1) and (1, 0, 0)
    // for a placement without them.
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;

    double focal_dist = 0.0;

protected:
    int n_reals() const override { return 1; }
    double& real(int) override { return focal_dist; }
};
