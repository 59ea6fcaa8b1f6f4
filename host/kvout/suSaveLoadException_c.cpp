#include "suSaveLoadException_c.h"

// The framework gives CException no class record of its own; the record goes
// straight to CObject.
IMPLEMENT_DYNAMIC(suSaveLoadException_c, CObject)

void su_ThrowSaveLoadException(UINT messageId, int loading)
{
    throw new suSaveLoadException_c(messageId, loading);
}
