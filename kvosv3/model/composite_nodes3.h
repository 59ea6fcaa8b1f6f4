#pragma once
// Composite nodes: an internal node that stands for a rigid cluster of
// proxies. Evaluating it builds one rigid motion that carries the cluster's
// proxies onto the nodes they stand for, checks that motion over the graph
// (a probing walk from the proxies that collects what it would move) and
// moves what the walk collected. Three kinds: one proxy, two proxies with
// their joints (three parts), three proxy pairs.

#include "model/engine_nodes3.h"

#include <vector>

class d_node;
class grouped_d_node3;
class pointer_stack3;
class rigid_transform3;
struct line3;
class set_g_node3;

class composite_node3 : public internal_g_node3 {
public:
    class with_node;
    class with_three;
    class with_pairs;

    // kind_word: 0 or 1 (1: angular elements ignored), 2 axis reference,
    // 3 with a reference node, 4 axis line; kinds 1 and 2 fit positions only.
    composite_node3(node_list_holder3* holder, int kind_word, g_node* reference, int count_word, int extra_word,
                    pointer_stack3& proxies, set_g_node3* set);
    ~composite_node3() override;
    // Clears the group owner of the joints that still name this node, then
    // the node's own destruction.
    void remove_and_delete() override;

    // 1 when the fit succeeds and every proxy lies on the node it stands for,
    // else -2 (the cluster is inconsistent).
    int evaluate(int seed, int option) override;
    void spread_not_changed(int argument) override;
    void mark_not_consistent() override;
    void mark_placed() override;

    // The motion and the moves; answers 1 on success. The flag lets the set's
    // current transform choose among equally valid motions.
    virtual int fit(int argument, int flag);
    virtual void move_into_list(node_list_holder3*) {}
    virtual int needs_placement() { return 1; }
    virtual int first_joint_test() { return 0; }
    // Hands the cluster back to the graph and destroys the composite (the
    // kinds that keep it do nothing).
    virtual void dissolve(g_node*) {}
    virtual g_node* main_node(d_node** out);
    virtual int owns_first_joint(const d_node*) const { return 0; }
    virtual int owns_second_joint(const d_node*) const { return 0; }
    virtual int owns_third_joint(const d_node*) const { return 0; }

    // Moves the coincidence component of start to the front of the list, with
    // the owning sets (not settled, not yet in the list) of its nodes.
    static void move_cluster_to(node_list_holder3* list, g_node* start);
    // A grouped constraint this composite owns is going: it is forgotten
    // (a joint field naming it becomes null).
    void forget_joint(const d_node* d);

    int mode1() const { return kind_word == 1 || kind_word == 2 ? 1 : 0; }
    // The rotation hint is used only in a set and outside mode 1.
    int allows_hint(int flag) const { return flag && set && !mode1() ? 1 : 0; }

    int kind_word;
    // Set when a merge pass keeps the composite.
    int kept = 0;
    g_node* reference;
    int count_word;
    int extra_word;
    // Null-terminated; owned (not the proxies).
    g_node** proxies = nullptr;
    set_g_node3* set;

protected:
    // The mode and reference tests of m and the probing walk from the start
    // nodes; the nodes to move end in `moved` (emptied when the check fails).
    int check_motion(const rigid_transform3& m, g_node* const* starts, int count, int allow,
                     pointer_stack3& moved);
    // The moves after a successful fit, then the placed marks.
    int finish_fit(int ok, const rigid_transform3& m, pointer_stack3& moved);
    virtual void mark_own_placed() {}
    // Makes this composite the group owner of the joint and of the next
    // member of its ring.
    void own_joint(d_node* joint);
    virtual void forget_field(const d_node*) {}

private:
    std::vector<grouped_d_node3*> owned_;
};

class composite_node3::with_node : public composite_node3 {
public:
    with_node(g_node* node, node_list_holder3* holder, int kind_word, g_node* reference, int extra_word,
              pointer_stack3& proxies, set_g_node3* set);
    void mark_not_consistent() override;
    int fit(int argument, int flag) override;
    void move_into_list(node_list_holder3* list) override;
    int needs_placement() override;
    void dissolve(g_node* argument) override;
    g_node* main_node(d_node** out) override;

    g_node* node;

protected:
    void mark_own_placed() override;
};

class composite_node3::with_three : public composite_node3 {
public:
    // Either proxy may be null (not present); each present joint and the next
    // member of its ring get this composite as their group owner.
    with_three(d_node* first_joint, d_node* second_joint, d_node* third_joint, d_node* held, g_node* first_proxy,
               g_node* second_proxy, node_list_holder3* holder, int kind_word, g_node* reference, int count_word,
               int extra_word, pointer_stack3& proxies, set_g_node3* set);
    void mark_not_consistent() override;
    int read_flag() const override;
    int fit(int argument, int flag) override;
    void move_into_list(node_list_holder3* list) override;
    int needs_placement() override;
    int first_joint_test() override;
    void dissolve(g_node* argument) override;
    g_node* main_node(d_node** out) override;
    int owns_first_joint(const d_node* d) const override { return d && d == first_joint; }
    int owns_second_joint(const d_node* d) const override { return d && d == second_joint; }
    int owns_third_joint(const d_node* d) const override { return d && d == third_joint; }

    d_node* first_joint;
    d_node* second_joint;
    d_node* third_joint;
    d_node* held;
    g_node* first_proxy;
    g_node* second_proxy;
    int first_present;
    int second_present;

protected:
    void mark_own_placed() override;
    void forget_field(const d_node* d) override;

private:
    // Every target placed, one of them by angles alone: the fit of the other
    // two pairs and the turn they leave that holds its angle; `element` and
    // `image` receive that target and where its proxy's image stands.
    int fit_with_angular_target(rigid_transform3& m, g_node* const target[3], int allow, pointer_stack3& moved,
                                g_node** element, line3* image);
};

class composite_node3::with_pairs : public composite_node3 {
public:
    // Triple i from entry i of the three arrays.
    with_pairs(g_node* const pair_proxies[3], d_node* const first_joints[3], d_node* const second_joints[3],
               node_list_holder3* holder, int kind_word, g_node* reference, int extra_word,
               pointer_stack3& proxies, set_g_node3* set);
    void mark_not_consistent() override;
    int read_flag() const override;
    int fit(int argument, int flag) override;
    int owns_first_joint(const d_node* d) const override;
    int owns_second_joint(const d_node* d) const override;

    g_node* pair_proxy[3];
    d_node* first_joints[3];
    d_node* second_joints[3];

protected:
    void mark_own_placed() override;
    void forget_field(const d_node* d) override;

private:
    // Every target placed, one of them by angles alone: the fit of the other
    // two pairs and the turn they leave that holds its angle; `element` and
    // `image` receive that target and where its proxy's image stands.
    int fit_with_angular_target(rigid_transform3& m, g_node* const target[3], int allow, pointer_stack3& moved,
                                g_node** element, line3* image);
};
