#pragma once
// Points, directions, vectors and lines.

#include "entities/st_geomview.h"
#include "entities/st_recnode.h"
#include "fh_geom.h"

// The next parenthesised list of one to three reals (missing ones 0.0);
// `count` tells how many the record gave. A missing list, an empty one, more
// than three values or a nested list post BL_NOT_A_REAL.
FH_Pt3 read_xyz(ST_StrToken& token, int& count);
// " x, y, z" with the framework's real output; " x, y" for a 2D value.
BL_String xyz_text(double x, double y, double z, int count = 3);

class ST_PointNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_PointNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    FH_Pt3& coords() { return coords_; }
    const FH_Pt3& coords() const { return coords_; }
    void scale(double factor) { coords_ = coords_ * factor; }
    void apply_to_position(const FH_Transf& transf) { coords_ = transf.apply(coords_); }
    // Coordinates the record gives (2 for a point of a parameter space); a
    // point made on export has 3.
    int dimension() const { return dimension_; }

private:
    FH_Pt3 coords_;
    int dimension_ = 3;
};

class ST_DirectionNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_DirectionNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    FH_Pt3& ratios() { return ratios_; }
    const FH_Pt3& ratios() const { return ratios_; }
    void apply_to_unitvec(const FH_Transf& transf) { ratios_ = transf.matrix().apply(ratios_); }
    int dimension() const { return dimension_; }

private:
    FH_Pt3 ratios_;
    int dimension_ = 3;
};

class ST_VectorNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_VectorNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    // Magnitude times the orientation's ratios ((0, 0, 0) without orientation).
    FH_Pt3 vector() const;
    // Export: magnitude |v| and a new DIRECTION of v normalised.
    void build(ST_NodeChart& chart, const FH_Pt3& v);
    void scale(double factor) { magnitude *= factor; }
    void apply_to_scalar(const FH_Transf& transf) { magnitude *= transf.scale(); }

    double magnitude = 0.0;
    ST_DirectionNode* orientation = nullptr;
};

class ST_LineNode : public ST_RecNode, public ST_Curve3D {
    ST_ENTITY_CLASS(ST_LineNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int curve_kind() const override { return 0; }
    // FH_Line(point, magnitude x ratios); posts BL_MALFORMED_PTR without point or vector.
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;
    ST_RecNode* rec_node() override { return this; }
    // Export: a new CARTESIAN_POINT and a new VECTOR from the line.
    void build(ST_NodeChart& chart, const FH_Line& line);

    ST_PointNode* pnt = nullptr;
    ST_VectorNode* dir = nullptr;
};

// The record's name as written by the geometry and topology records.
inline constexpr const char* st_none_name = " 'NONE',";
