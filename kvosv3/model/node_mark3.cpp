/*
 * Hands out single bits of one shared mark word and takes them back; with 0x3 held, the next
 * holder gets 0x4.
 */
#include "model/node_mark3.h"

#include "model/engine_context3.h"

std::uint32_t node_mark3::word_ = 0;

node_mark3::node_mark3()
{
    for (int k = 0; k < 32; ++k) {
        const std::uint32_t b = std::uint32_t(1) << k;
        if (!(word_ & b)) {
            word_ |= b;
            bit_ = b;
            return;
        }
    }
    ++current_context3().refused_marks;
}

void node_mark3::release()
{
    if (owner_ && bit_)
        word_ &= ~bit_;
    bit_ = 0;
}
