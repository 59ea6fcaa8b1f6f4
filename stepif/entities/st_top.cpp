/*
 * Reads, writes and converts the boundary topology of a solid: shells hold faces, faces hold
 * bounds and a surface, bounds hold loops, and edge loops lead through oriented edges to edges,
 * vertices and points. Reading resolves references into pointers that may stay null, so the code
 * that walks them tests first. Curves are produced from the bottom up: an edge trims its geometry
 * between its vertices, the oriented edge may reverse that copy, and the loop collects the results
 * in list order. The link step comes after reading, as it walks the face lists to set each face's
 * owner.
 */
#include "entities/st_top.h"

#include "entities/st_curve.h"
#include "entities/st_nodechart.h"

#include <utility>

ST_ENTITY_DEFINE(ST_ShellNode, st_entity_factory(), "CLOSED_SHELL", "CLSSHL", nullptr)
ST_ENTITY_ALSO(ST_ShellNode, open, st_entity_factory(), "OPEN_SHELL", "OPNSHL", nullptr)
ST_ENTITY_DEFINE(ST_OrientedClosedShellNode, st_entity_factory(), "ORIENTED_CLOSED_SHELL", "ORCLSH", nullptr)
ST_ENTITY_DEFINE(ST_AdvancedFace, st_entity_factory(), "ADVANCED_FACE", "ADVFC", nullptr)
ST_ENTITY_ALSO(ST_AdvancedFace, surface, st_entity_factory(), "FACE_SURFACE", "FCSRF", nullptr)
ST_ENTITY_DEFINE(ST_FaceBound, st_entity_factory(), "FACE_BOUND", "FCBND", nullptr)
ST_ENTITY_DEFINE(ST_LoopNode, st_entity_factory(), "EDGE_LOOP", "EDGLP", nullptr)
ST_ENTITY_DEFINE(ST_PolyLoopNode, st_entity_factory(), "POLY_LOOP", "PLYLP", nullptr)
ST_ENTITY_DEFINE(ST_VertexLoopNode, st_entity_factory(), "VERTEX_LOOP", "VRTLP", nullptr)
ST_ENTITY_DEFINE(ST_OrientedEdge, st_entity_factory(), "ORIENTED_EDGE", "ORNEDG", nullptr)
ST_ENTITY_DEFINE(ST_EdgeNode, st_entity_factory(), "EDGE_CURVE", "EDGCRV", nullptr)
ST_ENTITY_DEFINE(ST_VertexNode, st_entity_factory(), "VERTEX_POINT", "VRTPNT", nullptr)
ST_VIEW_OF(ST_ShellBase, ST_ShellNode)
ST_VIEW_OF(ST_ShellBase, ST_OrientedClosedShellNode)
ST_VIEW_OF(ST_LoopBase, ST_LoopNode)
ST_VIEW_OF(ST_LoopBase, ST_PolyLoopNode)
ST_VIEW_OF(ST_LoopBase, ST_VertexLoopNode)

FH_CatDesc& ST_FaceBound::outer_descriptor()
{
    static FH_CatDesc desc("FACE_OUTER_BOUND", "FCOTBN", nullptr);
    return desc;
}

