// The engine's containers: intrusive lists, marks, the block stack, the heap,
// the signed union-find, the random generator and the periodic wrap.

#include "kit_fixture.h"

#include "math/constants.h"
#include "model/lcg_random3.h"
#include "model/matrix_view3.h"
#include "model/node_heap3.h"
#include "model/node_list3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/signed_union_find.h"
#include "model/wrap_periodic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// The base constructor does the linking, so a plain new is enough to insert an element and its
// result can be dropped; the list then holds the pointer.
struct named : node_link3 {
    named(node_list3* list, node_link3* before, char n) : node_link3(list, before), name(n) {}
    char name;
};

// Reads the list from its first element on. The cast is valid because the tests put nothing but
// named elements into their lists.
std::string names(const node_list3& list)
{
    std::string s;
    for (node_list3_iterator it(list); it.current(); it.next())
        s += static_cast<named*>(it.current())->name;
    return s;
}

// Deletes the elements made with new when the test's scope ends, which also covers a failing
// ASSERT that returns early.
struct owned_list {
    node_list3 list;
    ~owned_list() { list.delete_all(); }
};

TEST(NodeList3, LinkingBeforeTheFirstAppendsAndWithoutBeforeMakesANewFirst)
{
    owned_list l;
    auto* a = new named(&l.list, nullptr, 'a');
    // A lone element is its own neighbour on both sides: the links form a ring, so next() gives no
    // null to stop on and a walk needs the iterator to find its end.
    EXPECT_EQ(a->next(), a);
    EXPECT_EQ(a->prev(), a);
    new named(&l.list, nullptr, 'b');       // new first
    new named(&l.list, l.list.first3(), 'c');  // before the first: at the end
    new named(&l.list, a, 'd');              // immediately before a
    // The order grows as a, ba, bac, bdac. In a ring the place before the first element is also
    // the place after the last, which is why c ends up at the end.
    EXPECT_EQ(names(l.list), "bdac");
    EXPECT_EQ(l.list.count(), 4);
    EXPECT_EQ(a->marks, 0u);
    EXPECT_EQ(a->ordinal, 0);
}

TEST(NodeList3, RelinkRotateMoveAndMoveAll)
{
    owned_list l, m;
    auto* a = new named(&l.list, l.list.first3(), 'a');
    auto* b = new named(&l.list, l.list.first3(), 'b');
    auto* c = new named(&l.list, l.list.first3(), 'c');
    ASSERT_EQ(names(l.list), "abc");
    // relink() makes the element the first of its own list, and rotate_to_end() below undoes that,
    // turning cab back into abc.
    c->relink();
    EXPECT_EQ(names(l.list), "cab");
    EXPECT_EQ(c->rotate_to_end(), c);
    EXPECT_EQ(names(l.list), "abc");
    b->move(&l.list, nullptr);  // own list, no before: nothing
    EXPECT_EQ(names(l.list), "abc");
    b->move(&l.list, a);  // before the first: to the end
    EXPECT_EQ(names(l.list), "acb");
    new named(&m.list, nullptr, 'd');
    // Elements leave from the front and each becomes the new first of the target: from acb into d
    // the steps are ad, cad, bcad, so the moved part arrives reversed.
    l.list.move_all(m.list);
    EXPECT_TRUE(l.list.empty());
    EXPECT_EQ(names(m.list), "bcad");
    m.list.move_all(m.list);  // into itself: nothing
    EXPECT_EQ(names(m.list), "bcad");
    // The list called on is the destination. Here a is in it already, so nothing moves; the same
    // call on l.list below takes a out of m.list.
    m.list.move_node(a, nullptr);
    EXPECT_EQ(names(m.list), "bcad");
    l.list.move_node(a, nullptr);
    EXPECT_EQ(names(l.list), "a");
    // The element's own list pointer has to follow the move, not just the links of its neighbours.
    EXPECT_EQ(a->list3(), &l.list);
    EXPECT_EQ(names(m.list), "bcd");
}

