#pragma once
// A binary heap of pointers (positions from 1, the children of i at 2i and
// 2i + 1) in doubling blocks: positions 1-31 inside the object, then blocks of
// 32, 64, 128, ... from the heap, one spare kept beyond the current block. The
// element that compares lowest leaves first: compare(a, b) > 0 means a belongs
// after b.

#include "model/pointer_stack3.h"

class node_heap3 {
public:
    node_heap3();
    virtual int compare(void* a, void* b) const = 0;
    virtual ~node_heap3();
    node_heap3(const node_heap3&) = delete;
    node_heap3& operator=(const node_heap3&) = delete;

    void push(void* x);
    // The lowest element, or null when the heap is empty.
    void* pop();
    int count() const { return count_; }
    // Heap blocks currently allocated (the spare included).
    int blocks_held() const;

private:
    static constexpr int first_slots = 32;
    static constexpr int max_blocks = 27;  // block k >= 1 holds positions [2^(k+4), 2^(k+5))
    void*& slot(int position);
    int block_of(int position) const;

    int count_ = 0;
    void* first_[first_slots] = {};
    void** blocks_[max_blocks] = {};
};

using heap_compare3 = int (*)(void* a, void* b);

// The heap whose compare calls a function given at construction.
class function_heap3 : public node_heap3 {
public:
    explicit function_heap3(heap_compare3 f) : f_(f) {}
    int compare(void* a, void* b) const override { return f_(a, b); }

private:
    heap_compare3 f_;
};

// Heap sorts: ascending under compare, not stable.
struct heap_sort3 {
    static void sort(void** array, int n, heap_compare3 f);
    // Sorts the entries of a stack so that the lowest is on top and a walk from
    // the top meets them in ascending order.
    static void sort_stack(pointer_stack3& stack, heap_compare3 f);
};