namespace {

// Outer bounds share the class of plain bounds and differ by the outer flag, which is set here at
// creation because read does not set it.
FH_Object* create_outer_bound()
{
    ST_FaceBound* bound = new ST_FaceBound;
    if (bound)
        bound->outer = 1;
    return bound;
}

FH_ObjRslv outer_bound_registration(st_entity_factory(), ST_FaceBound::outer_descriptor(), &create_outer_bound);

std::string record_text(const ST_RecNode* node)
{
    return "#" + std::to_string(node->instance_number());
}

// A null record gives a null view without a message, since a reference may be absent; a record of
// a class without this view is an error that names the record and the expected kind.
template <class View>
View* view_or_refuse(ST_RecNode* node, const char* what)
{
    if (!node)
        return nullptr;
    View* view = st_view_table<View>::of(node);
    if (!view)
        BL_Error::post("BL_MALFORMED_PTR", record_text(node) + " is no " + what);
    return view;
}

// The record standing for a referenced curve; a complex instance is claimed
// as a RATIONAL_B_SPLINE_CURVE (made once) when that class carries a curve view.
ST_RecNode* edge_curve_node_of(ST_RecNode* node, ST_NodeChart& chart)
{
    static FH_CatDesc rational_curve("RATIONAL_B_SPLINE_CURVE");
    return st_geometry_node_of<ST_Curve3D>(node, chart, rational_curve);
}

void write_head(ST_RecNode& node, const char* keyword, BL_OStream& out, ST_NodeChart& chart)
{
    // The qualified call runs the base version directly. A plain node.write would dispatch to the
    // derived write, which calls write_head again, without end.
    node.ST_RecNode::write(out, chart);
    out << " " << keyword << " (" << st_none_name;
}

void debug_sense(BL_OStream& out, int forward)
{
    out << (forward ? " FORWARD" : " REVERSED");
}

// The edge is passed only so that the message can name it. A missing vertex and a vertex without a
// point give the same error.
FH_Pt3 vertex_point(const ST_VertexNode* vertex, const ST_RecNode* edge)
{
    if (!vertex || !vertex->vertex_geometry)
        BL_Error::post("BL_MALFORMED_PTR", "edge " + record_text(edge) + " without a vertex point");
    return vertex->vertex_geometry->coords();
}

}  // namespace

// Knows two outcomes: zero is written as .F. and any other value as .T., so a caller whose flag
// has further values must reduce it first, as the oriented shell does with its comparison to 1.
void st_write_logical(BL_OStream& out, int value)
{
    out << (value ? " .T." : " .F.");
}

ST_ShellBase* st_shell_of(ST_RecNode* node)
{
    return view_or_refuse<ST_ShellBase>(node, "shell");
}

ST_LoopBase* st_loop_of(ST_RecNode* node)
{
    return view_or_refuse<ST_LoopBase>(node, "loop");
}

int ST_ShellNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    // The references are first gathered as plain records and then narrowed to faces one by one,
    // which keeps the file's order in face_list.
    Cltn<ST_RecNode*> list{Ptr_obj_hndlr()};
    st_read_ref_list(token, chart, list);
    for (ST_RecNode* face : list)
        face_list.add(st_node_as<ST_AdvancedFace>(face));
    return 1;
}

void ST_ShellNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_head(*this, descriptor().primary_name(), out, chart);
    st_write_node_list(out, chart, face_list);
    out << " ) ;\n";
}

void ST_ShellNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t";
    for (const ST_AdvancedFace* face : face_list)
        out << static_cast<const FH_Object*>(face) << " ";
    out << "\n";
}

void ST_ShellNode::link(ST_NodeChart&)
{
    // Sets the back pointer from face to shell. Null entries are skipped, and a face listed in two
    // shells keeps the one linked last.
    for (ST_AdvancedFace* face : face_list)
        if (face)
            face->owner = this;
}

void ST_ShellNode::faces(BL_Array<ST_AdvancedFace*>& out) const
{
    // Null entries are handed on as they are and faces are appended to what out already holds, so
    // the caller has to allow for both.
    for (ST_AdvancedFace* face : face_list)
        out.add(face);
}

int ST_OrientedClosedShellNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    // The value is taken and dropped to keep the token in step: in ( 'NONE', *, #20, .F. ) the
    // asterisk must go before #20 can be read as the shell.
    token.next();  // the derived face list
    closed_shell_element = st_node_as<ST_ShellNode>(st_read_ref(token, chart));
    orientation_flag = st_read_logical(token);
    return 1;
}

void ST_OrientedClosedShellNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_head(*this, descriptor().primary_name(), out, chart);
    out << " *,";
    st_write_ref(out, chart, closed_shell_element);
    out << ",";
    // Only a flag of exactly 1 counts as forward; every other value is written as .F. and printed
    // as REVERSED.
    st_write_logical(out, orientation_flag == 1);
    out << " ) ;\n";
}

void ST_OrientedClosedShellNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(closed_shell_element);
    debug_sense(out, orientation_flag == 1);
    out << "\n";
}

