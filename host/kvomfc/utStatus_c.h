#pragma once
// The host's status value: a message id and a severity (0 OK, 1 warning,
// 2 error), and a text when the message was made up of more than its string.
// A status is OK while it is not an error: a warning is OK.

#include "kvomfc_api.h"

#include <string>

class KVOMFC_API utStatus_c {
public:
    enum severity_e { ok = 0, warning = 1, error = 2 };

    utStatus_c() = default;
    utStatus_c(int messageId, int severity) : m_id(messageId), m_severity(severity) {}

    // Merges `other` into this status: the worse severity wins, with its message
    // id; on equal severity this one stays. Answers nonzero while the merged
    // status is not an error.
    int isOk(const utStatus_c& other);
    // Nonzero while this status is not an error.
    int isOk() const { return m_severity < error; }

    int getSeverity() const { return m_severity; }
    int getMessageId() const { return m_id; }
    void set(int messageId, int severity)
    {
        m_id = messageId;
        m_severity = severity;
        m_text.clear();
    }
    // The message's own text (empty: the string of its id).
    const std::string& getText() const { return m_text; }
    void setText(const std::string& text) { m_text = text; }
    void setOk() { set(0, ok); }

    // The same id and severity (the text is not compared).
    bool operator==(const utStatus_c& o) const { return m_id == o.m_id && m_severity == o.m_severity; }
    bool operator!=(const utStatus_c& o) const { return !(*this == o); }

private:
    int m_id = 0;
    int m_severity = ok;
    std::string m_text;
};
