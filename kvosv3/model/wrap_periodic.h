#pragma once
// Periodic wrap: x moved by whole periods |b - a| into (lo + tol, hi] (or just
// above hi when x falls within tol of lo), lo and hi the smaller and larger
// bound. Angles use -pi, pi and the angular resolution. x comes back unchanged
// when a = b or when x or the bounds are not finite.
double wrap_periodic(double x, double a, double b, double tol);
