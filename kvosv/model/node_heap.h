#pragma once
// Priority queue of pointers in level blocks (1, 2, 4, ... slots), addressed by
// the element's 1-based heap index. compare(x, y) nonzero means x comes out
// after y. Blocks are kept across clear() so a refilled heap allocates nothing.

#include "containers/node_link.h"

#include <vector>

class heap_block : public node_link {
public:
    heap_block(node_list* list, int entries);
    ~heap_block() override;
    int entries;
    void** slots;
};

class node_heap {
public:
    using compare_fn = int (*)(void* x, void* y);
    // How clear() frees a stored element; plain deallocation when null.
    using dispose_fn = void (*)(void* element);

    explicit node_heap(compare_fn compare, dispose_fn dispose = nullptr);
    virtual ~node_heap();
    node_heap(const node_heap&) = delete;
    node_heap& operator=(const node_heap&) = delete;

    void push(void* element);
    // The top element, or null when empty.
    void* pop();
    // Frees every stored element; the blocks stay.
    void clear();

    int count() const { return count_; }
    int levels() const { return levels_; }

protected:
    virtual int compare(void* x, void* y) { return compare_(x, y); }

private:
    void*& slot(int index);
    static int level_of(int index);

    compare_fn compare_;
    dispose_fn dispose_;
    node_list blocks_;
    std::vector<heap_block*> by_level_;
    heap_block* current_block_ = nullptr;
    int current_level_ = -1;
    int count_ = 0;
    int levels_ = 0;
};
