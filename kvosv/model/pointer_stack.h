#pragma once
// LIFO of pointers: the first 128 entries live inside the object, further ones
// in heap blocks of a link word (the address of the previous block's top entry)
// and 128 slots. The heap blocks are also listed in order, so that an entry
// at any depth is found without following the link words: walks that read a
// long stack entry by entry stay linear.

#include <vector>

class pointer_stack {
public:
    static constexpr int block_size = 128;

    pointer_stack();
    ~pointer_stack();
    pointer_stack(const pointer_stack&) = delete;
    pointer_stack& operator=(const pointer_stack&) = delete;

    void push(void* p);
    // Pushes p unless it is already held: 1 pushed, 0 already present.
    int push_unique(void* p);
    // 0 when empty (out unchanged); else 1 with the top pointer in out.
    int pop(void*& out);
    // The pointer `depth` entries below the top (0 = last pushed); 0 when depth
    // is negative or not below count (out unchanged).
    int get(void*& out, int depth) const;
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
    void* inner_[block_size];
    // The heap blocks from the bottom up (each block's link word first).
    std::vector<void**> blocks_;
    void** top_;
    int count_ = 0;
    int heap_blocks_ = 0;
};