void ST_OrientedClosedShellNode::link(ST_NodeChart& chart)
{
    // The call is passed on, so the owner of the faces becomes the underlying shell and not this
    // oriented one.
    if (closed_shell_element)
        closed_shell_element->link(chart);
}

void ST_OrientedClosedShellNode::add_face(ST_AdvancedFace* face)
{
    // Faces are stored in the underlying shell alone, so without it there is nowhere to put one.
    if (!closed_shell_element)
        BL_Error::post("BL_MALFORMED_PTR", "oriented shell " + record_text(this) + " without its shell");
    closed_shell_element->add_face(face);
}

void ST_OrientedClosedShellNode::faces(BL_Array<ST_AdvancedFace*>& out) const
{
    // The faces come as the underlying shell lists them. The orientation is not applied to them,
    // so a caller that needs it has to read orientation_flag. Without a shell, out is left
    // unchanged.
    if (closed_shell_element)
        closed_shell_element->faces(out);
}

int ST_AdvancedFace::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    Cltn<ST_RecNode*> list{Ptr_obj_hndlr()};
    st_read_ref_list(token, chart, list);
    for (ST_RecNode* bound : list)
        bounds.add(st_node_as<ST_FaceBound>(bound));
    static FH_CatDesc rational_surface("RATIONAL_B_SPLINE_SURFACE");
    // A complex instance is replaced by the typed node claimed for it, so that faces sharing one
    // such surface also share its node.
    face_geometry_node = st_geometry_node_of<ST_Surface3D>(st_read_ref(token, chart), chart, rational_surface);
    // The node is kept next to the view because the view is null for a record whose class has
    // none. Unlike surface_of, this posts no error, so such a face can still be read.
    face_geometry = st_surface_view(face_geometry_node);
    same_sense = st_read_logical(token);
    return 1;
}

void ST_AdvancedFace::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_head(*this, descriptor().primary_name(), out, chart);
    st_write_node_list(out, chart, bounds);
    out << ",";
    // The view's own record comes first, which also covers a face whose face_geometry was set
    // without the node. Without a view the node from reading is written, so the reference is not
    // lost.
    st_write_ref(out, chart, face_geometry ? face_geometry->rec_node() : face_geometry_node);
    out << ",";
    st_write_logical(out, same_sense);
    out << " ) ;\n";
}

void ST_AdvancedFace::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t";
    for (const ST_FaceBound* bound : bounds)
        out << static_cast<const FH_Object*>(bound) << " ";
    out << "\n\t" << static_cast<const FH_Object*>(face_geometry_node) << "\n";
}

int ST_FaceBound::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    // The loop may be of any class with a loop view, which is why it goes through st_loop_of and
    // not through a cast to one node class.
    bound = st_loop_of(st_read_ref(token, chart));
    orientation = st_read_logical(token);
    return 1;
}

void ST_FaceBound::write(BL_OStream& out, ST_NodeChart& chart)
{
    // The keyword follows the outer flag, so a bound read as FACE_OUTER_BOUND is written under
    // that name again.
    write_head(*this, (outer ? outer_descriptor() : descriptor()).primary_name(), out, chart);
    st_write_ref(out, chart, bound);
    out << ",";
    st_write_logical(out, orientation);
    out << " ) ;\n";
}

void ST_FaceBound::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(bound);
    debug_sense(out, orientation);
    out << "\n";
}

int ST_LoopNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    Cltn<ST_RecNode*> list{Ptr_obj_hndlr()};
    st_read_ref_list(token, chart, list);
    for (ST_RecNode* edge : list)
        edge_list.add(st_node_as<ST_OrientedEdge>(edge));
    return 1;
}

void ST_LoopNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_head(*this, descriptor().primary_name(), out, chart);
    st_write_node_list(out, chart, edge_list);
    out << " ) ;\n";
}

void ST_LoopNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t";
    for (const ST_OrientedEdge* edge : edge_list)
        out << static_cast<const FH_Object*>(edge) << " ";
    out << "\n";
}

