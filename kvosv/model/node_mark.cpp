/*
 * Claims, returns and resets traversal bits in the mark word shared through current_system::state.
 */
#include "model/node_mark.h"

#include "model/system_state.h"

node_mark::node_mark()
{
    system_state* state = current_system::state;
    if (!state)
        return;
    for (int k = 0; k < max_marks; ++k) {
        std::uint32_t b = std::uint32_t(1) << k;
        // With mark_word 5 (bits 0 and 2 held), k = 1 is the first free one and bit_ becomes 2.
        if (!(state->mark_word & b)) {
            state->mark_word |= b;
            bit_ = b;
            return;
        }
    }
    ++state->refused_marks;
}

void node_mark::release()
{
    system_state* state = current_system::state;
    if (state && bit_)
        state->mark_word &= ~bit_;
}

void node_mark::release_all()
{
    if (current_system::state)
        current_system::state->mark_word = 0;
}
