#pragma once
// The record of up to four constraints on one geometry that the closed-form
// placer takes: each entry names the other geometry, the constraint kind and
// value and the words the constructions need. Entries are reached through a
// slot table, so reordering swaps slots and never moves data.
//
// The placer's operations dispatch on the kind of the geometry to place:
// measure (how well the set fixes it), check (its branch code and the
// freedoms left) and solve (move it onto the constrained position, staying on
// the branch an earlier check recorded).

#include "placement/vector3.h"

#include <cstdint>

class geometry_cache3;
class g_node;
class d_node;
class incidence_entry3;
struct line3;
struct plane3;

class placement_set {
public:
    static constexpr int max_entries = 4;

    placement_set() = default;
    // A capacity above four is clamped to four.
    placement_set& init(geometry_cache3* g, int capacity, int adopt_radius, std::int32_t branch_code);
    placement_set& init_from(const placement_set& other, int capacity);

    int push(geometry_cache3* other, int constraint_kind, double value, int side, const unit_vector3* direction,
             int end_flag, const vector3& offset, int is_drag);
    int add_entry(geometry_cache3* other, int constraint_kind);
    int copy_entry(const placement_set& source, int i);
    // One entry for a constraint of the placed node (analysis/placement_set_entries.cpp):
    // 1 when filled completely, 0 when the set is full or the value cannot be
    // read (the entry is then still counted).
    int add_d_node(g_node* placed, g_node* other, d_node* d, incidence_entry3* entry, int full, g_node* extra);
    void clear();
    void swap_entries(int i, int j);

    void set_other(int i, geometry_cache3* g);
    void set_other_kind(int i, int k);
    void set_reverse(int i, int r);
    void set_kind(int i, int k);
    void set_value(int i, double v);

    geometry_cache3* other(int i) const { return in_range(i) ? other_[slot_[i]] : nullptr; }
    int other_kind(int i) const { return in_range(i) ? other_kind_[slot_[i]] : 0; }
    int reverse(int i) const { return in_range(i) ? reverse_[slot_[i]] : 0; }
    int constraint_kind(int i) const { return in_range(i) ? constraint_kind_[slot_[i]] : 6; }
    double value(int i) const { return in_range(i) ? value_[slot_[i]] : 0.0; }
    vector3& offset(vector3& out, int i) const;
    int side(int i) const { return in_range(i) ? side_[slot_[i]] : 0; }
    int end_flag(int i) const { return in_range(i) ? end_flag_[slot_[i]] : 0; }
    int is_drag(int i) const { return in_range(i) ? is_drag_[slot_[i]] : 0; }
    const unit_vector3* direction(int i) const { return in_range(i) ? direction_ref_[slot_[i]] : nullptr; }
    g_node* extra(int i) const { return in_range(i) ? extra_[slot_[i]] : nullptr; }
    std::int32_t branch_code() const { return branch_code_; }

    // Entry i as a point (the other's position plus the offset), a line or a
    // plane (through that point along the other's direction, reversed when
    // the entry says so, with the other's class word).
    vector3 point_of(int i) const;
    line3 line_of(int i) const;
    plane3 plane_of(int i) const;

    geometry_cache3* geometry = nullptr;
    std::int32_t freedoms = 0;
    int adopt_radius = 0;
    int capacity = 0;
    int count = 0;
    // An entry whose value could not be read: the set places nothing
    // (measure -3.0, check -3, solve 5).
    int unreadable = 0;

private:
    bool in_range(int i) const { return i >= 0 && i < count; }

    std::int32_t branch_code_ = 0;
    int slot_[max_entries] = {};
    geometry_cache3* other_[max_entries] = {};
    int other_kind_[max_entries] = {};
    int reverse_[max_entries] = {};
    int constraint_kind_[max_entries] = {};
    double value_[max_entries] = {};
    int side_[max_entries] = {};
    unit_vector3 direction_[max_entries];
    const unit_vector3* direction_ref_[max_entries] = {};
    int end_flag_[max_entries] = {};
    vector3 offset_[max_entries];
    int is_drag_[max_entries] = {};
    g_node* extra_[max_entries] = {};
};

double placement_measure(placement_set& set);
int placement_check(placement_set& set);
int placement_solve(placement_set& set);
int pair_placement(geometry_cache3* a, geometry_cache3* b);

// The kind placers (point: placement/point_placement*.cpp; the others
// follow their own files).
double point_placement_measure(placement_set& set);
int point_placement_check(placement_set& set);
int point_placement_solve(placement_set& set);
double line_placement_measure(placement_set& set);
int line_placement_check(placement_set& set);
int line_placement_solve(placement_set& set);
double circle_placement_measure(placement_set& set);
int circle_placement_check(placement_set& set);
int circle_placement_solve(placement_set& set);
double plane_placement_measure(placement_set& set);
int plane_placement_check(placement_set& set);
int plane_placement_solve(placement_set& set);
double cylinder_placement_measure(placement_set& set);
int cylinder_placement_check(placement_set& set);
int cylinder_placement_solve(placement_set& set);
double sphere_placement_measure(placement_set& set);
int sphere_placement_check(placement_set& set);
int sphere_placement_solve(placement_set& set);
int point_pair_placement(geometry_cache3* a, geometry_cache3* b);
int line_pair_placement(geometry_cache3* a, geometry_cache3* b);
int circle_pair_placement(geometry_cache3* a, geometry_cache3* b);

// Plane, line, point: 0 for one class, 1 when a stays first, -1 when b goes first.
int kind_class_order(int a, int b);
int d_type_rank(int t);
int compare_d_type_rank(int a, int b);
// (a << shift) | b for codes >= 0, else the smaller (negative) code.
int pack_branch_codes(const int* a, const int* b, int shift);
// The high part; the low part in *low (both the code itself when negative).
int unpack_branch_code(const int* code, int* low, int shift);
