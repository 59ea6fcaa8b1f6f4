#include "model/entry_buffer.h"
#include "model/g_node_list.h"
#include "model/node_heap.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"
#include "model/record_pool.h"
#include "model/system_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <random>
#include <vector>

namespace {

// Makes a system_state current for the length of a test, as a public call does.
struct current_state_fixture : ::testing::Test {
    system_state state{nullptr, 1e-8, 1000.0};
    void SetUp() override { current_system::state = &state; }
    void TearDown() override { current_system::state = nullptr; }
};

using node_mark_test = current_state_fixture;

TEST_F(node_mark_test, hands_out_bits_lowest_first_and_refuses_the_fifteenth)
{
    std::vector<node_mark> marks;
    for (int k = 0; k < node_mark::max_marks; ++k) {
        marks.emplace_back();
        EXPECT_TRUE(marks.back().held());
        EXPECT_EQ(marks.back().bit(), 1u << k);
    }
    EXPECT_EQ(state.mark_word, 0x3fffu);
    node_mark refused;
    EXPECT_FALSE(refused.held());
    EXPECT_EQ(refused.bit(), 0u);
    EXPECT_EQ(state.refused_marks, 1);
    refused.release();  // releasing a refused mark changes nothing
    EXPECT_EQ(state.mark_word, 0x3fffu);

    marks[3].release();
    node_mark again;
    EXPECT_TRUE(again.held());
    EXPECT_EQ(again.bit(), 1u << 3);
    node_mark::release_all();
    EXPECT_EQ(state.mark_word, 0u);
}

TEST_F(node_mark_test, copies_share_the_bit_and_set_clear_words)
{
    node_mark m;
    node_mark copy = m;
    EXPECT_EQ(copy.bit(), m.bit());
    std::uint32_t word = 0;
    m.set_in(word);
    EXPECT_EQ(word, m.bit());
    copy.clear_in(word);
    EXPECT_EQ(word, 0u);
    { node_mark scoped = m; (void)scoped; }  // destroying a copy gives nothing back
    EXPECT_EQ(state.mark_word, m.bit());
    m.release();
    EXPECT_EQ(state.mark_word, 0u);
}

TEST(node_mark_without_system, is_refused)
{
    node_mark m;
    EXPECT_FALSE(m.held());
}

struct keyed {
    double key;
    int order;
};

int key_greater(void* x, void* y)
{
    return static_cast<keyed*>(x)->key > static_cast<keyed*>(y)->key ? 1 : 0;
}

TEST(node_heap, pops_in_key_order_against_a_reference_queue)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> dist(0, 50);
    for (int round = 0; round < 20; ++round) {
        node_heap heap(key_greater);
        std::priority_queue<double, std::vector<double>, std::greater<double>> reference;
        std::vector<keyed> items(1 + round * 7);
        for (size_t i = 0; i < items.size(); ++i) {
            items[i] = {double(dist(rng)), int(i)};
            heap.push(&items[i]);
            reference.push(items[i].key);
        }
        EXPECT_EQ(heap.count(), int(items.size()));
        while (!reference.empty()) {
            auto* k = static_cast<keyed*>(heap.pop());
            ASSERT_NE(k, nullptr);
            EXPECT_EQ(k->key, reference.top());
            reference.pop();
        }
        EXPECT_EQ(heap.pop(), nullptr);
    }
}

TEST(node_heap, clear_frees_elements_and_keeps_the_blocks)
{
    node_heap heap(key_greater);
    EXPECT_EQ(heap.pop(), nullptr);
    for (int i = 0; i < 20; ++i)
        heap.push(new keyed{double(20 - i), i});
    EXPECT_EQ(heap.levels(), 5);  // 1 + 2 + 4 + 8 + 16 slots
    heap.clear();  // ASan reports a leak if an element is not freed
    EXPECT_EQ(heap.count(), 0);
    EXPECT_EQ(heap.pop(), nullptr);
    std::vector<keyed> again(20);
    for (int i = 0; i < 20; ++i) {
        again[i] = {double(i % 5), i};
        heap.push(&again[i]);
    }
    EXPECT_EQ(heap.levels(), 5);  // no new level block
    double last = -1;
    for (int i = 0; i < 20; ++i) {
        auto* k = static_cast<keyed*>(heap.pop());
        EXPECT_GE(k->key, last);
        last = k->key;
    }
}

