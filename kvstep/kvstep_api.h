#pragma once
// Export macro of the STEP add-in libKvoStep.so (built with hidden visibility).
#define KVOSTEP_API __attribute__((visibility("default")))
