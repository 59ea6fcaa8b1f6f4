// The bend-line pass that makes new bends from the lines of the bend sketch
// answers as if the sketch had no lines: bends whose lines were deleted are
// taken out, no bend is made.

#include "moProcessBends_c.h"

#include "utStatus_c.h"

utStatus_c moProcessBends_c::buildBendsFromLines(gcBody_w*, double)
{
    std::map<int, moOneBend_c*> bends;
    pruneDeletedBends(bends);
    return utStatus_c();
}
