/*
 * Keeps one process-wide record of message boxes and a count of open wait cursors. Both
 * AfxMessageBox overloads append to the record, print when echo is on and answer IDOK at once.
 */
#include "afx_message.h"

#include <cstdio>

namespace {
struct message_state {
    std::vector<afx_shown_message> shown;
    bool echo = false;
    int wait_depth = 0;
};

message_state& state()
{
    static message_state s;
    return s;
}

}  // namespace

int AfxMessageBox(UINT idPrompt, UINT type, UINT helpId)
{
    state().shown.push_back({idPrompt, std::string(), type, helpId});
    if (state().echo)
        std::fprintf(stderr, "message box: string %u\n", idPrompt);
    return IDOK;
}

int AfxMessageBox(const char* text, UINT type, UINT helpId)
{
    state().shown.push_back({0, text ? text : "", type, helpId});
    if (state().echo)
        std::fprintf(stderr, "message box: %s\n", text ? text : "");
    return IDOK;
}

// Refers to the live record, so a later message box or clear changes what the caller sees.
const std::vector<afx_shown_message>& afx_shown_messages()
{
    return state().shown;
}

void afx_clear_shown_messages()
{
    state().shown.clear();
}

void afx_set_message_echo(bool on)
{
    state().echo = on;
}

void AfxBeginWaitCursor()
{
    ++state().wait_depth;
}

void AfxEndWaitCursor()
{
    // An unmatched end is ignored, which keeps the depth from going negative.
    if (state().wait_depth > 0)
        --state().wait_depth;
}

int afx_wait_cursor_depth()
{
    return state().wait_depth;
}
