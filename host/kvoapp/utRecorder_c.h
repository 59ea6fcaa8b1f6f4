#pragma once
// The host's macro recorder: commands hand it the text of what they did.

#include "afx.h"
#include "kvoapp_api.h"

#include <string>
#include <vector>

class KVOAPP_API utRecorder_c {
public:
    utRecorder_c& operator<<(const char* text);
    // The texts received, in order, and all of them as one text.
    const std::vector<std::string>& texts() const { return m_texts; }
    std::string recorded() const;
    void clear() { m_texts.clear(); }

private:
    std::vector<std::string> m_texts;
};

// The application's recorder.
KVOAPP_API utRecorder_c& ut_GetRecorder();
