/*
 * Numbers a body's faces, edges and vertices from 0 and answers queries by those numbers. The
 * constructor does the numbering in one walk: each new face goes to add_face, which orders its
 * loops and asks edge_index for the number of each edge, and that in turn numbers the edge's end
 * vertices. The accessors afterwards only read the finished tables. They fetch geometry from the
 * kernel on request and add one to an edge or vertex number, since the kernel's maps count from 1.
 */
#include "occt_topology.h"

#include "occt_bridge.h"
#include "occt_geometry.h"

#include "bl_error.h"

#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

// Two pairs stay in step: edges[i] describes edge_map(i + 1), and faces[i] describes
// face_shapes[i]. An entry added to one side alone would shift the numbers that follow.
struct occt_topology::impl {
    TopTools_IndexedMapOfShape face_map;  // faces as oriented in their shells
    TopTools_IndexedMapOfShape edge_map;
    TopTools_IndexedMapOfShape vertex_map;
    std::vector<TopoDS_Face> face_shapes;
    std::vector<occt_face> faces;
    std::vector<occt_edge> edges;

    // Finds the edge's number, or gives it the next one and records its ends. The lookup ignores
    // orientation, so both faces at a shared edge get the same number.
    int edge_index(const TopoDS_Edge& edge)
    {
        const int known = edge_map.FindIndex(edge);
        if (known)
            return known - 1;
        const int index = edge_map.Add(edge) - 1;
        TopoDS_Vertex first, last;
        // Start and end follow the edge's curve, whichever way the loop that met it first runs;
        // the coedge's forward flag carries the loop's direction.
        TopExp::Vertices(TopoDS::Edge(edge.Oriented(TopAbs_FORWARD)), first, last);
        occt_edge record;
        // Adding a vertex already in the map returns its old index, so a closed edge such as a
        // full circle gets start equal to end.
        record.start = first.IsNull() ? -1 : vertex_map.Add(first) - 1;
        record.end = last.IsNull() ? -1 : vertex_map.Add(last) - 1;
        edges.push_back(record);
        return index;
    }

    // The wire's edges in loop order, as the face uses them. The kernel's
    // wire explorer chains them through their vertices; a wire it cannot
    // chain whole (an edge without vertices) is taken in stored order.
    std::vector<TopoDS_Edge> loop_edges(const TopoDS_Wire& wire, const TopoDS_Face& face) const
    {
        std::vector<TopoDS_Edge> stored;
        for (TopoDS_Iterator it(wire); it.More(); it.Next())
            if (it.Value().ShapeType() == TopAbs_EDGE)
                stored.push_back(TopoDS::Edge(it.Value()));
        std::vector<TopoDS_Edge> chained;
        try {
            for (BRepTools_WireExplorer it(wire, face); it.More(); it.Next())
                chained.push_back(it.Current());
        } catch (const Standard_Failure&) {
            chained.clear();
        }
        // The chain can stop early without an exception: 3 edges chained out of 4 stored means the
        // stored list is used, so no edge is lost.
        return chained.size() == stored.size() ? chained : stored;
    }

    void add_face(const TopoDS_Face& face)
    {
        occt_face record;
        record.forward = face.Orientation() == TopAbs_REVERSED ? 0 : 1;
        TopoDS_Wire outer;
        try {
            outer = BRepTools::OuterWire(face);
        } catch (const Standard_Failure&) {
            // With no outer wire known, the first pass below takes nothing and the second takes
            // every loop, marked as not outer.
            outer.Nullify();
        }
        std::vector<TopoDS_Wire> wires;
        for (TopoDS_Iterator it(face); it.More(); it.Next())
            if (it.Value().ShapeType() == TopAbs_WIRE)
                wires.push_back(TopoDS::Wire(it.Value()));
        // The outer wire first, the others in the face's order.
        for (int pass = 0; pass < 2; ++pass)
            for (const TopoDS_Wire& wire : wires) {
                const bool is_outer = !outer.IsNull() && wire.IsSame(outer);
                // Pass 0 takes the outer wire and pass 1 the rest: wires stored as hole A, outer
                // B, hole C come out as B, A, C.
                if (is_outer != (pass == 0))
                    continue;
                occt_loop loop;
                loop.outer = is_outer ? 1 : 0;
                for (const TopoDS_Edge& edge : loop_edges(wire, face)) {
                    // Skipped before edge_index is called, so a degenerate edge uses up no number.
                    if (BRep_Tool::Degenerated(edge))
                        continue;
                    // A seam edge is met twice in one loop, once each way: the side of a full
                    // cylinder gives four coedges over three edges, two of them with the same
                    // index and opposite flags.
                    loop.coedges.push_back({edge_index(edge), edge.Orientation() == TopAbs_REVERSED ? 0 : 1});
                }
                record.loops.push_back(std::move(loop));
            }
        faces.push_back(std::move(record));
        face_shapes.push_back(face);
    }
};

