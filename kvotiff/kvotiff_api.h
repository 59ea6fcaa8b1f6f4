#pragma once
// Names the TIFF add-in exports; everything else in libkvotiff.so is hidden.

#define KVOTIFF_API __attribute__((visibility("default")))
