#pragma once
// Bodies built from trimmed surfaces, as the translator framework's model
// building hands them over: each face a surface with its loops of B-spline
// curves (each loop as it runs about the face's normal) and its sense; the
// faces are made on their surfaces, given what the kernel needs (curves in
// the surface's parameters, the seam of a periodic face bounded by separate
// loops), sewn, and made a solid, oriented outward, when the sewn shell is
// closed.

#include "occt_shape.h"

#include "fh_curve.h"

#include <string>
#include <vector>

struct occt_face_input {
    const FH_Surface3D* surface = nullptr;
    // Loops of curves in loop order, each running from where the last ends.
    std::vector<std::vector<const FH_Bs3Curve*>> loops;
    // 1: the face's normal is the surface's; 0: it runs against it.
    int sense = 1;
};

struct occt_built {
    occt_shape body;       // a solid, a shell, or (when the faces did not sew into one shell) what sewing gave
    int faces_made = 0;    // of the faces given
    int shells = 0;        // shells the sewing gave
    bool closed = false;   // one shell, closed, made a solid
    std::string failure;   // the first face that could not be made, and why
};

// `tolerance`: the sewing tolerance in the model's length unit.
KVOOCCT_API occt_built occt_build_body(const std::vector<occt_face_input>& faces, double tolerance);
