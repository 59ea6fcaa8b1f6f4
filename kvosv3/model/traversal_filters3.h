#pragma once
// The kinds of traversal filter: each is made for one marking walk (a
// g_node::visit with the filter) followed by one clearing walk
// (g_node::visit_marked), and acts on what it reaches: lowering statuses,
// moving geometry by a rigid motion, probing whether a motion keeps what is
// fixed, or collecting entries.

#include "model/pointer_stack3.h"
#include "model/traversal_filter3.h"
#include "placement/rigid_transform3.h"

#include <vector>

class not_changed_filter3 : public traversal_filter3 {
public:
    explicit not_changed_filter3(int first_layer_only) : first_layer_only_(first_layer_only) {}
    int accept_node(g_node* g) override;
    int accept_entry(incidence_entry3* e) override;
    int accept_set(set_g_node3*) override { return 1; }
    int accept_represented(g_node* g) override;
    g_node* group_partner(incidence_entry3* e) override;
    int accept_replicated(g_node*) override { return 1; }
    int accept_replacement(g_node*) override { return 1; }

private:
    int first_layer_only_;
};

class not_consistent_filter3 : public traversal_filter3 {
public:
    int accept_entry(incidence_entry3* e) override;
    void note_constraint(d_node* d) override;
    int accept_represented(g_node*) override { return 0; }
    int accept_proxy(g_node*) override { return 0; }
    g_node* group_partner(incidence_entry3* e) override;
};

// Finds the first fixed node outside its set and then enters nothing more.
class accept_kind_filter3 : public traversal_filter3 {
public:
    accept_kind_filter3(set_g_node3* set, int stop_on_angular, g_node* reference)
        : set_(set), stop_on_angular_(stop_on_angular), reference_(reference)
    {
    }
    int accept_node(g_node* g) override;
    int accept_entry(incidence_entry3* e) override;
    int accept_set(set_g_node3*) override { return 1; }
    int accept_represented(g_node*) override { return 0; }
    int accept_proxy(g_node*) override { return 0; }
    g_node* found = nullptr;

private:
    set_g_node3* set_;
    int stop_on_angular_;
    g_node* reference_;
};

// Probes a rigid motion over a component: collects the nodes it would move
// and clears ok when it would move a fixed node or one off its partner.
class motion_probe_filter3 : public traversal_filter3 {
public:
    motion_probe_filter3(const rigid_transform3& m, int stop_on_angular, g_node* class_reference,
                         g_node* label_reference, int want_translation, pointer_stack3* nodes);
    int accept_node(g_node* g) override;
    int accept_entry(incidence_entry3* e) override;
    int accept_set(set_g_node3*) override { return 1; }
    int accept_represented(g_node* g) override;
    int accept_proxy(g_node* g) override;
    int ok = 1;
    // When set, every node the walk marks (entered or refused) is pushed
    // here, so that the marks can be cleared without a second walk.
    pointer_stack3* marked = nullptr;

protected:
    void note_marked(g_node* g)
    {
        if (marked)
            marked->push(g);
    }
    int probe_entry(incidence_entry3* e);
    // 1 for a node the probe does not enter: settled at 7, or fixed (clearing
    // ok when the motion would move it).
    int refuses_fixed(g_node* g);
    rigid_transform3 motion_;
    int stop_on_angular_;
    g_node* class_reference_;
    g_node* label_reference_;
    int translation_ = 0;
    vector3 translation_vector_;
    pointer_stack3* nodes_;
};

class motion_probe2_filter3 : public motion_probe_filter3 {
public:
    motion_probe2_filter3(const rigid_transform3& m, int stop_on_angular, g_node* class_reference,
                          g_node* parallel_reference, g_node* coincidence_reference, int want_translation,
                          pointer_stack3* nodes)
        : motion_probe_filter3(m, stop_on_angular, class_reference, nullptr, want_translation, nodes),
          parallel_reference_(parallel_reference), coincidence_reference_(coincidence_reference)
    {
    }
    int accept_node(g_node* g) override;

private:
    g_node* parallel_reference_;
    g_node* coincidence_reference_;
};

// Moves what it reaches by a rigid motion, clearing ok when that would move
// a fixed node or turn a parallel off its class reference.
class accept_along_filter3 : public traversal_filter3 {
public:
    accept_along_filter3(const rigid_transform3& m, int stop_on_angular, g_node* class_reference,
                         const std::uint32_t* extra_mark)
        : motion_(m), stop_on_angular_(stop_on_angular), class_reference_(class_reference), extra_mark_(extra_mark)
    {
    }
    int accept_node(g_node* g) override;
    int accept_entry(incidence_entry3* e) override;
    int accept_set(set_g_node3*) override { return 1; }
    int accept_represented(g_node* g) override;
    int accept_proxy(g_node* g) override;
    int ok = 1;

private:
    rigid_transform3 motion_;
    int stop_on_angular_;
    g_node* class_reference_;
    const std::uint32_t* extra_mark_;
};

// Moves the nodes at least the minimum drag distance away from the dragged one.
class accept_moved_filter3 : public traversal_filter3 {
public:
    accept_moved_filter3(const rigid_transform3& m, int all_constraints, g_node* dragged, int minimum)
        : motion_(m), all_constraints_(all_constraints), dragged_(dragged), minimum_(minimum < 1 ? 1 : minimum)
    {
    }
    int accept_node(g_node* g) override;
    int accept_entry(incidence_entry3* e) override;
    int accept_set(set_g_node3*) override { return 1; }
    // When set, every node the filter moves is added here.
    std::vector<g_node*>* moved = nullptr;

private:
    rigid_transform3 motion_;
    int all_constraints_;
    g_node* dragged_;
    int minimum_;
};

// Collects the entries of positional constraints to fixed lines and
// cylinders, entering no fixed node.
class collecting_filter3 : public traversal_filter3 {
public:
    int accept_entry(incidence_entry3* e) override;
    int accept_set(set_g_node3*) override { return 1; }
    pointer_stack3 entries;
};
