/*
 * Cuts a parenthesised list of lists into one token stream per row, then reads rows of reals from
 * those streams. Rows are appended in file order to the grid passed in, which is not emptied
 * first.
 */
#include "entities/st_refgrid.h"

#include "entities/st_nodechart.h"

#include <cstring>

namespace st_detail {

std::vector<ST_StrToken> grid_rows(ST_StrToken& token)
{
    std::vector<ST_StrToken> rows;
    ST_StrToken grid = list_group(token);
    if (grid.view().empty())
        return rows;
    grid.next_char();  // the group's own "("
    for (;;) {
        // The end of the text is tested first because strchr also finds the terminating null,
        // which would count as a separator and keep this loop running.
        while (grid.current_char() != '\0' && std::strchr(" \t\r\n,", grid.current_char()))
            grid.next_char();
        const char c = grid.current_char();
        if (c == ')' || c == '\0')
            break;
        if (c != '(')
            BL_Error::post("BL_PARSE_ERROR", "a grid row that is no list");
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
            values.add(st_real_value(row.next_view()));
        grid.add(values);
    }
}
