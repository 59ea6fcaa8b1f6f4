/*
 * Keeps pointers in a binary heap that grows block by block, and sorts arrays and pointer stacks
 * through it. push appends at the end and sifts up; pop moves the last element to the root and
 * sifts down. Growing never copies the elements already stored, since each position maps to a
 * fixed block and offset.
 */
#include "model/node_heap3.h"

#include <memory>
#include <utility>

node_heap3::node_heap3() = default;

node_heap3::~node_heap3()
{
    for (void**& b : blocks_) {
        delete[] b;
        b = nullptr;
    }
    count_ = 0;
}

int node_heap3::block_of(int position) const
{
    if (position < first_slots)
        return 0;
    int k = 0;
    // Counts the bits above the low five: 32 gives block 1, 100 >> 5 is 3 and gives block 2.
    for (unsigned p = unsigned(position) >> 5; p; p >>= 1)
        ++k;
    return k;
}

void*& node_heap3::slot(int position)
{
    const int k = block_of(position);
    if (k == 0)
        return first_[position];
    // Block 2 starts at position 64, so position 100 is its entry 36.
    return blocks_[k][position - (1 << (k + 4))];
}

int node_heap3::blocks_held() const
{
    int n = 0;
    for (void** b : blocks_)
        n += b ? 1 : 0;
    return n;
}

void node_heap3::push(void* x)
{
    const int end = ++count_;
    const int k = block_of(end);
    // The block may still be there as the spare that pop left.
    if (k > 0 && !blocks_[k])
        blocks_[k] = new void*[std::size_t(1) << (k + 4)];
    int i = end;
    slot(i) = x;
    while (i > 1) {
        const int parent = i / 2;
        if (compare(slot(parent), slot(i)) <= 0)
            break;
        std::swap(slot(parent), slot(i));
        i = parent;
    }
}

void* node_heap3::pop()
{
    if (count_ == 0)
        return nullptr;
    void* root = slot(1);
    const int end = count_--;
    slot(1) = slot(end);
    const int k = block_of(end);
    // Taking position 64 empties block 2, which is kept so that pushes and pops around the
    // boundary do not allocate each time; block 3 is freed.
    if (k > 0 && end == (1 << (k + 4)) && k + 1 < max_blocks) {
        // Leaving block k: it stays as the spare, the one beyond it goes.
        delete[] blocks_[k + 1];
        blocks_[k + 1] = nullptr;
    }
    int i = 1;
    for (;;) {
        int child = 2 * i;
        if (child > count_)
            break;
        // On a tie the right child is taken.
        if (child + 1 <= count_ && compare(slot(child), slot(child + 1)) >= 0)
            ++child;
        if (compare(slot(i), slot(child)) <= 0)
            break;
        std::swap(slot(i), slot(child));
        i = child;
    }
    return root;
}

void heap_sort3::sort(void** array, int n, heap_compare3 f)
{
    if (n < 2)
        return;
    function_heap3 heap(f);
    for (int i = 0; i < n; ++i)
        heap.push(array[i]);
    for (int i = 0; i < n; ++i)
        array[i] = heap.pop();
}

void heap_sort3::sort_stack(pointer_stack3& stack, heap_compare3 f)
{
    const int n = stack.count();
    if (n < 2)
        return;
    void* local[pointer_stack3::inner_capacity];
    std::unique_ptr<void*[]> heap_buffer;
    void** buffer = local;
    if (n > pointer_stack3::inner_capacity) {
        heap_buffer.reset(new void*[n]);
        buffer = heap_buffer.get();
    }
    for (int i = 0; i < n; ++i)
        stack.pop(&buffer[i]);
    sort(buffer, n, f);
    // The highest goes in first, which leaves the lowest on top.
    for (int i = n - 1; i >= 0; --i)
        stack.push(buffer[i]);
}
