#pragma once
// Names that libkvosv.so exports; everything else is hidden.
#define KVOSV_API __attribute__((visibility("default")))
