#pragma once
// Basic Windows integer types, shared by the Win32 and MFC stand-ins.

#include <cstdint>

// The Win32 stand-in is a shared library, as the platform's is; this marks what it exports.
#define KVOWIN32_API __attribute__((visibility("default")))

typedef int BOOL;
typedef unsigned int UINT;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uintptr_t DWORD_PTR;
typedef const char* LPCTSTR;
typedef char* LPTSTR;
// A loaded module (a shared object's handle).
typedef void* HMODULE;
typedef HMODULE HINSTANCE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
