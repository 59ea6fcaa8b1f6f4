/*
 * Answers geometric and topological queries about OpenCASCADE shapes and runs modelling operations
 * on them, with occt_shape and occt_xyz values going in and coming out. occt_body_index numbers a
 * body's faces, edges and vertices in its constructor, and its queries then use those zero-based
 * numbers. The functions that return an occt_operation build a shape, collect what the kernel
 * modified or generated, and pass both to finish; images and generated later trace old faces and
 * edges into the result. Kernel exceptions are mostly caught where they arise and become an empty
 * result, a null shape or false, so callers test what comes back.
 */
#include "occt_bridge.h"
#include "occt_kernel.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Check.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Defeaturing.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepOffsetAPI_MakeThickSolid.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools.hxx>
#include <BRepTools_History.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <ShapeFix_Shape.hxx>
#include <ShapeFix_ShapeTolerance.hxx>
#include <ShapeFix_Solid.hxx>
#include <Standard_Failure.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Circ.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>

#include <cmath>
#include <utility>
#include <map>
#include <set>

namespace {
gp_Pnt pnt(const occt_xyz& p)
{
    return gp_Pnt(p.x, p.y, p.z);
}

gp_Vec vec(const occt_xyz& p)
{
    return gp_Vec(p.x, p.y, p.z);
}

occt_xyz xyz(const gp_XYZ& p)
{
    return {p.X(), p.Y(), p.Z()};
}

occt_xyz xyz(const gp_Pnt& p)
{
    return xyz(p.XYZ());
}

occt_xyz xyz(const gp_Dir& d)
{
    return xyz(d.XYZ());
}

// Null shapes are dropped without notice, so the list can be shorter than the vector, or empty,
// and positions in the two need not match.
TopTools_ListOfShape list_of(const std::vector<occt_shape>& shapes)
{
    TopTools_ListOfShape list;
    for (const occt_shape& s : shapes)
        if (!s.is_null())
            list.Append(occt_unwrap(s));
    return list;
}
}  // namespace

// The maps count from 1 and give 0 for a shape they lack, while the vectors and the public numbers
// count from 0: face f is faces(f + 1), and loops[f] and outer[f] belong to it. The maps compare
// shapes without regard to orientation, so an edge shared by two faces has one number and keeps
// the orientation it was first met with.
struct occt_body_index::impl {
    TopTools_IndexedMapOfShape faces, edges, vertices;
    std::vector<std::vector<std::vector<occt_coedge_ref>>> loops;  // [face][loop] coedges
    std::vector<std::vector<int>> outer;                           // [face][loop] 1 outer
    // By edge, the faces whose wires use it, in rising order and without repeats; empty for a
    // degenerated edge or one in no face's wires.
    std::vector<std::vector<int>> edge_faces;
    // By edge, the vertices at its lower and upper parameter; the same number in both for a closed
    // edge, -1 where there is no vertex.
    std::vector<int> start, end;
};

// The edge and vertex maps must be full before the edges' ends and the faces' loops are looked up
// in them. A null body leaves the maps empty but still sets impl_, so the counts are 0 and the
// index lookups give -1.
occt_body_index::occt_body_index(const occt_shape& body)
{
    auto m = std::make_shared<impl>();
    const TopoDS_Shape& shape = occt_unwrap(body);
    if (!shape.IsNull()) {
        for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
            m->faces.Add(it.Current());
        TopExp::MapShapes(shape, TopAbs_EDGE, m->edges);
        TopExp::MapShapes(shape, TopAbs_VERTEX, m->vertices);
        m->edge_faces.resize(static_cast<size_t>(m->edges.Extent()));
        for (int e = 1; e <= m->edges.Extent(); ++e) {
            // Turned forward, so that start and end follow the curve's parameter and not the
            // direction in which some face first used the edge.
            TopoDS_Edge edge = TopoDS::Edge(m->edges(e).Oriented(TopAbs_FORWARD));
            TopoDS_Vertex first, last;
            TopExp::Vertices(edge, first, last);
            m->start.push_back(first.IsNull() ? -1 : m->vertices.FindIndex(first) - 1);
            m->end.push_back(last.IsNull() ? -1 : m->vertices.FindIndex(last) - 1);
        }
        for (int f = 1; f <= m->faces.Extent(); ++f) {
            const TopoDS_Face face = TopoDS::Face(m->faces(f));
            TopoDS_Wire outer;
            try {
                // If the search throws, outer stays null: the wires then keep the face's order and
                // none is marked outer.
                outer = BRepTools::OuterWire(face);
            } catch (const Standard_Failure&) {
                outer.Nullify();
            }
            std::vector<TopoDS_Wire> wires;
            for (TopoDS_Iterator it(face); it.More(); it.Next())
                if (it.Value().ShapeType() == TopAbs_WIRE)
                    wires.push_back(TopoDS::Wire(it.Value()));
            std::vector<std::vector<occt_coedge_ref>> face_loops;
            std::vector<int> face_outer;
            // Two passes put the outer loop first: pass 0 takes only the outer wire, pass 1 the
            // others in the face's order. Loop 0 is therefore the outer boundary whenever one was
            // found.
            for (int pass = 0; pass < 2; ++pass)
                for (const TopoDS_Wire& wire : wires) {
                    const bool is_outer = !outer.IsNull() && wire.IsSame(outer);
                    if (is_outer != (pass == 0))
                        continue;
                    std::vector<occt_coedge_ref> coedges;
                    for (TopoDS_Iterator it(wire); it.More(); it.Next()) {
                        if (it.Value().ShapeType() != TopAbs_EDGE)
                            continue;
                        const TopoDS_Edge edge = TopoDS::Edge(it.Value());
                        // A degenerated edge, such as the pole of a sphere, has no length in space
                        // and makes no coedge, so a loop may hold fewer coedges than its wire has
                        // edges, or none. The edge still has its number in the map.
                        if (BRep_Tool::Degenerated(edge))
                            continue;
                        const int e = m->edges.FindIndex(edge) - 1;
                        // The iterators combine the orientations of face, wire and edge, so the
                        // sense is 1 where the loop follows the edge's curve and 0 where it runs
                        // against it. The seam of a full cylinder comes once with each.
                        coedges.push_back({e, edge.Orientation() == TopAbs_REVERSED ? 0 : 1});
                        std::vector<int>& of = m->edge_faces[static_cast<size_t>(e)];
                        // Faces are visited in rising order, so comparing with the last entry is
                        // enough to keep out repeats: a seam that face 4 uses twice adds 4 once.
                        if (of.empty() || of.back() != f - 1)
                            of.push_back(f - 1);
                    }
                    face_loops.push_back(std::move(coedges));
                    face_outer.push_back(is_outer ? 1 : 0);
                }
            m->loops.push_back(std::move(face_loops));
            m->outer.push_back(std::move(face_outer));
        }
    }
    impl_ = m;
}