TEST(pointer_stack, blocks_grow_and_shrink_at_the_boundary)
{
    pointer_stack stack;
    std::vector<int> values(300);
    for (int i = 0; i < 127; ++i)
        stack.push(&values[i]);
    EXPECT_EQ(stack.heap_blocks(), 0);
    stack.push(&values[127]);  // the 128th fills the inner block: the next one is made at once
    EXPECT_EQ(stack.heap_blocks(), 1);
    stack.push(&values[128]);  // the 129th lands in that block
    EXPECT_EQ(stack.heap_blocks(), 1);
    int* out = nullptr;
    ASSERT_EQ(stack.pop(out), 1);
    EXPECT_EQ(out, &values[128]);
    EXPECT_EQ(stack.heap_blocks(), 1);  // back to 128: the block holds only its link word
    ASSERT_EQ(stack.pop(out), 1);
    EXPECT_EQ(out, &values[127]);
    EXPECT_EQ(stack.heap_blocks(), 0);  // freed
    EXPECT_EQ(stack.count(), 127);
}

TEST(pointer_stack, get_follows_links_against_a_reference_vector)
{
    pointer_stack stack;
    std::vector<int> values(400);
    for (int n = 1; n <= 400; ++n) {
        stack.push(&values[n - 1]);
        for (int depth : {0, 1, 127, 128, 129, 255, 256, n - 1}) {
            if (depth < 0 || depth >= n)
                continue;
            int* out = nullptr;
            ASSERT_EQ(stack.get(out, depth), 1);
            ASSERT_EQ(out, &values[n - 1 - depth]) << n << " " << depth;
        }
    }
    EXPECT_EQ(stack.heap_blocks(), 3);
    for (int n = 400; n > 0; --n) {
        int* out = nullptr;
        ASSERT_EQ(stack.pop(out), 1);
        ASSERT_EQ(out, &values[n - 1]);
    }
    EXPECT_EQ(stack.heap_blocks(), 0);
}

TEST(pointer_stack, get_on_two_hundred_and_out_of_range)
{
    pointer_stack stack;
    std::vector<int> values(200);
    for (int& v : values)
        stack.push(&v);
    int* out = nullptr;
    ASSERT_EQ(stack.get(out, 127), 1);
    EXPECT_EQ(out, &values[72]);  // the 73rd pushed
    int* untouched = &values[0];
    EXPECT_EQ(stack.get(untouched, 200), 0);
    EXPECT_EQ(stack.get(untouched, -1), 0);
    EXPECT_EQ(untouched, &values[0]);
    stack.clear();
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(stack.pop(untouched), 0);
    EXPECT_EQ(untouched, &values[0]);
}

TEST(pointer_stack, destruction_frees_blocks)
{
    std::vector<int> values(1000);
    pointer_stack stack;
    for (int& v : values)
        stack.push(&v);
    EXPECT_EQ(stack.heap_blocks(), 7);
    // LeakSanitizer checks the destructor.
}

// Random pushes, pops, copies, moves and clears across the inline boundary,
// against a reference vector.
TEST(small_buffer, follows_a_reference_vector_across_the_inline_boundary)
{
    using buffer = small_buffer<int, 4>;
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        buffer b;
        std::vector<int> reference;
        for (int step = 0; step < 60; ++step) {
            const int op = static_cast<int>(random() % 10);
            if (op < 6 || reference.empty()) {
                const int v = static_cast<int>(random() % 1000);
                b.push_back(v);
                reference.push_back(v);
            } else if (op < 8) {
                b.pop_back();
                reference.pop_back();
            } else if (op == 8) {
                buffer copy(b);
                buffer moved(std::move(copy));
                EXPECT_TRUE(copy.empty());
                b = moved;
            } else if (random() % 4 == 0) {
                b.clear();
                reference.clear();
            }
            ASSERT_EQ(b.size(), reference.size());
            ASSERT_EQ(std::vector<int>(b.begin(), b.end()), reference);
            if (!reference.empty()) {
                ASSERT_EQ(b.back(), reference.back());
                ASSERT_EQ(b.front(), reference.front());
            }
        }
    }
}

