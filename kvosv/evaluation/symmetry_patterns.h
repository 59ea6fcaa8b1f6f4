#pragma once
// Searches over the symmetry edges that several reduction rules share. Each
// runs in creating mode when given a constraint list (missing implied
// constraints are added to it) and in hiding mode without one (constraints
// the pattern shows to be implied take status 10). Marks are set with the
// caller's mark bit; the caller clears them.

#include <cstdint>
#include <vector>

class pointer_stack;
class g_node;
class d_node;
class node_list;

namespace reduction {

// The mirror images of the relation c (of d_type) between p and q about every
// chain of symmetries: created (answers whether any was) or set aside (the
// hidden ones and the coincidences that put a geometry on an axis go on
// found, marked).
int propagate_through_symmetries(d_node* c, int d_type, g_node* p, g_node* q, pointer_stack& visited_p,
    pointer_stack& visited_q, pointer_stack& found, std::uint32_t mark, node_list* list);
// q and p symmetric about axis r through the symmetry node: the symmetries
// their mirror images about second axes imply. Created (answers whether
// anything was added) or set aside (the symmetry nodes met go on found,
// marked).
int propagate_symmetry_chain(g_node* r, g_node* q, g_node* p, g_node* node, pointer_stack& visited_q,
    pointer_stack& visited_p, pointer_stack& visited_r, pointer_stack& found, std::uint32_t mark, node_list* list);
// Parallels implied by symmetries whose axes are parallel or perpendicular,
// for the axis edges of scan: created, or the implied angle parts pruned.
int infer_parallels_from_axes(node_list& scan, node_list* list);
// Around each incidence of a point on a line of scan: parallels that make
// parallelograms of mirrored pairs (created, or the incidences they imply
// set aside), and in hiding mode incidences on midlines and on lines through
// mirrored point pairs that the symmetries imply.
int apply_coincidence_parallelograms(node_list& scan, node_list* list);
int apply_coincidence_parallelograms(const std::vector<d_node*>& scan, node_list* list);
// Whether a, b and c (no two parallel) are tied by a coincidence or by
// symmetries (depth 1 to 3); with prune the tie is set aside.
int symmetry_triangle_test(g_node* a, g_node* b, g_node* c, int prune, int depth);
// Checks on a member edge e (member m, partner p): relations of the pair
// with the axis, and lines through m and p perpendicular to the axis that
// are one line; added to list. Answer how many were added.
int mirror_pair_axis_relations(d_node* e, g_node* m, g_node* p, node_list& list);
int mirrored_perpendicular_contacts(d_node* e, node_list& list);
// A ZEM_SYMMETRIC constraint of a and b about axis in list, expanded at once
// into its symmetry node and edges.
d_node* add_symmetric(g_node* a, g_node* b, g_node* axis, node_list& list);
// The first member edge of an axis edge's symmetry (null when none).
d_node* first_member_edge(d_node* axis_edge);
// The member m, its partner p and the axis a of a member edge (all null
// without one).
struct member_view {
    d_node* edge = nullptr;
    g_node* m = nullptr;
    g_node* p = nullptr;
    g_node* a = nullptr;
    explicit member_view(d_node* member_edge);
    int complete() const { return m && p && a; }
};
// The trace hook of the symmetry pruning messages: does nothing.
void prune_trace(const char* message);

}  // namespace reduction
