// Interim answers of composite formation: the mirror composites are not
// built yet, so a node that needs one waits.

#include "constructive/composites/composites_interim.h"

int interim_composite_status(int status) { return status == 6 || status == 7; }