occt_topology::occt_topology(const occt_shape& body)
{
    auto topology = std::make_shared<impl>();
    const TopoDS_Shape& shape = occt_unwrap(body);
    if (!shape.IsNull())
        for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
            const TopoDS_Face face = TopoDS::Face(it.Current());
            // A face met again, in either orientation, is dropped; the first one met sets the
            // orientation that is kept.
            if (topology->face_map.Contains(face))
                continue;
            topology->face_map.Add(face);
            topology->add_face(face);
        }
    impl_ = topology;
}

const std::vector<occt_face>& occt_topology::faces() const
{
    return impl_->faces;
}

const std::vector<occt_edge>& occt_topology::edges() const
{
    return impl_->edges;
}

int occt_topology::n_vertices() const
{
    // Vertices enter the map through the edges of loops, so one that lies on no numbered edge is
    // not counted.
    return impl_->vertex_map.Extent();
}

FH_Pt3 occt_topology::vertex_point(int vertex) const
{
    BL_ASSERT(vertex >= 0 && vertex < n_vertices());
    const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(impl_->vertex_map(vertex + 1)));
    return {p.X(), p.Y(), p.Z()};
}

std::unique_ptr<FH_Surface3D> occt_topology::face_surface(int face, int& reversed) const
{
    BL_ASSERT(face >= 0 && face < static_cast<int>(impl_->faces.size()));
    reversed = 0;
    const TopoDS_Face& shape = impl_->face_shapes[static_cast<std::size_t>(face)];
    try {
        TopLoc_Location location;
        // Looks for a surface before the bounds are asked for; a face can exist without one.
        if (BRep_Tool::Surface(shape, location).IsNull())
            return nullptr;
        double u1 = 0.0, u2 = 0.0, v1 = 0.0, v2 = 0.0;
        // The face's extent in the surface's parameters gives finite limits to a surface that is
        // itself unbounded, such as a plane.
        BRepTools::UVBounds(shape, u1, u2, v1, v2);
        return occt_fh_surface(BRep_Tool::Surface(shape), u1, u2, v1, v2, reversed);
    } catch (const Standard_Failure&) {
        return nullptr;
    }
}

std::unique_ptr<FH_Curve3D> occt_topology::edge_curve(int edge) const
{
    BL_ASSERT(edge >= 0 && edge < static_cast<int>(impl_->edges.size()));
    const TopoDS_Edge& shape = TopoDS::Edge(impl_->edge_map(edge + 1));
    double first = 0.0, last = 0.0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(shape, first, last);
    // The curve comes with the edge's location already applied, so it lies in the body's space;
    // first and last limit it to the edge.
    return curve.IsNull() ? nullptr : occt_fh_curve(curve, first, last);
}

FH_Pt3 occt_topology::edge_point(int edge, double t) const
{
    BL_ASSERT(edge >= 0 && edge < static_cast<int>(impl_->edges.size()));
    const TopoDS_Edge& shape = TopoDS::Edge(impl_->edge_map(edge + 1));
    double first = 0.0, last = 0.0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(shape, first, last);
    BL_ASSERT(!curve.IsNull());
    // The parameter t is the curve's own, not a fraction of the edge: on a line whose range is 0
    // to 5, the middle is t = 2.5. It is not clamped to the range.
    const gp_Pnt p = curve->Value(t);
    return {p.X(), p.Y(), p.Z()};
}

occt_shape occt_topology::face_shape(int face) const
{
    BL_ASSERT(face >= 0 && face < static_cast<int>(impl_->faces.size()));
    return occt_wrap(impl_->face_shapes[static_cast<std::size_t>(face)]);
}

occt_shape occt_topology::edge_shape(int edge) const
{
    BL_ASSERT(edge >= 0 && edge < static_cast<int>(impl_->edges.size()));
    // The map holds the edge as the first loop used it, so the shape may be reversed although the
    // recorded start and end follow the curve.
    return occt_wrap(impl_->edge_map(edge + 1));
}

occt_shape occt_topology::vertex_shape(int vertex) const
{
    BL_ASSERT(vertex >= 0 && vertex < n_vertices());
    return occt_wrap(impl_->vertex_map(vertex + 1));
}
