/*
 * Steps a pointer stack into and out of its heap blocks, changing top_, blocks_ and heap_blocks_
 * together.
 */
#include "model/pointer_stack.h"

void pointer_stack::open_block()
{
    void** block = new void*[block_size + 1]();
    block[0] = top_;
    blocks_.push_back(block);
    ++heap_blocks_;
    top_ = block + 1;
}

void pointer_stack::close_block()
{
    // top_ must be at the block's first slot, so one step back is the address delete[] needs.
    void** block = top_ - 1;
    top_ = static_cast<void**>(block[0]);
    blocks_.pop_back();
    delete[] block;
    --heap_blocks_;
}

int pointer_stack::push_unique(void* p)
{
    void* q = nullptr;
    for (int depth = 0; get(q, depth); ++depth)
        if (q == p)
            return 0;
    push(p);
    return 1;
}

void pointer_stack::clear()
{
    void* p = nullptr;
    while (pop(p)) {
    }
}
