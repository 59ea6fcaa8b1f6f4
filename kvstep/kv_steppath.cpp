/*
 * Finds the extension in a lowered copy of the file name and cuts the original path at the
 * matching place.
 */
#include "kv_steppath.h"

#include <cctype>
#include <cstring>

std::string kvst_cut_after_extension(const std::string& path, const char* extension)
{
    const std::size_t separator = path.find_last_of("/\\");
    const std::size_t name_start = separator == std::string::npos ? 0 : separator + 1;
    std::string name = path.substr(name_start);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t at = name.find(extension);
    // Lowering keeps the length, so the index fits the original: "/d/A.STP;1" with ".stp" gives 3
    // + 1 + 4 = 8 characters, "/d/A.STP".
    return at == std::string::npos ? path : path.substr(0, name_start + at + std::strlen(extension));
}
