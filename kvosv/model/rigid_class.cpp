/*
 * Reduces two to four fixing states to one class, taking them directly or from nodes, where nodes
 * that share an owner are judged by their own frozen mark instead of their effective states.
 */
#include "model/rigid_class.h"

#include "model/g_node.h"

#include <initializer_list>

namespace {

int class_of(const int* states, int count)
{
    int code = 0;
    // A 2 ends the scan at once, but a 1 is only remembered, as a 2 may still follow: 1, 0, 2
    // gives 2 and 1, 0, 0 gives 1.
    for (int i = 0; i < count; ++i)
        if (states[i] == 2)
            return 2;
        else if (states[i] == 1)
            code = 1;
    return code;
}

// Nodes of one owner keep their relative place: the class then depends
// only on whether one of them is frozen itself.
// A missing node counts as free.
int rigid_class(std::initializer_list<g_node*> nodes)
{
    // Must come before the owner test, which dereferences the nodes.
    for (g_node* n : nodes)
        if (!n)
            return 2;
    g_node* owner = (*nodes.begin())->owner_node();
    int shared = owner != nullptr;
    for (g_node* n : nodes)
        if (n->owner_node() != owner)
            shared = 0;
    if (shared) {
        for (g_node* n : nodes)
            if (n->fixing == FIXING_FROZEN)
                return 1;
        return 0;
    }
    // Four slots fit the longest list, from quad_rigid_class; a longer one would overrun them.
    int states[4] = {2, 2, 2, 2};
    int count = 0;
    for (g_node* n : nodes)
        states[count++] = n->effective_fixing();
    return class_of(states, count);
}

}  // namespace

int fixing_class(int a, int b)
{
    int s[2] = {a, b};
    return class_of(s, 2);
}
int fixing_class(int a, int b, int c)
{
    int s[3] = {a, b, c};
    return class_of(s, 3);
}
int fixing_class(int a, int b, int c, int d)
{
    int s[4] = {a, b, c, d};
    return class_of(s, 4);
}

int pair_rigid_class(g_node* a, g_node* b) { return rigid_class({a, b}); }
int triple_rigid_class(g_node* a, g_node* b, g_node* c) { return rigid_class({a, b, c}); }
int quad_rigid_class(g_node* a, g_node* b, g_node* c, g_node* d) { return rigid_class({a, b, c, d}); }