// The curves come in list order, each already turned by its oriented edge. Whether the end of one
// meets the start of the next is not checked here.
BL_Array<FH_Bs3Curve> ST_LoopNode::curves() const
{
    BL_Array<FH_Bs3Curve> list;
    for (const ST_OrientedEdge* edge : edge_list) {
        // A gap would leave the loop open, so a null entry is an error here and is not skipped as
        // it is when shells are linked.
        if (!edge)
            BL_Error::post("BL_MALFORMED_PTR", "edge loop " + record_text(this) + " with a missing edge");
        list.add(edge->curve());
    }
    return list;
}

int ST_VertexLoopNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    loop_vertex = st_node_as<ST_VertexNode>(st_read_ref(token, chart));
    return 1;
}

void ST_VertexLoopNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_head(*this, descriptor().primary_name(), out, chart);
    st_write_ref(out, chart, loop_vertex);
    out << " ) ;\n";
}

void ST_VertexLoopNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(loop_vertex) << "\n";
}

int ST_PolyLoopNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    Cltn<ST_RecNode*> list{Ptr_obj_hndlr()};
    st_read_ref_list(token, chart, list);
    for (ST_RecNode* point : list)
        polygon.add(st_node_as<ST_PointNode>(point));
    return 1;
}

void ST_PolyLoopNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_head(*this, descriptor().primary_name(), out, chart);
    st_write_node_list(out, chart, polygon);
    out << " ) ;\n";
}

void ST_PolyLoopNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t";
    for (const ST_PointNode* point : polygon)
        out << static_cast<const FH_Object*>(point) << " ";
    out << "\n";
}

BL_Array<FH_Bs3Curve> ST_PolyLoopNode::curves() const
{
    // Fewer than three points enclose no area: with two, the closing segment would run back over
    // the first.
    BL_ASSERT(polygon.n_obj() >= 3);
    BL_Array<FH_Bs3Curve> list;
    const int n = polygon.n_obj();
    for (int i = 0; i < n; ++i) {
        const ST_PointNode* from = polygon[i];
        // The remainder closes the polygon: with n = 4, i = 3 gives index 0, so the last segment
        // runs from the fourth point to the first and n points give n segments.
        const ST_PointNode* to = polygon[(i + 1) % n];
        if (!from || !to)
            BL_Error::post("BL_MALFORMED_PTR", "poly loop " + record_text(this) + " with a missing point");
        // The line starts at from and its vector is the whole difference, so parameter 0 is from
        // and 1 is to, which is why the domain is 0 to 1. From (1,0,0) to (3,0,0) the vector is
        // (2,0,0).
        const FH_Line segment(from->coords(), to->coords() - from->coords());
        list.add(FH_Bs3Curve::create(segment, FH_Domain(0.0, 1.0, 3)));
    }
    return list;
}

int ST_OrientedEdge::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    // Both values have to be taken off the token, or the edge reference would be read from an
    // asterisk. write puts two asterisks back in the same places.
    token.next();  // edge_start and edge_end are derived
    token.next();
    edge_element = st_node_as<ST_EdgeNode>(st_read_ref(token, chart));
    orientation = st_read_logical(token);
    return 1;
}

void ST_OrientedEdge::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_head(*this, descriptor().primary_name(), out, chart);
    out << " *, *,";
    st_write_ref(out, chart, edge_element);
    out << ",";
    st_write_logical(out, orientation);
    out << " ) ;\n";
}

void ST_OrientedEdge::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(edge_element);
    debug_sense(out, orientation);
    out << "\n";
}

FH_Bs3Curve ST_OrientedEdge::curve() const
{
    if (!edge_element)
        BL_Error::post("BL_MALFORMED_PTR", "oriented edge " + record_text(this) + " without its edge");
    // curve() returns by value, so reversing run leaves the edge alone; the neighbouring face can
    // use the same edge in the other direction.
    FH_Bs3Curve run = edge_element->curve();
    if (!orientation)
        run.reverse();
    return run;
}

