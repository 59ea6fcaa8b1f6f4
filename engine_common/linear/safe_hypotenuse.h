#ifndef KVO_LINEAR_SAFE_HYPOTENUSE_H
#define KVO_LINEAR_SAFE_HYPOTENUSE_H

// sqrt(a^2 + b^2) without overflow or destructive underflow: M * sqrt(1 + (m / M)^2)
// with M = max(|a|, |b|) and m = min(|a|, |b|); 0 when both are 0.
double safe_hypotenuse(double a, double b);

#endif
