/*
 * Exercises an intrusive ring of nodes that a node_list reaches through its first node, covering
 * links, moves between lists, marks, ordinals and the change count. Nodes are mostly built already
 * linked, and names turns the current order into a string to compare. Because the list is a ring,
 * linking in front of the first node puts a node at the end. A list_fixture deletes what its list
 * holds when it ends, so a test that takes a heap node out of the lists deletes it itself.
 */
#include "containers/node_link.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct named_node : node_link {
    named_node(node_list* list, node_link* before, char name) : node_link(list, before), name(name) {}
    char name;
};

std::string names(const node_list& list)
{
    std::string s;
    // The cast is unchecked, so a list passed here may hold named_node objects only.
    list.for_each([&s](node_link* n) { s += static_cast<named_node*>(n)->name; });
    return s;
}

// Builds a list holding `text` in order (each node linked at the end).
struct list_fixture {
    node_list list;
    std::vector<named_node*> nodes;
    explicit list_fixture(const char* text)
    {
        // On the first pass list.first() is null, which makes the node the first one; later passes
        // link in front of the first, at the end of the ring.
        for (const char* c = text; *c; ++c)
            nodes.push_back(new named_node(&list, list.first(), *c));
    }
    ~list_fixture()
    {
        // Goes by the list and not by the nodes vector: a node moved to another fixture is deleted
        // there, and one the test has deleted is not touched again.
        while (list.first())
            list.first()->remove_and_delete();
    }
};

TEST(node_link, constructor_links_at_front_or_before_a_node)
{
    node_list list;
    named_node a(&list, nullptr, 'A');
    // A single node is its own neighbour on both sides, which closes the ring.
    EXPECT_EQ(a.next(), &a);
    EXPECT_EQ(a.prev(), &a);
    named_node b(&list, nullptr, 'B');  // new first node
    named_node c(&list, list.first(), 'C');  // in front of the first: at the end
    EXPECT_EQ(names(list), "BAC");
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.last(), &c);
    // These nodes live on the stack, so they are unlinked by hand and not passed to
    // remove_and_delete.
    c.unlink();
    b.unlink();
    a.unlink();
    EXPECT_TRUE(list.empty());
}

TEST(node_link, unlinked_constructor_has_null_words)
{
    node_link n;
    EXPECT_EQ(n.list(), nullptr);
    EXPECT_EQ(n.next(), nullptr);
    EXPECT_EQ(n.prev(), nullptr);
    EXPECT_EQ(n.marks, 0u);
    EXPECT_EQ(n.ordinal, 0);
    EXPECT_FALSE(n.is_linked());
}

TEST(node_link, unlink_moves_the_first_word_on_and_keeps_own_words)
{
    list_fixture f("ABC");
    node_link* a = f.nodes[0];
    a->unlink();
    EXPECT_EQ(names(f.list), "BC");
    EXPECT_EQ(a->next(), f.nodes[1]);  // own words untouched
    EXPECT_EQ(a->list(), &f.list);
    delete a;
}

TEST(node_link, move_to_front_and_back)
{
    list_fixture f("ABC");
    f.nodes[2]->move_to_front();
    EXPECT_EQ(names(f.list), "CAB");
    f.nodes[2]->move_to_back();
    EXPECT_EQ(names(f.list), "ABC");
    f.nodes[1]->move_to_back();
    EXPECT_EQ(names(f.list), "ACB");
}

TEST(node_link, move_to_own_list_without_a_node_leaves_it_in_place)
{
    list_fixture f("ABC");
    f.nodes[1]->move_to_list(&f.list, nullptr);
    EXPECT_EQ(names(f.list), "ABC");
    f.nodes[2]->move_to_list(&f.list, f.nodes[0]);
    EXPECT_EQ(names(f.list), "ABC");  // in front of the first node is the end of the ring
    f.nodes[0]->move_to_list(&f.list, f.nodes[2]);
    EXPECT_EQ(names(f.list), "BAC");
}

TEST(node_link, move_to_other_list_and_to_none)
{
    list_fixture f("ABC");
    list_fixture g("X");
    // For another list a null node means the front, while for the node's own list it means no
    // move.
    f.nodes[1]->move_to_list(&g.list, nullptr);
    EXPECT_EQ(names(f.list), "AC");
    EXPECT_EQ(names(g.list), "BX");
    EXPECT_EQ(f.nodes[1]->list(), &g.list);
    // A null list takes the node out altogether; neither fixture can reach it then, so the test
    // deletes it below.
    f.nodes[0]->move_to_list(nullptr, nullptr);
    EXPECT_EQ(names(f.list), "C");
    EXPECT_FALSE(f.nodes[0]->is_linked());
    delete f.nodes[0];
}

