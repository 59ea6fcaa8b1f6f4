#include "moObsolete_c.h"

IMPLEMENT_SERIAL(moBend_c, CObject, 0x80000001)
IMPLEMENT_SERIAL(moUnBendData_c, CObject, 0x80000001)
IMPLEMENT_SERIAL(moUnbend_c, CObject, 0x80000001)
