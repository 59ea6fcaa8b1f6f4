/*
 * Looks for roots by Newton steps that are clipped to bounds and halved until they improve the
 * function value. The function object supplies values, derivatives and the tests that end the
 * search; its base versions of evaluate report failure, so a search has to override them. Both
 * loops test convergence at the top of a step, then try the full step and its halves. After a run
 * without convergence, the start or the last value can still be returned if the object finds it
 * acceptable.
 */
#include "geometry/root_finders.h"

#include "model/engine_settings.h"

#include <cmath>

namespace {

constexpr int max_steps = 40;
constexpr int max_trials_1d = 20;
constexpr int max_trials_2d = 10;

}  // namespace

int root_function_1d::evaluate(double, double&, double&)
{
    return 0;
}

int root_function_1d::converged(double f, double)
{
    return std::fabs(f) < 1e-15 ? 1 : 0;
}

int root_function_1d::acceptable(double, double)
{
    return 0;
}

int root_function_2d::evaluate(double, double, double&, double&, double&, double&, double&, double&)
{
    return 0;
}

int root_function_2d::converged(double f1, double f2)
{
    return std::fabs(f1) < 1e-15 && std::fabs(f2) < 1e-15 ? 1 : 0;
}

int root_function_2d::acceptable(double, double)
{
    return 0;
}

double root_function_2d::step_floor_x()
{
    return 1e-14;
}

double root_function_2d::step_floor_y()
{
    return 1e-14;
}

int newton_1d(double& x, root_function_1d& function, double start)
{
    const double lower = function.lower_bound;
    const double upper = function.upper_bound;
    double f = 0.0;
    double df = 0.0;
    if (!function.evaluate(start, f, df)) {
        function.status = NEWTON_NOT_EVALUATED;
        return 0;
    }
    x = start;
    // Asked while f and df still belong to the start, though the answer is used only after the
    // loop.
    const int start_acceptable = function.acceptable(f, df);
    bool lower_hit = false;
    bool upper_hit = false;
    // Takes the derivative of rejected trials too. If a step ends with no trial accepted,
    // acceptable is given f at x with the derivative of the last point that could be evaluated.
    double last_df = df;
    int status = NEWTON_STEPS_EXHAUSTED;
    for (int step = 0; step < max_steps; ++step) {
        if (function.converged(f, df)) {
            function.status = NEWTON_CONVERGED;
            return 1;
        }
        // |df| times the Newton target, compared with the scaled bounds so that a
        // zero derivative never divides.
        const double ad = std::fabs(df);
        // With a zero derivative h is f and both bounds scale to 0, so a negative f steps to the
        // lower bound and a positive one to the upper.
        const double h = df > 0.0 ? ad * x - f : ad * x + f;
        double s;
        if (h <= lower * ad) {
            // The flag marks that the bound was aimed at, even if halving stopped short of it. A
            // second aim ends the run without the acceptance checks after the loop.
            if (lower_hit) {
                function.status = NEWTON_LOWER_BOUND_AGAIN;
                return 0;
            }
            lower_hit = true;
            s = lower - x;
        } else if (h >= upper * ad) {
            if (upper_hit) {
                function.status = NEWTON_UPPER_BOUND_AGAIN;
                return 0;
            }
            upper_hit = true;
            s = upper - x;
        } else {
            s = -f / df;
        }
        bool accepted = false;
        for (int trial = 0; trial < max_trials_1d && !accepted; ++trial) {
            double tf = 0.0;
            double tdf = 0.0;
            // A trial point that cannot be evaluated counts as a rejection.
            if (function.evaluate(x + s, tf, tdf)) {
                last_df = tdf;
                if (std::fabs(tf) < std::fabs(f)) {
                    x += s;
                    f = tf;
                    df = tdf;
                    accepted = true;
                }
            }
            s *= 0.5;
        }
        if (!accepted) {
            status = NEWTON_NO_REDUCTION;
            break;
        }
        last_df = df;
    }
    // An acceptable start is preferred to the last x, even if |f| has become smaller since.
    if (start_acceptable) {
        x = start;
        function.status = NEWTON_START_ACCEPTED;
        return 1;
    }
    if (function.acceptable(f, last_df)) {
        function.status = NEWTON_LAST_ACCEPTED;
        return 1;
    }
    function.status = status;
    return 0;
}

int newton_2d(double& x_out, double& y_out, root_function_2d& function, double start_x, double start_y)
{
    const double x_lower = function.x_lower;
    const double x_upper = function.x_upper;
    const double y_lower = function.y_lower;
    const double y_upper = function.y_upper;
    double f1 = 0.0, f2 = 0.0, j11 = 0.0, j12 = 0.0, j21 = 0.0, j22 = 0.0;
    if (!function.evaluate(start_x, start_y, f1, f2, j11, j12, j21, j22))
        return 0;
    const int start_acceptable = function.acceptable(f1, f2);
    const double min_det = active_settings().res_angular * active_settings().res_angular;
    double x = start_x;
    double y = start_y;
    for (int step = 0; step < max_steps; ++step) {
        if (function.converged(f1, f2)) {
            x_out = x;
            y_out = y;
            return 1;
        }
        const double det = j11 * j22 - j21 * j12;
        // A determinant smaller than this, or NaN, ends the search before anything is divided by
        // it.
        if (!(std::fabs(det) >= min_det))
            break;
        // det times the Newton step (Cramer's rule), and |det| times the target.
        const double u = j12 * f2 - j22 * f1;
        const double v = j21 * f1 - j11 * f2;
        const double ad = std::fabs(det);
        const double hx = det > 0.0 ? ad * x + u : ad * x - u;
        const double hy = det > 0.0 ? ad * y + v : ad * y - v;
        double dx;
        // Each component is clipped on its own, and unlike in newton_1d a bound may be aimed at
        // repeatedly.
        if (hx <= x_lower * ad)
            dx = x_lower - x;
        else if (hx >= x_upper * ad)
            dx = x_upper - x;
        else
            dx = u / det;
        double dy;
        if (hy < y_lower * ad)
            dy = y_lower - y;
        else if (hy > y_upper * ad)
            dy = y_upper - y;
        else
            dy = v / det;
        bool accepted = false;
        bool floor_reached = false;
        // One value may grow if the other falls by more: going from (3, 4) to (0, 4.5) lowers the
        // sum of squares from 25 to 20.25.
        const double norm = f1 * f1 + f2 * f2;
        for (int trial = 0; trial < max_trials_2d; ++trial) {
            double t1 = 0.0;
            double t2 = 0.0;
            if (function.evaluate(x + dx, y + dy, t1, t2, j11, j12, j21, j22) && t1 * t1 + t2 * t2 < norm) {
                x += dx;
                y += dy;
                f1 = t1;
                f2 = t2;
                accepted = true;
                break;
            }
            dx *= 0.5;
            dy *= 0.5;
            // One component under its floor is enough, so with the default floors a step with dx =
            // 0 gets a single trial.
            if (std::fabs(dx) < function.step_floor_x() || std::fabs(dy) < function.step_floor_y()) {
                floor_reached = true;
                break;
            }
        }
        // Reaching the floor does not end the search; ten rejected trials above it do.
        if (!accepted && !floor_reached)
            break;
    }
    if (start_acceptable) {
        x_out = start_x;
        y_out = start_y;
        return 1;
    }
    if (function.acceptable(f1, f2)) {
        x_out = x;
        y_out = y;
        return 1;
    }
    return 0;
}