TEST(NodeList3, MoveAllOfABCIntoDGivesCBAD)
{
    owned_list from, to;
    for (char n : std::string("abc"))
        new named(&from.list, from.list.first3(), n);
    new named(&to.list, nullptr, 'd');
    from.list.move_all(to.list);
    EXPECT_EQ(names(to.list), "cbad");
}

TEST(NodeList3, IteratorSurvivesRemovalOfTheCurrentElementWhenAdvancedFirst)
{
    owned_list l;
    for (char n : std::string("abcde"))
        new named(&l.list, l.list.first3(), n);
    std::string seen;
    for (node_list3_iterator it(l.list); it.current();) {
        auto* current = static_cast<named*>(it.current());
        // Stepping on must come before destroy(), since the iterator would otherwise have to read
        // the links of an element that is gone.
        it.next();
        seen += current->name;
        // b is removed from the middle and e from the end. By the time e is destroyed the iterator
        // has already run out, so the loop stops without touching it.
        if (current->name == 'b' || current->name == 'e')
            current->destroy();
    }
    EXPECT_EQ(seen, "abcde");
    EXPECT_EQ(names(l.list), "acd");
    node_list3 empty;
    EXPECT_EQ(node_list3_iterator(empty).current(), nullptr);
    EXPECT_EQ(empty.count(), 0);
}

TEST(NodeList3, MarkBitsOnAnElement)
{
    owned_list l;
    auto* a = new named(&l.list, nullptr, 'a');
    a->set_mark(4);
    EXPECT_EQ(a->has_mark(4), 1);
    EXPECT_EQ(a->has_mark(2), 0);
    // toggle_mark returns the state before the change: 1 here as the bit was set, then 0 on the
    // second call, which sets it again so that clear_mark has something to clear.
    EXPECT_EQ(a->toggle_mark(4), 1);
    EXPECT_EQ(a->has_mark(4), 0);
    EXPECT_EQ(a->toggle_mark(4), 0);
    a->clear_mark(4);
    EXPECT_EQ(a->marks, 0u);
    a->set_mark(0);  // the empty mark marks nothing
    EXPECT_EQ(a->has_mark(0), 0);
}

TEST(NodeList3, GroupWalksItsListsAndStopsOnTheTerminatingNull)
{
    node_list3 a, b, c;
    node_list3_group g(&a, &b, &c);
    std::vector<node_list3*> seen;
    for (; g.current(); g.advance())
        seen.push_back(g.current());
    EXPECT_EQ(seen, (std::vector<node_list3*>{&a, &b, &c}));
    // Advancing at the end does not move: the position stays at 3, the index of the terminating
    // null, so extra calls cannot run past the array.
    g.advance();
    EXPECT_EQ(g.position(), 3);
    EXPECT_EQ(g.current(), nullptr);
}

TEST(NodeList3, ArrayCursorWalksANullTerminatedArray)
{
    int x = 1, y = 2;
    int* members[] = {&x, &y, nullptr};
    node_array_cursor3<int> cursor(members);
    int sum = 0;
    for (; cursor.current(); cursor.next())
        sum += *cursor.current();
    EXPECT_EQ(sum, 3);
    // At the null the cursor stays where it is; rewind() then returns it to the start of the
    // array.
    cursor.next();
    EXPECT_EQ(cursor.current(), nullptr);
    cursor.rewind();
    EXPECT_EQ(cursor.current(), &x);
}

// The mark word is shared by the whole process: each test leaves it empty.
class NodeMark3 : public ::testing::Test {
protected:
    // The tests compare exact bit values, which hold only when allocation starts from an empty
    // word, so a leftover bit stops the test here.
    void SetUp() override { ASSERT_EQ(node_mark3::word(), 0u); }
    void TearDown() override { EXPECT_EQ(node_mark3::word(), 0u); }
};

