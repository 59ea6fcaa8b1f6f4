/*
 * Keeps the open call frames as a linked list through previous_, with frame_top as its head, and
 * copies the engine's values between the current context and the blocks as frames come and go.
 */
#include "interface/system_context3.h"

#include "interface/journal3.h"

namespace {

system_context_guard3* frame_top = nullptr;

}  // namespace

system_state3::system_state3()
{
    values.res_linear = 0.0;
    values.res_angular = 0.0;
    values.set_level = 0;
}

system_context_guard3::system_context_guard3(system_state3* block) : previous_(frame_top), block_(block)
{
    if (previous_)
        previous_->block_->values = current_context3();
    frame_top = this;
    load(block_);
}

system_context_guard3::~system_context_guard3()
{
    // Saving comes first because the load below overwrites the current context with the caller's
    // values.
    block_->values = current_context3();
    frame_top = previous_;
    if (frame_top)
        load(frame_top->block_);
}

void system_context_guard3::load(system_state3* block)
{
    // A journal that a failed write turned off reads as none.
    block->values.journal = live_journal3(block->values.journal);
    current_context3() = block->values;
}

system_context_guard3* system_context_guard3::top()
{
    return frame_top;
}
