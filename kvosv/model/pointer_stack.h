#pragma once
// LIFO of pointers: the first 128 entries live inside the object, further ones
// in heap blocks of a link word (the address of the previous block's top entry)
// and 128 slots. The heap blocks are also listed in order, so that an entry
// at any depth is found without following the link words: walks that read a
// long stack entry by entry stay linear.

#include <cstddef>
#include <vector>

class pointer_stack {
public:
    static constexpr int block_size = 128;

    // The slots above the count are never read, so they start unset.
    pointer_stack() : top_(inner_) {}
    // Only heap blocks need freeing.
    ~pointer_stack()
    {
        if (heap_blocks_ != 0)
            clear();
    }
    pointer_stack(const pointer_stack&) = delete;
    pointer_stack& operator=(const pointer_stack&) = delete;

    // Inline but for the step into a new heap block (the walks of the
    // resolving pass push, read and pop on every entry they look at).
    void push(void* p)
    {
        *top_ = p;
        if (++count_ % block_size == 0)
            open_block();
        else
            ++top_;
    }
    // Pushes p unless it is already held: 1 pushed, 0 already present.
    int push_unique(void* p);
    // 0 when empty (out unchanged); else 1 with the top pointer in out.
    int pop(void*& out)
    {
        if (count_ == 0)
            return 0;
        if (count_ % block_size == 0)
            close_block();
        else
            --top_;
        out = *top_;
        --count_;
        return 1;
    }
    // The pointer `depth` entries below the top (0 = last pushed); 0 when depth
    // is negative or not below count (out unchanged).
    int get(void*& out, int depth) const
    {
        if (depth < 0 || depth >= count_)
            return 0;
        // Entry i from the bottom lives in block i / 128 (0 = the inner block).
        const int i = count_ - 1 - depth;
        const int block = i / block_size;
        out = block == 0 ? inner_[i] : blocks_[static_cast<std::size_t>(block - 1)][1 + i % block_size];
        return 1;
    }
    void clear();
    void dispose() { clear(); }

    int count() const { return count_; }
    // Heap blocks currently allocated.
    int heap_blocks() const { return heap_blocks_; }

    template <class T>
    int pop(T*& out)
    {
        void* p = nullptr;
        int r = pop(p);
        if (r)
            out = static_cast<T*>(p);
        return r;
    }
    template <class T>
    int get(T*& out, int depth) const
    {
        void* p = nullptr;
        int r = get(p, depth);
        if (r)
            out = static_cast<T*>(p);
        return r;
    }

private:
    // A new heap block above the full one top_ ends (its link word is top_).
    void open_block();
    // Frees the top heap block, emptied down to its first slot; top_ goes
    // back to the top entry of the block below (the block's link word).
    void close_block();

    void* inner_[block_size];
    // The heap blocks from the bottom up (each block's link word first).
    std::vector<void**> blocks_;
    void** top_;
    int count_ = 0;
    int heap_blocks_ = 0;
};