TEST_F(NodeMark3, TakesTheLowestFreeBit)
{
    node_mark3 m0, m1, m2;
    EXPECT_EQ(m0.bit(), 1u);
    EXPECT_EQ(m1.bit(), 2u);
    EXPECT_EQ(m2.bit(), 4u);
    m1.release();
    // With bit 2 given back, 1 and 4 remain. The next mark fills that gap instead of taking 8.
    EXPECT_EQ(node_mark3::word(), 0b101u);
    EXPECT_EQ(m1.bit(), 0u);
    node_mark3 again;
    EXPECT_EQ(again.bit(), 2u);
    m0.release();
    // The marks still held at the end give their bits back when they are destroyed, as TearDown
    // expects.
    node_mark3 lowest;  // bit 0 free again, higher bits taken
    EXPECT_EQ(lowest.bit(), 1u);
}

TEST_F(NodeMark3, ReleasingTheEmptyMarkAndCopiesGiveNothingBack)
{
    node_mark3 m;
    m.release();
    m.release();  // holds 0 now
    EXPECT_EQ(node_mark3::word(), 0u);
    node_mark3 held;
    {
        // A copy carries the bit but does not own it: neither its release() nor its destruction
        // frees the bit, which the word check after this block confirms.
        node_mark3 copy(held);
        EXPECT_EQ(copy.bit(), held.bit());
        copy.release();
    }
    EXPECT_EQ(node_mark3::word(), held.bit());
    held.clear();  // holds 0 without touching the word
    EXPECT_EQ(node_mark3::word(), 1u);
    // After clear() no object owns bit 1 any more, so no destructor would return it; release_all()
    // empties the word for TearDown.
    node_mark3::release_all();
}

TEST_F(NodeMark3, ExhaustionIsRefusedAndCounted)
{
    // The counter lives in the shared context and may not start at zero, so the test compares
    // against this value and puts it back at the end.
    const std::int64_t refused = current_context3().refused_marks;
    {
        // The marks are held through pointers because a growing vector relocates its elements, and
        // a copied mark does not own its bit.
        std::vector<std::unique_ptr<node_mark3>> marks;
        for (int i = 0; i < 32; ++i) {
            marks.push_back(std::make_unique<node_mark3>());
            EXPECT_TRUE(marks.back()->held());
        }
        EXPECT_EQ(node_mark3::word(), 0xffffffffu);
        // The word has 32 bits and all are taken. The 33rd mark holds 0, leaves the word alone and
        // adds one to the refusal count.
        node_mark3 refused_mark;
        EXPECT_FALSE(refused_mark.held());
        EXPECT_EQ(refused_mark.bit(), 0u);
        EXPECT_EQ(node_mark3::word(), 0xffffffffu);
        EXPECT_EQ(current_context3().refused_marks, refused + 1);
    }
    // With the busy bit taken only 31 marks fit.
    node_mark3::set_busy();
    {
        std::vector<std::unique_ptr<node_mark3>> marks;
        for (int i = 0; i < 31; ++i)
            marks.push_back(std::make_unique<node_mark3>());
        node_mark3 refused_mark;
        EXPECT_FALSE(refused_mark.held());
        EXPECT_EQ(current_context3().refused_marks, refused + 2);
    }
    // The 31 marks returned their bits at the end of the block, and the refused one had none to
    // return, so only the busy bit is left.
    EXPECT_EQ(node_mark3::word(), node_mark3::busy_bit);
    node_mark3::clear_busy();
    current_context3().refused_marks = refused;
}

