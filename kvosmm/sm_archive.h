#pragma once
// What every sheet-metal record uses of the document: its version (through
// the host's loader context) and the refusal of a record that cannot be
// stored or loaded.

#include "afx.h"
#include "moArchiveHelper_c.h"
#include "sm_messages.h"
#include "suSaveLoadException_c.h"

// The version a record is read at (822 for 0); without a loader context the
// framework's file exception (generic cause, OS error -1).
inline int sm_document_version(CArchive& ar)
{
    return moArchiveHelper_c(ar).getVersion();
}

// The host's save/load exception with message 20010 and the archive's loading bit.
[[noreturn]] inline void sm_refuse(CArchive& ar)
{
    su_ThrowSaveLoadException(sm_msg_cannot_load, ar.IsLoading() ? 1 : 0);
}

// The oldest document a sheet-metal feature or flatten can be read from.
constexpr int sm_oldest_version = 447;
