/*
 * Decides whether a dimension can be flipped to its mirrored configuration and carries the flip
 * out. The evaluation driver calls apply, which asks applies first, then either toggles only a
 * sign flag on the end object or flips the coded configuration as well. In the second case a
 * composite geometry that depends on the constraint may have to start its construction again, and
 * its answer is passed back to the caller.
 */
#include "model/chirality.h"

#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"

chirality_record::chirality_record(d_node* constraint_, g_node* node_, node_list* list)
    : node_link(list, nullptr), constraint(constraint_), node(node_)
{
}

int is_valued_d_type(int d_type)
{
    switch (d_type) {
    case 0:
    case 1:
    case 3:
    case 8:
    case 10:
    case 11:
    case 18:
        return 1;
    default:
        return 0;
    }
}

// With a node the question goes to the constraint's circle end test. Without one, the dimension
// needs an internal status above 4, a valued type other than an angle, and no bound variable.
int chirality_record::applies()
{
    if (!constraint)
        return 0;
    if (node)
        return constraint->circle_end_status_test(node);
    return constraint->status > 4 && is_valued_d_type(constraint->d_type) && constraint->d_type != ZEM_ANGLE &&
                   !constraint->variable()
               ? 1
               : 0;
}

namespace {

int is_circle_node(g_node* g) { return g && (g->kind() == ZEM_CIRCLE || g->kind() == geometry_type_circle_variant); }

// An exclusive or, so a second flip restores the first state. A constraint without an end object
// is left alone.
void flip_reversed_sign(d_node* d)
{
    if (d->end_object)
        d->end_object->sign_flags ^= dimension_end::reversed_sign;
}

// The composite the flip rebuilds, from the first active entry of the
// constraint: the composite that owns a member and whose construction a
// chirality change redoes, else a circle held by three or more constraints;
// null otherwise.
g_node* rebuilt_composite(d_node* d)
{
    incidence_entry* e = d->first_entry;
    // A hidden entry is replaced by its partner, but only when that one is visible; otherwise
    // there is nothing to rebuild.
    if (e && e->hidden)
        e = e->partner && !e->partner->hidden ? e->partner : nullptr;
    g_node* n = e ? e->node() : nullptr;
    if (!n)
        return nullptr;
    const int kind = n->composite_kind();
    if ((kind == 5 || kind == 6) && n->composite->construction_kind() == 3)
        return n->composite;
    if (is_circle_node(n) && n->incidence && n->incidence->active_count >= 3)
        return n;
    return nullptr;
}

}  // namespace

// Returns -1 when the composite cannot start its construction, otherwise the answer of that start.
// A 0 is also returned when the flip does not apply or no composite is rebuilt, so it does not
// prove that something changed.
int chirality_record::apply()
{
    if (!applies())
        return 0;
    g_node* at = node;
    if (!is_circle_node(at)) {
        g_node* a = constraint->first_g_node();
        g_node* b = constraint->second_g_node();
        const bool lines = a && b && a->kind() == ZEM_LINE && b->kind() == ZEM_LINE;
        // Between two lines, or without a coded configuration, the sign flag is the whole flip and
        // no geometry is rebuilt.
        if (!constraint->has_coded_configuration() || lines) {
            flip_reversed_sign(constraint);
            return 0;
        }
        // The node is not a circle, so flip_end is told of no particular end.
        at = nullptr;
    }
    constraint->flip_end(at);
    if (constraint->directed_kind(nullptr, nullptr) && constraint->configuration)
        flip_reversed_sign(constraint);
    g_node* composite = rebuilt_composite(constraint);
    if (!composite)
        return 0;
    const int answer = composite->start_construction();
    if (answer == -1)
        return -1;
    // The answer is the configuration the solve hands to the construction.
    composite->construction_state = answer;
    return answer;
}
