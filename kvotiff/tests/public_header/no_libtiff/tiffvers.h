#error "libtiff header tiffvers.h reached from a public header of the project"
