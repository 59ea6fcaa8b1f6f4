/*
 * Answers registry reads from a text file named by an environment variable. Opening a key joins
 * its path to a root or an open parent, scans the file once and copies that key's values into the
 * new handle. Queries read this copy, so a later edit of the file shows only after another open.
 * Paths and value names are brought to upper case on both sides, which makes matching ignore case.
 */
#include "registry.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

struct HKEY__ {
    std::string path;                           // upper-case, "\"-separated
    std::map<std::string, std::string> values;  // by upper-case value name
};

namespace {

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A quoted text with its escapes undone, or the text as it stands.
std::string unquoted(const std::string& text)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return text;
    std::string result;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        // The bound keeps a backslash just before the closing quote from pairing with it. A
        // backslash before other characters stays, so \n remains two characters.
        if (text[i] == '\\' && i + 2 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"'))
            ++i;
        result += text[i];
    }
    return result;
}

// The position of the "=" that ends a value name (outside its quotes).
std::size_t name_end(const std::string& line)
{
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"' && (i == 0 || line[i - 1] != '\\'))
            quoted = !quoted;
        else if (line[i] == '=' && !quoted)
            return i;
    }
    return std::string::npos;
}

// Gives one spelling to compare: "/Software/Demo/" and "software\demo" both become SOFTWARE\DEMO.
std::string normal_path(std::string path)
{
    path = upper(trimmed(path));
    for (char& c : path)
        if (c == '/')
            c = '\\';
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    while (!path.empty() && path.front() == '\\')
        path.erase(0, 1);
    return path;
}

// Compares handle values without dereferencing them, so a handle can be tested before it is known
// to be open.
const char* root_name(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS)
        return "HKEY_USERS";
    return nullptr;
}

// Handles given out by RegOpenKeyEx and not yet closed; membership is checked before a handle is
// dereferenced.
std::set<HKEY>& open_keys()
{
    static std::set<HKEY> keys;
    return keys;
}

// Reads the settings file into the key of the path: whether the key exists.
bool load_key(HKEY__& key)
{
    const char* file_name = std::getenv(KVO_REGISTRY_FILE_VARIABLE);
    if (!file_name || !*file_name)
        return false;
    std::ifstream file(file_name);
    bool exists = false;
    bool in_key = false;
    std::string line;
    while (std::getline(file, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string section = normal_path(line.substr(1, line.size() - 2));
            in_key = section == key.path;
            // A deeper section alone makes its parents exist, without values: [HKEY_USERS\A\B] is
            // enough to open HKEY_USERS\A. The added backslash keeps HKEY_USERS\AB from counting
            // as a subkey of A.
            if (in_key || section.compare(0, key.path.size() + 1, key.path + "\\") == 0)
                exists = true;
            continue;
        }
        const std::size_t equals = name_end(line);
        if (!in_key || equals == std::string::npos)
            continue;
        std::string name = unquoted(trimmed(line.substr(0, equals)));
        // The default value is kept under the empty name, where a query with a null or empty name
        // finds it.
        if (name == "@")
            name.clear();
        // A name given twice keeps its last value, even across repeated sections.
        key.values[upper(name)] = unquoted(trimmed(line.substr(equals + 1)));
    }
    return exists;
}

}  // namespace

LONG RegOpenKeyEx(HKEY key, LPCTSTR sub_key, DWORD, REGSAM desired, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string base;
    if (const char* root = root_name(key))
        base = root;
    else if (open_keys().count(key))
        base = key->path;
    else
        return ERROR_INVALID_HANDLE;
    // Any right beyond those in KEY_READ is refused before the file is read.
    if ((desired & ~static_cast<REGSAM>(KEY_READ)) != 0)
        return ERROR_ACCESS_DENIED;
    auto opened = std::make_unique<HKEY__>();
    opened->path = normal_path(sub_key && *sub_key ? base + "\\" + sub_key : base);
    if (!load_key(*opened))
        return ERROR_FILE_NOT_FOUND;
    *result = opened.release();
    open_keys().insert(*result);
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, LPCTSTR value_name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (!open_keys().count(key))
        return ERROR_INVALID_HANDLE;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    auto found = key->values.find(upper(value_name ? value_name : ""));
    if (found == key->values.end())
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = REG_SZ;
    const std::string& text = found->second;
    // The size counts the ending zero: "abc" needs 4 bytes.
    const DWORD needed = static_cast<DWORD>(text.size() + 1);
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, text.c_str(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    if (root_name(key))
        return ERROR_SUCCESS;
    // Erasing comes first, so a second close of the same handle is refused instead of deleting
    // twice.
    if (!open_keys().erase(key))
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}
