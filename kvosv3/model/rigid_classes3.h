#pragma once
// Rigid classes: numbered groups of directed geometries whose directions are
// tied together, kept in a registry (one for the system, one per set for the
// set's own direction classes); and the pair table of one evaluation, which
// records relations between pairs of classes (a perpendicular, an angle, the
// angle constraint with an axis that stands for the pair).

#include "model/node_list3.h"

#include <cstdint>

class g_node;
class d_node;
class set_g_node3;
class rigid_class3;
class rigid_class_pair3;
class class_member3;
struct unit_vector3;

class class_registry3 {
public:
    explicit class_registry3(set_g_node3* owner_set = nullptr) : owner(owner_set) {}
    ~class_registry3() { clear(); }
    class_registry3(const class_registry3&) = delete;
    class_registry3& operator=(const class_registry3&) = delete;

    // Destroys every pair record, then every class; numbering starts again.
    void clear();
    void reset_numbering();
    // Destroys every class without members.
    void drop_empty();
    // A new class, numbered count + 1, placed last.
    rigid_class3* make_class();

    node_list3 classes;
    set_g_node3* owner;
    node_list3 pairs;
    std::int32_t count = 0;
    std::int32_t further = 0;
};

// A class's member links, with the class.
class class_member_holder3 : public node_list3 {
public:
    explicit class_member_holder3(rigid_class3* o) : owner(o) {}
    rigid_class3* owner;
};

// A class's pair ends, with the class.
class class_pair_end_holder3 : public node_list3 {
public:
    explicit class_pair_end_holder3(rigid_class3* o) : owner(o) {}
    rigid_class3* owner;
};

class rigid_class3 : public node_link3 {
public:
    explicit rigid_class3(class_registry3* registry);
    // Destroys every member link, then the pair record of every pair end.
    void remove_and_delete() override;
    // Moves every member of c into this class, then destroys the pair record
    // of the two classes.
    void absorb(rigid_class3* c);
    int is_set_class() const { return registry_->owner != nullptr; }
    class_registry3* registry() const { return registry_; }

    class_member_holder3 members{this};
    class_pair_end_holder3 pair_ends{this};
    std::int32_t number;
    // The member last found determined, looked at first by the next search
    // for one (null when it left the class).
    class_member3* determined_hint = nullptr;

private:
    class_registry3* registry_;
};

class class_member3 : public node_link3 {
public:
    // The first member of the class; a system class becomes the node's class
    // link and gives it its number, a set class becomes its set class link.
    class_member3(rigid_class3* c, g_node* g);
    // Clears the node's link (and, for a system class, its class number).
    void remove_and_delete() override;
    // To the end of another class's members; nothing when already there.
    void move_to_class(rigid_class3* c);
    rigid_class3* rigid_class() const { return static_cast<class_member_holder3*>(list3())->owner; }

    g_node* member;
};

class rigid_class_pair_end3 : public node_link3 {
public:
    rigid_class_pair_end3(rigid_class3* c, rigid_class_pair3* p) : node_link3(&c->pair_ends, nullptr), pair(p) {}
    rigid_class3* rigid_class() const { return static_cast<class_pair_end_holder3*>(list3())->owner; }
    rigid_class_pair3* pair;
    rigid_class_pair_end3* partner = nullptr;
};

class rigid_class_pair3 : public node_link3 {
public:
    rigid_class_pair3(rigid_class3* a, rigid_class3* b);
    // Destroys both ends.
    void remove_and_delete() override;
    rigid_class_pair_end3* first;
    rigid_class_pair_end3* second;
};

// The relations of one evaluation between pairs of class numbers 1..n: one
// word per unordered pair, bit 1 a perpendicular pair, bit 2 an angle pair,
// and above them the slot of the recorded angle constraint. A class number
// beyond n (a class made after the table was built) has no relation and is
// never written.
class pair_table {
public:
    static constexpr int max_items = 16384;

    explicit pair_table(int n);
    ~pair_table();
    pair_table(const pair_table&) = delete;
    pair_table& operator=(const pair_table&) = delete;

    static int index(int a, int b);
    int word_count() const { return n_ * (n_ + 1) / 2; }
    int class_count() const { return n_; }
    void mark_paired(int a, int b) { mark(a, b, 1); }
    int is_paired(int a, int b) const { return test(a, b, 1); }
    void mark_linked(int a, int b) { mark(a, b, 2); }
    int is_linked(int a, int b) const { return test(a, b, 2); }
    void add_pair(int a, int b, d_node* d);
    d_node* pair_constraint(int a, int b) const;
    void merge_classes(int a, int b);
    int size() const { return 0; }

private:
    bool in_range(int a, int b) const { return a >= 1 && b >= 1 && a <= n_ && b <= n_; }
    void mark(int a, int b, std::int32_t bit);
    int test(int a, int b, std::int32_t bit) const;

    int n_;
    std::int32_t* words_ = nullptr;
    int used_ = 1;
    int capacity_ = 4;
    d_node** items_;
};

// The node perpendicular to both a's and b's parallel classes (placed ones
// with the flag, unsettled ones without), or null.
g_node* find_perpendicular_partner(g_node* a, g_node* b, int flag);
// The axis direction of the angle that stands for the pair of a's and b's
// classes, signed by the senses of the nodes; 1 when u was written.
int pair_axis_direction(g_node* a, g_node* b, unit_vector3& u, int flag);
