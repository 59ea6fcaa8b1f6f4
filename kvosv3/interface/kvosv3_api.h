#pragma once
// Names that libkvosv3.so exports (the am classes); everything else is hidden.
#define KVOSV3_API __attribute__((visibility("default")))
