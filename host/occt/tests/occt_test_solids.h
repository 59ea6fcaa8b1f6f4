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

// The volume in cubic metres.
double occt_volume(const TopoDS_Shape& shape);