TEST(PointerStack3, AgreesWithAVectorUnderRandomPushesAndPops)
{
    std::mt19937 random(7);
    pointer_stack3 stack;
    std::vector<void*> model;
    std::vector<int> values(4000);
    for (int step = 0; step < 20000; ++step) {
        // Drift upwards for a while, then down, so several block boundaries are
        // crossed both ways.
        const bool grow = (step / 2500) % 2 == 0;
        // A draw from 0 to 9 below 7 pushes in 70% of the growing steps, and below 3 in 30% of the
        // others. The net drift of 0.4 a step is about 1000 entries in 2500 steps, or nearly eight
        // blocks of 128.
        const bool push = std::uniform_int_distribution<int>(0, 9)(random) < (grow ? 7 : 3);
        if (push && model.size() < values.size()) {
            // Each depth has its own address, so an entry returned from the wrong depth shows up
            // as a different pointer.
            void* p = &values[model.size()];
            // push returns the new count; pop below returns 1, or 0 on an empty stack.
            EXPECT_EQ(stack.push(p), int(model.size()) + 1);
            model.push_back(p);
        } else {
            void* out = nullptr;
            EXPECT_EQ(stack.pop(&out), model.empty() ? 0 : 1);
            if (!model.empty()) {
                EXPECT_EQ(out, model.back());
                model.pop_back();
            }
        }
        ASSERT_EQ(stack.count(), int(model.size()));
        // Capacity counts whole blocks up to the current one. With 129 entries it is 256 and the
        // current block holds 1, so both sides are 257; an empty stack gives 128 + 0 = 0 + 128.
        ASSERT_EQ(stack.capacity() + stack.entries_in_current_block(), stack.count() + 128);
        if (step % 97 == 0 && !model.empty()) {
            void* out = nullptr;
            const int i = std::uniform_int_distribution<int>(0, int(model.size()) - 1)(random);
            ASSERT_EQ(stack.get(&out, i), 1);
            // get counts from the top, so index 0 is the last entry pushed, while the model's
            // vector has its top at the back.
            EXPECT_EQ(out, model[model.size() - 1 - i]);
        }
    }
    std::vector<void*> walked;
    for (pointer_stack3_iterator it(stack); it.current(); it.next())
        walked.push_back(it.current());
    // The iterator runs from the top down, hence the reversed model.
    EXPECT_EQ(walked, std::vector<void*>(model.rbegin(), model.rend()));
}

TEST(PointerStack3, TheBlockAboveTheInnerOneIsKeptAsTheSpareAndReused)
{
    pointer_stack3 stack;
    int v[300];
    for (int i = 0; i < 128; ++i)
        stack.push(&v[i]);
    // The first 128 entries fit without any allocation; entry 129 is the one that needs a block.
    EXPECT_EQ(stack.blocks_allocated(), 0);
    EXPECT_EQ(stack.capacity(), 128);
    stack.push(&v[128]);
    EXPECT_EQ(stack.blocks_allocated(), 1);
    EXPECT_EQ(stack.capacity(), 256);
    EXPECT_EQ(stack.entries_in_current_block(), 1);
    void* out = nullptr;
    ASSERT_EQ(stack.pop(&out), 1);
    EXPECT_EQ(out, &v[128]);
    EXPECT_EQ(stack.capacity(), 128);
    // Popping the block's only entry takes it out of the capacity but keeps its memory, so pushing
    // and popping across the boundary does not allocate each time.
    EXPECT_TRUE(stack.has_spare());
    stack.push(&v[128]);
    EXPECT_EQ(stack.blocks_allocated(), 1);  // the spare, reused
    EXPECT_FALSE(stack.has_spare());
    EXPECT_EQ(stack.get(&out, stack.count() - 1), 1);
    EXPECT_EQ(out, &v[0]);
    // A known pointer is stored first to show that a failed get or pop leaves the output as it
    // was.
    out = &v[5];
    EXPECT_EQ(stack.get(&out, stack.count()), 0);
    EXPECT_EQ(stack.get(&out, -1), 0);
    EXPECT_EQ(out, &v[5]);
    stack.free();
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(stack.pop(&out), 0);
    EXPECT_EQ(out, &v[5]);
    EXPECT_EQ(pointer_stack3_iterator(stack).current(), nullptr);
    EXPECT_EQ(stack.pop(nullptr), 0);
}

// Negative when a sorts first, zero when equal. The subtraction cannot overflow because the keys
// in these tests lie between 0 and 1000.
int compare_ints(void* a, void* b)
{
    return *static_cast<int*>(a) - *static_cast<int*>(b);
}

