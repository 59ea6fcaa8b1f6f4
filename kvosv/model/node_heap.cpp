/*
 * Keeps a binary heap whose tree levels sit in separately allocated blocks, so growth adds a block
 * without copying old ones. push() sifts a new last element up and pop() sifts the moved last
 * element down, both through slot(). blocks_ owns the blocks, while by_level_ finds the same
 * blocks by depth.
 */
#include "model/node_heap.h"

#include <new>

heap_block::heap_block(node_list* list, int n) : node_link(list, list->first()), entries(n), slots(new void*[n]())
{
}

heap_block::~heap_block()
{
    delete[] slots;
}

node_heap::node_heap(compare_fn compare, dispose_fn dispose) : compare_(compare), dispose_(dispose) {}

// Frees the blocks, not elements still stored; disposing of those is clear()'s job.
node_heap::~node_heap()
{
    while (blocks_.last())
        blocks_.last()->remove_and_delete();
}

int node_heap::level_of(int index)
{
    int level = 0;
    while (index > 1) {
        index >>= 1;
        ++level;
    }
    return level;
}

void*& node_heap::slot(int index)
{
    // A block of n slots holds indices n to 2n - 1: index 5 has level 2, whose block has 4
    // entries, so it sits in slots[1].
    int level = level_of(index);
    heap_block* b = by_level_[level];
    return b->slots[index - b->entries];
}

static bool power_of_two(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

void node_heap::push(void* element)
{
    int n = ++count_;
    if (power_of_two(n)) {
        // The level's block survives from an earlier, fuller heap and is reused: with levels_ 2, n
        // = 2 passes and n = 4 allocates.
        if (n < (1 << levels_)) {
            current_level_ = n == 1 ? 0 : current_level_ + 1;
        } else {
            int entries = levels_ == 0 ? 1 : by_level_.back()->entries * 2;
            by_level_.push_back(new heap_block(&blocks_, entries));
            ++levels_;
            current_level_ = levels_ - 1;
        }
        current_block_ = by_level_[current_level_];
    }
    int i = n;
    slot(i) = element;
    while (i > 1) {
        int parent = i / 2;
        void*& p = slot(parent);
        if (compare(element, p) != 0)
            break;
        slot(i) = p;
        p = element;
        i = parent;
    }
}

void* node_heap::pop()
{
    if (levels_ == 0 || count_ == 0)
        return nullptr;
    void* top = slot(1);
    // last is a reference, so nulling it also empties slot(1) when count_ is 1; top is read first
    // for that reason.
    void*& last = slot(count_);
    slot(1) = last;
    last = nullptr;
    if (power_of_two(count_) && current_level_ > 0) {
        --current_level_;
        current_block_ = by_level_[current_level_];
    }
    --count_;
    int a = 1;
    while (2 * a <= count_) {
        void* element = slot(a);
        int child = 2 * a;
        void* left = slot(child);
        if (!left)
            break;
        if (child + 1 <= count_) {
            void* right = slot(child + 1);
            if (right && compare(left, right) != 0)
                ++child;
        }
        void*& c = slot(child);
        if (compare(c, element) != 0)
            break;
        slot(a) = c;
        c = element;
        a = child;
    }
    return top;
}

void node_heap::clear()
{
    for (int i = 1; i <= count_; ++i) {
        void*& s = slot(i);
        if (dispose_)
            dispose_(s);
        else
            ::operator delete(s);
        s = nullptr;
    }
    count_ = 0;
    current_level_ = levels_ > 0 ? 0 : -1;
    current_block_ = levels_ > 0 ? by_level_[0] : nullptr;
}