int occt_body_index::n_faces() const
{
    return impl_ ? impl_->faces.Extent() : 0;
}

int occt_body_index::n_edges() const
{
    return impl_ ? impl_->edges.Extent() : 0;
}

int occt_body_index::n_vertices() const
{
    return impl_ ? impl_->vertices.Extent() : 0;
}

// Needs an index built from a body and f from 0 to n_faces() - 1. The face comes with the
// orientation it was first met with in the body, which the normals below depend on.
occt_shape occt_body_index::face(int f) const
{
    return occt_wrap(impl_->faces(f + 1));
}

// Given forward, whatever its use in the faces, so that it runs from edge_vertex(e, 0) to
// edge_vertex(e, 1), as edge_point does.
occt_shape occt_body_index::edge(int e) const
{
    return occt_wrap(impl_->edges(e + 1).Oriented(TopAbs_FORWARD));
}

occt_shape occt_body_index::vertex(int v) const
{
    return occt_wrap(impl_->vertices(v + 1));
}

// A miss in the map gives 0, so a shape the body does not hold becomes -1, as a null one does.
// Orientation does not count, so a reversed face is found too; location does, so a moved one is
// not. The edge and vertex lookups work alike.
int occt_body_index::face_index(const occt_shape& face) const
{
    return impl_ && !face.is_null() ? impl_->faces.FindIndex(occt_unwrap(face)) - 1 : -1;
}

int occt_body_index::edge_index(const occt_shape& edge) const
{
    return impl_ && !edge.is_null() ? impl_->edges.FindIndex(occt_unwrap(edge)) - 1 : -1;
}

int occt_body_index::vertex_index(const occt_shape& vertex) const
{
    return impl_ && !vertex.is_null() ? impl_->vertices.FindIndex(occt_unwrap(vertex)) - 1 : -1;
}

// Describes planes and cylinders. For another kind, or after a kernel exception, a default
// occt_surface comes back, so callers look at `kind` before they use the other fields.
occt_surface occt_body_index::face_surface(int f) const
{
    occt_surface s;
    const TopoDS_Face face = TopoDS::Face(impl_->faces(f + 1));
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    try {
        BRepAdaptor_Surface surface(face, Standard_True);
        if (surface.GetType() == GeomAbs_Plane) {
            gp_Pln plane = surface.Plane();
            s.kind = occt_plane_surface;
            s.origin = xyz(plane.Location());
            gp_Dir n = plane.Axis().Direction();
            // A reversed face looks the opposite way from its surface, so the axis is turned with
            // it; origin and xdir stay those of the surface.
            s.axis = xyz(reversed ? n.Reversed() : n);
            s.xdir = xyz(plane.XAxis().Direction());
        } else if (surface.GetType() == GeomAbs_Cylinder) {
            gp_Cylinder c = surface.Cylinder();
            s.kind = occt_cylinder_surface;
            s.origin = xyz(c.Location());
            s.axis = xyz(c.Axis().Direction());
            s.xdir = xyz(c.XAxis().Direction());
            s.radius = c.Radius();
            // A right-handed cylinder's own normal points away from its axis.
            const bool direct = c.Direct();
            // Two flips cancel. A right-handed cylinder on a forward face gives 1, as on the
            // outside of a boss; on a reversed face it gives 0, as on the wall of a hole; a
            // left-handed one on a reversed face gives 1 again.
            s.outward = (direct != reversed) ? 1 : 0;
        }
    } catch (const Standard_Failure&) {
        s = occt_surface();
    }
    return s;
}

double occt_body_index::face_area(int f) const
{
    // Surface properties are integrated over the trimmed face with unit density, so the mass is
    // the area.
    GProp_GProps props;
    BRepGProp::SurfaceProperties(impl_->faces(f + 1), props);
    return props.Mass();
}

namespace {
// The face's normal at (u, v), as the face lies in its body.
bool normal_at(const TopoDS_Face& face, double u, double v, gp_Dir& normal)
{
    // The surface is left untrimmed, as the caller supplies the parameters and the face's bounds
    // are not needed. First derivatives are enough for a normal; where it is undefined, as at a
    // cone's apex, the result is false and `normal` is not written.
    BRepAdaptor_Surface surface(face, Standard_False);
    BRepLProp_SLProps props(surface, u, v, 1, 1e-9);
    if (!props.IsNormalDefined())
        return false;
    normal = props.Normal();
    if (face.Orientation() == TopAbs_REVERSED)
        normal.Reverse();
    return true;
}
}  // namespace

