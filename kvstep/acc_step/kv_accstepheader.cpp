#include "acc_step/kv_accstepheader.h"

#include "registry.h"

#include <cstring>

namespace {

// A string value of the security key, read into a cleared 1024-byte buffer.
// The text ends at the first NUL or at the buffer's end, so that a value that
// fills the buffer without one is not read past it.
BL_String security_value(const char* name)
{
    char buffer[1024];
    std::memset(buffer, 0, sizeof buffer);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kv_security_key, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return BL_String("");
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    const LONG status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return BL_String("");
    return BL_String(buffer, strnlen(buffer, sizeof buffer));
}

}  // namespace

BL_String registry_user_name()
{
    return security_value("Name");
}

BL_String registry_company()
{
    return security_value("Company");
}
