#pragma once
// Safeguarded Newton iterations on function objects. A search derives from
// root_function_1d or root_function_2d, evaluates its function with the
// derivatives and decides when a value is good enough; the iterations keep no
// state between calls.

// Outcome codes that newton_1d leaves in root_function_1d::status.
enum newton_status {
    NEWTON_NOT_RUN = 0,
    NEWTON_CONVERGED = 1,           // answer 1
    NEWTON_START_ACCEPTED = 2,      // answer 1: not converged, the start is returned
    NEWTON_LAST_ACCEPTED = 3,       // answer 1: not converged, the last value passed
    NEWTON_LOWER_BOUND_AGAIN = 4,   // answer 0
    NEWTON_UPPER_BOUND_AGAIN = 5,   // answer 0
    NEWTON_STEPS_EXHAUSTED = 6,     // answer 0: 40 steps without convergence
    NEWTON_NO_REDUCTION = 7,        // answer 0: 20 trial points failed to reduce |f|
    NEWTON_NOT_EVALUATED = 8        // answer 0: the function fails at the start
};

class root_function_1d {
public:
    virtual ~root_function_1d() = default;
    // f(x) and f'(x); nonzero when they could be computed.
    virtual int evaluate(double x, double& f, double& df);
    // |f| < 1e-15.
    virtual int converged(double f, double df);
    // May a value that did not converge be used? Asked only after a failed run.
    virtual int acceptable(double f, double df);

    int status = NEWTON_NOT_RUN;
    int bounded = 1;
    double upper_bound = 1e10;
    double lower_bound = -1e10;
};

class root_function_2d {
public:
    virtual ~root_function_2d() = default;
    // The two values and the Jacobian, row of f1 first.
    virtual int evaluate(double x, double y, double& f1, double& f2, double& df1_dx, double& df1_dy,
                         double& df2_dx, double& df2_dy);
    // |f1| and |f2| < 1e-15.
    virtual int converged(double f1, double f2);
    virtual int acceptable(double f1, double f2);
    // Smallest useful steps: 1e-14.
    virtual double step_floor_x();
    virtual double step_floor_y();

    int x_bounded = 1;
    int y_bounded = 1;
    double x_upper = 1e10;
    double x_lower = -1e10;
    double y_upper = 1e10;
    double y_lower = -1e10;
};

// A root of the function from start. Answers 1 with a usable value in x, else
// 0; leaves the outcome in function.status. x is written at the start and
// after every accepted step (untouched when the start cannot be evaluated).
int newton_1d(double& x, root_function_1d& function, double start);

// A common root of the two functions. Answers 1 with a usable pair in (x, y),
// else 0 with x and y untouched; the outputs are written only at the end.
int newton_2d(double& x, double& y, root_function_2d& function, double start_x, double start_y);
