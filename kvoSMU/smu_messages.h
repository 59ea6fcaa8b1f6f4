#pragma once
// The host's message and string ids the sheet-metal commands show or use.

enum smu_id : unsigned {
    smu_msg_out_of_range = 10235,
    smu_msg_face_outside_target = 10741,
    smu_msg_no_fixed_face = 20000,
    smu_msg_process_errors = 20001,
    smu_str_flatten_title = 20003,
    smu_msg_table_not_opened = 20005,
    smu_str_bend_lines = 20007,
    smu_msg_not_planar = 20014,
    smu_str_flat_pattern = 20028,
    smu_msg_no_bends_new = 20038,
    smu_msg_relief_applied = 20039,
    smu_msg_no_bends = 20041,
    smu_msg_flatten_errors = 20043,
    smu_msg_flatten_without_process = 20055,
    smu_command_insert_bends = 33159,
};

// Message box styles.
constexpr unsigned smu_style_exclamation = 0x30;
constexpr unsigned smu_style_information = 0x40;
