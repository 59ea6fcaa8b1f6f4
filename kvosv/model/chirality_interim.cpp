// Interim answers of the chirality requests: the circle-end test and the flip
// itself belong to the dimension ends and the d_node configuration, which are
// not built yet. The test answers "cannot flip" and apply flips nothing.

#include "model/chirality.h"

int chirality_record::interim_circle_end_test() { return 0; }

int chirality_record::apply()
{
    applies();
    return 0;
}
