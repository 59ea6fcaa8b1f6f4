#pragma once
// Grids of references (B-spline control points, composite surface segments)
// and of reals (weights): a parenthesised list holding one parenthesised list
// per row.

#include "entities/st_recnode.h"

#include <string>
#include <vector>

class ST_NodeChart;

// Rows of records; the rows are owned, the records belong to the chart.
template <class T>
using ST_RefGrid = Cltn<Cltn<T*>>;
using ST_RealGrid = Cltn<Cltn<double>>;

namespace st_detail {
// Opens the grid list: the rows' texts in file order. The grid and every row
// must begin with "(" (an assertion otherwise); an absent grid has no rows.
std::vector<ST_StrToken> grid_rows(ST_StrToken& token);
}  // namespace st_detail

// Reads the next grid of references, each resolved and passed through as()
// (st_node_as<T> for a typed grid), appending one row per inner list.
template <class T>
void st_read_ref_grid(ST_StrToken& token, ST_NodeChart& chart, ST_RefGrid<T>& grid, T* (*as)(ST_RecNode*));
// Reads the next grid of reals.
void st_read_real_grid(ST_StrToken& token, ST_RealGrid& grid);

// " ( ( #a, #b ), ( #c, #d ) )" ("$" for a missing record).
template <class T>
void st_write_ref_grid(BL_OStream& out, const ST_NodeChart& chart, const ST_RefGrid<T>& grid);

// The grid's shape: the number of columns when there is at least one row and
// every row holds the same nonzero number of entries and none is missing;
// else -1, with the reason in why.
template <class T>
int st_grid_columns(const ST_RefGrid<T>& grid, std::string& why);

// ---- templates

ST_RecNode* st_resolved(ST_NodeChart& chart, const BL_String& text);

template <class T>
void st_read_ref_grid(ST_StrToken& token, ST_NodeChart& chart, ST_RefGrid<T>& grid, T* (*as)(ST_RecNode*))
{
    for (ST_StrToken& row : st_detail::grid_rows(token)) {
        Cltn<T*> entries;
        while (!row.is_empty())
            entries.add(as(st_resolved(chart, row.next())));
        grid.add(entries);
    }
}

template <class T>
void st_write_ref_grid(BL_OStream& out, const ST_NodeChart& chart, const ST_RefGrid<T>& grid)
{
    out << " (";
    for (int i = 0; i < grid.n_obj(); ++i) {
        out << " (";
        const Cltn<T*>& row = grid[i];
        for (int j = 0; j < row.n_obj(); ++j) {
            st_write_ref(out, chart, row[j]);
            if (j + 1 < row.n_obj())
                out << ",";
        }
        out << " )";
        if (i + 1 < grid.n_obj())
            out << ",";
    }
    out << " )";
}

template <class T>
int st_grid_columns(const ST_RefGrid<T>& grid, std::string& why)
{
    if (grid.n_obj() == 0) {
        why = "no rows";
        return -1;
    }
    const int columns = grid[0].n_obj();
    for (int i = 0; i < grid.n_obj(); ++i) {
        if (grid[i].n_obj() != columns || columns == 0) {
            why = "row " + std::to_string(i) + " holds " + std::to_string(grid[i].n_obj()) + " entries against " +
                  std::to_string(columns);
            return -1;
        }
        for (int j = 0; j < columns; ++j)
            if (!grid[i][j]) {
                why = "entry (" + std::to_string(i) + ", " + std::to_string(j) + ") is unset";
                return -1;
            }
    }
    return columns;
}
