#pragma once
// Constraint residuals and their first derivatives for the numeric equation
// systems. A geometry's variables by axis class: a point or sphere its
// position (entries 0-2); a line, circle or cylinder its direction variable
// u = s d (0-2) and its position (3-5); a plane its normal variable u = s n
// (0-2) and its offset w = n . p (3). A point on a line has one more
// variable, the line parameter t of its foot.
//
// Every operation orders the pair by axis class first (the higher class
// first), exchanging everything that belongs to the two geometries.

#include "placement/vector3.h"

class geometry_cache3;

// One row of doubles per residual component; entries 0-5 are the variables
// above. Callers clear the rows; only the entries named are written.
struct derivative_rows3 {
    double* row[3] = {nullptr, nullptr, nullptr};
};

// The derivatives with respect to the line parameter, one per component.
struct parameter_column3 {
    double* entry[3] = {nullptr, nullptr, nullptr};
};

// Zeroed derivative blocks for both geometries and the parameter column,
// wired into the rows and column the derivatives fill.
struct derivative_blocks3 {
    derivative_blocks3()
    {
        for (int k = 0; k < 3; ++k) {
            first.row[k] = block_a[k];
            second.row[k] = block_b[k];
            parameter.entry[k] = &column[k];
        }
    }
    double block_a[3][6] = {};
    double block_b[3][6] = {};
    double column[3] = {};
    derivative_rows3 first, second;
    parameter_column3 parameter;
};

// The residual in out.x (or out for the three components of a point on a line).
void constraint_residual(int d_type, vector3& out, const geometry_cache3& g1, const geometry_cache3& g2,
                         const double* s1, const double* s2, const double* t);
void constraint_derivatives(int d_type, derivative_rows3& rows1, derivative_rows3& rows2, parameter_column3& column,
                            const geometry_cache3& g1, const geometry_cache3& g2, const double* s1,
                            const double* s2, const double* t);
// The start value of the line parameter of a point on a line; nothing for
// other pairs.
void point_line_parameter(double& out, const geometry_cache3& g1, const geometry_cache3& g2);
int point_line_parameter_step(double& t, double step, const geometry_cache3& g1, const geometry_cache3& g2);
