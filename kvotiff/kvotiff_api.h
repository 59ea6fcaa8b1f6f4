#pragma once
// Names the TIFF add-in exports; everything else in libkvotiff.so is hidden.
// KVOTIFF_LOCAL keeps a member of an exported class inside the library.

#define KVOTIFF_API __attribute__((visibility("default")))
#define KVOTIFF_LOCAL __attribute__((visibility("hidden")))
