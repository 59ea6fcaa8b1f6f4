#include "model/pointer_stack.h"

pointer_stack::pointer_stack() : inner_(), top_(inner_) {}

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
    void** last;
    int n = count_ % block_size;
    if (n == 0) {
        n = block_size;
        last = static_cast<void**>(top_[-1]);
    } else {
        last = top_ - 1;
    }
    while (depth >= n) {
        depth -= n;
        void** first = last - (n - 1);
        last = static_cast<void**>(first[-1]);
        n = block_size;
    }
    out = *(last - depth);
    return 1;
}

void pointer_stack::clear()
{
    void* p = nullptr;
    while (pop(p)) {
    }
}
