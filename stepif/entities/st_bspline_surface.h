#pragma once
// B-spline and Bezier surfaces: BEZIER_SURFACE, B_SPLINE_SURFACE_WITH_KNOTS,
// the complex RATIONAL_B_SPLINE_SURFACE with its components (B_SPLINE_SURFACE,
// B_SPLINE_SURFACE_WITH_KNOTS, QUASI_UNIFORM_SURFACE, RATIONAL_B_SPLINE_SURFACE),
// and the simple QUASI_UNIFORM_SURFACE and UNIFORM_SURFACE records.
//
// The u direction is the first index of a control point grid: one row per u
// index, each row the points along v.

#include "entities/st_complexent.h"
#include "entities/st_point.h"
#include "entities/st_refgrid.h"
#include "entities/st_surface.h"
#include "fh_surface.h"

// The attributes every B-spline surface carries: degrees, control point
// grid, surface form (0 .. 10, the surface-form words), closed flags and
// self-intersect flag.
struct ST_BspSurfaceBody {
    // u degree, v degree, grid, form and the three flags from the token.
    void read(ST_StrToken& token, ST_NodeChart& chart);
    // " u, v, ( grid ), .FORM., .T., .T.," then the self-intersect flag as
    // ".T." when blank_before_last is 0 or " .T." otherwise.
    void write(BL_OStream& out, const ST_NodeChart& chart, int blank_before_last) const;
    void debug(BL_OStream& out) const;
    // The grid's number of columns; ST_INCONS_SPLINE_SURFACE_DATA for a
    // degree below 1 (or absurdly large), an empty or ragged grid or an unset
    // entry.
    int columns(const ST_RecNode& owner) const;
    // The control net with the weights (1 for each point without a weight grid);
    // ST_INCONS_SPLINE_SURFACE_DATA when the weight grid is not of the point
    // grid's shape.
    FH_4dCPnet net(const ST_RecNode& owner, const ST_RealGrid* weights) const;
    // Export: degrees, form 6, flags, and a new CARTESIAN_POINT per control point.
    void from_fh_surface(ST_NodeChart& chart, const FH_Bs3Surface& surface);

    int u_degree = 0;
    int v_degree = 0;
    ST_RefGrid<ST_PointNode> grid;
    int surface_form = 6;
    int u_closed = 0;
    int v_closed = 0;
    int self_intersect = 0;
};

// The two knot vectors of a surface in the file's convention (full end
// multiplicities), with the knot type (0 .. 3, the knot-type words).
class ST_KnotVec2Specifier {
public:
    Cltn<int> u_multiplicities() const { return u_mults_; }
    Cltn<int> v_multiplicities() const { return v_mults_; }
    Cltn<double> u_knots() const { return u_knots_; }
    Cltn<double> v_knots() const { return v_knots_; }
    int knot_type() const { return knot_type_; }

    // Empties the lists, then fills both vectors of a quasi-uniform surface of
    // degrees p and q with m and n distinct knots: 0 (multiplicity degree + 1),
    // 1 .. count - 2 (1 each), max(count - 1, 1) (degree + 1); knot type 1.
    void make_quasi_uniform(int p, int q, int m, int n);
    // The four lists and the knot type from the token.
    void read_knots(ST_StrToken& token);
    // The four lists, each " ( a, b )," (separator ", ") or " (a,b )," (","),
    // then the knot type " .WORD.".
    void write_knots(BL_OStream& out, const char* separator) const;
    void debug_knots(BL_OStream& out) const;
    // The framework sequences; ST_INCONS_SPLINE_SURFACE_DATA when knots and
    // multiplicities differ in number, a multiplicity is negative, or a
    // sequence does not carry rows x columns control points of its degree.
    FH_KnotSeq u_sequence(const ST_RecNode& owner, int degree, int rows) const;
    FH_KnotSeq v_sequence(const ST_RecNode& owner, int degree, int columns) const;
    // Export: knot type 3 and the sequences' knots with end multiplicities
    // raised by one.
    void from_fh_surface(const FH_Bs3Surface& surface);

private:
    Cltn<int> u_mults_;
    Cltn<int> v_mults_;
    Cltn<double> u_knots_;
    Cltn<double> v_knots_;
    int knot_type_ = 3;
};

