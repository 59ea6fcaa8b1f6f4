#include "entities/st_refgrid.h"

#include "entities/st_nodechart.h"

#include <cstring>

namespace st_detail {

std::vector<ST_StrToken> grid_rows(ST_StrToken& token)
{
    std::vector<ST_StrToken> rows;
    ST_StrToken grid = list_group(token);
    if (grid.text().length() == 0)
        return rows;
    BL_ASSERT(grid.next_char() == '(');
    for (;;) {
        while (grid.position() < grid.text().length() && std::strchr(" \t\r\n,", grid.text()[grid.position()]))
            grid.next_char();
        const char c = grid.text()[grid.position()];
        if (c == ')' || c == '\0')
            break;
        BL_ASSERT(c == '(');
        rows.push_back(list_group(grid));
    }
    return rows;
}

}  // namespace st_detail

ST_RecNode* st_resolved(ST_NodeChart& chart, const BL_String& text)
{
    return chart.resolve_ref(text);
}

void st_read_real_grid(ST_StrToken& token, ST_RealGrid& grid)
{
    for (ST_StrToken& row : st_detail::grid_rows(token)) {
        Cltn<double> values;
        while (!row.is_empty())
            values.add(ST_StepParse(row.next()).real());
        grid.add(values);
    }
}
