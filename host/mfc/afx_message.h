#pragma once
// Message boxes and the wait cursor. Nothing is ever modal here: a message box
// is recorded (string id, or text) so that callers and tests can see what the
// user would have been shown, and printed on standard error when echo is on.

#include "afx_types.h"

#include <string>
#include <vector>

#define MB_OK 0x00000000u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONINFORMATION 0x00000040u
#define IDOK 1

struct afx_shown_message {
    UINT id;           // string id, 0 for a text message
    std::string text;  // the text, empty for a string id
    UINT type;
    UINT helpId;
};

KVOAFX_API int AfxMessageBox(UINT idPrompt, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
KVOAFX_API int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);

// The messages shown so far, oldest first, and the switches of the record.
KVOAFX_API const std::vector<afx_shown_message>& afx_shown_messages();
KVOAFX_API void afx_clear_shown_messages();
KVOAFX_API void afx_set_message_echo(bool on);

// MFC's wait cursor; counted, so tests can see it is balanced.
KVOAFX_API void AfxBeginWaitCursor();
KVOAFX_API void AfxEndWaitCursor();
KVOAFX_API int afx_wait_cursor_depth();

class CWaitCursor {
public:
    CWaitCursor() { AfxBeginWaitCursor(); }
    ~CWaitCursor() { AfxEndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
