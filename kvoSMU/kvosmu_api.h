#pragma once
// Export macro of the sheet-metal command library libkvoSMU.so (built with
// hidden visibility: only its entry points are exported).
#define KVOSMU_API __attribute__((visibility("default")))