TEST(NodeHeap3, HeapSortOrdersAnyPermutation)
{
    std::mt19937 random(11);
    // Besides the empty and single cases, the sizes sit on both sides of 32 and 64, where the
    // heap's blocks begin.
    for (int n : {0, 1, 2, 31, 32, 33, 63, 64, 100, 1000}) {
        std::vector<int> keys(n);
        std::iota(keys.begin(), keys.end(), 1);
        std::shuffle(keys.begin(), keys.end(), random);
        std::vector<void*> array;
        for (int& k : keys)
            array.push_back(&k);
        heap_sort3::sort(array.data(), n, compare_ints);
        // The keys are a permutation of 1 to n, so sorted position i must hold i + 1.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(*static_cast<int*>(array[i]), i + 1) << "n " << n;
    }
}

TEST(NodeHeap3, PopsTheLowestFirstAndKeepsOneSpareBlock)
{
    std::mt19937 random(3);
    std::vector<int> keys(300);
    for (int& k : keys)
        k = std::uniform_int_distribution<int>(0, 50)(random);  // many equal keys
    function_heap3 heap(compare_ints);
    for (int& k : keys)
        heap.push(&k);
    EXPECT_EQ(heap.count(), 300);
    EXPECT_EQ(heap.blocks_held(), 4);  // 32-63, 64-127, 128-255, 256-511
    std::vector<int> out;
    while (void* p = heap.pop()) {
        out.push_back(*static_cast<int*>(p));
        // Four blocks in use plus one spare is the upper bound. Once fewer than 32 entries remain,
        // none of them needs a block and at most the spare is left.
        EXPECT_LE(heap.blocks_held(), 5);
        if (heap.count() < 32) {
            EXPECT_LE(heap.blocks_held(), 1);
        }
    }
    std::sort(keys.begin(), keys.end());
    // Values are compared, not pointers, since equal keys may come out in any order.
    EXPECT_EQ(out, keys);
    EXPECT_EQ(heap.pop(), nullptr);
    EXPECT_EQ(heap.count(), 0);
}

TEST(NodeHeap3, SortStackLeavesTheSmallestOnTop)
{
    // 128 exactly fills the stack's first block, 129 spills one entry into a second, and 600 spans
    // five.
    for (int n : {1, 2, 128, 129, 600}) {
        std::vector<int> keys(n);
        std::iota(keys.begin(), keys.end(), 0);
        std::shuffle(keys.begin(), keys.end(), std::mt19937(n));
        pointer_stack3 stack;
        for (int& k : keys)
            stack.push(&k);
        heap_sort3::sort_stack(stack, compare_ints);
        ASSERT_EQ(stack.count(), n);
        int expected = 0;
        for (pointer_stack3_iterator it(stack); it.current(); it.next())
            EXPECT_EQ(*static_cast<int*>(it.current()), expected++);
        // Guards against a walk that ends early, which the comparisons inside the loop would not
        // notice.
        EXPECT_EQ(expected, n);
    }
}

TEST(SignedUnionFind, SignsCompose)
{
    signed_union_find x, y, z, w;
    EXPECT_EQ(signed_union_find::same_sign(&x, &y), 0);
    signed_union_find::unite(&x, &y, -1);
    EXPECT_EQ(signed_union_find::same_sign(&x, &y), -1);
    signed_union_find::unite(&y, &z, -1);
    // The signs multiply along the chain: x to y is -1 and y to z is -1, so x to z is 1. A result
    // of 0 means the two are in different classes.
    EXPECT_EQ(signed_union_find::same_sign(&x, &z), 1);
    signed_union_find::unite(&x, &z, -1);  // contradicts: nothing changes
    EXPECT_EQ(signed_union_find::same_sign(&x, &z), 1);
    EXPECT_EQ(signed_union_find::same_sign(&y, &z), -1);
    signed_union_find::unite(&z, &w, 0);  // no sign: nothing
    EXPECT_EQ(signed_union_find::same_sign(&z, &w), 0);
    EXPECT_EQ(signed_union_find::same_sign(&w, &w), 1);
    EXPECT_EQ(signed_union_find::find(&x)->sign(), 1);
    // x, y and z make up the class; w stayed out because its union had sign 0.
    EXPECT_EQ(signed_union_find::find(&x)->size(), 3);
}

