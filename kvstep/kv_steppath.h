#pragma once
// The paths the add-in's entry points are given: the case of a path is kept
// (lower-casing it would name another file), and it is cut just after the
// first occurrence of the extension in its file name (the text after the last
// "/" or "\"), compared without case; a file name without it is used whole.

#include <string>

std::string kvst_cut_after_extension(const std::string& path, const char* extension);
