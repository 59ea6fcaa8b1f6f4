#include "linear/least_squares_step.h"

#include "linear/linear_solver.h"

#include <vector>

int solve_square_system(int n, const double* a, const double* b, double* x,
                        tolerance_source zero)
{
    if (n == 1) {
        linear_solver_1x1 solver(zero);
        solver.bind(a, b, x);
        return solver.solve();
    }
    if (n == 2) {
        linear_solver_2x2 solver(zero);
        solver.bind(a, b, x);
        return solver.solve();
    }
    if (n < 1)
        return 0;
    lu_solver solver(n, zero);
    solver.bind(a, b, x);
    return solver.solve();
}

int solve_least_squares_step(int m, int n, const double* J, const double* r, double* x,
                             tolerance_source zero)
{
    if (m < 1 || n < 1 || !J || !r || !x)
        return 0;
    if (m == n)
        return solve_square_system(m, J, r, x, zero);

    std::vector<double> g(static_cast<size_t>(m) * m);
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < m; ++k) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j)
                sum += J[static_cast<long>(i) * n + j] * J[static_cast<long>(k) * n + j];
            g[static_cast<size_t>(i) * m + k] = sum;
        }
    std::vector<double> y(m);
    if (!solve_square_system(m, g.data(), r, y.data(), zero))
        return 0;
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int k = 0; k < m; ++k)
            sum += y[k] * J[static_cast<long>(k) * n + j];
        x[j] = sum;
    }
    return 1;
}