// Finds a point strictly inside the trimmed face, with the face's normal there; candidates on the
// boundary are passed over. When none passes, or the kernel throws, it returns false and leaves
// both outputs alone.
bool occt_body_index::face_point(int f, occt_xyz& point, occt_xyz& normal) const
{
    const TopoDS_Face face = TopoDS::Face(impl_->faces(f + 1));
    try {
        double u0, u1, v0, v1;
        BRepTools::UVBounds(face, u0, u1, v0, v1);
        BRepAdaptor_Surface surface(face, Standard_False);
        // The middle of the parameter box first, then a widening grid.
        for (int n = 1; n <= 9; n += 2)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    // Centres of an n by n grid of cells: n = 1 tries the middle, n = 3 the
                    // fractions 1/6, 1/2 and 5/6 each way. The middle of a ring may fall in its
                    // hole, where a finer grid can still reach material. At most 1 + 9 + 25 + 49 +
                    // 81 = 165 points are tried.
                    const double u = u0 + (u1 - u0) * (i + 0.5) / n, v = v0 + (v1 - v0) * (j + 0.5) / n;
                    BRepClass_FaceClassifier classifier(face, gp_Pnt2d(u, v), 1e-9);
                    if (classifier.State() != TopAbs_IN)
                        continue;
                    gp_Dir d;
                    if (!normal_at(face, u, v, d))
                        continue;
                    point = xyz(surface.Value(u, v));
                    normal = xyz(d);
                    return true;
                }
    } catch (const Standard_Failure&) {
    }
    return false;
}

// Takes the normal at the nearest point of the untrimmed surface, so p need not lie on the face or
// within its edges. Where there is no projection or no normal an empty occt_xyz comes back, which
// is not a direction.
occt_xyz occt_body_index::face_normal_at(int f, const occt_xyz& p) const
{
    const TopoDS_Face face = TopoDS::Face(impl_->faces(f + 1));
    try {
        GeomAPI_ProjectPointOnSurf project(pnt(p), BRep_Tool::Surface(face));
        if (project.NbPoints() > 0) {
            double u, v;
            project.LowerDistanceParameters(u, v);
            gp_Dir d;
            if (normal_at(face, u, v, d))
                return xyz(d);
        }
    } catch (const Standard_Failure&) {
    }
    return {};
}

// Gives 0 for outside or a kernel failure, 1 for inside, 2 for on an edge and 3 for at a vertex.
// The distance to the surface is tested first because the classifier sees only (u, v): a point
// high above the face would otherwise count as inside.
int occt_body_index::face_classify(int f, const occt_xyz& p, double tol) const
{
    const TopoDS_Face face = TopoDS::Face(impl_->faces(f + 1));
    try {
        GeomAPI_ProjectPointOnSurf project(pnt(p), BRep_Tool::Surface(face));
        if (project.NbPoints() == 0 || project.LowerDistance() > tol)
            return 0;
        double u, v;
        project.LowerDistanceParameters(u, v);
        BRepClass_FaceClassifier classifier(face, gp_Pnt2d(u, v), tol);
        switch (classifier.State()) {
        case TopAbs_IN:
            return 1;
        case TopAbs_ON: {
            // A corner is reported as ON just like the rest of the boundary, so the vertices are
            // tried before the answer settles on an edge. With tol = 0.01, a point on the boundary
            // 0.005 from a corner gives 3.
            for (TopExp_Explorer it(face, TopAbs_VERTEX); it.More(); it.Next())
                if (BRep_Tool::Pnt(TopoDS::Vertex(it.Current())).Distance(pnt(p)) <= tol)
                    return 3;
            return 2;
        }
        default:
            return 0;
        }
    } catch (const Standard_Failure&) {
        return 0;
    }
}

// A number out of range throws std::out_of_range, here and in loop_outer, loop_coedges,
// edge_vertex and edge_faces.
int occt_body_index::n_loops(int f) const
{
    return static_cast<int>(impl_->loops.at(static_cast<size_t>(f)).size());
}

bool occt_body_index::loop_outer(int f, int l) const
{
    return impl_->outer.at(static_cast<size_t>(f)).at(static_cast<size_t>(l)) != 0;
}

// The reference points into the index's own data and must not outlive it; the same holds for
// edge_faces.
const std::vector<occt_coedge_ref>& occt_body_index::loop_coedges(int f, int l) const
{
    return impl_->loops.at(static_cast<size_t>(f)).at(static_cast<size_t>(l));
}

// Goes by the type of the curve and not its form, so a B-spline that happens to be straight is
// occt_other_curve. A kernel exception ends there too.
occt_curve_kind occt_body_index::edge_kind(int e) const
{
    try {
        BRepAdaptor_Curve curve(TopoDS::Edge(impl_->edges(e + 1)));
        if (curve.GetType() == GeomAbs_Line)
            return occt_line_curve;
        if (curve.GetType() == GeomAbs_Circle)
            return occt_circle_curve;
    } catch (const Standard_Failure&) {
    }
    return occt_other_curve;
}

int occt_body_index::edge_vertex(int e, int end) const
{
    return (end ? impl_->end : impl_->start).at(static_cast<size_t>(e));
}

// s runs over the parameter range, not the length: on a range of [2, 6], s = 0.25 gives t = 3. On
// a line or circle that is also a quarter of the length, on other curves it need not be. Kernel
// exceptions reach the caller.
occt_xyz occt_body_index::edge_point(int e, double s) const
{
    BRepAdaptor_Curve curve(TopoDS::Edge(impl_->edges(e + 1).Oriented(TopAbs_FORWARD)));
    const double t = curve.FirstParameter() + s * (curve.LastParameter() - curve.FirstParameter());
    return xyz(curve.Value(t));
}

double occt_body_index::edge_length(int e) const
{
    GProp_GProps props;
    BRepGProp::LinearProperties(impl_->edges(e + 1), props);
    return props.Mass();
}

const std::vector<int>& occt_body_index::edge_faces(int e) const
{
    return impl_->edge_faces.at(static_cast<size_t>(e));
}

occt_xyz occt_body_index::vertex_point(int v) const
{
    return xyz(BRep_Tool::Pnt(TopoDS::Vertex(impl_->vertices(v + 1))));
}

