#pragma once
// The export's topology records: one subclass per model-node kind of the
// entity library's topology classes, each filling itself from the model node
// attached to it under the "kvoria node" marker. They are registered on the
// export factory, a registration line of their own that the export applet
// pushes onto the entity factory for the length of an export, so that the
// chart makes them for their six entity names.

#include "entities/st_brepshapenode.h"
#include "entities/st_top.h"
#include "fh_factory.h"

// The export factory (made on first use).
FH_AssemLine& kvst_export_line();
// The marker of the model node a record was made from, and of the item made
// for a model component.
const FH_Marker& kvst_node_marker();

class StKv_AccBodyNode : public ST_BodyNode {
    ST_ENTITY_CLASS(StKv_AccBodyNode)
public:
    // A CLOSED_SHELL of the records of the body's faces, in face order.
    void fetch(ST_NodeChart& chart) override;
};

class StKv_AccAdvancedFace : public ST_AdvancedFace {
    ST_ENTITY_CLASS(StKv_AccAdvancedFace)
public:
    // One bound per loop (the outer one written FACE_OUTER_BOUND), the sense
    // and the surface record.
    void fetch(ST_NodeChart& chart) override;
    // Bounds whose loop has no edges leave the face and the chart.
    void post_fetch(ST_NodeChart& chart) override;
};

class StKv_AccLoopNode : public ST_LoopNode {
    ST_ENTITY_CLASS(StKv_AccLoopNode)
public:
    void fetch(ST_NodeChart& chart) override;
};

class StKv_AccOrientedEdge : public ST_OrientedEdge {
    ST_ENTITY_CLASS(StKv_AccOrientedEdge)
public:
    void fetch(ST_NodeChart& chart) override;
};

class StKv_AccEdgeNode : public ST_EdgeNode {
    ST_ENTITY_CLASS(StKv_AccEdgeNode)
public:
    // The curve record and the records of the edge's vertices.
    void fetch(ST_NodeChart& chart) override;
    // An edge left without vertices gets one of its own at its curve's
    // parameter 0.0, at both ends.
    void post_fetch(ST_NodeChart& chart) override;
};

class StKv_AccVertexNode : public ST_VertexNode {
    ST_ENTITY_CLASS(StKv_AccVertexNode)
public:
    void fetch(ST_NodeChart& chart) override;
};
