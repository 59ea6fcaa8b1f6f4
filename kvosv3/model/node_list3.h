#pragma once
// The 3D engine's intrusive lists: every node, incidence entry, class link and
// set membership is a node_link3 in exactly one node_list3 at a time. They are
// the engines' shared list element (containers/node_link.h) with the mark-bit
// operations, deletion of a whole list and the walking aids the graph passes use.

#include "containers/node_link.h"

#include <cstdint>
#include <vector>

class node_list3;

class node_link3 : public node_link {
public:
    node_link3() = default;
    // Takes `list` and links in front of `before` (in front of the first element
    // means at the end of the ring), or as the new first element.
    node_link3(node_list3* list, node_link3* before);

    // Unlinks and deletes.
    void destroy() { remove_and_delete(); }
    // Unlinks and links again as the first element of the same list.
    void relink() { move_to_front(); }
    // Moves the element to the end of its list.
    node_link3* rotate_to_end()
    {
        move_to_back();
        return this;
    }
    // Nothing when already in `list` and no `before` is given; otherwise the
    // element leaves its list and joins `list` in front of `before` (first when
    // null). `list` must be given.
    void move(node_list3* list, node_link3* before);

    void set_mark(std::uint32_t bit) { marks |= bit; }
    void clear_mark(std::uint32_t bit) { marks &= ~bit; }
    using node_link::has_mark;
    int has_mark(std::uint32_t bit) const { return (marks & bit) != 0 ? 1 : 0; }
    // Flips the bit; answers whether it was set before.
    int toggle_mark(std::uint32_t bit)
    {
        const int was = has_mark(bit);
        marks ^= bit;
        return was;
    }

    node_list3* list3() const;
    node_link3* next3() const { return static_cast<node_link3*>(next()); }
    node_link3* prev3() const { return static_cast<node_link3*>(prev()); }
};

// The head word of a ring of node_link3 elements. Owns nothing until
// delete_all is called.
class node_list3 : public node_list {
public:
    node_link3* first3() const { return static_cast<node_link3*>(first()); }
    node_link3* last3() const { return static_cast<node_link3*>(last()); }
    // node_link3::move for the element, into this list.
    void move_node(node_link3* element, node_link3* before) { element->move(this, before); }
    // Destroys the first element until the list is empty.
    void delete_all();
    // The elements in order, so that a loop may move or destroy them.
    std::vector<node_link3*> snapshot() const;
    // The radius passes over the list's geometry (model/evaluation_drivers3.cpp):
    // the count of groups of round geometry whose radius is a free freedom, and
    // the propagation of each group's radius to its settled geometries.
    void count_free_radii(int* out) const;
    void propagate_radii() const;
    // Clears the bit on every element and, for a set, on every member record.
    void clear_mark_with_members(std::uint32_t bit) const;
};

inline node_list3* node_link3::list3() const { return static_cast<node_list3*>(list()); }

// Walks a list from its first element; current() is null at the end. A caller
// that removes the current element advances first.
class node_list3_iterator {
public:
    node_list3_iterator() = default;
    explicit node_list3_iterator(const node_list3& list) { init(list); }
    void init(const node_list3& list)
    {
        list_ = &list;
        current_ = list.first3();
    }
    node_link3* current() const { return current_; }
    void next()
    {
        if (!current_)
            return;
        current_ = current_->next3();
        if (current_ == list_->first3())
            current_ = nullptr;
    }

private:
    const node_list3* list_ = nullptr;
    node_link3* current_ = nullptr;
};

// Up to four lists walked as one sequence: the current list is the entry at
// the position, and advancing stops on the null that ends the entries.
class node_list3_group {
public:
    node_list3_group(node_list3* a, node_list3* b = nullptr, node_list3* c = nullptr,
                     node_list3* d = nullptr)
        : lists_{a, b, c, d, nullptr}
    {
    }
    node_list3* current() const { return lists_[position_]; }
    int position() const { return position_; }
    void advance()
    {
        if (lists_[position_])
            ++position_;
    }

private:
    node_list3* lists_[5];
    int position_ = 0;
};

// A cursor over a null-terminated array of node pointers (the member arrays of
// member and composite nodes).
template <class Node>
class node_array_cursor3 {
public:
    node_array_cursor3() = default;
    explicit node_array_cursor3(Node* const* start) { bind(start); }
    void bind(Node* const* start) { start_ = place_ = start; }
    Node* current() const { return place_ ? *place_ : nullptr; }
    void next()
    {
        if (place_ && *place_)
            ++place_;
    }
    void rewind() { place_ = start_; }

private:
    Node* const* start_ = nullptr;
    Node* const* place_ = nullptr;
};

// The links of a list in order, as records of one type, so that loops over
// them may move or destroy the records they visit.
template <class Record>
std::vector<Record*> records_of(const node_list3& holder)
{
    std::vector<Record*> out;
    for (node_list3_iterator it(holder); it.current(); it.next())
        out.push_back(static_cast<Record*>(it.current()));
    return out;
}

// A copy of a short run of pointers, held inside the object while there are
// at most Inner of them (on the heap past that): the graph walks take one at
// every node they enter, so that what they reach may change the lists.
template <class T, int Inner = 8>
class pointer_snapshot3 {
public:
    pointer_snapshot3() = default;
    pointer_snapshot3(const pointer_snapshot3&) = delete;
    pointer_snapshot3& operator=(const pointer_snapshot3&) = delete;

    void push(T* p)
    {
        if (more_.empty() && count_ < Inner) {
            inner_[count_++] = p;
            return;
        }
        if (more_.empty())
            more_.assign(inner_, inner_ + count_);
        more_.push_back(p);
        ++count_;
    }
    T* const* begin() const { return more_.empty() ? inner_ : more_.data(); }
    T* const* end() const { return begin() + count_; }
    int size() const { return count_; }

private:
    T* inner_[Inner];
    std::vector<T*> more_;
    int count_ = 0;
};

// records_of into a snapshot (no allocation for a short list).
template <class Record, int Inner>
void take_records(const node_list3& holder, pointer_snapshot3<Record, Inner>& out)
{
    for (node_list3_iterator it(holder); it.current(); it.next())
        out.push(static_cast<Record*>(it.current()));
}
