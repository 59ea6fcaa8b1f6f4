#pragma once
// Two rigid classes the numeric strategy compares nodes with: a first node
// and, optionally, a second.

#include <cstdint>

class g_node;

struct class_pair3 {
    g_node* first = nullptr;
    g_node* second = nullptr;

    void clear() { first = second = nullptr; }
    // With a second node: the pair becomes n alone.
    void accept(g_node* n);
    // With a second node: n's class is paired with both; else n is in the
    // first node's class.
    int matches(const g_node* n) const;
    // Without a second node: n's class is paired with the first's; else n is
    // in either node's class.
    int matches_either(const g_node* n) const;
    std::int32_t signed_class() const;
};
