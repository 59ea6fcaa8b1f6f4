// Regenerations that answer as if there were nothing to do: the incoming
// body, unchanged, with an OK status.

#include "moProcessBends_c.h"

gcBody_w* moProcessBends_c::iRegenGeom(gcBody_w* body, int, utStatus_c*, int)
{
    return body;
}
