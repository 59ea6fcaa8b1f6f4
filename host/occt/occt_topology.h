#pragma once
// The boundary representation of one body as the translator framework hands
// it over, with stable handles (indices) for its sub-shapes:
// - faces in the kernel's explorer order, each oriented as it lies in its
//   shell (`forward` 0 when the face's normal runs against its surface's);
// - a face's loops are its wires, the outer wire first;
// - a loop's coedges in wire order, as the face uses them: `forward` says
//   whether the loop runs the edge along its curve; degenerate edges (a
//   sphere's pole, a cone's apex) carry no curve and are left out;
// - every edge in its own forward orientation, its start vertex at the
//   curve's first parameter (-1: the edge has none);
// - surfaces and curves as the framework kinds the STEP entity library
//   writes (plane, cylinder and cone, sphere, torus, B-spline surface; line,
//   circle, ellipse, B-spline curve): every other kind is converted to a
//   B-spline by the kernel's own conversion, so that every face can be written.

#include "occt_shape.h"

#include "fh_geom.h"

#include <memory>
#include <vector>

struct occt_coedge {
    int edge = -1;
    int forward = 1;
};

struct occt_loop {
    int outer = 0;
    std::vector<occt_coedge> coedges;
};

struct occt_face {
    int forward = 1;
    std::vector<occt_loop> loops;
};

struct occt_edge {
    int start = -1;
    int end = -1;
};

class KVOOCCT_API occt_topology {
public:
    // The body: a solid, a shell, or any shape whose faces are to be handed over.
    explicit occt_topology(const occt_shape& body);

    const std::vector<occt_face>& faces() const;
    const std::vector<occt_edge>& edges() const;
    int n_vertices() const;
    FH_Pt3 vertex_point(int vertex) const;

    // The face's surface; `reversed` is set when the surface's own normal
    // runs against the framework surface's (the elementary surfaces of a
    // left-handed frame). Null when the face has no surface.
    std::unique_ptr<FH_Surface3D> face_surface(int face, int& reversed) const;
    // The edge's 3D curve; null when it has none.
    std::unique_ptr<FH_Curve3D> edge_curve(int edge) const;
    // The point of the edge's own curve at the parameter.
    FH_Pt3 edge_point(int edge, double t) const;

    occt_shape face_shape(int face) const;
    occt_shape edge_shape(int edge) const;
    occt_shape vertex_shape(int vertex) const;

private:
    struct impl;
    std::shared_ptr<const impl> impl_;
};
