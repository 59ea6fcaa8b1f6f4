#pragma once
// The registered user of the product, for the author and organization of the
// exported file's header: the registry values "Name" and "Company" under the
// product's "Security" key.

#include "bl_string.h"

// The registry key of the registered user (under HKEY_LOCAL_MACHINE).
inline constexpr const char* kv_security_key = "SOFTWARE\\Kvoria\\Security";

// The value "Name"; empty when the key or the value is missing.
BL_String registry_user_name();
// The value "Company"; empty when the key or the value is missing.
BL_String registry_company();
