/*
 * Groups directed geometries into numbered classes and keeps the relations between those classes
 * in a triangular table. A member link ties a node to its class and, for a system class, writes
 * the class number into the node's geometry; the table is then looked up by those numbers.
 * join_rigid_classes merges two classes in the table and in the registry and makes the parallel
 * constraint that ties them. pair_axis_direction starts from a recorded angle constraint, walks
 * the constraint graph for a node perpendicular to both classes, and takes the axis from it.
 */
#include "model/rigid_classes3.h"

#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/engine_context3.h"
#include "model/g_node.h"
#include "model/graph_walk3.h"
#include "model/node_factories3.h"
#include "model/pointer_stack3.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

void class_registry3::clear()
{
    // Pair records go first; destroying one also takes its two ends out of the classes they join.
    while (node_link3* p = pairs.first3())
        p->destroy();
    while (node_link3* c = classes.first3())
        c->destroy();
    count = 0;
    further = 0;
}

void class_registry3::reset_numbering()
{
    count = 0;
    further = 0;
}

void class_registry3::drop_empty()
{
    // The empty classes are gathered before any is destroyed, so the list does not change under
    // the walk.
    std::vector<rigid_class3*> empty;
    classes.for_each([&](node_link* l) {
        auto* c = static_cast<rigid_class3*>(l);
        if (c->members.empty())
            empty.push_back(c);
    });
    for (rigid_class3* c : empty)
        c->destroy();
}

rigid_class3* class_registry3::make_class()
{
    return new rigid_class3(this);
}

rigid_class3::rigid_class3(class_registry3* registry) : registry_(registry)
{
    set_list(&registry->classes);
    link(registry->classes.first3());  // in front of the first: last in the ring
    number = ++registry->count;
}

void rigid_class3::remove_and_delete()
{
    while (node_link3* m = members.first3())
        m->destroy();
    // Destroying the pair removes both of its ends, including the one in the other class, so this
    // list shrinks on each pass and no partner pointer is left behind.
    while (auto* end = static_cast<rigid_class_pair_end3*>(pair_ends.first3()))
        end->pair->destroy();
    node_link3::remove_and_delete();
}

void rigid_class3::absorb(rigid_class3* c)
{
    // Each move takes the first member out of c, so the loop ends with c empty. c itself stays in
    // the registry with its number until it is destroyed, for instance by drop_empty.
    while (auto* m = static_cast<class_member3*>(c->members.first3()))
        m->move_to_class(this);
    pair_ends.for_each([&](node_link* l) {
        auto* end = static_cast<rigid_class_pair_end3*>(l);
        if (end->partner && end->partner->rigid_class() == c) {
            end->pair->destroy();
        }
    });
}

class_member3::class_member3(rigid_class3* c, g_node* g) : node_link3(&c->members, nullptr), member(g)
{
    // A node can be in a system class and a set class at once, through separate links. Only the
    // system class writes the number that the pair table is indexed by.
    if (c->is_set_class()) {
        g->set_class_link = this;
    } else {
        g->class_link = this;
        g->geometry.set_label(1, c->number);
    }
}

void class_member3::remove_and_delete()
{
    // The class is found through the list this link is in, so the hint and the node's fields must
    // be cleared before the base call unlinks it.
    if (rigid_class()->determined_hint == this)
        rigid_class()->determined_hint = nullptr;
    if (rigid_class()->is_set_class()) {
        if (member->set_class_link == this)
            member->set_class_link = nullptr;
    } else {
        if (member->class_link == this)
            member->class_link = nullptr;
        member->geometry.set_label(1, 0);
    }
    node_link3::remove_and_delete();
}

void class_member3::move_to_class(rigid_class3* c)
{
    if (list3() == &c->members)
        return;
    // This has to come before the move, after which rigid_class() answers the new class and the
    // old one would keep a hint to a member it has lost.
    if (rigid_class()->determined_hint == this)
        rigid_class()->determined_hint = nullptr;
    move(&c->members, nullptr);
    rotate_to_end();
    if (!c->is_set_class())
        member->geometry.set_label(1, c->number);
}

rigid_class_pair3::rigid_class_pair3(rigid_class3* a, rigid_class3* b) : node_link3(&a->registry()->pairs, nullptr)
{
    first = new rigid_class_pair_end3(a, this);
    second = new rigid_class_pair_end3(b, this);
    first->partner = second;
    second->partner = first;
}

