#pragma once
// The geometry kernel's operations on bodies, for the host's kernel wrapper
// (kvogc): an index of a body's faces, edges and vertices with their geometry
// and adjacency, and the modelling operations with the history that tells
// what became of each face and edge of their arguments. Values cross as plain
// numbers; shapes as handles.

#include "occt_shape.h"

#include <memory>
#include <vector>

struct occt_xyz {
    double x = 0.0, y = 0.0, z = 0.0;
};

enum occt_surface_kind { occt_other_surface = 0, occt_plane_surface = 1, occt_cylinder_surface = 2 };
enum occt_curve_kind { occt_other_curve = 0, occt_line_curve = 1, occt_circle_curve = 2 };

// A face's surface: a plane (origin, unit normal of the face as it lies in
// its body, a unit x direction) or a cylinder (a point of its axis, the unit
// axis, radius); `outward` for a cylinder is 1 when the face's normal points
// away from the axis.
struct occt_surface {
    occt_surface_kind kind = occt_other_surface;
    occt_xyz origin, axis, xdir;
    double radius = 0.0;
    int outward = 1;
};

struct occt_coedge_ref {
    int edge = -1;
    int forward = 1;  // the loop runs the edge along its curve
};

// The indexed sub-shapes of a body, in the kernel's map order: faces (each
// oriented as it lies in the body), edges (each in its own forward
// orientation), vertices; a face's loops are its wires, outer first, and a
// loop's coedges are in loop order (degenerate edges left out).
class KVOOCCT_API occt_body_index {
public:
    occt_body_index() = default;
    explicit occt_body_index(const occt_shape& body);

    int n_faces() const;
    int n_edges() const;
    int n_vertices() const;
    occt_shape face(int f) const;
    occt_shape edge(int e) const;
    occt_shape vertex(int v) const;
    // The index of a sub-shape (orientation aside); -1 when not in the body.
    int face_index(const occt_shape& face) const;
    int edge_index(const occt_shape& edge) const;
    int vertex_index(const occt_shape& vertex) const;

    occt_surface face_surface(int f) const;
    double face_area(int f) const;
    // A point inside the face and the face's unit normal there.
    bool face_point(int f, occt_xyz& point, occt_xyz& normal) const;
    // The face's unit normal at the foot of p on its surface.
    occt_xyz face_normal_at(int f, const occt_xyz& p) const;
    // Where p lies against the face: 0 off it, 1 inside, 2 on an edge, 3 at a
    // vertex (within tol of its surface and its boundary).
    int face_classify(int f, const occt_xyz& p, double tol) const;
    int n_loops(int f) const;
    bool loop_outer(int f, int l) const;
    const std::vector<occt_coedge_ref>& loop_coedges(int f, int l) const;

    occt_curve_kind edge_kind(int e) const;
    // The vertex at the edge's start (0) or end (1); -1 when it has none.
    int edge_vertex(int e, int end) const;
    // The point at s (0 start, 1 end) of the edge's parameter range.
    occt_xyz edge_point(int e, double s) const;
    double edge_length(int e) const;
    // The faces the edge bounds, in face order.
    const std::vector<int>& edge_faces(int e) const;
    occt_xyz vertex_point(int v) const;

private:
    struct impl;
    std::shared_ptr<const impl> impl_;
};

// A modelling operation's outcome: the new body, or none when it failed, and
// what each face and edge of its arguments became in it.
class KVOOCCT_API occt_operation {
public:
    occt_operation() = default;
    bool ok() const { return !result.is_null(); }
    // The sub-shapes of the result that `from` (a face or edge of an argument)
    // became: itself when kept, its pieces when modified, nothing when removed.
    std::vector<occt_shape> images(const occt_shape& from) const;
    // The faces (or edges) the operation made from `from` (a sweep's side faces).
    std::vector<occt_shape> generated(const occt_shape& from) const;

    occt_shape result;
    // A sweep's faces made from its profile: where it starts and where it ends.
    occt_shape first, last;

    struct history;
    std::shared_ptr<const history> history_;
};

// Fuses (unite) or cuts (subtract) the tools from the target.
// With `merge`, faces of one surface that a fusion leaves apart are merged back.
KVOOCCT_API occt_operation occt_boolean(bool unite, const occt_shape& target, const std::vector<occt_shape>& tools,
                                        bool merge = true);
