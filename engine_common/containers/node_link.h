#pragma once
// Intrusive circular lists: every node of a solver's constraint graph is a
// node_link and sits in exactly one node_list at a time. Both solver engines
// build their node lists on these two classes.

#include <cstdint>

class node_list;

class node_link {
public:
    // An unlinked node: every word null or 0.
    node_link();
    // Clears marks and ordinal, takes `list` and links in front of `before`
    // (in front of the first node means at the end of the ring), or as the new
    // first node when `before` is null.
    node_link(node_list* list, node_link* before);
    // Does not unlink; remove_and_delete does.
    virtual ~node_link();
    virtual void remove_and_delete();

    node_link(const node_link&) = delete;
    node_link& operator=(const node_link&) = delete;

    // Inserts into the list word already set (or into `before`'s list when
    // `before` is given), as in the constructor.
    void link(node_link* before);
    // Removes the node from its ring. The node's own words stay as they were, so
    // a walk may still step on through next() after unlinking the current node.
    void unlink();
    void move_to_front();
    void move_to_back();
    // Nothing happens for (own list, null). A linked node is unlinked; with a
    // list it joins that list in front of `before` (at the front when null);
    // with a null list only next and prev are cleared.
    void move_to_list(node_list* list, node_link* before);

    // Clears the marks word; answers 1 when it was already 0.
    int take_marks();
    // Answers whether (marks & bit) != 0 equals `expected` (0 or 1).
    int has_mark(std::uint32_t bit, int expected) const
    {
        return ((marks & bit) != 0) == (expected != 0) ? 1 : 0;
    }

    node_list* list() const { return list_; }
    void set_list(node_list* list) { list_ = list; }
    node_link* next() const { return next_; }
    node_link* prev() const { return prev_; }
    bool is_linked() const { return next_ != nullptr; }

    std::uint32_t marks = 0;
    std::int32_t ordinal = 0;

private:
    node_list* list_ = nullptr;
    node_link* next_ = nullptr;
    node_link* prev_ = nullptr;
};

// The first node of a ring (null when empty; the last node is first->prev())
// and a count of the links and unlinks made in it. A node_list owns nothing.
class node_list {
public:
    node_list() = default;
    node_list(const node_list&) = delete;
    node_list& operator=(const node_list&) = delete;

    node_link* first() const { return first_; }
    void set_first(node_link* node) { first_ = node; }
    node_link* last() const { return first_ ? first_->prev() : nullptr; }
    bool empty() const { return first_ == nullptr; }
    // Goes up by one at every link or unlink of a node of this list: two equal
    // readings mean the list holds the same nodes in the same order.
    std::uint64_t changes() const { return changes_; }
    void note_change() { ++changes_; }

    int count() const;
    void clear_ordinals();
    // Ordinals 1..n in list order; answers n.
    int number();
    // Moves the first node to the front of `target` until this list is empty, so
    // the moved nodes end up ahead of target's own nodes in reverse order.
    void move_all(node_list& target);
    // Clears a mark bit on every node of this list (no descent).
    void clear_mark(std::uint32_t bit);

    // Calls f(node) for each node in list order; f may unlink the node it is given.
    template <class F>
    void for_each(F f) const
    {
        node_link* n = first_;
        if (!n)
            return;
        node_link* stop = n->prev();
        for (;;) {
            node_link* next = n->next();
            bool last = n == stop;
            f(n);
            if (last)
                break;
            n = next;
        }
    }

private:
    node_link* first_ = nullptr;
    std::uint64_t changes_ = 0;
};
