#include "moCompBEntRef_c.h"

IMPLEMENT_DYNAMIC(moCompBEntRef_c, CObject)
IMPLEMENT_DYNAMIC(moCompFace_c, moCompBEntRef_c)
IMPLEMENT_DYNAMIC(moCompEdge_c, moCompBEntRef_c)