void rigid_class_pair3::remove_and_delete()
{
    first->destroy();
    second->destroy();
    node_link3::remove_and_delete();
}

pair_table::pair_table(int n) : n_(n > 0 ? n : 0)
{
    if (n_ > 0) {
        words_ = new std::int32_t[word_count()];
        std::memset(words_, 0, sizeof(std::int32_t) * word_count());
    }
    // Slot 0 stays null and used_ starts at 1, so a word with no slot bits means that no
    // constraint is recorded.
    items_ = new d_node*[capacity_];
    items_[0] = nullptr;
}

pair_table::~pair_table()
{
    delete[] words_;
    delete[] items_;
}

int pair_table::index(int a, int b)
{
    // The pair is unordered, so the larger number picks the row of a triangle with its diagonal.
    // (1,1) gives 0, (2,1) gives 1, (2,2) gives 2 and (3,2) gives 3 + 2 - 1 = 4; with three
    // classes the last index is 5 of 6 words.
    const int hi = std::max(a, b), lo = std::min(a, b);
    return hi * (hi - 1) / 2 + lo - 1;
}

void pair_table::mark(int a, int b, std::int32_t bit)
{
    if (in_range(a, b))
        words_[index(a, b)] |= bit;
}

int pair_table::test(int a, int b, std::int32_t bit) const
{
    // Number 0 stands for no class and has no word in the table. Two zeros answer 1 for either
    // bit, and a zero against a real class answers 0.
    if (a == 0 || b == 0)
        return a == b ? 1 : 0;
    if (!in_range(a, b))
        return 0;
    return (words_[index(a, b)] & bit) ? 1 : 0;
}

void pair_table::add_pair(int a, int b, d_node* d)
{
    if (!in_range(a, b))
        return;
    std::int32_t& word = words_[index(a, b)];
    // The first constraint recorded for a pair is kept; later ones are ignored.
    if (word >> 2)
        return;
    if (used_ == capacity_) {
        if (capacity_ >= max_items)
            return;  // the stated limit: further relations are not recorded
        const int grown = std::min(capacity_ * 2, max_items);
        auto** items = new d_node*[grown];
        std::memcpy(items, items_, sizeof(d_node*) * capacity_);
        delete[] items_;
        items_ = items;
        capacity_ = grown;
    }
    items_[used_] = d;
    // The slot sits above the two relation bits. Slot 5 is stored as 20, and with the
    // perpendicular bit set the word reads 21.
    word |= used_ << 2;
    ++used_;
}

d_node* pair_table::pair_constraint(int a, int b) const
{
    if (!in_range(a, b))
        return nullptr;
    const int slot = words_[index(a, b)] >> 2;
    return slot ? items_[slot] : nullptr;
}

void pair_table::merge_classes(int a, int b)
{
    if (!in_range(a, b))
        return;
    // After this pass, a relation to class i known for one of the two classes is known for both.
    // If 3 is perpendicular to 1 and classes 1 and 2 merge, the word for (3,2) gets the bit too.
    for (int i = 1; i <= n_; ++i) {
        for (std::int32_t bit : {1, 2}) {
            if (test(i, a, bit))
                mark(i, b, bit);
            else if (test(i, b, bit))
                mark(i, a, bit);
        }
        d_node* da = pair_constraint(i, a);
        d_node* db = pair_constraint(i, b);
        // The copy takes a slot of its own, so merging uses up table space. Where both classes
        // already have a constraint with i, each keeps its own.
        if (da && !db)
            add_pair(i, b, da);
        else if (db && !da)
            add_pair(i, a, db);
    }
}

int current_classes_paired3(int class_a, int class_b)
{
    const pair_table* t = current_context3().pairs;
    return t ? t->is_paired(class_a, class_b) : 0;
}

int current_classes_linked3(int class_a, int class_b)
{
    const pair_table* t = current_context3().pairs;
    return t ? t->is_linked(class_a, class_b) : 0;
}

