#error "libtiff header tiffio.hxx reached from a public header of the project"
