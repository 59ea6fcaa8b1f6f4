#pragma once
// What the journal tests share: a fresh folder of the test's own to work in
// (the journal's name is fixed), and the journal read back as records, a line
// broken with a backslash joined again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// Changes into a new folder below the current one; goes back and removes it.
class fresh_folder {
public:
    fresh_folder() : home_(std::filesystem::current_path())
    {
        char name[] = "zem3-work-XXXXXX";
        if (mkdtemp(name)) {
            dir_ = home_ / name;
            std::filesystem::current_path(dir_);
        }
        EXPECT_FALSE(dir_.empty());
    }
    ~fresh_folder()
    {
        std::error_code ec;
        std::filesystem::current_path(home_, ec);
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ec);
    }
    fresh_folder(const fresh_folder&) = delete;
    fresh_folder& operator=(const fresh_folder&) = delete;

private:
    std::filesystem::path home_, dir_;
};

inline std::vector<std::string> journal_physical_lines(const char* file = "zem3.jou")
{
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// The records (the header's comment lines left out).
inline std::vector<std::string> journal_records(const char* file = "zem3.jou")
{
    std::vector<std::string> out;
    std::string pending;
    for (const std::string& l : journal_physical_lines(file)) {
        if (!l.empty() && l.back() == '\\') {
            pending += l.substr(0, l.size() - 1);
            continue;
        }
        const std::string whole = pending + l;
        pending.clear();
        if (whole.rfind("# ", 0) != 0)
            out.push_back(whole);
    }
    return out;
}
