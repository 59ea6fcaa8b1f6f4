// Regenerations that answer as a flatten that finds no bend: the incoming
// body, unchanged, with an OK status.

#include "moFlattenBends_c.h"
#include "moProcessBends_c.h"

gcBody_w* moFlattenBends_c::iRegenGeom(gcBody_w* body, int, utStatus_c*, int)
{
    return body;
}

gcBody_w* moProcessBends_c::iRegenGeom(gcBody_w* body, int, utStatus_c*, int)
{
    return body;
}