TEST(g_node_list, list_heads_answer_their_kind)
{
    g_node_list system_list;
    member_list members(nullptr);
    work_list work;
    const g_node_list* heads[] = {&system_list, &members, &work};
    int expected[3][2] = {{1, 0}, {0, 1}, {0, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(heads[i]->is_system_list(), expected[i][0]);
        EXPECT_EQ(heads[i]->is_member_list(), expected[i][1]);
    }
}

// Plain nodes linked into a list in a shuffled order.
struct shuffled_list {
    std::vector<std::unique_ptr<g_node>> nodes;
    std::vector<g_node*> linked;
    g_node_list list;
    shuffled_list(int count, unsigned seed)
    {
        for (int i = 0; i < count; ++i)
            nodes.push_back(std::make_unique<g_node>());
        for (auto& n : nodes)
            linked.push_back(n.get());
        std::mt19937 random(seed);
        std::shuffle(linked.begin(), linked.end(), random);
        for (g_node* g : linked)
            g->node_link::move_to_list(&list, list.first());
    }
    ~shuffled_list()
    {
        while (node_link* n = list.first())
            n->unlink();
    }
    std::vector<g_node*> list_walk() const
    {
        std::vector<g_node*> seen;
        list.for_each_recursive([&](g_node* g) { seen.push_back(g); });
        return seen;
    }
};

// The walks in address order visit what the list walk visits, members right
// after their node; in address order once the list stands still between two
// walks, in list order while it changes, and the changed list again.
TEST(g_node_list, walks_by_address_visit_every_node_once_members_after_their_node)
{
    shuffled_list f(12, 3);
    g_node_list& list = f.list;
    std::vector<g_node*>& linked = f.linked;
    auto list_walk = [&] { return f.list_walk(); };
    auto address_walk = [&] {
        std::vector<g_node*> seen;
        list.for_each_recursive_by_address([&](g_node* g) { seen.push_back(g); });
        return seen;
    };
    auto sorted = [](std::vector<g_node*> v) {
        std::sort(v.begin(), v.end(), std::less<g_node*>());
        return v;
    };
    // A list just made is walked in list order, then (standing still) by address.
    EXPECT_EQ(address_walk(), list_walk());
    EXPECT_EQ(address_walk(), sorted(list_walk()));
    EXPECT_EQ(address_walk(), sorted(list_walk()));
    // Changed: the node taken out is not visited, the order is the list's.
    g_node* out = linked[5];
    out->node_link::move_to_list(nullptr, nullptr);
    linked[0]->move_to_back();
    const std::vector<g_node*> changed = list_walk();
    EXPECT_EQ(changed.size(), 11u);
    EXPECT_EQ(std::count(changed.begin(), changed.end(), out), 0);
    EXPECT_EQ(address_walk(), changed);
    EXPECT_EQ(address_walk(), sorted(changed));
    // The order-free walkers reach every node: marks set and cleared.
    list.set_mark_recursive(4);
    for (g_node* g : changed)
        EXPECT_EQ(g->marks & 4u, 4u);
    EXPECT_EQ(out->marks & 4u, 0u);
    list.clear_mark_recursive(4);
    for (g_node* g : changed)
        EXPECT_EQ(g->marks & 4u, 0u);
}

// The walks that read ahead visit in list order, walk after walk, after the
// list changed, and when the step unlinks the node it is given.
TEST(g_node_list, walks_that_read_ahead_keep_the_list_order)
{
    shuffled_list f(40, 7);
    g_node_list& list = f.list;
    std::vector<g_node*>& linked = f.linked;
    auto list_walk = [&] { return f.list_walk(); };
    const read_ahead::reach reaches[] = {read_ahead::reach::node, read_ahead::reach::geometry,
                                         read_ahead::reach::constraints, read_ahead::reach::values};
    for (read_ahead::reach r : reaches) {
        for (int walk = 0; walk < 3; ++walk) {
            std::vector<g_node*> seen;
            list.for_each_recursive_read_ahead(r, [&](g_node* g) { seen.push_back(g); });
            EXPECT_EQ(seen, list_walk());
        }
        linked.back()->move_to_front();
    }
    // Every other node unlinked by the step itself: the rest stay, in order.
    std::vector<g_node*> kept, visited;
    int k = 0;
    list.for_each_read_ahead(read_ahead::reach::constraints, [&](g_node* g) {
        visited.push_back(g);
        if (k++ % 2)
            g->node_link::move_to_list(nullptr, nullptr);
        else
            kept.push_back(g);
    });
    EXPECT_EQ(visited.size(), 40u);
    EXPECT_EQ(list_walk(), kept);
    std::vector<g_node*> again;
    list.for_each_read_ahead(read_ahead::reach::node, [&](g_node* g) { again.push_back(g); });
    EXPECT_EQ(again, kept);
}

// A walk that reads ahead started by the step of another walk of the same
// list visits in list order, and the walks after both still visit each node
// once in list order: whether the outer walk reads the order it kept (the
// list stood) or makes it (the list changed before it), and after the outer
// step unlinked its node.
TEST(g_node_list, a_walk_inside_a_walk_of_the_same_list_keeps_the_list_order)
{
    struct walk_case {
        const char* name;
        bool changed_before;  // the list changed since the walk before
        int unlinked_at;      // the outer step that unlinks its node (-1 none)
    };
    const walk_case cases[] = {
        {"standing list", false, -1},
        {"list changed before the walks", true, -1},
        {"standing list, a node unlinked first", false, 2},
        {"changed list, a node unlinked first", true, 2},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.name);
        shuffled_list f(20, 3);
        g_node_list& list = f.list;
        list.for_each_read_ahead(read_ahead::reach::node, [](g_node*) {});
        if (c.changed_before)
            f.linked.back()->move_to_front();
        const std::vector<g_node*> before = f.list_walk();
        std::vector<g_node*> outer, inner, expected_inner;
        int step = 0;
        list.for_each_read_ahead(read_ahead::reach::geometry, [&](g_node* g) {
            outer.push_back(g);
            if (step == c.unlinked_at)
                g->node_link::move_to_list(nullptr, nullptr);
            if (step++ == 5) {
                expected_inner = f.list_walk();
                list.for_each_read_ahead(read_ahead::reach::node, [&](g_node* h) { inner.push_back(h); });
            }
        });
        EXPECT_EQ(outer, before);
        EXPECT_EQ(inner, expected_inner);
        for (int walk = 0; walk < 2; ++walk) {
            std::vector<g_node*> again;
            list.for_each_read_ahead(read_ahead::reach::node, [&](g_node* g) { again.push_back(g); });
            EXPECT_EQ(again, f.list_walk()) << "walk " << walk;
        }
    }
}

