/*
 * Fixes the numbers that stand for host texts: ut_String turns 20011 into a feature's type name,
 * sm_refuse throws with 20010, and bend-table lookups report 20005, 20006 or 20016.
 */
#pragma once
// The host's string ids of the sheet-metal statuses and names.

enum sm_message_id : unsigned {
    sm_msg_table_not_opened = 20005,
    sm_msg_beyond_table = 20006,
    sm_msg_table_invalid = 20016,
    sm_msg_cannot_load = 20010,
    sm_str_flatten = 20003,
    sm_str_process_bends = 20004,
    sm_str_sheet_metal = 20011,
    sm_str_edge_bend = 20020,
    sm_str_face_bend = 20021,
    sm_str_line_bend = 20022,
    sm_str_form_tool = 20050,
    sm_str_form_tool_instance = 20052,
    sm_msg_form_tool_not_shelled = 20051,
    sm_msg_form_tool_without_body = 20060,
    sm_msg_form_tool_not_united = 20061,
    sm_str_thickness_parameter = 11862,
};
