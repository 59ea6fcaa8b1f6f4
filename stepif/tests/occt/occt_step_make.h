#pragma once
// Shapes written by OpenCASCADE's own STEP writer (AP203): inputs for the
// STEP tests and benchmarks that other systems' files do not give in the size
// or kind wanted. Outside reference only; no deliverable uses it.

#include <string>

// A 410 x 410 x 5 plate with columns x rows cylindrical through holes of
// radius 3 on a 10 mm grid (the plate grows with the grid), made as the prism
// of a face with one inner circle per hole: every hole's edges get a 2D
// circle as pcurve on the planar faces. Answers "" or the error.
std::string occt_write_holed_plate(const std::string& path, int columns, int rows);
// A cylinder of radius 10 and height 20: two circle edges, 2D circles as
// their pcurves on the caps.
std::string occt_write_cylinder(const std::string& path);
// The prism of an ellipse of semi-axes 12 and 5, height 8: the cap edges'
// pcurves are 2D ellipses.
std::string occt_write_elliptic_prism(const std::string& path);