TEST(SignedUnionFind, AgreesWithALabelAndParityModel)
{
    // Each element gets a hidden parity; unite with the sign the parities give
    // (or a wrong one once they share a class, which must change nothing). The
    // model keeps class labels and parities relative to a class's first element.
    std::mt19937 random(5);
    const int n = 400;
    std::vector<signed_union_find> elements(n);
    std::vector<int> parity(n), label(n);
    for (int i = 0; i < n; ++i) {
        parity[i] = std::uniform_int_distribution<int>(0, 1)(random) ? 1 : -1;
        label[i] = i;
    }
    for (int step = 0; step < 3000; ++step) {
        const int a = std::uniform_int_distribution<int>(0, n - 1)(random);
        const int b = std::uniform_int_distribution<int>(0, n - 1)(random);
        int s = parity[a] * parity[b];
        // A wrong sign is given only inside one class, where it must be ignored. Between two
        // classes it would be accepted, and the hidden parities would no longer describe the
        // result.
        if (label[a] == label[b] && step % 3 == 0)
            s = -s;
        signed_union_find::unite(&elements[a], &elements[b], s);
        if (label[a] != label[b]) {
            // Kept in a copy because the loop overwrites label[b] itself, after which comparing
            // against it would miss the remaining members.
            const int old_label = label[b];
            for (int& l : label)
                if (l == old_label)
                    l = label[a];
        }
        const int c = std::uniform_int_distribution<int>(0, n - 1)(random);
        const int d = std::uniform_int_distribution<int>(0, n - 1)(random);
        const int expected = label[c] != label[d] ? 0 : parity[c] * parity[d];
        ASSERT_EQ(signed_union_find::same_sign(&elements[c], &elements[d]), expected) << "step " << step;
    }
}

TEST(LcgRandom3, FirstValuesOfAFreshGeneratorAndSeeds)
{
    lcg_random3 g;
    EXPECT_EQ(g.uniform(), 0.6188189744105651);
    EXPECT_EQ(g.uniform(), 0.1151436721510923);

    // An independent modular product.
    auto step = [](std::int64_t s) { return (41358 * s) % 2147483647; };
    // A fresh or reset generator stands 16 steps past state 1. The product stays below 41358 *
    // 2^31, about 8.9e13, so 64 bits are enough for it.
    std::int64_t state = 1;
    for (int i = 0; i < 16; ++i)
        state = step(state);
    lcg_random3 reset;
    reset.reset();
    EXPECT_EQ(reset.state(), state);
    // These seeds lie outside 1 to 2147483646. Zero, and the modulus, which is congruent to it,
    // would leave a multiplicative generator stuck at zero.
    for (std::int32_t bad : {0, -1, 2147483647, std::numeric_limits<std::int32_t>::min()}) {
        lcg_random3 seeded;
        seeded.seed(bad);
        // A refused seed goes on from the reset state and still takes the 16 warm-up steps, so it
        // ends 32 steps past 1.
        std::int64_t expected = state;
        for (int i = 0; i < 16; ++i)
            expected = step(expected);
        EXPECT_EQ(seeded.state(), expected) << bad;
    }
    lcg_random3 seeded;
    seeded.seed(2147483646);
    std::int64_t expected = 2147483646;
    for (int i = 0; i < 16; ++i)
        expected = step(expected);
    EXPECT_EQ(seeded.state(), expected);
    for (int i = 0; i < 1000; ++i) {
        expected = step(expected);
        ASSERT_EQ(seeded.draw(), expected);
    }
}

TEST(LcgRandom3, TheCurrentGeneratorIsMadeFromTheSeedWordWhenNoneIsCurrent)
{
    resolution_scope scope;  // restores the context's generator pointer
    current_context3().random = nullptr;
    EXPECT_EQ(lcg_random3::current_uniform(), 0.6188189744105651);
    // The second value differs from the first, so the generator made by the first call is kept and
    // not made anew.
    EXPECT_EQ(lcg_random3::current_uniform(), 0.1151436721510923);
    lcg_random3 own;
    own.seed(12345);
    current_context3().random = &own;
    // Copied before the draw, the copy has its own state and predicts what the current generator
    // gives next.
    lcg_random3 copy = own;
    EXPECT_EQ(lcg_random3::current_uniform(), copy.uniform());
}