// The separate solids (or shells) of a body.
KVOOCCT_API std::vector<occt_shape> occt_pieces(const occt_shape& body);
// A sheet (face or shell) made solid: `along` on the side its normal points to,
// `against` on the other.
KVOOCCT_API occt_operation occt_thicken(const occt_shape& sheet, double along, double against);
// A solid hollowed to a wall of `thickness` outside its surface, the given faces
// left open.
KVOOCCT_API occt_operation occt_shell(const occt_shape& solid, const std::vector<occt_shape>& open,
                                      double thickness);
// A profile (face, shell, edge or wire) swept along v.
KVOOCCT_API occt_operation occt_prism(const occt_shape& profile, const occt_xyz& v);
// The faces sewn into one sheet.
KVOOCCT_API occt_operation occt_sheet(const std::vector<occt_shape>& faces);
// The box from `corner` with the edge vectors u, v, w (at right angles to one
// another, in either hand); null when one is zero.
KVOOCCT_API occt_shape occt_box(const occt_xyz& corner, const occt_xyz& u, const occt_xyz& v, const occt_xyz& w);
KVOOCCT_API occt_shape occt_cylinder_solid(const occt_xyz& start, const occt_xyz& dir, double radius, double length);
KVOOCCT_API occt_shape occt_segment(const occt_xyz& a, const occt_xyz& b);
// The arc about `centre` from `start` to `end`, turning about `axis` by the right-hand rule.
KVOOCCT_API occt_shape occt_arc(const occt_xyz& centre, const occt_xyz& start, const occt_xyz& end,
                                const occt_xyz& axis);
KVOOCCT_API occt_shape occt_wire(const std::vector<occt_shape>& edges);
// The planar face inside the closed polygon of the points (at least three, in
// order); null when they do not make one.
KVOOCCT_API occt_shape occt_planar_face(const std::vector<occt_xyz>& polygon);
KVOOCCT_API occt_shape occt_vertex(const occt_xyz& p);
// An independent copy of the shape's geometry and topology.
KVOOCCT_API occt_shape occt_copy(const occt_shape& shape);
// The body's faces split by the curves (edges lying on them).
KVOOCCT_API occt_operation occt_split(const occt_shape& body, const std::vector<occt_shape>& curves);
// The faces removed and the gap closed by the neighbours grown over it.
KVOOCCT_API occt_operation occt_remove_faces(const occt_shape& body, const std::vector<occt_shape>& faces);
// The faces removed; each connected rest closed by planar caps over its open
// planar loops into a solid, with what the kept faces and edges became in it.
// Empty when a rest cannot be closed.
KVOOCCT_API std::vector<occt_operation> occt_capped_rests(const occt_shape& body,
                                                          const std::vector<occt_shape>& faces, bool& ok);
// The body's small defects mended (tolerances, orientation).
KVOOCCT_API occt_operation occt_fix(const occt_shape& body);
// The body's edge removed: the faces on either side (on one surface) become
// one, and the edges it joined at its ends (on one curve) too. Empty when the
// edge is not the body's or stays (its faces lie on different surfaces).
KVOOCCT_API occt_operation occt_merge_edge(const occt_shape& body, const occt_shape& edge);
// The shape moved by x -> M x + t (M a rotation, rows first).
KVOOCCT_API occt_shape occt_transformed(const occt_shape& body, const double m[3][3], const occt_xyz& t);
// 0 when the kernel finds the body valid; above 0 otherwise.
KVOOCCT_API int occt_check(const occt_shape& body);
// Whether the body's faces cut through one another.
KVOOCCT_API bool occt_self_intersecting(const occt_shape& body);
// The bounding box (min, max).
KVOOCCT_API bool occt_bounding_box(const occt_shape& body, occt_xyz& min, occt_xyz& max);
KVOOCCT_API double occt_volume_of(const occt_shape& body);
// The nearest points of two shapes and their distance; false when none.
KVOOCCT_API bool occt_nearest(const occt_shape& a, const occt_shape& b, occt_xyz& on_a, occt_xyz& on_b,
                              double& distance);

// The edges where the tool (a sheet) cuts the body's faces.
KVOOCCT_API std::vector<occt_shape> occt_section_edges(const occt_shape& body, const occt_shape& tool);
// The flat face wrapped onto the cylinder the given face lies on: a point at
// distance a along `along_u` and b along `along_v` from `origin` (a point of
// the cylinder) goes to arc length a round the cylinder, turning the way
// along_u runs at the origin, and b along its axis. Null when the face is no
// cylinder or the origin does not lie on it.
KVOOCCT_API occt_shape occt_wrap_onto_cylinder(const occt_shape& flat, const occt_xyz& origin, const occt_xyz& along_u,
                                               const occt_xyz& along_v, const occt_shape& cylinder_face);
