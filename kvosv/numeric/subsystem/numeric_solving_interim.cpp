// Interim answers of the numeric solving stage, kept together until the
// Newton iteration and the analysis outcomes are built: no part is solved or
// pre-moved and the Jacobian is all zeros.

#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "numeric/subsystem/numeric_subsystem.h"

int numeric_subsystem::newton_solve(int, int) { return 0; }

void numeric_subsystem::build_jacobian(num_matrix&, num_vector&) {}

int numeric_subsystem::premove_for_rank() { return 0; }