struct wrap_case {
    double x, a, b, tol, expected;
};

TEST(WrapPeriodic, ResultsOnFiniteInput)
{
    const double pi = kvo_pi;
    // The result lies above the lower bound and up to the upper one, so -pi becomes pi. With
    // bounds 3 and 1 the period is 2 and 7 goes to 5, then 3; equal bounds return x unchanged. The
    // comparison is exact, so 4 + 4 pi is written as three separate subtractions to round the same
    // way.
    const wrap_case cases[] = {
        {4.0, -pi, pi, 1e-11, 4.0 - 2 * pi},
        {-pi, -pi, pi, 1e-11, pi},
        {pi, -pi, pi, 1e-11, pi},
        {0.5, -pi, pi, 1e-11, 0.5},
        {-4.0, -pi, pi, 1e-11, -4.0 + 2 * pi},
        {4.0 + 4 * pi, -pi, pi, 1e-11, 4.0 + 4 * pi - 2 * pi - 2 * pi - 2 * pi},
        {7.0, 1.0, 1.0, 0.1, 7.0},
        {7.0, 3.0, 1.0, 0.0, 3.0},  // bounds in either order
        {1.0, 3.0, 1.0, 1e-9, 3.0},  // within tol of the lower bound: up a period
    };
    for (const wrap_case& c : cases)
        EXPECT_EQ(wrap_periodic(c.x, c.a, c.b, c.tol), c.expected) << c.x << " " << c.a << " " << c.b;
}

TEST(WrapPeriodic, ReturnsAtOnceOnHugeAndNonFiniteValues)
{
    const double pi = kvo_pi;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(wrap_periodic(inf, -pi, pi, 1e-11), inf);
    EXPECT_EQ(wrap_periodic(-inf, -pi, pi, 1e-11), -inf);
    EXPECT_TRUE(std::isnan(wrap_periodic(std::nan(""), -pi, pi, 1e-11)));
    EXPECT_EQ(wrap_periodic(1.0, -pi, inf, 1e-11), 1.0);
    // Near 1e17 doubles are 16 apart, so subtracting 2 pi once leaves x unchanged and a loop of
    // single periods would not end.
    for (double x : {1e300, -1e300, 1e17, -1e17, 1000.0 * pi + 0.25}) {
        const double w = wrap_periodic(x, -pi, pi, 1e-11);
        EXPECT_GE(w, -pi + 1e-11) << x;
        EXPECT_LE(w, pi) << x;
        // Congruent to x modulo the period, as far as x carries digits.
        const double periods = (x - w) / (2 * pi);
        // The slack grows with x because its digits run out; for 1000 pi + 0.25 the fixed 1e-9
        // applies.
        EXPECT_NEAR(periods, std::round(periods), std::max(1e-9, std::fabs(x) * 1e-15)) << x;
    }
}

TEST(MatrixView3, IndexesRowMajorAndStacksMatrices)
{
    double data[12];
    std::iota(data, data + 12, 0.0);
    matrix_view3 m{data, 3, 4};
    // Row 2 of four columns starts at 8, so column 1 is entry 9.
    EXPECT_EQ(m.at(2, 1), 9.0);
    EXPECT_TRUE(m.valid_row(2));
    EXPECT_FALSE(m.valid_row(3));
    EXPECT_FALSE(m.valid_row(-1));
    matrix_stack_view3 stack{data, 3, 2, 2};
    // Each 2 x 2 matrix takes four entries, so matrix 2 starts at 8 and its row 1 at 10.
    EXPECT_EQ(stack.matrix(2).at(1, 0), 10.0);
    EXPECT_TRUE(stack.valid_index(2));
    EXPECT_FALSE(stack.valid_index(3));
}

}  // namespace
