#include "model/pointer_stack.h"

// The slots above the count are never read, so they start unset.
pointer_stack::pointer_stack() : top_(inner_) {}

pointer_stack::~pointer_stack()
{
    clear();
}

void pointer_stack::push(void* p)
{
    *top_ = p;
    int before = count_++;
    if (before % block_size == block_size - 1) {
        void** block = new void*[block_size + 1]();
        block[0] = top_;
        blocks_.push_back(block);
        ++heap_blocks_;
        top_ = block + 1;
    } else {
        ++top_;
    }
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

int pointer_stack::pop(void*& out)
{
    if (count_ == 0)
        return 0;
    if (count_ % block_size == 0) {
        void** block = top_ - 1;
        top_ = static_cast<void**>(block[0]);
        blocks_.pop_back();
        delete[] block;
        --heap_blocks_;
    } else {
        --top_;
    }
    out = *top_;
    --count_;
    return 1;
}

int pointer_stack::get(void*& out, int depth) const
{
    if (depth < 0 || depth >= count_)
        return 0;
    // Entry i from the bottom lives in block i / 128 (0 = the inner block).
    const int i = count_ - 1 - depth;
    const int block = i / block_size;
    out = block == 0 ? inner_[i] : blocks_[block - 1][1 + i % block_size];
    return 1;
}

void pointer_stack::clear()
{
    void* p = nullptr;
    while (pop(p)) {
    }
}