// Lets an operation trace its arguments' shapes after the kernel's algorithm is gone. `kernel` may
// be null; then only shapes that the result holds unchanged can be traced.
struct occt_operation::history {
    Handle(BRepTools_History) kernel;
    TopTools_IndexedMapOfShape in_result;  // faces and edges of the result
};

namespace {
// A null result gives an operation without history, for which images and generated return nothing.
// in_result is filled from the shape passed here, so a copy or rebuild of the result has to come
// before this call, with its changes merged into the history; otherwise the images are filtered
// out as foreign to the result.
occt_operation finish(const TopoDS_Shape& result, const Handle(BRepTools_History)& kernel)
{
    occt_operation op;
    if (result.IsNull())
        return op;
    op.result = occt_wrap(result);
    auto h = std::make_shared<occt_operation::history>();
    h->kernel = kernel;
    TopExp::MapShapes(result, TopAbs_FACE, h->in_result);
    TopExp::MapShapes(result, TopAbs_EDGE, h->in_result);
    op.history_ = h;
    return op;
}

// The history is filled by asking the algorithm what became of the arguments' subshapes, so the
// algorithm must already be built and `arguments` must be the shapes it was given.
template <class Algo>
Handle(BRepTools_History) history_of(const TopTools_ListOfShape& arguments, Algo& algo)
{
    return new BRepTools_History(arguments, algo);
}

// Positive where the faces look outwards, negative for a solid turned inside out; occt_thicken
// relies on that sign.
double signed_volume(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    return props.Mass();
}

// Accepts a shape of whatever type that the kernel's analyzer finds valid; the null test comes
// first so that the analyzer is not run on nothing.
bool valid_solid_result(const TopoDS_Shape& shape)
{
    return !shape.IsNull() && BRepCheck_Analyzer(shape).IsValid();
}
}  // namespace

// Tells what became of a face or edge, in this order: nothing if it was removed; its modified
// forms; failing those, the shape itself if the result still holds it. A face split in two gives
// two images, an untouched face gives itself.
std::vector<occt_shape> occt_operation::images(const occt_shape& from) const
{
    std::vector<occt_shape> out;
    if (!history_ || from.is_null())
        return out;
    const TopoDS_Shape& s = occt_unwrap(from);
    if (history_->kernel && history_->kernel->IsRemoved(s))
        return out;
    if (history_->kernel) {
        // The history may also name shapes that did not reach the final result, so each is looked
        // up there. in_result holds only faces and edges, hence a vertex has no images.
        const TopTools_ListOfShape& modified = history_->kernel->Modified(s);
        for (TopTools_ListIteratorOfListOfShape it(modified); it.More(); it.Next())
            if (history_->in_result.Contains(it.Value()))
                out.push_back(occt_wrap(it.Value()));
        if (!out.empty())
            return out;
    }
    // Fetched from the map rather than returned as given, so that the image has the orientation it
    // was met with in the result.
    if (history_->in_result.Contains(s))
        out.push_back(occt_wrap(history_->in_result(history_->in_result.FindIndex(s))));
    return out;
}

// Shapes newly made from `from`, as opposed to changed forms of it: in a prism, the side face
// swept by an edge of the profile. Empty when the operation has no kernel history, as for a sheet
// of one face.
std::vector<occt_shape> occt_operation::generated(const occt_shape& from) const
{
    std::vector<occt_shape> out;
    if (!history_ || !history_->kernel || from.is_null())
        return out;
    const TopTools_ListOfShape& made = history_->kernel->Generated(occt_unwrap(from));
    for (TopTools_ListIteratorOfListOfShape it(made); it.More(); it.Next())
        if (history_->in_result.Contains(it.Value()))
            out.push_back(occt_wrap(it.Value()));
    return out;
}

// Unites the tools with the target or cuts them from it; `merge` has an effect on a union only.
// Null tools are left out, and a build error gives an empty operation.
occt_operation occt_boolean(bool unite, const occt_shape& target, const std::vector<occt_shape>& tools, bool merge)
{
    try {
        TopTools_ListOfShape args, tool_list = list_of(tools);
        args.Append(occt_unwrap(target));
        std::unique_ptr<BRepAlgoAPI_BooleanOperation> op;
        if (unite)
            op = std::make_unique<BRepAlgoAPI_Fuse>();
        else
            op = std::make_unique<BRepAlgoAPI_Cut>();
        op->SetArguments(args);
        op->SetTools(tool_list);
        op->SetRunParallel(Standard_False);
        op->Build();
        if (!op->IsDone() || op->HasErrors())
            return {};
        TopoDS_Shape result = op->Shape();
        if (unite && merge) {
            // Faces of one surface that the fusion left apart are merged back.
            op->SimplifyResult(Standard_True, Standard_True);
            result = op->Shape();
        }
        // Asked for after SimplifyResult, which adds its merges to this history. Taken earlier, it
        // would lead to faces that the simplified result no longer holds.
        return finish(result, op->History());
    } catch (const Standard_Failure&) {
        return {};
    }
}

// Solids take precedence: if there are any, shells outside them are not returned. Without solids
// each shell is a piece, and a body with neither, such as a lone face, is its own single piece. A
// null body gives no pieces.
std::vector<occt_shape> occt_pieces(const occt_shape& body)
{
    std::vector<occt_shape> pieces;
    const TopoDS_Shape& shape = occt_unwrap(body);
    if (shape.IsNull())
        return pieces;
    TopTools_IndexedMapOfShape solids;
    TopExp::MapShapes(shape, TopAbs_SOLID, solids);
    if (solids.Extent() > 0) {
        for (int i = 1; i <= solids.Extent(); ++i)
            pieces.push_back(occt_wrap(solids(i)));
        return pieces;
    }
    TopTools_IndexedMapOfShape shells;
    TopExp::MapShapes(shape, TopAbs_SHELL, shells);
    for (int i = 1; i <= shells.Extent(); ++i)
        pieces.push_back(occt_wrap(shells(i)));
    if (pieces.empty())
        pieces.push_back(body);
    return pieces;
}

