#error "libtiff header tiff.h reached from a public header of the project"