// Records of each size lie one after another in the order they were made,
// whatever sizes are made between them; sizes share a class up to the granule.
TEST(record_pool, records_of_a_size_lie_in_making_order)
{
    record_pool pool;
    struct size_case {
        std::size_t size;
        std::size_t step;
    };
    const size_case sizes[] = {{1, 16}, {24, 32}, {64, 64}, {168, 176}, {224, 224}, {record_pool::largest, 512}};
    std::vector<std::vector<char*>> made(std::size(sizes));
    for (int i = 0; i < 200; ++i)
        for (std::size_t k = 0; k < std::size(sizes); ++k)
            made[k].push_back(static_cast<char*>(pool.allocate(sizes[k].size)));
    for (std::size_t k = 0; k < std::size(sizes); ++k) {
        SCOPED_TRACE(sizes[k].size);
        int breaks = 0;
        for (std::size_t i = 0; i < made[k].size(); ++i) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(made[k][i]) % record_pool::granule, 0u);
            // Records of a cache line's size, or of whole lines, start on a line.
            if (sizes[k].step % 64 == 0) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(made[k][i]) % 64, 0u);
            }
            if (i && made[k][i] != made[k][i - 1] + sizes[k].step)
                ++breaks;
        }
        // Only where one run ends and the next begins.
        EXPECT_EQ(static_cast<std::size_t>(breaks) + 1, pool.runs(sizes[k].size));
        EXPECT_EQ(pool.in_use(sizes[k].size), 200u);
    }
    EXPECT_EQ(pool.runs(1), 1u);
    EXPECT_GT(pool.runs(record_pool::largest), 1u);
    for (std::size_t k = 0; k < std::size(sizes); ++k)
        for (char* p : made[k])
            pool.release(p, sizes[k].size);
}

// A released record is the next one of its size; when the last one goes, the
// next records are made again in order from the first one, in the runs kept.
TEST(record_pool, reuses_released_records_and_restarts_when_empty)
{
    record_pool pool;
    std::vector<void*> made;
    for (int i = 0; i < 1000; ++i)
        made.push_back(pool.allocate(64));
    const std::size_t runs = pool.runs(64);
    ASSERT_GT(runs, 1u);
    pool.release(made[10], 64);
    pool.release(made[500], 64);
    EXPECT_EQ(pool.in_use(64), 998u);
    EXPECT_EQ(pool.allocate(64), made[500]);
    EXPECT_EQ(pool.allocate(64), made[10]);
    // Another size is untouched by this one's releases.
    void* other = pool.allocate(32);
    for (void* p : made)
        pool.release(p, 64);
    EXPECT_EQ(pool.in_use(64), 0u);
    // Made again in the same places, across the kept runs, with no new run.
    for (std::size_t i = 0; i < made.size(); ++i)
        ASSERT_EQ(pool.allocate(64), made[i]) << i;
    EXPECT_EQ(pool.runs(64), runs);
    EXPECT_EQ(pool.in_use(32), 1u);
    pool.release(other, 32);
    for (void* p : made)
        pool.release(p, 64);
}

}  // namespace