// Makes a solid reaching `along` on the normal's side of the sheet and `against` on the other.
// With along = 2 and against = 1 the sheet is first moved by -1 and then thickened by 3, which
// covers -1 to 2.
occt_operation occt_thicken(const occt_shape& sheet, double along, double against)
{
    try {
        TopoDS_Shape base = occt_unwrap(sheet);
        TopTools_ListOfShape args;
        args.Append(base);
        Handle(BRepTools_History) history = new BRepTools_History;
        if (against != 0.0) {
            // The sheet first moved against its normal, so that the solid spans both sides.
            BRepOffsetAPI_MakeOffsetShape offset;
            offset.PerformBySimple(base, -against);
            if (!offset.IsDone())
                return {};
            // The histories are chained: original sheet to moved sheet here, moved sheet to solid
            // below. Without this link the faces of the original sheet would have no trace in the
            // solid.
            history->Merge(args, offset);
            base = offset.Shape();
        }
        BRepOffsetAPI_MakeThickSolid thick;
        thick.MakeThickSolidBySimple(base, along + against);
        if (!thick.IsDone() || !valid_solid_result(thick.Shape()))
            return {};
        TopTools_ListOfShape inner;
        inner.Append(base);
        history->Merge(new BRepTools_History(inner, thick));
        // The solid comes inside out for some sheets: turned, it has its volume.
        TopoDS_Shape solid = thick.Shape();
        // Turning changes only the orientation, which the history's comparisons ignore, so the
        // history gathered above still fits the turned solid.
        if (signed_volume(solid) < 0.0)
            solid.Reverse();
        return finish(solid, history);
    } catch (const Standard_Failure&) {
        return {};
    }
}

// Hollows the solid: the faces in `open` are taken away and the others become walls. The sign of
// `thickness` picks the side, negative for walls inside the old faces and positive for walls
// outside.
occt_operation occt_shell(const occt_shape& solid, const std::vector<occt_shape>& open, double thickness)
{
    try {
        BRepOffsetAPI_MakeThickSolid thick;
        // Offset faces meet at their intersections (sharp walls), not rounded.
        thick.MakeThickSolidByJoin(occt_unwrap(solid), list_of(open), thickness, 1e-7, BRepOffset_Skin, Standard_False,
                                   Standard_False, GeomAbs_Intersection);
        if (!thick.IsDone() || !valid_solid_result(thick.Shape()))
            return {};
        TopTools_ListOfShape args;
        args.Append(occt_unwrap(solid));
        Handle(BRepTools_History) history = history_of(args, thick);
        // The walls' edges and vertices come with tolerances of up to a
        // millimetre, so wide that a later boolean takes faces near them for
        // touching ones (a cup united with its sheet loses the hole's wall).
        // They are brought down to what the geometry needs, on a copy, so that
        // no shape the argument shares is changed.
        TopTools_ListOfShape made;
        made.Append(thick.Shape());
        BRepBuilderAPI_Copy copy(thick.Shape());
        TopoDS_Shape result = copy.Shape();
        // The order matters. All tolerances are first set to the kernel's confusion distance,
        // 1e-7; SameParameter then raises an edge's to the real gap between its curves, and
        // UpdateTolerances raises the vertices' to cover their edges. Setting them last would undo
        // both.
        ShapeFix_ShapeTolerance().SetTolerance(result, Precision::Confusion());
        BRepLib::SameParameter(result, Precision::Confusion(), Standard_True);
        BRepLib::UpdateTolerances(result);
        // If the solid is no longer valid with the smaller tolerances, the kernel's own solid is
        // returned, with the history as it stands before the copy is merged in.
        if (!valid_solid_result(result))
            return finish(thick.Shape(), history);
        // Links the thick solid's faces and edges to those of the copy. Without it the history
        // would name shapes that the result does not hold, and images would find nothing for the
        // walls.
        history->Merge(made, copy);
        return finish(result, history);
    } catch (const Standard_Failure&) {
        return {};
    }
}

// Sweeps the profile along v: its edges generate the side faces and its faces the solids between
// the two ends. `first` is the end at the profile, `last` the one displaced by v.
occt_operation occt_prism(const occt_shape& profile, const occt_xyz& v)
{
    try {
        // The profile itself becomes the sweep's first face (no copy), so that
        // what the profile's faces carry reaches the result.
        BRepPrimAPI_MakePrism prism(occt_unwrap(profile), vec(v), Standard_False);
        if (!prism.IsDone())
            return {};
        TopTools_ListOfShape args;
        args.Append(occt_unwrap(profile));
        occt_operation op = finish(prism.Shape(), history_of(args, prism));
        op.first = occt_wrap(prism.FirstShape());
        op.last = occt_wrap(prism.LastShape());
        return op;
    } catch (const Standard_Failure&) {
        return {};
    }
}

// Joins faces along edges that lie within 1e-7 of each other. A single face needs no sewing and is
// returned as it is, without kernel history, so its image is itself. No faces at all give an empty
// operation.
occt_operation occt_sheet(const std::vector<occt_shape>& faces)
{
    try {
        if (faces.size() == 1)
            return finish(occt_unwrap(faces[0]), nullptr);
        BRepBuilderAPI_Sewing sewing(1e-7);
        for (const occt_shape& f : faces)
            sewing.Add(occt_unwrap(f));
        sewing.Perform();
        TopTools_ListOfShape args = list_of(faces);
        Handle(BRepTools_History) history = new BRepTools_History;
        for (const occt_shape& f : faces) {
            const TopoDS_Shape& s = occt_unwrap(f);
            // Only faces that the sewing changed are recorded; the others are found by images in
            // the result itself.
            if (sewing.IsModified(s))
                history->AddModified(s, sewing.Modified(s));
        }
        return finish(sewing.SewedShape(), history);
    } catch (const Standard_Failure&) {
        return {};
    }
}

