#pragma once
// The archive form of the growable arrays: the element size and the count as
// dwords, then the elements' bytes.

class CArchive;

// Writes `array` (null: an empty array of 8-byte elements).
void su_saveArray(CArchive& ar, const void* array);
// Reads an array into `array` (a new one; what `array` held is freed). A
// count or element size the rest of the file cannot hold raises the
// archive's end-of-file exception before anything is allocated.
void su_loadArray(CArchive& ar, void*& array);
