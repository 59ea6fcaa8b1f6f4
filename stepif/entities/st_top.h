#pragma once
// Topology: shells, faces, face bounds, loops, oriented edges, edges and vertices.

#include "entities/st_point.h"
#include "entities/st_surface.h"
#include "fh_curve.h"

#include <memory>

class ST_AdvancedFace;

// " ( #a, #b )" for a list of nodes of any record class.
template <class T>
void st_write_node_list(BL_OStream& out, const ST_NodeChart& chart, const Cltn<T*>& list)
{
    Cltn<ST_RecNode*> records{Ptr_obj_hndlr()};
    for (T* node : list)
        records.add(node);
    st_write_ref_list(out, chart, records);
}

// " .T." or " .F.".
void st_write_logical(BL_OStream& out, int value);

// The shell interface of CLOSED_SHELL and ORIENTED_CLOSED_SHELL.
class ST_ShellBase : public ST_RecNode {
public:
    virtual int orientation() const { return 1; }
    virtual void add_face(ST_AdvancedFace* face) = 0;
    virtual int face_count() const = 0;
    virtual void faces(BL_Array<ST_AdvancedFace*>& out) const = 0;
    // The body whose link set it.
    ST_RecNode* owner = nullptr;
};

// The shell of a record reached by reference: null for null; a record that
// is no shell posts BL_MALFORMED_PTR.
ST_ShellBase* st_shell_of(ST_RecNode* node);

// CLOSED_SHELL, also read from OPEN_SHELL records (written CLOSED_SHELL).
class ST_ShellNode : public ST_ShellBase {
    ST_ENTITY_CLASS(ST_ShellNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    // Every face of the list gets this shell as its owner.
    void link(ST_NodeChart& chart) override;
    void add_face(ST_AdvancedFace* face) override { face_list.add(face); }
    int face_count() const override { return face_list.n_obj(); }
    void faces(BL_Array<ST_AdvancedFace*>& out) const override;
    Cltn<ST_AdvancedFace*> face_list{Ptr_obj_hndlr()};
};

// ORIENTED_CLOSED_SHELL: forwards the shell operations to its closed shell.
class ST_OrientedClosedShellNode : public ST_ShellBase {
    ST_ENTITY_CLASS(ST_OrientedClosedShellNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    // ( 'NONE', *, #closed_shell_element, .T. ), so that the bodies that refer
    // to it stay whole when a read chart is written.
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    void link(ST_NodeChart& chart) override;
    int orientation() const override { return orientation_flag; }
    void add_face(ST_AdvancedFace* face) override;
    int face_count() const override { return closed_shell_element ? closed_shell_element->face_count() : 0; }
    void faces(BL_Array<ST_AdvancedFace*>& out) const override;
    ST_OrientedClosedShellNode* oriented_shell() { return this; }
    ST_ShellNode* closed_shell_element = nullptr;
    int orientation_flag = -1;
};

class ST_VertexNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_VertexNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    ST_PointNode* vertex_geometry = nullptr;
};

class ST_EdgeNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_EdgeNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    // For a straight edge: the vertices lie along the line (an assertion
    // otherwise) and the answer is 1; 0 for other curves.
    int sanity() const override;
    // The edge as a B-spline from edge_start to edge_end, whatever the sense
    // (made between the ends in the curve's direction, then turned round when
    // same_sense is 0). A curve without curve view or framework curve posts
    // ST_UNSUPPORTED_CURVE_TYPE; a missing vertex or point BL_MALFORMED_PTR.
    FH_Bs3Curve curve() const;
    ST_VertexNode* edge_start = nullptr;
    ST_VertexNode* edge_end = nullptr;
    // The curve view of the geometry record, null when its class carries none
    // (the record is then still kept and written). A geometry record that is
    // no curve at all posts BL_MALFORMED_PTR when read.
    ST_Curve3D* edge_geometry = nullptr;
    ST_RecNode* edge_geometry_node = nullptr;
    int same_sense = 1;
};

class ST_OrientedEdge : public ST_RecNode {
    ST_ENTITY_CLASS(ST_OrientedEdge)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    // The edge's curve, turned round when the orientation is 0.
    FH_Bs3Curve curve() const;
    ST_VertexNode* edge_start() const { return edge_element ? edge_element->edge_start : nullptr; }
    ST_VertexNode* edge_end() const { return edge_element ? edge_element->edge_end : nullptr; }
    ST_EdgeNode* edge_element = nullptr;
    int orientation = 1;
};

class ST_LoopBase : public ST_RecNode {
public:
    // One B-spline per edge of the loop, in loop order.
    virtual BL_Array<FH_Bs3Curve> curves() const = 0;
};

// The loop of a record reached by reference (EDGE_LOOP, POLY_LOOP); a record
// of another entity posts BL_MALFORMED_PTR.
ST_LoopBase* st_loop_of(ST_RecNode* node);

class ST_LoopNode : public ST_LoopBase {
    ST_ENTITY_CLASS(ST_LoopNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    // A missing edge posts BL_MALFORMED_PTR.
    BL_Array<FH_Bs3Curve> curves() const override;
    Cltn<ST_OrientedEdge*> edge_list{Ptr_obj_hndlr()};
};

class ST_PolyLoopNode : public ST_LoopBase {
    ST_ENTITY_CLASS(ST_PolyLoopNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    // Segments p1-p2, ..., pn-p1 (lines over the parameters 0 to 1); fewer
    // than three points is an assertion, a missing point posts BL_MALFORMED_PTR.
    BL_Array<FH_Bs3Curve> curves() const override;
    Cltn<ST_PointNode*> polygon{Ptr_obj_hndlr()};
};

// VERTEX_LOOP: the loop of a face bounded at a single point (a sphere's
// pole, a cone's apex); it has no edge.
class ST_VertexLoopNode : public ST_LoopBase {
    ST_ENTITY_CLASS(ST_VertexLoopNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    // None: the loop has no edge.
    BL_Array<FH_Bs3Curve> curves() const override { return BL_Array<FH_Bs3Curve>(); }
    ST_VertexNode* loop_vertex = nullptr;
};

// FACE_BOUND, also read from FACE_OUTER_BOUND records; written FACE_OUTER_BOUND
// when the outer flag is set (by the export, or by reading a FACE_OUTER_BOUND).
class ST_FaceBound : public ST_RecNode {
    ST_ENTITY_CLASS(ST_FaceBound)
public:
    static FH_CatDesc& outer_descriptor();
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    ST_LoopBase* bound = nullptr;
    int orientation = 1;
    int outer = 0;
};

// ADVANCED_FACE, also read from FACE_SURFACE records (written ADVANCED_FACE).
class ST_AdvancedFace : public ST_RecNode {
    ST_ENTITY_CLASS(ST_AdvancedFace)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    ST_ShellBase* owner = nullptr;
    Cltn<ST_FaceBound*> bounds{Ptr_obj_hndlr()};
    // The surface view of the geometry record, null when its class carries none.
    ST_Surface3D* face_geometry = nullptr;
    ST_RecNode* face_geometry_node = nullptr;
    int same_sense = 1;
};