// Edge vectors u, v and w leave `corner`, and their lengths are the box's sizes. They must be
// perpendicular, because only two directions reach the kernel and the third is their cross
// product. Take u = (2,0,0), v = (0,0,3), w = (0,4,0): the triple product is -24, so u and v
// change places and the same box results. An edge shorter than 1e-12 gives a null shape.
occt_shape occt_box(const occt_xyz& corner, const occt_xyz& u, const occt_xyz& v, const occt_xyz& w)
{
    try {
        gp_Vec a = vec(u), b = vec(v), c = vec(w);
        const double eps = 1e-12;
        if (a.Magnitude() < eps || b.Magnitude() < eps || c.Magnitude() < eps)
            return {};
        // The kernel's box runs x, y, z in the right hand: (a, b, c) with a
        // left-handed triple is the same box taken as (b, a, c).
        if (a.Crossed(b).Dot(c) < 0)
            std::swap(a, b);
        BRepPrimAPI_MakeBox box(gp_Ax2(pnt(corner), gp_Dir(c), gp_Dir(a)), a.Magnitude(), b.Magnitude(), c.Magnitude());
        return occt_wrap(box.Shape());
    } catch (const Standard_Failure&) {
        return {};
    }
}

// Only the direction of `dir` counts, its length does not. A zero vector has no direction: gp_Dir
// throws and a null shape comes back.
occt_shape occt_cylinder_solid(const occt_xyz& start, const occt_xyz& dir, double radius, double length)
{
    try {
        gp_Ax2 axis(pnt(start), gp_Dir(vec(dir)));
        BRepPrimAPI_MakeCylinder cylinder(axis, radius, length);
        return occt_wrap(cylinder.Shape());
    } catch (const Standard_Failure&) {
        return {};
    }
}

// Points that coincide make no edge, and the result is a null shape.
occt_shape occt_segment(const occt_xyz& a, const occt_xyz& b)
{
    try {
        BRepBuilderAPI_MakeEdge edge(pnt(a), pnt(b));
        return edge.IsDone() ? occt_wrap(edge.Edge()) : occt_shape();
    } catch (const Standard_Failure&) {
        return {};
    }
}

// Runs from start to end counter-clockwise about `axis`, so the axis decides which of the two arcs
// is made. About the origin from (1,0,0) to (0,1,0), axis +z gives the quarter and -z the other
// three quarters. The radius is the distance from centre to start, and end has to lie on that
// circle.
occt_shape occt_arc(const occt_xyz& centre, const occt_xyz& start, const occt_xyz& end, const occt_xyz& axis)
{
    try {
        const gp_Pnt c = pnt(centre), s = pnt(start);
        gp_Dir n(vec(axis));
        gp_Ax2 frame(c, n, gp_Dir(gp_Vec(c, s)));
        gp_Circ circle(frame, c.Distance(s));
        BRepBuilderAPI_MakeEdge edge(circle, s, pnt(end));
        return edge.IsDone() ? occt_wrap(edge.Edge()) : occt_shape();
    } catch (const Standard_Failure&) {
        return {};
    }
}

// Edges are added in the order given, and each must meet the wire built so far; one that does not
// connect leaves the wire undone and gives a null shape.
occt_shape occt_wire(const std::vector<occt_shape>& edges)
{
    try {
        BRepBuilderAPI_MakeWire wire;
        for (const occt_shape& e : edges)
            wire.Add(TopoDS::Edge(occt_unwrap(e)));
        return wire.IsDone() ? occt_wrap(wire.Wire()) : occt_shape();
    } catch (const Standard_Failure&) {
        return {};
    }
}

// The corners are given in order, without repeating the first at the end, since a side of no
// length fails. They must lie in one plane, as the face is made on a plane or not at all.
occt_shape occt_planar_face(const std::vector<occt_xyz>& polygon)
{
    if (polygon.size() < 3)
        return {};
    try {
        BRepBuilderAPI_MakeWire wire;
        for (size_t i = 0; i < polygon.size(); ++i) {
            // The remainder closes the outline: with four points, i = 3 joins point 3 to point 0.
            // Each side comes with vertices of its own, which MakeWire joins where they coincide.
            BRepBuilderAPI_MakeEdge edge(pnt(polygon[i]), pnt(polygon[(i + 1) % polygon.size()]));
            if (!edge.IsDone())
                return {};
            wire.Add(edge.Edge());
        }
        if (!wire.IsDone())
            return {};
        BRepBuilderAPI_MakeFace face(wire.Wire(), Standard_True);
        return face.IsDone() ? occt_wrap(face.Face()) : occt_shape();
    } catch (const Standard_Failure&) {
        return {};
    }
}

// The curves only divide: the result holds the parts of the body, and images of a face lists the
// faces it was cut into.
occt_operation occt_split(const occt_shape& body, const std::vector<occt_shape>& curves)
{
    try {
        BRepAlgoAPI_Splitter splitter;
        TopTools_ListOfShape args;
        args.Append(occt_unwrap(body));
        splitter.SetArguments(args);
        splitter.SetTools(list_of(curves));
        splitter.SetRunParallel(Standard_False);
        splitter.Build();
        if (!splitter.IsDone() || splitter.HasErrors())
            return {};
        return finish(splitter.Shape(), splitter.History());
    } catch (const Standard_Failure&) {
        return {};
    }
}

// The kernel extends the faces next to the removed ones until they close the gap, so those
// neighbours come out modified and are traced through the history.
occt_operation occt_remove_faces(const occt_shape& body, const std::vector<occt_shape>& faces)
{
    try {
        BRepAlgoAPI_Defeaturing defeaturing;
        defeaturing.SetShape(occt_unwrap(body));
        defeaturing.AddFacesToRemove(list_of(faces));
        defeaturing.SetRunParallel(Standard_False);
        defeaturing.Build();
        if (!defeaturing.IsDone() || defeaturing.HasErrors())
            return {};
        return finish(defeaturing.Shape(), defeaturing.History());
    } catch (const Standard_Failure&) {
        return {};
    }
}

