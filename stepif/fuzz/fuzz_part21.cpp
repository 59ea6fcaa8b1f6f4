// libFuzzer target: random bytes through the Part 21 token parser and the
// whole file reader. Every failure must arrive as a BL_Error; nothing may read
// out of bounds or hang.

#include "IfUtil/st_parse.h"
#include "IfUtil/st_stepfile.h"
#include "entities/st_nodechart.h"
#include "bl_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

void parse_tokens(const std::string& text)
{
    ST_StrToken token(BL_String(text), st_ws::list);
    try {
        skip_comment(token);
    } catch (const BL_Error&) {
        return;
    }
    for (int guard = 0; guard < 100000 && !token.is_empty(); ++guard) {
        try {
            ST_StrToken group = list_group(token);
            while (!group.is_empty()) {
                ST_StepParse value(group.next());
                try {
                    value.reference();
                } catch (const BL_Error&) {
                }
                try {
                    value.real();
                } catch (const BL_Error&) {
                }
                value.string();
                try {
                    value.surface_form();
                } catch (const BL_Error&) {
                }
            }
        } catch (const BL_Error&) {
        }
        token.next();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    parse_tokens(text);
    if (size == 0)
        return 0;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    try {
        ST_NodeChart chart;
        ST_File_Reader reader(file, chart);
        reader.read();
        chart.post_read();
        std::string written;
        BL_OStream out(written);
        for (ST_RecNode* node : chart.rec_list())
            node->write(out, chart);
    } catch (const BL_Error&) {
    }
    std::fclose(file);
    return 0;
}
