#include "interface/system_context3.h"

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
    current_context3() = block_->values;
}

system_context_guard3::~system_context_guard3()
{
    block_->values = current_context3();
    frame_top = previous_;
    if (frame_top)
        current_context3() = frame_top->block_->values;
}

system_context_guard3* system_context_guard3::top()
{
    return frame_top;
}
