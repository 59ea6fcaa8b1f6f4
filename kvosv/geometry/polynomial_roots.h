#pragma once
// Closed-form real roots of polynomials of degree one to four. Each routine
// writes its roots into the caller's array (room for 1, 2, 3 or 4 doubles)
// and answers how many it wrote. The only tolerance read is the small
// tolerance of the current settings.

// a x + b = 0: 0 or 1 root.
int solve_linear(double* out, double a, double b);
// a x^2 + b x + c = 0: 0, 1 (a double root once, or the linear fallback when a
// is negligible) or 2 roots, the smaller first.
int solve_quadratic(double* out, double a, double b, double c);
// x^3 + a x^2 + b x + c = 0: 1 root, or 3 in the order smallest, largest, middle.
int solve_cubic(double* out, double a, double b, double c);
// x^4 + a x^3 + b x^2 + c x + d = 0 by the resolvent cubic: 0, 2 or 4 roots.
// A factor with a double root contributes none.
int solve_quartic(double* out, double a, double b, double c, double d);
// The same quartic, solved through the reciprocal equation when |d| > 1 so
// that large roots keep their precision.
int solve_quartic_stable(double* out, double a, double b, double c, double d);
