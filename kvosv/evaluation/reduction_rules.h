#pragma once
// The reduction rules of the prune loop and the passes around it, each on one
// system. A rule answers nonzero when it changed the graph; the passes answer
// nothing. set_aside_a and set_aside_b are the prune loop's two set-aside
// lists: the first goes back to the internal d_node list unchanged, the second
// with its constraints' ends hidden.

#include <cstddef>

class system_core;
class g_node_list;
class node_list;
class g_node;
class d_node;
class pointer_stack;

namespace reduction {

// The relations among fixed geometry and inside sets, recorded as protected
// d_nodes: identities (once before the loop; the list is emptied first),
// directions and centres (first sweep), points on curves and touching
// curves (first sweep; the list is emptied first). member_flag is the prune
// loop's argument: with it every member of a set takes part.
void add_fixed_identities(system_core& core, g_node_list& list, node_list& relations, int member_flag);
void add_fixed_directions(system_core& core, g_node_list& list, node_list& relations, int member_flag);
void add_fixed_incidences(system_core& core, g_node_list& list, node_list& relations);

// Steps of every sweep.
void resolve_self_relations(system_core& core, node_list& list);
void hide_duplicate_constraints(system_core& core, g_node_list& list);

// The rule chain, in its order.
int attach_lines_to_fixed_points(system_core& core);
int merge_self_mirror_images(system_core& core);
int identify_common_centres(system_core& core);
int identify_tangent_concentric_circles(system_core& core);
int identify_common_mirror_images(system_core& core);
int identify_coincident_parallels(system_core& core, node_list& set_aside_b);
int apply_tangent_perpendiculars(system_core& core);
int apply_equal_distance_rules(system_core& core);
int apply_mirror_pair_rules(system_core& core);
int reduce_circle_pattern_in_loop(system_core& core);
int apply_symmetry_rule_set(system_core& core);
int infer_symmetries_from_contacts(system_core& core);
int apply_circle_centre_rules(system_core& core);

// The rules after the loop.
void hide_tangent_point_incidences(system_core& core);
int reduce_circle_patterns(system_core& core);
int apply_pattern_rules(system_core& core);
void hide_mutual_tangencies(system_core& core);
void hide_circle_polygon_incidences(system_core& core);
// buckets[0 .. count-1]: the nodes grouped by direction (or centre) label.
void hide_tangency_cycles(system_core& core, g_node_list* buckets, int count);
// The geometry list ordered by direction (or centre) label groups 0 ..
// count-1, list order within a group, the last group first; the tangency
// cycle rule applied to the groups.
void group_by_direction_labels(system_core& core, int count);
// Whether the group of label j (0 < j <= count / 2) that holds nodes nodes,
// first the first of them, is one hide_tangency_cycles looks for cycles in;
// with fewer than two such groups it changes nothing.
int is_tangency_cycle_group(const g_node* first, std::size_t nodes, int j);
void hide_symmetry_implied_constraints(system_core& core, node_list& set_aside_b);
void prune_symmetries(system_core& core);
void break_parallel_symmetry_cycles(system_core& core);
void overconstrained_to_fixed(system_core& core, int prune);

// Pattern tests the rules share. A constraint set aside as implied takes
// status 10 (a protected one still active is left alone); unless it is an
// equal-distance member its mirror images through symmetries go with it.
// Answers 1 when it was set aside.
int mark_implied(system_core& core, d_node* d);
// Every mirror image of d about a chain of symmetries takes status 10, except
// keep (or the constraints of the keep stack).
void hide_mirror_images(system_core& core, d_node* d, d_node* keep = nullptr);
void hide_mirror_images_except(system_core& core, d_node* d, pointer_stack& keep);
// The later of two equal-distance members at n whose far ends are identical
// is implied; answers the number set aside.
int reduce_duplicate_members(system_core& core, g_node* n);

// The chain above in its order: the first rule that changed the graph ends
// the sweep. Answers nonzero when one did.
int default_rule_chain(system_core& core, node_list& set_aside_a, node_list& set_aside_b, int prune);

}  // namespace reduction
