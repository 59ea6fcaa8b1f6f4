// Interim answers of composite formation: the rigid set node and the mirror
// composites are not built yet, so a node that needs one waits.

#include "constructive/composites/composites_interim.h"

int interim_composite_status(int status) { return status == 5 || status == 6 || status == 7; }