// BEZIER_SURFACE: read and written, never converted.
class ST_BezierSurfaceNode : public ST_SurfaceNode {
    ST_ENTITY_CLASS(ST_BezierSurfaceNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 8; }
    // Posts ST_UNSUPPORTED_SURFACE_TYPE.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;

    ST_BspSurfaceBody body;
};

// B_SPLINE_SURFACE_WITH_KNOTS as a simple record.
class ST_BsplineSurfNode : public ST_SurfaceNode, public ST_KnotVec2Specifier {
    ST_ENTITY_CLASS(ST_BsplineSurfNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 6; }
    // A new FH_Bs3Surface (weights 1); inconsistent data posts
    // ST_INCONS_SPLINE_SURFACE_DATA.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;
    // Export of a non-rational surface.
    void from_fh_surface(ST_NodeChart& chart, const FH_Bs3Surface& surface);
    void build(ST_NodeChart& chart, const FH_Bs3Surface& surface) { from_fh_surface(chart, surface); }

    ST_BspSurfaceBody body;
};

// The complex RATIONAL_B_SPLINE_SURFACE instance.
class ST_RationalBSpineSurfNode : public ST_RecNode, public ST_Surface3D {
    ST_ENTITY_CLASS(ST_RationalBSpineSurfNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void link(ST_NodeChart& chart) override;
    int is_complex() const override { return 1; }
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 7; }
    // A new FH_Bs3Surface from the B_SPLINE_SURFACE, the knot source
    // (B_SPLINE_SURFACE_WITH_KNOTS, else QUASI_UNIFORM_SURFACE with knots made
    // anew) and the weights. ST_UNSUPPORTED_SURFACE_TYPE when a component is
    // missing; ST_INCONS_SPLINE_SURFACE_DATA for inconsistent data.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;
    ST_RecNode* rec_node() override { return this; }
    // Export of a rational surface: the components B_SPLINE_SURFACE,
    // B_SPLINE_SURFACE_WITH_KNOTS, RATIONAL_B_SPLINE_SURFACE, SURFACE,
    // BOUNDED_SURFACE, REPRESENTATION_ITEM, GEOMETRIC_REPRESENTATION_ITEM.
    void from_fh_surface(ST_NodeChart& chart, const FH_Bs3Surface& surface);
    void build(ST_NodeChart& chart, const FH_Bs3Surface& surface) { from_fh_surface(chart, surface); }
};

// Components of the complex instance.
class ST_BspBaseSurfNode : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_BspBaseSurfNode)
public:
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override { body.debug(out); }
    void from_fh_surface(ST_NodeChart& chart, const FH_Bs3Surface& surface) { body.from_fh_surface(chart, surface); }

    ST_BspSurfaceBody body;
};

class ST_BspSrfKnots : public ST_ComplexComponent, public ST_KnotVec2Specifier {
    ST_ENTITY_CLASS(ST_BspSrfKnots)
public:
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override { debug_knots(out); }
};

// Its knot lists stay empty until a conversion fills them.
class ST_QuasiUniSurf : public ST_ComplexComponent, public ST_KnotVec2Specifier {
    ST_ENTITY_CLASS(ST_QuasiUniSurf)
public:
    // " QUASI_UNIFORM_SURFACE ( ) ".
    void write(BL_OStream& out, ST_NodeChart& chart) override;
};

class ST_BspSrfWts : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_BspSrfWts)
public:
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    // Export: the weight of every control point, u-major.
    void from_fh_surface(const FH_Bs3Surface& surface);

    ST_RealGrid weights;
};

// QUASI_UNIFORM_SURFACE as a simple record: knots implied by degrees and grid.
class ST_QuasiUniformSurfaceNode : public ST_SurfaceNode, public ST_KnotVec2Specifier {
    ST_ENTITY_CLASS(ST_QuasiUniformSurfaceNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 11; }
    // A new FH_Bs3Surface with quasi-uniform knots (made anew on every call);
    // inconsistent data posts ST_INCONS_SPLINE_SURFACE_DATA.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;

    ST_BspSurfaceBody body;
};

// UNIFORM_SURFACE: read and written, never converted.
class ST_UniformSurfaceNode : public ST_SurfaceNode {
    ST_ENTITY_CLASS(ST_UniformSurfaceNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 18; }
    // Posts ST_UNSUPPORTED_SURFACE_TYPE.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;

    ST_BspSurfaceBody body;
};
