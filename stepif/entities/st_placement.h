#pragma once
// Axis placements: AXIS1_PLACEMENT, AXIS2_PLACEMENT_2D, AXIS2_PLACEMENT_3D.

#include "entities/st_point.h"

#include <memory>

class ST_Axis1PlacementNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_Axis1PlacementNode)
public:
    // "$" for the axis makes a new DIRECTION (0, 0, 1) in the chart, so the
    // axis is never null after reading.
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;

    ST_PointNode* location = nullptr;
    ST_DirectionNode* axis = nullptr;
};

class ST_Axis2Placement2DNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_Axis2Placement2DNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;

    ST_PointNode* location = nullptr;
    ST_DirectionNode* ref_direction = nullptr;
};

class ST_Axis2Placement3DNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_Axis2Placement3DNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    // After reading: a missing direction is completed (not a chart record, so
    // the record is written back as read): a missing ref_direction becomes the
    // default reference direction for the axis (FH_Pt3::orthogonal), a missing
    // axis the z axis, or, when the ref_direction lies along z, a direction
    // orthogonal to the ref_direction.
    void link(ST_NodeChart& chart) override;

    // The placement's frame: rows x, y, z and the location. Always orthonormal:
    // the axis normalised (z when absent or zero), the ref_direction projected
    // onto the plane normal to the axis and normalised (the default reference
    // direction when absent, zero or along the axis), y = z x x; the origin when
    // the location is missing.
    FH_Transf& to_transf(FH_Transf& out) const;
    // Export: new point and direction records from the transform (axis = its
    // third row, ref_direction = its first row, location = its translation).
    void from_transf(ST_NodeChart& chart, const FH_Transf& transf);
    // Export: new point and direction records holding the values unchanged.
    void set_axes(ST_NodeChart& chart, const FH_Pt3& location, const FH_Pt3& axis, const FH_Pt3& ref_direction);
    void build(ST_NodeChart& chart, const FH_Pt3& loc, const FH_Pt3& ax, const FH_Pt3& ref)
    {
        set_axes(chart, loc, ax, ref);
    }

    ST_PointNode* location = nullptr;
    ST_DirectionNode* axis = nullptr;
    ST_DirectionNode* ref_direction = nullptr;

private:
    // Directions made by link, owned here (they are no records of the chart).
    std::unique_ptr<ST_DirectionNode> made_axis_;
    std::unique_ptr<ST_DirectionNode> made_ref_;
};