// Takes the given faces off and closes each connected group of the remaining ones into a solid of
// its own. It is all or nothing: one group that cannot be closed gives an empty list with ok
// false. If no faces remain, ok is true and the list is empty.
std::vector<occt_operation> occt_capped_rests(const occt_shape& body, const std::vector<occt_shape>& faces, bool& ok)
{
    ok = false;
    std::vector<occt_operation> rests;
    try {
        const TopoDS_Shape& shape = occt_unwrap(body);
        TopTools_IndexedMapOfShape removed;
        for (const occt_shape& f : faces)
            removed.Add(occt_unwrap(f));
        // The faces left, grouped by the edges they share (removed faces break the links).
        std::vector<TopoDS_Face> left;
        for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
            if (!removed.Contains(it.Current()))
                left.push_back(TopoDS::Face(it.Current()));
        TopTools_IndexedDataMapOfShapeListOfShape edge_faces;
        for (const TopoDS_Face& f : left)
            TopExp::MapShapesAndAncestors(f, TopAbs_EDGE, TopAbs_FACE, edge_faces);
        std::vector<int> group(left.size(), -1);
        int groups = 0;
        for (size_t seed = 0; seed < left.size(); ++seed) {
            if (group[seed] >= 0)
                continue;
            // Flood fill from the first face without a group: a face that shares an edge with one
            // on the stack joins its group. Groups are thus numbered by their first face, which
            // fixes the order of the rests.
            std::vector<size_t> stack{seed};
            group[seed] = groups;
            while (!stack.empty()) {
                size_t at = stack.back();
                stack.pop_back();
                for (TopExp_Explorer e(left[at], TopAbs_EDGE); e.More(); e.Next())
                    for (size_t other = 0; other < left.size(); ++other)
                        if (group[other] < 0) {
                            for (TopExp_Explorer oe(left[other], TopAbs_EDGE); oe.More(); oe.Next())
                                if (oe.Current().IsSame(e.Current())) {
                                    group[other] = groups;
                                    stack.push_back(other);
                                    break;
                                }
                        }
            }
            ++groups;
        }
        for (int g = 0; g < groups; ++g) {
            BRepBuilderAPI_Sewing sewing(1e-6);
            TopoDS_Compound piece;
            BRep_Builder builder;
            builder.MakeCompound(piece);
            for (size_t i = 0; i < left.size(); ++i)
                if (group[i] == g) {
                    // The faces go to the sewing, which will join them to the caps, and also into
                    // a compound, in which the open boundaries are searched for.
                    sewing.Add(left[i]);
                    builder.Add(piece, left[i]);
                }
            // The open loops of the piece, each closed by a planar cap.
            ShapeAnalysis_FreeBounds bounds(piece, 1e-6, Standard_False, Standard_False);
            TopoDS_Compound closed = bounds.GetClosedWires();
            for (TopExp_Explorer w(closed, TopAbs_WIRE); w.More(); w.Next()) {
                // Only a flat cap is accepted: a loop that does not lie in a plane ends the whole
                // call with ok still false.
                BRepBuilderAPI_MakeFace cap(TopoDS::Wire(w.Current()), Standard_True);
                if (!cap.IsDone())
                    return {};
                sewing.Add(cap.Face());
            }
            sewing.Perform();
            TopoDS_Shape sewn = sewing.SewedShape();
            TopExp_Explorer shells(sewn, TopAbs_SHELL);
            if (!shells.More())
                return {};
            BRepBuilderAPI_MakeSolid solid(TopoDS::Shell(shells.Current()));
            if (!solid.IsDone())
                return {};
            // Orients the shell so that the solid encloses a finite volume, which the test of the
            // volume's sign below counts on.
            ShapeFix_Solid fix;
            fix.Init(solid.Solid());
            fix.Perform();
            TopoDS_Shape made = fix.Solid();
            GProp_GProps props;
            BRepGProp::VolumeProperties(made, props);
            // Written as a negated comparison so that a volume that is not a number is refused
            // along with zero and negative ones.
            if (!(props.Mass() > 0.0) || !BRepCheck_Analyzer(made).IsValid())
                return {};
            // The sewing remakes the faces and edges it joins to the caps: what
            // each kept face and edge became is the rest's history.
            Handle(BRepTools_History) history = new BRepTools_History;
            // Follows a shape through the steps in the order they ran, first the sewing and then
            // the solid's fix, and records the last form. Unchanged shapes are not recorded, as
            // images finds them in the result. The caps have no original and stay out of the
            // history.
            auto became = [&](const TopoDS_Shape& from) {
                TopoDS_Shape to = from;
                if (sewing.IsModified(from))
                    to = sewing.Modified(from);
                else if (sewing.IsModifiedSubShape(from))
                    to = sewing.ModifiedSubShape(from);
                if (!fix.Context().IsNull())
                    to = fix.Context()->Value(to);
                if (!to.IsSame(from))
                    history->AddModified(from, to);
            };
            // An edge shared by two kept faces enters the map once, so its change is recorded
            // once.
            TopTools_IndexedMapOfShape keptEdges;
            for (size_t i = 0; i < left.size(); ++i)
                if (group[i] == g) {
                    became(left[i]);
                    TopExp::MapShapes(left[i], TopAbs_EDGE, keptEdges);
                }
            for (int e = 1; e <= keptEdges.Extent(); ++e)
                became(keptEdges(e));
            rests.push_back(finish(made, history));
        }
        // Set only after the last group is done, so an early return or an exception leaves it
        // false.
        ok = true;
    } catch (const Standard_Failure&) {
        rests.clear();
    }
    return rests;
}

