#pragma once
// Helpers of the add-in's tests.

#include <fstream>
#include <sstream>
#include <string>

// The whole text of a file ("" when it cannot be read).
inline std::string text_of(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
