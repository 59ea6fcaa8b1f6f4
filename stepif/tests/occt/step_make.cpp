// kvo_step_make KIND FILE: writes a shape with OpenCASCADE's STEP writer.
//   plate COLUMNS ROWS FILE | cylinder FILE | elliptic-prism FILE

#include "occt_step_make.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const std::string kind = argc > 1 ? argv[1] : "";
    std::string error = "usage: kvo_step_make plate COLUMNS ROWS FILE | cylinder FILE | elliptic-prism FILE";
    if (kind == "plate" && argc == 5)
        error = occt_write_holed_plate(argv[4], std::atoi(argv[2]), std::atoi(argv[3]));
    else if (kind == "cylinder" && argc == 3)
        error = occt_write_cylinder(argv[2]);
    else if (kind == "elliptic-prism" && argc == 3)
        error = occt_write_elliptic_prism(argv[2]);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
