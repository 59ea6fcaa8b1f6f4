// kvo_step_check FILE...: what OpenCASCADE makes of each STEP file, one line a
// file. Exits 1 when a file cannot be read.

#include "occt_step_check.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: kvo_step_check FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const occt_step_report report = occt_step_check(argv[i]);
        std::printf("file=\"%s\" %s\n", argv[i], occt_report_line(report).c_str());
        if (!report.read)
            status = 1;
    }
    return status;
}
