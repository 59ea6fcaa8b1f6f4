#pragma once
// Mathematical constants shared by the engines and their tests.

constexpr double kvo_pi = 3.14159265358979323846;
constexpr double kvo_half_pi = kvo_pi / 2.0;
constexpr double kvo_two_pi = 2.0 * kvo_pi;
