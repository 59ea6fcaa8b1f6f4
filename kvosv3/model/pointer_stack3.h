#pragma once
// A stack of pointers in chained blocks: 128 entries inside the object, then
// blocks of 256, 512, ... from the heap. Every block below the current one is
// full, so capacity + entries in the current block = count + 128. A block a pop
// empties is kept as the one spare, so pushing and popping across a block
// boundary allocates only once.

class pointer_stack3 {
public:
    static constexpr int inner_capacity = 128;

    pointer_stack3();
    ~pointer_stack3() { free(); }
    pointer_stack3(const pointer_stack3&) = delete;
    pointer_stack3& operator=(const pointer_stack3&) = delete;

    // An empty stack on its inner block; frees nothing (use free first).
    void init();
    // Answers the new count.
    int push(void* p);
    // 1 and the top entry in *out (out may be null), or 0 when empty.
    int pop(void** out);
    // Entry i counted from the top (0 = top): 1, or 0 when i is out of range
    // (out untouched).
    int get(void** out, int i) const;
    // Frees every heap block and the spare; the stack is empty.
    void free();

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    int entries_in_current_block() const { return current_->count; }
    bool has_spare() const { return inner_.link != nullptr; }
    // Heap blocks allocated since construction (the spare's reuse allocates none).
    int blocks_allocated() const { return blocks_allocated_; }

private:
    friend class pointer_stack3_iterator;
    struct block {
        // The inner block's link is the spare block (or null); a heap block's
        // link is the block below it.
        block* link = nullptr;
        int count = 0;
        void** slots = nullptr;
    };
    static block* new_block(block* below, int capacity);
    static void delete_block(block* b);

    block* current_;
    int capacity_;
    int count_;
    int blocks_allocated_ = 0;
    block inner_;
    void* inner_slots_[inner_capacity];
};

// Visits a stack from the top entry down; current() is null at the end (and on
// a null entry).
class pointer_stack3_iterator {
public:
    explicit pointer_stack3_iterator(const pointer_stack3& stack) { init(stack); }
    void init(const pointer_stack3& stack);
    void* current() const { return block_ ? block_->slots[position_] : nullptr; }
    void next();

private:
    const pointer_stack3* stack_ = nullptr;
    const pointer_stack3::block* block_ = nullptr;
    int position_ = 0;
};