// Dissolves one edge by merging the two faces beside it, which works only if they lie on the same
// surface. The other edges, and the vertices that are not ends of this one, are marked to be kept,
// so that the rest of the body stays as it was.
occt_operation occt_merge_edge(const occt_shape& body, const occt_shape& edge)
{
    try {
        const TopoDS_Shape& shape = occt_unwrap(body);
        const TopoDS_Shape& gone = occt_unwrap(edge);
        TopTools_IndexedMapOfShape edges, vertices, ends;
        TopExp::MapShapes(shape, TopAbs_EDGE, edges);
        TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
        if (gone.IsNull() || !edges.Contains(gone))
            return {};
        TopExp::MapShapes(gone, TopAbs_VERTEX, ends);
        // Only the faces across this edge may merge, and only the edges that
        // meet at its ends.
        ShapeUpgrade_UnifySameDomain unify(shape, Standard_True, Standard_True, Standard_False);
        for (int i = 1; i <= edges.Extent(); ++i)
            if (!edges(i).IsSame(gone))
                unify.KeepShape(edges(i));
        for (int i = 1; i <= vertices.Extent(); ++i)
            if (!ends.Contains(vertices(i)))
                unify.KeepShape(vertices(i));
        unify.Build();
        const TopoDS_Shape result = unify.Shape();
        TopTools_IndexedMapOfShape left;
        TopExp::MapShapes(result, TopAbs_EDGE, left);
        // If the edge is still there, the faces could not be merged, and an empty operation
        // reports this instead of an unchanged body.
        if (result.IsNull() || left.Contains(gone))
            return {};
        return finish(result, unify.History());
    } catch (const Standard_Failure&) {
        return {};
    }
}

occt_operation occt_fix(const occt_shape& body)
{
    try {
        ShapeFix_Shape fix(occt_unwrap(body));
        fix.Perform();
        // The fixer's context knows what it rebuilt: faces and edges it only
        // copied are the old ones' images.
        Handle(BRepTools_History) history = fix.Context().IsNull() ? nullptr : fix.Context()->History();
        // An empty history still lets images fall back on the faces and edges that the result
        // shares with the body.
        if (history.IsNull())
            history = new BRepTools_History;
        return finish(fix.Shape(), history);
    } catch (const Standard_Failure&) {
        return {};
    }
}

// Row i of m and the matching part of t form row i of the transform, so the identity with t = (0,
// 0, 5) moves the body 5 along z. Only the location changes: the result shares its geometry with
// `body`. A singular matrix throws in SetValues and gives a null shape.
occt_shape occt_transformed(const occt_shape& body, const double m[3][3], const occt_xyz& t)
{
    try {
        gp_Trsf trsf;
        trsf.SetValues(m[0][0], m[0][1], m[0][2], t.x, m[1][0], m[1][1], m[1][2], t.y, m[2][0], m[2][1], m[2][2], t.z);
        return occt_wrap(occt_unwrap(body).Moved(TopLoc_Location(trsf)));
    } catch (const Standard_Failure&) {
        return {};
    }
}

// 0 for a valid shape, 1 for an invalid one; a null body or an analyzer that throws counts as
// invalid.
int occt_check(const occt_shape& body)
{
    const TopoDS_Shape& shape = occt_unwrap(body);
    if (shape.IsNull())
        return 1;
    try {
        return BRepCheck_Analyzer(shape).IsValid() ? 0 : 1;
    } catch (const Standard_Failure&) {
        return 1;
    }
}

bool occt_self_intersecting(const occt_shape& body)
{
    try {
        BRepAlgoAPI_Check check(occt_unwrap(body), Standard_True, Standard_False);
        return !check.IsValid();
    } catch (const Standard_Failure&) {
        return true;
    }
}

// For a null or empty shape it returns false and leaves min and max unwritten; Get would throw on
// a void box.
bool occt_bounding_box(const occt_shape& body, occt_xyz& min, occt_xyz& max)
{
    const TopoDS_Shape& shape = occt_unwrap(body);
    if (shape.IsNull())
        return false;
    Bnd_Box box;
    // Measured on the exact geometry, with neither a mesh nor the shapes' tolerances widening the
    // box.
    BRepBndLib::AddOptimal(shape, box, Standard_False, Standard_False);
    if (box.IsVoid())
        return false;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    min = {x0, y0, z0};
    max = {x1, y1, z1};
    return true;
}

// The volume is signed: a closed body whose faces look inwards gives a negative number. A null
// body gives 0.
double occt_volume_of(const occt_shape& body)
{
    const TopoDS_Shape& shape = occt_unwrap(body);
    if (shape.IsNull())
        return 0.0;
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    return props.Mass();
}

// Where several pairs of points are equally near, only the first is given. Shapes that touch or
// cross have distance 0. On false the outputs are not to be used.
bool occt_nearest(const occt_shape& a, const occt_shape& b, occt_xyz& on_a, occt_xyz& on_b, double& distance)
{
    try {
        BRepExtrema_DistShapeShape dist(occt_unwrap(a), occt_unwrap(b));
        if (!dist.IsDone() || dist.NbSolution() == 0)
            return false;
        on_a = xyz(dist.PointOnShape1(1));
        on_b = xyz(dist.PointOnShape2(1));
        distance = dist.Value();
        return true;
    } catch (const Standard_Failure&) {
        return false;
    }
}

occt_shape occt_vertex(const occt_xyz& p)
{
    return occt_wrap(BRepBuilderAPI_MakeVertex(pnt(p)).Vertex());
}

// Copies the geometry along with the topology, so the copy can be changed without touching the
// original. The index lookups and histories compare by identity and therefore do not recognise the
// copy's faces as the original's.
occt_shape occt_copy(const occt_shape& shape)
{
    if (shape.is_null())
        return {};
    try {
        BRepBuilderAPI_Copy copy(occt_unwrap(shape));
        return occt_wrap(copy.Shape());
    } catch (const Standard_Failure&) {
        return {};
    }
}