d_node* g_node::join_rigid_classes(g_node* a, g_node* b, int alignment)
{
    engine_context3& context = current_context3();
    // The numbers are read before absorb, which relabels the members of the class that is taken
    // over.
    const int ca = a->geometry.class_number(), cb = b->geometry.class_number();
    if (context.pairs) {
        context.pairs->merge_classes(cb, ca);
        context.pairs->merge_classes(ca, cb);
    }
    auto* class_a = static_cast<class_member3*>(a->class_link);
    auto* class_b = static_cast<class_member3*>(b->class_link);
    if (class_a && class_b && class_a->rigid_class() != class_b->rigid_class()) {
        rigid_class3* ra = class_a->rigid_class();
        rigid_class3* rb = class_b->rigid_class();
        // The class with the lower number survives. A node without a class link skips this step
        // but still gets the parallel constraint.
        if (ra->number < rb->number)
            ra->absorb(rb);
        else
            rb->absorb(ra);
    }
    node_list_holder3* list = a->is_set_reference() || b->is_set_reference() ? context.second_constraint_list
                                                                             : context.constraint_list;
    return d_node_factory3::make(a, b, ZEM3_PARALLEL, list, alignment, nullptr);
}

namespace {

// Collects the far nodes of the perpendicular constraints met while walking a
// parallel class: placed ones with the flag, unsettled ones without.
class perpendicular_partner_visitor : public walk_visitor3 {
public:
    perpendicular_partner_visitor(pointer_stack3* nodes, int flag) : nodes_(nodes), flag_(flag) {}
    int visit(g_node* n) override
    {
        n->incidence().for_each([&](node_link* l) {
            auto* e = static_cast<incidence_entry3*>(l);
            if (e->constraint->kind() != ZEM3_PERPENDICULAR)
                return;
            g_node* far = e->partner->current();
            if (flag_ ? far->is_placed() : !far->is_settled())
                nodes_->push(far);
        });
        return 1;
    }
    // Following only parallel constraints keeps the walk inside one direction class; the
    // perpendicular ones are looked at in visit but not crossed.
    int accepts(incidence_entry3* e) override { return e->constraint->kind() == ZEM3_PARALLEL ? 1 : 0; }

private:
    pointer_stack3* nodes_;
    int flag_;
};

}  // namespace

g_node* find_perpendicular_partner(g_node* a, g_node* b, int flag)
{
    node_mark3 mark;
    if (!mark.held())
        return nullptr;
    pointer_stack3 from_a, from_b;
    for (auto [start, stack] : {std::pair<g_node*, pointer_stack3*>{a, &from_a}, {b, &from_b}}) {
        graph_walk3 walk(mark);
        perpendicular_partner_visitor visitor(stack, flag);
        walk.run_with(start, &visitor);
        walk.run(start);
    }
    void* g = nullptr;
    // The answer comes from a's side: the first popped node that shares a rigid class with some
    // node found from b.
    while (from_a.pop(&g)) {
        for (pointer_stack3_iterator it(from_b); it.current(); it.next())
            if (static_cast<g_node*>(g)->same_rigid_class(*static_cast<g_node*>(it.current())))
                return static_cast<g_node*>(g);
    }
    return nullptr;
}

int pair_axis_direction(g_node* a, g_node* b, unit_vector3& u, int flag)
{
    const int ca = a->geometry.class_number(), cb = b->geometry.class_number();
    // Without two different, numbered classes there is no pair to look up. u is left untouched
    // whenever 0 is answered.
    if (ca == 0 || cb == 0 || a->same_rigid_class(*b))
        return 0;
    const pair_table* t = current_context3().pairs;
    d_node* d = t ? t->pair_constraint(ca, cb) : nullptr;
    if (!d)
        return 0;
    dimension_cache3* dim = d->dimension();
    auto* x = static_cast<g_node*>(dim ? dim->angle_axis() : nullptr);
    g_node* q = find_perpendicular_partner(a, b, flag);
    if (!q)
        return 0;
    g_node* o1 = d->first_own();
    g_node* o2 = d->second_own();
    // d may have been made with its ends in either order, so e finds which end lies in a's class
    // and each node is compared with the end on its own side.
    const bool e = a->same_rigid_class(*o1);
    const bool f = a->same_direction_class(e ? *o1 : *o2);
    const bool g = b->same_direction_class(e ? *o2 : *o1);
    const bool h = x && q->same_direction_class(*x);
    u.assign_keep_flag(q->geometry.direction());
    if (!(e && f && g && h))
        u.set(-u.x, -u.y, -u.z);
    return 1;
}

int g_node::pair_axis_direction(g_node* other, unit_vector3& u, int flag)
{
    return ::pair_axis_direction(this, other, u, flag);
}
