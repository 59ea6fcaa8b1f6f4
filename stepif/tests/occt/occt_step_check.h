#pragma once
// What OpenCASCADE makes of a STEP file: the shapes after transfer of every
// root, counted as distinct placed shapes (a part placed twice counts twice),
// their volume in mm3 and whether they pass the topology and geometry checks.
// An outside reference for the tests; no deliverable uses it.

#include <string>

struct occt_step_report {
    bool read = false;  // the file was read and its roots transferred
    std::string error;  // why not, when not
    int roots = 0;
    int solids = 0;
    int shells = 0;
    int faces = 0;
    int edges = 0;
    int vertices = 0;
    double volume = 0.0;
    // The volume of the solids alone (an open shell's "volume" is
    // meaningless); integrated as volume_precise is when that is asked for.
    double solid_volume = 0.0;
    // When asked for: the volume by Gauss-Kronrod integration to a relative
    // 1e-7. The default integration above is off by up to 1% on swept and
    // B-spline faces.
    double volume_precise = 0.0;
    bool valid = false;
};

occt_step_report occt_step_check(const std::string& path, bool precise_volume = false);

// Only OpenCASCADE's reading of the file into its own model
// (STEPControl_Reader::ReadFile, no transfer to shapes): the outside
// reference of the reader's benchmark. Answers the number of entities read, 0
// when the file was not read.
int occt_read_file(const std::string& path);

// "solids=1 shells=2 faces=7 edges=17 vertices=14 volume=40643.7 valid=yes",
// the volume with six significant digits.
std::string occt_report_line(const occt_step_report& report);
