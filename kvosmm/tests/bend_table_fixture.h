#pragma once
// Bend-table files for the tests, written in the test's work folder with the
// host's keyword texts, and an independent trilinear interpolation over the
// same grid to check the table lookup against.

#include "ut_strings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct bend_grid {
    std::vector<double> thicknesses;
    std::vector<double> angles_deg;
    std::vector<double> radii;
    // value(t, a, r) for the indices of the three axes
    double (*value)(int t, int a, int r);

    double at(int t, int a, int r) const { return value(t, a, r); }
};

// A smooth, clearly non-linear value so that an interpolation mistake shows.
inline double sample_value(int t, int a, int r)
{
    return 0.5 + 1.7 * t + 0.31 * a * a + 0.23 * r + 0.07 * t * a * r + 0.011 * r * r * (a + 1);
}

// 2 thicknesses x 3 angles x 3 radii.
inline bend_grid sample_grid()
{
    return {{1.0, 2.0}, {30.0, 90.0, 135.0}, {0.5, 1.5, 4.0}, sample_value};
}

inline std::string keyword(unsigned id)
{
    return ut_String(id).str();
}

// The text of a bend-table file: per thickness a thickness line, a radius
// header, a block line and one row per angle.
inline std::string bend_table_text(const bend_grid& g, const char* eol = "\n")
{
    std::ostringstream out;
    out.precision(17);
    out << "Bend allowance table for tests" << eol;
    for (size_t t = 0; t < g.thicknesses.size(); ++t) {
        out << keyword(11460) << " " << g.thicknesses[t] << eol;
        out << keyword(11461);
        for (double r : g.radii)
            out << "\t" << r;
        out << eol << keyword(11462) << eol;
        for (size_t a = 0; a < g.angles_deg.size(); ++a) {
            out << g.angles_deg[a];
            for (size_t r = 0; r < g.radii.size(); ++r)
                out << "\t" << g.at(static_cast<int>(t), static_cast<int>(a), static_cast<int>(r));
            out << eol;
        }
    }
    return out.str();
}

inline void write_text(const std::string& name, const std::string& text)
{
    std::ofstream(name, std::ios::binary) << text;
}

inline int line_count(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Standard trilinear interpolation: on each axis the two entries around x
// (the first two below the first entry, so that values there extrapolate
// linearly), blended by x's fraction of the way between them.
inline double reference_trilinear(const bend_grid& g, double T, double A_deg, double R)
{
    auto cell = [](const std::vector<double>& axis, double x, int& lo, double& f) {
        size_t i = static_cast<size_t>(std::lower_bound(axis.begin(), axis.end(), x) - axis.begin());
        if (i == 0)
            i = 1;
        lo = static_cast<int>(i - 1);
        f = (x - axis[i - 1]) / (axis[i] - axis[i - 1]);
    };
    int t, a, r;
    double ft, fa, fr;
    cell(g.thicknesses, T, t, ft);
    cell(g.angles_deg, A_deg, a, fa);
    cell(g.radii, R, r, fr);
    auto lerp = [](double u, double v, double f) { return u + (v - u) * f; };
    auto along_r = [&](int ti, int ai) { return lerp(g.at(ti, ai, r), g.at(ti, ai, r + 1), fr); };
    auto along_a = [&](int ti) { return lerp(along_r(ti, a), along_r(ti, a + 1), fa); };
    return lerp(along_a(t), along_a(t + 1), ft);
}

constexpr double deg = 3.14159265358979323846 / 180.0;
