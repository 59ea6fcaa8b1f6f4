#pragma once
// The host's message and string ids the sheet-metal commands show or use.

enum smu_id : unsigned {
    smu_msg_out_of_range = 10235,
    smu_msg_face_outside_target = 10741,
    smu_msg_no_fixed_face = 20000,
    smu_msg_process_errors = 20001,
    smu_str_flatten_title = 20003,
    smu_str_process_bends_title = 20004,
    smu_msg_table_not_opened = 20005,
    smu_str_bend_lines = 20007,
    smu_str_sheet_metal_title = 20011,
    smu_msg_not_planar = 20014,
    smu_str_edge_bend_title = 20023,
    smu_str_face_bend_title = 20024,
    smu_str_line_bend_title = 20025,
    smu_str_flat_pattern = 20028,
    smu_msg_no_bends_new = 20038,
    smu_msg_relief_applied = 20039,
    smu_msg_no_bends = 20041,
    smu_msg_flatten_errors = 20043,
    smu_msg_flatten_without_process = 20055,
    smu_command_insert_bends = 33159,
    // The sheet-metal commands of a part document's menus.
    smu_command_disabled = 33403,
    smu_command_flat_pattern = 33404,
    smu_command_before_sheet_metal = 33405,
    smu_command_bend_order = 33406,
    smu_command_disabled_too = 33453,
};

// The dialog templates of the resource library.
enum smu_template : unsigned {
    smu_template_bend_group_page = 1543,
    smu_template_bend_order = 777,
};

// The one message the commands show as their own text.
constexpr const char* smu_text_unknown_command = "Unknown SheetMetal Command";

// Message box styles.
constexpr unsigned smu_style_exclamation = 0x30;
constexpr unsigned smu_style_information = 0x40;
