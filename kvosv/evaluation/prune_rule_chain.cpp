// The order of the prune loop's rule chain.

#include "evaluation/reduction_rules.h"
#include "interface/zem_codes.h"
#include "model/node_geometry.h"
#include "model/system_core.h"

namespace reduction {

int default_rule_chain(system_core& core, node_list&, node_list& set_aside_b, int)
{
    // The line rule acts on lines alone, the shared point rule on lines and
    // circles, the centre rules on circles and ellipses: without such
    // geometry they change nothing.
    const int lines = core.prune_meets(ZEM_LINE);
    const int circles = core.prune_meets(ZEM_CIRCLE) || core.prune_meets(geometry_type_circle_variant);
    const int curves = circles || core.prune_meets(ZEM_ELLIPSE);
    return (lines && attach_lines_to_fixed_points(core)) || merge_self_mirror_images(core) ||
           identify_common_centres(core) || identify_tangent_concentric_circles(core) ||
           identify_common_mirror_images(core) || identify_coincident_parallels(core, set_aside_b) ||
           apply_tangent_perpendiculars(core) || apply_equal_distance_rules(core) || apply_mirror_pair_rules(core) ||
           ((lines || circles) && reduce_circle_pattern_in_loop(core)) || apply_symmetry_rule_set(core) ||
           infer_symmetries_from_contacts(core) || (curves && apply_circle_centre_rules(core));
}

}  // namespace reduction
