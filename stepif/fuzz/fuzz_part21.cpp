// libFuzzer target: random bytes through the whole Part 21 file reader, the
// expansion and linking after it, the writer, and the conversion of every
// curve and surface read; then the export's administration set is built on
// the chart read (for its first shape representation) and the chart written
// again. Every failure must arrive as a posted BL_Error of
// the error table; an assertion (BL_ASSERTION_FAILURE) is a finding: input
// must never reach one, so the target stops there. Nothing may read out of
// bounds, leak or hang.

#include "IfUtil/st_stepfile.h"
#include "bl_error.h"
#include "entities/st_admindata.h"
#include "entities/st_brepshapenode.h"
#include "entities/st_geomview.h"
#include "entities/st_nodechart.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class abort_on_assertion : public BL_Error::Manager {
public:
    void report(const char* file, int line, const char* condition) override
    {
        std::fprintf(stderr, "assertion reached from input: %s:%d (%s)\n", file, line, condition);
        std::abort();
    }
};

abort_on_assertion manager;

// A conversion may refuse a record (a posted error); it may not assert.
template <class Call>
void try_conversion(Call call)
{
    try {
        call();
    } catch (const BL_Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    BL_Error::install(&manager);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    try {
        ST_NodeChart chart;
        {
            ST_File_Reader reader(file, chart);
            reader.read();
        }
        chart.post_read();
        std::string written;
        BL_OStream out(written);
        ST_RecNode* representation = nullptr;
        for (ST_RecNode* node : chart.rec_list()) {
            node->write(out, chart);
            if (ST_Curve3D* curve = st_curve_view(node))
                try_conversion([curve] { curve->make_fh_curve(); });
            if (ST_Surface3D* surface = st_surface_view(node))
                try_conversion([surface] { surface->make_fh_surface(); });
            if (!representation && node->name().match(ST_AdBrepShapeRep::descriptor().long_name()))
                representation = node;
        }
        try_conversion([&chart, representation] { build_admin_data(chart, representation); });
        chart.compact();
        for (ST_RecNode* node : chart.rec_list())
            node->write(out, chart);
    } catch (const BL_Error&) {
    }
    std::fclose(file);
    return 0;
}
