#error "libtiff header tiffio.h reached from a public header of the project"
