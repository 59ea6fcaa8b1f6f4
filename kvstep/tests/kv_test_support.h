#pragma once
// Helpers of the add-in's tests.

#include "registry.h"

#include <cstdio>
#include <cstdlib>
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

// Points the registry at a settings file with the given text for a scope
// (no text: no file named).
class settings_file {
public:
    explicit settings_file(const char* text)
    {
        const char* old = std::getenv(KVO_REGISTRY_FILE_VARIABLE);
        had_ = old != nullptr;
        if (old)
            saved_ = old;
        if (text) {
            std::ofstream(path_) << text;
            setenv(KVO_REGISTRY_FILE_VARIABLE, path_.c_str(), 1);
        } else {
            unsetenv(KVO_REGISTRY_FILE_VARIABLE);
        }
    }
    ~settings_file()
    {
        if (had_)
            setenv(KVO_REGISTRY_FILE_VARIABLE, saved_.c_str(), 1);
        else
            unsetenv(KVO_REGISTRY_FILE_VARIABLE);
        std::remove(path_.c_str());
    }
    settings_file(const settings_file&) = delete;
    settings_file& operator=(const settings_file&) = delete;

private:
    std::string path_ = "registry-settings.ini";
    bool had_ = false;
    std::string saved_;
};