int ST_EdgeNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    edge_start = st_node_as<ST_VertexNode>(st_read_ref(token, chart));
    edge_end = st_node_as<ST_VertexNode>(st_read_ref(token, chart));
    // The claimed node replaces a complex instance, so edges naming the same instance get the same
    // curve node.
    edge_geometry_node = edge_curve_node_of(st_read_ref(token, chart), chart);
    edge_geometry = st_curve_view(edge_geometry_node);
    // Three cases are told apart: a record with a curve view is used, a curve record without a
    // view is kept so that it can be written again, and anything else is an error. The second case
    // fails later, when curve() finds no geometry.
    if (edge_geometry_node && !edge_geometry && !st_is_curve_record(edge_geometry_node))
        BL_Error::post("BL_MALFORMED_PTR", "#" + std::to_string(edge_geometry_node->instance_number()) + " (" +
                                               edge_geometry_node->name().long_name() + ") is no curve");
    same_sense = st_read_logical(token);
    return 1;
}

void ST_EdgeNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_head(*this, descriptor().primary_name(), out, chart);
    st_write_ref(out, chart, edge_start);
    out << ",";
    st_write_ref(out, chart, edge_end);
    out << ",";
    st_write_ref(out, chart, edge_geometry ? edge_geometry->rec_node() : edge_geometry_node);
    out << ",";
    st_write_logical(out, same_sense);
    out << " ) ;\n";
}

void ST_EdgeNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(edge_start) << " "
        << static_cast<const FH_Object*>(edge_end) << "\n\t"
        << static_cast<const FH_Object*>(edge_geometry_node);
    debug_sense(out, same_sense);
    out << "\n";
}

FH_Bs3Curve ST_EdgeNode::curve() const
{
    // The vertices are fetched before the geometry is converted, so an edge with a missing point
    // reports that first.
    FH_Pt3 start = vertex_point(edge_start, this);
    FH_Pt3 end = vertex_point(edge_end, this);
    std::unique_ptr<FH_Curve3D> geometry = edge_geometry ? edge_geometry->make_fh_curve() : nullptr;
    // Covers both an edge with no curve view and a conversion that gives null.
    if (!geometry)
        BL_Error::post("ST_UNSUPPORTED_CURVE_TYPE", "edge " + record_text(this));
    // With same_sense false the geometry runs from the end vertex to the start vertex. For an edge
    // from A to B the points are swapped, the curve is cut from B to A, and the reversal below
    // turns it into A to B. Leaving out either step would break this: the result has to run from
    // edge_start to edge_end, because ST_OrientedEdge::curve applies its own orientation on top.
    if (!same_sense)
        std::swap(start, end);
    FH_Bs3Curve run = FH_Bs3Curve::create(*geometry, start, end);
    if (!same_sense)
        run.reverse();
    return run;
}

int ST_EdgeNode::sanity() const
{
    // Kind 0 is the straight line, which the cast to FH_Line below depends on. A result of 0 means
    // that the edge was not checked, not that it failed.
    if (!edge_geometry || edge_geometry->curve_kind() != 0)
        return 0;
    FH_Pt3 chord = vertex_point(edge_end, this) - vertex_point(edge_start, this);
    chord.normalize();
    const std::unique_ptr<FH_Curve3D> line = edge_geometry->make_fh_curve();
    // Turns the line's vector to the edge's direction. With vertices (0,0,0) and (0,5,0) the chord
    // is (0,1,0); a vector (0,-2,0) with same_sense false becomes (0,2,0), then (0,1,0) after
    // normalising, and the difference is 0.
    FH_Pt3 direction = static_cast<const FH_Line&>(*line).vector() * (same_sense ? 1.0 : -1.0);
    direction.normalize();
    // Both are unit vectors, so the tolerance limits the angle between them whatever the length of
    // the edge. An opposite direction gives a difference of 2 and fails.
    BL_ASSERT((chord - direction).norm() < 1e-10);
    return 1;
}

int ST_VertexNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    // The point is the only geometry a vertex keeps; if it stays null, the error comes when an
    // edge asks for its curve.
    vertex_geometry = st_node_as<ST_PointNode>(st_read_ref(token, chart));
    return 1;
}

void ST_VertexNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_head(*this, descriptor().primary_name(), out, chart);
    st_write_ref(out, chart, vertex_geometry);
    out << " ) ;\n";
}

void ST_VertexNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(vertex_geometry) << "\n";
}
