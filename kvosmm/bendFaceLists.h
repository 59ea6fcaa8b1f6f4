#pragma once
// The faces of one bend zone, as the flatten and the fold find them, handed
// to the bend that numbers them: four face lists (in the fold list 0 holds
// the inner cylinder and list 3 the outer one), the cross faces in threes,
// whether the bend has given its ids, and the numbering mode (nonzero: only
// lists 0 and 3 are numbered). It stands in for the host's surface-id
// helper when a bend numbers its faces.

#include "gcEntityList_c.h"
#include "moFeature_c.h"

class gcBendData_c;

struct bendFaceLists : moSurfaceIdHelper_c {
    bendFaceLists(int mode_, gcBendData_c* record_) : mode(mode_), record(record_) {}
    gcEntityList_c lists[4];
    gcEntityList_c cross;
    int done = 0;
    int mode = 0;
    gcBendData_c* record = nullptr;
};
