#pragma once
// The registry calls the modules make (open a key, query a string value,
// close), over a settings file. The file is named by the environment variable
// KVO_REGISTRY_FILE and read when a key is opened; without it the registry is
// empty. Its form, one key a section:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Kvoria\Security]
//   "Name"="A. N. User"
//   Company=Kvoria
//
// Key paths compare without regard to case, as in the registry; a key exists
// when a section names it or a key below it. Lines starting with ';' or '#'
// are comments; "@" names the key's default value. Quoted texts take \\ and \"
// for a backslash and a quote.

#include "win32_types.h"

typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u)))

#define KEY_QUERY_VALUE 0x0001
#define KEY_READ 0x20019

#define REG_NONE 0
#define REG_SZ 1

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L

// The environment variable that names the settings file.
#define KVO_REGISTRY_FILE_VARIABLE "KVO_REGISTRY_FILE"

// Opens the sub-key of a root key or of an open key. ERROR_FILE_NOT_FOUND
// when the key does not exist; only read access is granted.
KVOWIN32_API LONG RegOpenKeyEx(HKEY key, LPCTSTR sub_key, DWORD options, REGSAM desired, PHKEY result);
// A string value of an open key: type REG_SZ, the text and its NUL. With no
// data buffer only the size is answered; a buffer shorter than the value gets
// ERROR_MORE_DATA, nothing copied, and the size needed.
KVOWIN32_API LONG RegQueryValueEx(HKEY key, LPCTSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
KVOWIN32_API LONG RegCloseKey(HKEY key);
