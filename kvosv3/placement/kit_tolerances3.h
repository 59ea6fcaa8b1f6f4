#pragma once
// The geometry kit's tolerances: the current system's linear and angular
// resolutions, and the fractions of them that particular tests use.

#include "model/engine_context3.h"

inline double res_linear3() { return current_context3().res_linear; }
inline double res_angular3() { return current_context3().res_angular; }

// A rotation entry or a translation within this fraction of its resolution
// counts as absent when a motion is tested for the identity.
constexpr double identity_fraction3 = 0.1;
// A turn whose sine is below this fraction of the angular resolution (and
// whose cosine is positive) turns nothing; a (sine, cosine) pair shorter than
// it names no angle at all.
constexpr double no_turn_fraction3 = 0.01;
