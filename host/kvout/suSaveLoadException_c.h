#pragma once
// The host's save/load exception: a record refuses to be stored or loaded,
// with the message to show and whether the archive was loading. Thrown as a
// pointer, as the framework's exceptions are; the catcher calls Delete().

#include "afx.h"
#include "kvout_api.h"

class KVOUT_API suSaveLoadException_c : public CException {
    DECLARE_DYNAMIC(suSaveLoadException_c)
public:
    suSaveLoadException_c(UINT messageId, int loading) : m_messageId(messageId), m_loading(loading) {}
    UINT getMessageId() const { return m_messageId; }
    int isLoading() const { return m_loading; }

private:
    UINT m_messageId;
    int m_loading;
};

// Throws a new suSaveLoadException_c.
[[noreturn]] KVOUT_API void su_ThrowSaveLoadException(UINT messageId, int loading);
