// The order of the prune loop's rule chain.

#include "evaluation/reduction_rules.h"

namespace reduction {

int default_rule_chain(system_core& core, node_list&, node_list& set_aside_b, int)
{
    return attach_lines_to_fixed_points(core) || merge_self_mirror_images(core) || identify_common_centres(core) ||
           identify_tangent_concentric_circles(core) || identify_common_mirror_images(core) ||
           identify_coincident_parallels(core, set_aside_b) || apply_tangent_perpendiculars(core) ||
           apply_equal_distance_rules(core) || apply_mirror_pair_rules(core) || reduce_circle_pattern_in_loop(core) ||
           apply_symmetry_rule_set(core) || infer_symmetries_from_contacts(core) || apply_circle_centre_rules(core);
}

}  // namespace reduction
