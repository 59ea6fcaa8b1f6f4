/*
 * Keeps a last-in, first-out run of pointers in a chain of blocks, each twice as large as the one
 * below. push fills the current block and chains another on top; pop goes back down when a heap
 * block runs empty and parks that block on inner_.link for the next push. get and the iterator
 * walk the chain down from current_, and neither may follow the inner block's link, because that
 * names the spare.
 */
#include "model/pointer_stack3.h"

pointer_stack3::pointer_stack3()
{
    init();
}

void pointer_stack3::init()
{
    inner_.link = nullptr;
    inner_.count = 0;
    inner_.slots = inner_slots_;
    current_ = &inner_;
    capacity_ = inner_capacity;
    count_ = 0;
}

pointer_stack3::block* pointer_stack3::new_block(block* below, int capacity)
{
    block* b = new block;
    b->link = below;
    b->count = 0;
    b->slots = new void*[capacity];
    return b;
}

void pointer_stack3::delete_block(block* b)
{
    delete[] b->slots;
    delete b;
}

int pointer_stack3::push(void* p)
{
    // With 128 entries held, entry 129 raises capacity_ to 256 and opens a block of that size; the
    // spare, when there is one, already has it.
    if (current_->count == capacity_) {
        capacity_ *= 2;
        if (block* spare = inner_.link) {
            // The spare was emptied right above the current block and still
            // links to it.
            inner_.link = nullptr;
            spare->count = 0;
            current_ = spare;
        } else {
            current_ = new_block(current_, capacity_);
            ++blocks_allocated_;
        }
    }
    current_->slots[current_->count++] = p;
    return ++count_;
}

int pointer_stack3::pop(void** out)
{
    if (count_ == 0)
        return 0;
    void* top = current_->slots[--current_->count];
    --count_;
    if (out)
        *out = top;
    if (current_->count == 0 && current_ != &inner_) {
        // An older spare came from above this block, so its size would not fit the next push and
        // it is freed.
        if (inner_.link)
            delete_block(inner_.link);
        block* emptied = current_;
        current_ = emptied->link;
        inner_.link = emptied;
        capacity_ /= 2;
    }
    return 1;
}

int pointer_stack3::get(void** out, int i) const
{
    if (i < 0 || i >= count_)
        return 0;
    const block* b = current_;
    while (i >= b->count) {
        i -= b->count;
        b = b->link;
    }
    *out = b->slots[b->count - 1 - i];
    return 1;
}

void pointer_stack3::free()
{
    while (current_ != &inner_) {
        block* below = current_->link;
        delete_block(current_);
        current_ = below;
    }
    if (inner_.link)
        delete_block(inner_.link);
    init();
}

void pointer_stack3_iterator::init(const pointer_stack3& stack)
{
    stack_ = &stack;
    block_ = stack.count_ ? stack.current_ : nullptr;
    position_ = block_ ? block_->count - 1 : 0;
}

void pointer_stack3_iterator::next()
{
    if (!block_)
        return;
    if (--position_ >= 0)
        return;
    if (block_ == &stack_->inner_) {
        block_ = nullptr;
        position_ = 0;
        return;
    }
    block_ = block_->link;
    position_ = block_->count - 1;
}
