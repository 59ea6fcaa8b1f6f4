#pragma once
// The composites that place mirror images as a whole: a pair of members of
// one symmetry (the first member is built in the symmetry's frame from the
// constraints of both, the second made its mirror image), and a chain of
// symmetries placed from its two exits.

#include "constructive/composites/mirror_composite.h"

#include <vector>

class d_node;
class g_node_list;
class node_list;
class pointer_stack;
class symmetry_node;

class mirror_pair_composite : public mirror_composite {
public:
    // entries: the constraints of the pair (bottom to top), an equal radius
    // between the members among them.
    mirror_pair_composite(pointer_stack& entries, symmetry_node* symmetry_, g_node_list* list);

    // Configures the pair and takes over its members: 1 committed, 0 refused.
    int commit(g_node_list* main, int* counter);

    int geometry_is_fixed() override { return 1; }
    int composite_kind() override { return 6; }
    int start_construction() override;
    int solve_cluster(int mark, int direction, int moved_request) override;
    void suspend_constraints() override;
    void resume_constraints() override;
    void mark_not_consistent() override;

    void member_into_frame(incidence_entry* entry, geometry_proxy& proxy) override;
    int member_into_frame_with_value(incidence_entry* entry, geometry_proxy& proxy, double& value) override;
    node_geometry* frame_geometry() override;
    void tie_radii(g_node* far) override;

    g_node* first() const;
    g_node* second() const;
    // The side word of the symmetric constraint (2: against the mirrored sense).
    int symmetric_side() const;

    std::vector<incidence_entry*> exits;
    symmetry_node* symmetry;
    d_node* radius_tie = nullptr;
    int joined = 0;
    int line_triple = 0;
    int radius_free = 0;
    // Two lines, the second drawn against the mirror image of the first.
    int against = 0;

private:
    int placing_count() const { return static_cast<int>(exits.size()) - line_triple; }
    // The circle radius step before a placement: 0 when it fails.
    int apply_member_radius();
    // The pairs whose first exit joins the members: recorded and placed by
    // the symmetric routines.
    int configure_joined();
    int place_joined();
    void end_placement(int solved);
};

// A chain of symmetries, always placed from two exits: the second exit's node
// is built in the frame with the first exit's constraint reflected through
// every axis, then each member in turn is made the mirror image of the one
// placed before it.
class mirror_chain_composite : public mirror_composite {
public:
    // exits and edges: read top first.
    mirror_chain_composite(pointer_stack& exit_stack, pointer_stack& edge_stack, g_node_list* list);

    virtual int commit(g_node_list* main, node_list* internal, int* counter);

    int geometry_is_fixed() override { return 1; }
    int composite_kind() override { return 7; }
    int start_construction() override;
    int solve_cluster(int mark, int direction, int moved_request) override;
    void suspend_constraints() override;
    void resume_constraints() override;
    void mark_not_consistent() override;

    void member_into_frame(incidence_entry* entry, geometry_proxy& proxy) override;
    int member_into_frame_with_value(incidence_entry* entry, geometry_proxy& proxy, double& value) override;
    node_geometry* frame_geometry() override;

    // The node the chain is built on: the second exit's.
    g_node* frame_node() const;

    std::vector<incidence_entry*> exits;
    std::vector<incidence_entry*> edges;
    std::vector<incidence_entry*> inner;
    std::vector<g_node*> members;
    // Per edge, the sense its image keeps (1 along the mirror image of the
    // member before it, 2 against it), as drawn when the chain is committed.
    std::vector<int> senses;
    // The frame node runs against the first exit's line seen through every
    // axis (lines only).
    int reversed = 0;

protected:
    // The chain's placement after the members are checked.
    int place(int moved_request);
    // The senses and reversed from the drawn members.
    void record_senses();
    void end_placement(int solved);
    // Hides (1) or shows (0) both ends of every symmetry edge of the chain
    // and of every inner constraint.
    void show_or_hide(int hide);
    int edge_count() const { return static_cast<int>(edges.size()); }
};

// A chain whose circles also keep one radius: each member and the first
// exit's node get an equal-radius proxy tied to them.
class mirror_chain_radius_composite : public mirror_chain_composite {
public:
    using mirror_chain_composite::mirror_chain_composite;

    int commit(g_node_list* main, node_list* internal, int* counter) override;
    int solve_cluster(int mark, int direction, int moved_request) override;
    void suspend_constraints() override;
    void resume_constraints() override;

    // The tied nodes and their proxies, in tie order.
    std::vector<g_node*> tied;
    std::vector<g_node*> proxies;
    std::vector<d_node*> ties;
};