TEST(node_list, move_all_reverses_in_front_of_the_target)
{
    list_fixture f("ABC");
    list_fixture x("X");
    // The result is as if each first node in turn went to the front of the target: AX, then BAX,
    // then CBAX.
    f.list.move_all(x.list);
    EXPECT_TRUE(f.list.empty());
    EXPECT_EQ(names(x.list), "CBAX");
    x.list.move_all(x.list);  // into itself: nothing happens
    EXPECT_EQ(names(x.list), "CBAX");
}

TEST(node_list, number_and_ordinals)
{
    node_list empty;
    EXPECT_EQ(empty.number(), 0);
    EXPECT_EQ(empty.count(), 0);
    list_fixture f("ABCD");
    // Ordinals start at 1, which leaves 0 for nodes without a number, the value a new node has as
    // well.
    EXPECT_EQ(f.list.number(), 4);
    EXPECT_EQ(f.nodes[0]->ordinal, 1);
    EXPECT_EQ(f.nodes[3]->ordinal, 4);
    f.list.clear_ordinals();
    for (named_node* n : f.nodes)
        EXPECT_EQ(n->ordinal, 0);
}

TEST(node_link, marks)
{
    list_fixture f("AB");
    node_link* a = f.nodes[0];
    // The second argument is the state asked about: while the mark is clear, asking for 0 answers
    // 1 and asking for 1 answers 0.
    EXPECT_EQ(a->has_mark(4u, 0), 1);
    EXPECT_EQ(a->has_mark(4u, 1), 0);
    // The extra bit 1 shows that clear_mark removes its own bit and leaves the others.
    a->marks = 4u | 1u;
    f.nodes[1]->marks = 4u;
    EXPECT_EQ(a->has_mark(4u, 1), 1);
    f.list.clear_mark(4u);
    EXPECT_EQ(a->marks, 1u);
    EXPECT_EQ(f.nodes[1]->marks, 0u);
    EXPECT_EQ(a->take_marks(), 0);
    EXPECT_EQ(a->take_marks(), 1);
}

TEST(node_list, for_each_allows_unlinking_the_visited_node)
{
    list_fixture f("ABCD");
    std::vector<node_link*> gone;
    // Unlinks A, B and D, so the walk loses its first node, two neighbours and its last node.
    // Deletion waits until the walk is over.
    f.list.for_each([&gone](node_link* n) {
        if (static_cast<named_node*>(n)->name != 'C') {
            n->unlink();
            gone.push_back(n);
        }
    });
    EXPECT_EQ(names(f.list), "C");
    for (node_link* n : gone)
        delete n;
}

// Every operation that links or unlinks a node moves the list's change count
// (a move between lists moves both); walks, marks and numbering leave it.
TEST(node_list, change_count_follows_every_link_and_unlink)
{
    struct step {
        const char* what;
        // The lambdas below capture nothing and so convert to plain function pointers.
        void (*run)(list_fixture&, node_list&);
        bool list_moves;
        bool other_moves;
    };
    // The steps share both lists and depend on their order: node 1 goes to the other list in one
    // step and is fetched back in the next, which is why that one moves both counts.
    const step steps[] = {
        {"walk", [](list_fixture& f, node_list&) { f.list.for_each([](node_link*) {}); }, false, false},
        {"number", [](list_fixture& f, node_list&) { f.list.number(); }, false, false},
        {"clear a mark", [](list_fixture& f, node_list&) { f.list.clear_mark(1); }, false, false},
        {"count", [](list_fixture& f, node_list&) { (void)f.list.count(); }, false, false},
        {"move to front", [](list_fixture& f, node_list&) { f.nodes[2]->move_to_front(); }, true, false},
        {"move to back", [](list_fixture& f, node_list&) { f.nodes[0]->move_to_back(); }, true, false},
        {"own list, no node", [](list_fixture& f, node_list&) { f.nodes[1]->move_to_list(&f.list, nullptr); }, false,
         false},
        {"to another list", [](list_fixture& f, node_list& o) { f.nodes[1]->move_to_list(&o, nullptr); }, true, true},
        {"back again", [](list_fixture& f, node_list&) { f.nodes[1]->move_to_list(&f.list, f.nodes[3]); }, true,
         true},
        {"unlink and relink", [](list_fixture& f, node_list&) {
             // The link call names no list: unlink keeps the node's own list word, and the node
             // returns to that list.
             f.nodes[3]->unlink();
             f.nodes[3]->link(nullptr);
         }, true, false},
    };
    list_fixture f("ABCD");
    node_list other;
    for (const step& s : steps) {
        // Only a difference is required afterwards, so an operation may count as one change or
        // several.
        const std::uint64_t list_before = f.list.changes();
        const std::uint64_t other_before = other.changes();
        s.run(f, other);
        EXPECT_EQ(f.list.changes() != list_before, s.list_moves) << s.what;
        EXPECT_EQ(other.changes() != other_before, s.other_moves) << s.what;
    }
    EXPECT_EQ(f.list.count(), 4);
    EXPECT_TRUE(other.empty());
}

}  // namespace
