#pragma once
// Cartesian transformation operators (2D and 3D): read and written, not converted.

#include "entities/st_point.h"

class ST_CartTrnsOpNode : public ST_RecNode {
public:
    static BL_Free_Store& free_store();
    void debug(BL_OStream& out) const override;

    ST_DirectionNode* axis1 = nullptr;
    ST_DirectionNode* axis2 = nullptr;
    ST_PointNode* local_origin = nullptr;
    double scale = 1.0;
    // A "$" scale (optional in the schema) reads as 1.0 and is written "$" again.
    int scale_unset = 0;

protected:
    void read_common(ST_StrToken& token, ST_NodeChart& chart);
    void write_common(BL_OStream& out, ST_NodeChart& chart);
};

class ST_CartTrnsOp2DNode : public ST_CartTrnsOpNode {
    ST_ENTITY_CLASS(ST_CartTrnsOp2DNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
};

class ST_CartTrnsOp3DNode : public ST_CartTrnsOpNode {
    ST_ENTITY_CLASS(ST_CartTrnsOp3DNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    ST_DirectionNode* axis3 = nullptr;
};
