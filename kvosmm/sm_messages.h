#pragma once
// The host's message ids of the sheet-metal statuses and names.

enum sm_message_id : int {
    sm_msg_table_not_opened = 20005,
    sm_msg_beyond_table = 20006,
    sm_msg_table_invalid = 20016,
};
