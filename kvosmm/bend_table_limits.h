#pragma once
// Limits and constants of the bend-table files (.btl) and allowances.

// A file of more lines is refused.
constexpr int bend_table_max_lines = 10000;
// The file's angles are degrees; the model's are radians.
constexpr double bend_table_degrees_to_radians = 0.017453292519943334;
// How near a value must be to the single entry of an axis to take it: the
// table's angles come through the degree factor above, the model's from pi,
// and the two differ in the last digits.
constexpr double bend_table_single_entry_tolerance = 1e-12;
// An allowance value below this is taken as none.
constexpr double bend_allowance_min_value = 0.00001;
// The host's string ids of the three keywords that mark a table's lines.
constexpr unsigned bend_table_thickness_keyword = 11460;
constexpr unsigned bend_table_radius_keyword = 11461;
constexpr unsigned bend_table_block_keyword = 11462;
// The open flag of text files.
constexpr unsigned bend_table_open_flags = 0x4000;
