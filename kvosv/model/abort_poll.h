#pragma once
// The one place where the engine asks the application whether a long
// computation is to be abandoned. A nonzero `clear` starts a new operation.

int abort_poll(int clear);
