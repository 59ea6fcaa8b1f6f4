// Interim body of the d_node operation whose real form comes with the
// solver that uses it: it answers "nothing".

#include "model/d_node.h"

void d_node::expected_offset(vector2& out, int) { out.set(0.0, 0.0); }
