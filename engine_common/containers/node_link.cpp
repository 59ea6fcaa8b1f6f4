/*
 * Links, unlinks and moves nodes of circular lists. The ring is held by the nodes, while the list
 * keeps only its first node and a change count, so linking and unlinking must update both sides.
 * The moves are built from those two steps.
 */
#include "containers/node_link.h"

node_link::node_link() = default;

node_link::node_link(node_list* list, node_link* before) : list_(list)
{
    link(before);
}

node_link::~node_link() = default;

void node_link::remove_and_delete()
{
    unlink();
    delete this;
}

void node_link::link(node_link* before)
{
    if (before) {
        // The first node is left alone even when `before` is it: linking C before A in the ring A,
        // B gives A, B, C.
        list_ = before->list_;
        list_->note_change();
        next_ = before;
        prev_ = before->prev_;
        prev_->next_ = this;
        before->prev_ = this;
        return;
    }
    list_->note_change();
    node_link* first = list_->first();
    if (!first) {
        next_ = prev_ = this;
    } else {
        next_ = first;
        prev_ = first->prev_;
        prev_->next_ = this;
        first->prev_ = this;
    }
    list_->set_first(this);
}

void node_link::unlink()
{
    if (list_)
        list_->note_change();
    // A node that is its own neighbour was the only one, so the list becomes empty.
    if (list_ && list_->first() == this)
        list_->set_first(next_ == this ? nullptr : next_);
    if (next_ && next_ != this) {
        prev_->next_ = next_;
        next_->prev_ = prev_;
    }
}

void node_link::move_to_front()
{
    unlink();
    link(nullptr);
}

void node_link::move_to_back()
{
    unlink();
    link(nullptr);
    // The node was just linked as first; stepping the start on by one makes it last without
    // relinking.
    list_->set_first(next_);
}

void node_link::move_to_list(node_list* list, node_link* before)
{
    if (list == list_ && !before)
        return;
    if (before == this)
        return;
    if (is_linked())
        unlink();
    if (list) {
        list_ = list;
        link(before);
    } else {
        next_ = prev_ = nullptr;
    }
}

int node_link::take_marks()
{
    int was_clear = marks == 0 ? 1 : 0;
    marks = 0;
    return was_clear;
}

int node_list::count() const
{
    int n = 0;
    for_each([&n](node_link*) { ++n; });
    return n;
}

void node_list::clear_ordinals()
{
    for_each([](node_link* n) { n->ordinal = 0; });
}

int node_list::number()
{
    int n = 0;
    for_each([&n](node_link* node) { node->ordinal = ++n; });
    return n;
}

void node_list::move_all(node_list& target)
{
    // Moving to the own list does nothing, so the loop below would never end.
    if (&target == this)
        return;
    while (first_)
        first_->move_to_list(&target, nullptr);
}

void node_list::clear_mark(std::uint32_t bit)
{
    for_each([bit](node_link* n) { n->marks &= ~bit; });
}
