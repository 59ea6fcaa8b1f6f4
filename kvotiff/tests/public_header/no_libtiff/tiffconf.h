#error "libtiff header tiffconf.h reached from a public header of the project"
