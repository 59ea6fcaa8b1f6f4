#pragma once
// Export macro of the sheet-metal feature library libkvosmm.so (built with
// hidden visibility: only what carries the macro is exported).
#define KVOSMM_API __attribute__((visibility("default")))
