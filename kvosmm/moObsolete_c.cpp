/*
 * Gives three classes a serial record, while each `Serialize` just refuses the archive before any
 * data is read or written.
 */
#include "moObsolete_c.h"

#include "sm_archive.h"

IMPLEMENT_SERIAL(moBend_c, CObject, 0x80000001)
IMPLEMENT_SERIAL(moUnBendData_c, CObject, 0x80000001)
IMPLEMENT_SERIAL(moUnbend_c, CObject, 0x80000001)

void moBend_c::Serialize(CArchive& ar)
{
    sm_refuse(ar);
}

void moUnBendData_c::Serialize(CArchive& ar)
{
    sm_refuse(ar);
}

void moUnbend_c::Serialize(CArchive& ar)
{
    sm_refuse(ar);
}
