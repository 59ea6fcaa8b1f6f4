#pragma once
// Solids made with OpenCASCADE for the tests of the adapter and of the STEP
// add-in, in metres (the host's model unit): one of each kind of face the
// kernel makes (planes, cylinders, cones, spheres, tori, fillets, extrusions
// and revolutions of B-spline curves).

#include <TopoDS_Shape.hxx>

#include <ostream>
#include <string>
#include <vector>

struct occt_test_solid {
    std::string name;
    TopoDS_Shape shape;
    int faces;  // as the kernel counts them
};

// A name as a test's parameter name ("box-with-hole" -> "box_with_hole").
inline std::string occt_param_name(std::string name)
{
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

// Test parameters print as their names.
inline void PrintTo(const occt_test_solid& solid, std::ostream* out)
{
    *out << solid.name;
}

// box, box-with-hole, cylinder, cone, sphere, torus, filleted-box,
// bspline-prism, revolved.
const std::vector<occt_test_solid>& occt_test_solids();
const occt_test_solid& occt_test_solid_named(const std::string& name);

// A shell of one planar face, a disc of radius 0.01 about the origin in the xy
// plane, bounded by a circle edge that has no vertices (OpenCASCADE's own
// closed edges always have one); then, when asked, an empty wire and an inner
// circle of radius 0.004 (with its vertex), in that order.
TopoDS_Shape occt_test_disc_without_vertices(bool empty_wire, bool inner_circle);

// The volume in cubic metres by the kernel's Gauss-Kronrod integration to a
// relative 1e-7 (its default integration is off by up to 1% on swept and
// B-spline faces).
double occt_volume(const TopoDS_Shape& shape);
