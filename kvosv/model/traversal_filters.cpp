/*
 * Decides how far different walks over the graph of nodes and constraints spread, and does their
 * work on the way: moving, scaling, resetting, counting or collecting. In visit and follow_entry,
 * 0 keeps the walk from going further that way and 1 lets it go on. The small tests at the top are
 * shared, and placed nodes, nodes of status 7 and hidden entries are the usual borders. What a
 * walk finds stays in the filter's own fields, such as count, ok, found or members, to be read
 * once the walk is over.
 */
#include "model/traversal_filters.h"

#include "constructive/resolve/motion_reference.h"
#include "geometry/geometry_object_moves.h"
#include "interface/zem_codes.h"
#include "model/chirality.h"
#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/e_node.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/v_node.h"

#include <cstdlib>
#include <initializer_list>

namespace {

int is_free(const g_node* node) { return node->fixing == FIXING_FREE; }

// Not free, or fixed geometry: a node the moving walks stop at.
int is_placed(g_node* node) { return !is_free(node) || node->is_fixed_geometry(); }

int both_hidden(const incidence_entry* entry)
{
    // Both ends of the constraint must be hidden, so an entry without a partner does not qualify.
    return entry->hidden && entry->partner && entry->partner->hidden;
}

int hidden_either(const incidence_entry* entry)
{
    // One hidden end is enough here. A constraint hidden on one side only is therefore crossed by
    // the filters that use both_hidden and refused by those that use this test.
    return entry->hidden || (entry->partner && entry->partner->hidden);
}

int is_direction_constraint(constraint_node* c)
{
    d_node* d = c->as_d_node();
    return d && d->is_angular();
}

int is_protected(constraint_node* c)
{
    d_node* d = c->as_d_node();
    return d && d->is_protected();
}

d_node* ring_d_node(constraint_node* c)
{
    d_node* d = c->as_d_node();
    return d && d->is_ring_member() ? d : nullptr;
}

g_node* other_top(const incidence_entry* entry)
{
    // Null when the constraint has no second node, so callers have to test the answer.
    g_node* other = entry->other_node();
    return other ? other->top_node() : nullptr;
}

void move_node(g_node* node, const transform2& t)
{
    // A node with an owner is left where it is, although the walk may still go on through it.
    if (!node->owner_node())
        node->move_geometry(t);
}

// The end of the ring successor of c on the side the entry names.
g_node* ring_next_end(d_node* c, int first_side)
{
    d_node* next = c->ring_next();
    if (!next)
        return nullptr;
    return first_side ? next->first_g_node() : next->second_g_node();
}

void reset_second_list(g_node* node)
{
    for_each_active_entry(node->second_incidence.get(), [](incidence_entry* e) { e->constraint->set_status(0); });
}

}  // namespace

// An equal radius ties sizes and not positions, so move_solved_filter, moved_region_filter and
// transform_solved_filter do not spread a motion through such a constraint.
int is_equal_radius_like(const constraint_node* c)
{
    return c->d_type == ZEM_EQUAL_RADIUS || c->d_type == 19 || c->d_type == 20;
}

int touched_filter::follow_linked(g_node* node) { return node->is_touched(); }
int touched_filter::follow_member(g_node* node) { return node->is_touched(); }

// fixed_node_counter_filter

int fixed_node_counter_filter::visit(g_node* node)
{
    // Placed nodes are counted but do not end this walk, unlike the moving ones. last is
    // overwritten each time, so it identifies the placed node for certain when count is 1.
    if (is_placed(node)) {
        ++count;
        last = node;
    }
    return 1;
}

int fixed_node_counter_filter::follow_entry(incidence_entry* entry)
{
    if (is_protected(entry->constraint))
        return 0;
    return entry->hidden ? 0 : 1;
}

// move_solved_filter

move_solved_filter::move_solved_filter(const transform2& t, int exclude_directions_, g_node* reference_,
                                       int test_translation)
    : transform(t), exclude_directions(exclude_directions_), reference(reference_)
{
    // is_translation fills the vector even when it answers 0, so pure_translation, not the vector,
    // tells whether follow_entry may use it.
    if (test_translation && transform.is_translation(translation))
        pure_translation = 1;
}

int move_solved_filter::visit(g_node* node)
{
    // A refused node is neither moved nor walked through. This includes nodes that match the
    // reference in kind and label.
    if (node->status == 7 || is_placed(node) || (reference && node->same_kind_and_label(reference)))
        return 0;
    move_node(node, transform);
    return 1;
}

int move_solved_filter::follow_entry(incidence_entry* entry)
{
    constraint_node* c = entry->constraint;
    d_node* d = c->as_d_node();
    if (both_hidden(entry) || is_equal_radius_like(c) || (exclude_directions && is_direction_constraint(c)))
        return 0;
    if (d && d->owner_is_touched())
        return 0;
    // A shift along the dimension's own line does not disturb it, so what lies on the other side
    // can stay where it is.
    if (pure_translation && d && d->line_parallel_to(translation))
        return 0;
    return 1;
}


// moved_region_filter

moved_region_filter::moved_region_filter(const node_mark& caller, int admit_directions_, int stamp_)
    : traversal_filter(caller), admit_directions(admit_directions_), stamp(stamp_), reference(new motion_reference)
{
}

// The filter owns the reference made in its constructor, so what the walk gathered must be read
// before the filter goes.
moved_region_filter::~moved_region_filter() { delete reference; }

// Stamps the node before testing it, so a placed node reached by a visit carries the stamp as well
// as being gathered. One that follow_entry turns away is gathered without a stamp.
int moved_region_filter::visit(g_node* node)
{
    node->ordinal = stamp;
    if (is_placed(node)) {
        reference->add(node);
        return 0;
    }
    return 1;
}

int moved_region_filter::follow_entry(incidence_entry* entry)
{
    constraint_node* c = entry->constraint;
    if (is_equal_radius_like(c) || (!admit_directions && is_direction_constraint(c)))
        return 0;
    g_node* other = entry->other_node();
    if (!other)
        return 1;
    // The top node is tried first and the loop returns at the first hit, so when both are placed
    // only the top one is added for this entry.
    for (g_node* n : {other->top_node(), other})
        if (is_placed(n)) {
            reference->add(n);
            return 0;
        }
    return 1;
}

// clear_move_mark_filter

int clear_move_mark_filter::visit(g_node* node)
{
    // Takes back the ordinals that moved_region_filter stamped; 0 therefore stands for a node
    // without a stamp.
    node->ordinal = 0;
    return 1;
}

// transform_solved_filter

int transform_solved_filter::visit(g_node* node)
{
    if (is_placed(node))
        return 0;
    move_node(node, transform);
    return 1;
}

int transform_solved_filter::follow_entry(incidence_entry* entry)
{
    constraint_node* c = entry->constraint;
    if (is_equal_radius_like(c) || (!flag && is_direction_constraint(c)))
        return 0;
    // Looks ahead so that the walk does not step onto a placed node. An entry without another node
    // is refused here, while moved_region_filter passes it.
    g_node* top = other_top(entry);
    return top && !is_placed(top) ? 1 : 0;
}

// direction_free_filter

int direction_free_filter::follow_entry(incidence_entry* entry)
{
    // let_through is the one constraint that may be crossed with both ends hidden, but the
    // direction test below still applies to it.
    if (both_hidden(entry) && entry->constraint != let_through)
        return 0;
    return is_direction_constraint(entry->constraint) ? 0 : 1;
}


// scale_filter

scale_filter::scale_filter(const uniform_scaling* scaling_, int flag_)
    : scaling(scaling_), flag(flag_), identity(!scaling_ || scaling_->scale == 1.0)
{
}

int scale_filter::visit(g_node* node)
{
    if (node->status == 7)
        return 0;
    // identity covers a null scaling as well as a factor of 1, so scaling may be dereferenced only
    // after this test. The walk itself goes on either way.
    if (identity)
        return 1;
    if (node->is_variable_node()) {
        auto* v = static_cast<v_node*>(node);
        constraint_node* bound = v->bound_constraint();
        // A variable bound to an angular dimension holds an angle, which scaling leaves alone.
        // With a factor of 2 a distance of 5 becomes 10 and an angle of 5 stays 5.
        if (!bound || !bound->is_angular_d_node())
            v->set_value(v->value() * scaling->scale);
    } else if (!node->is_not_geometry()) {
        if (frustum_geometry* g = node->frustum())
            scale_node_by(*scaling, *g);
    }
    return 1;
}

int scale_filter::visit_group(incidence_entry* entry)
{
    g_node* node = entry ? entry->node() : nullptr;
    // A distance group holds values of its own, which have to grow along with the geometry.
    if (!identity && node && node->is_distance_group())
        static_cast<distance_group_node*>(node)->scale_values(scaling->scale);
    return 1;
}

// merge_test_filter

int merge_test_filter::visit(g_node* node)
{
    // A failure only clears ok and does not end the walk; nothing in this filter sets ok again.
    if (!node->is_mergeable())
        ok = 0;
    return 1;
}

int merge_test_filter::follow_entry(incidence_entry* entry)
{
    constraint_node* c = entry->constraint;
    if (entry->hidden || is_direction_constraint(c))
        return 0;
    // Only constraints that would notice a change of scale are counted. Comparing with the
    // previous one keeps a constraint met twice in a row from counting twice: A, A, B gives 2.
    if (ok && !c->is_scale_invariant() && c != last_constraint) {
        last_constraint = c;
        ++count;
    }
    return 1;
}

void merge_test_filter::notice_second_entry(constraint_node* c)
{
    if (!ok || c->is_scale_invariant())
        return;
    if (r_node* r = c->as_r_node())
        total += r->member_test();
    last_second = c;
}

int merge_test_filter::visit_constraint(e_node* e)
{
    if (!e->is_scale_invariant())
        ok = 0;
    return 1;
}

int merge_test_filter::follow_group_member(incidence_entry* entry) { return entry->hidden ? 0 : 1; }

// merge_test_filter2

int merge_test_filter2::visit(g_node* node)
{
    if (!node->is_mergeable_point_line())
        ok = 0;
    return 1;
}

// Passes each entry that is not hidden and records what it crosses: up to three other constraints
// and up to two directions. Parallel and coincident constraints are passed without a record, and
// so is everything else once ok is 0.
int merge_test_filter2::follow_entry(incidence_entry* entry)
{
    constraint_node* c = entry->constraint;
    if (entry->hidden)
        return 0;
    if (!ok || c->d_type == ZEM_PARALLEL || c->d_type == ZEM_COINCIDENT)
        return 1;
    if (!is_direction_constraint(c)) {
        for (int i = 0; i < other_count && i < 3; ++i)
            if (others[i] == c)
                return 1;
        // Only three are stored, but other_count goes on rising, so a count above 3 means that
        // there were more than the array holds. The extra bound in the loop above keeps its reads
        // inside the array.
        if (other_count < 3)
            others[other_count] = c;
        ++other_count;
        return 1;
    }
    d_node* d = c->as_d_node();
    // Labels are compared without their sign, and a dimension without a first node counts as label
    // 0.
    const int label = std::abs(d->first_g_node() ? d->first_g_node()->parallel_label : 0);
    for (int i = 0; i < direction_count; ++i) {
        d_node* q = directions[i];
        if (q == d)
            return 1;
        const int q_label = std::abs(q->first_g_node() ? q->first_g_node()->parallel_label : 0);
        // Two perpendicular dimensions whose first nodes share a label stand for the same
        // direction, so the second needs no slot of its own.
        if (q->d_type != ZEM_PERPENDICULAR || d->d_type != ZEM_PERPENDICULAR || q_label != label)
            continue;
        // Only one label may be shared in this way. If label 4 was matched earlier and a pair with
        // label 7 turns up, the test fails.
        if (label_value && label_value != label) {
            ok = 0;
            return 1;
        }
        // When both slots hold perpendicular dimensions, the matched one is moved to slot 0.
        if (i == 1 && directions[0]->d_type == ZEM_PERPENDICULAR) {
            directions[1] = directions[0];
            directions[0] = q;
        }
        label_value = label;
        return 1;
    }
    // Both slots are taken and neither matched, so this would be a third direction and the test
    // fails.
    if (direction_count == 2) {
        ok = 0;
    } else {
        directions[direction_count] = d;
        ++direction_count;
    }
    return 1;
}

// set_owner_filter, set_owner_filter2

int set_owner_filter::visit(g_node* node)
{
    node->composite = owner;
    return 1;
}

int set_owner_filter::follow_entry(incidence_entry* entry)
{
    return entry->hidden || is_direction_constraint(entry->constraint) ? 0 : 1;
}

int set_owner_filter2::visit(g_node* node)
{
    // Unlike set_owner_filter, this walk stops at nodes with a status above 1 and leaves their
    // composite as it was.
    if (node->status > 1)
        return 0;
    node->composite = owner;
    return 1;
}

// The triangle filters

int triangle_filter::triangle_rule(incidence_entry* entry)
{
    constraint_node* c = entry->constraint;
    // The three sides are passed even when they are hidden or valued. Any other constraint must
    // not be hidden at both ends and must not be of a valued type, so the walk cannot leave the
    // triangle's parts through a foreign dimension with a value.
    if (c == sides[0] || c == sides[1] || c == sides[2])
        return 1;
    return both_hidden(entry) || is_valued_d_type(c->d_type) ? 0 : 1;
}

int triangle_filter::follow_entry(incidence_entry* entry) { return triangle_rule(entry); }

int triangle_transform_filter::visit(g_node* node)
{
    if (node->status == 7)
        return 0;
    if (!identity && !node->is_not_geometry())
        if (frustum_geometry* g = node->frustum())
            map_node_by(mapping, *g);
    return 1;
}

int triangle_reset_filter::visit(g_node* node)
{
    if (node->status == 7)
        return 0;
    node->lower_status(1);
    node->reset_geometry_transform();
    return 1;
}

int triangle_reset_filter::follow_entry(incidence_entry* entry)
{
    if (!triangle_rule(entry))
        return 0;
    g_node* other = entry->other_node();
    if (other && other->status == 7)
        return 0;
    // The constraint is lowered as it is crossed, after the far node was tested, so one that leads
    // to a node of status 7 keeps its status.
    entry->constraint->lower_status(1);
    return 1;
}

int triangle_refresh_filter::visit(g_node* node)
{
    if (node->status == 7)
        return 0;
    node->mark_not_changed();
    return 1;
}

// Repeats the path tests of triangle_reset_filter but hands the crossed constraints 6 instead of
// 1, so the two walks must keep the same conditions to cover the same constraints.
int triangle_refresh_filter::follow_entry(incidence_entry* entry)
{
    if (!triangle_rule(entry))
        return 0;
    g_node* other = entry->other_node();
    if (other && other->status == 7)
        return 0;
    entry->constraint->lower_status(6);
    return 1;
}

// subsystem_collect_filter

int subsystem_collect_filter::visit(g_node* node)
{
    // Nodes of status 7 or 0 are walked through without being collected, and follow_entry likewise
    // leaves out the constraints it is asked about from them.
    if (node->status == 7 || node->status == 0)
        return 1;
    // A placed node limits the subsystem: it is noted on the boundary and the walk ends there.
    if (is_placed(node)) {
        boundary.push(node);
        return 0;
    }
    if (node->is_variable_node()) {
        constraint_node* bound = static_cast<v_node*>(node)->bound_constraint();
        // A variable whose value is already determined is a given for the subsystem, so it joins
        // the boundary and not the members. Unlike a placed node it does not stop the walk.
        if (bound && bound->value_determined()) {
            boundary.push(node);
            return 1;
        }
    }
    if (node->owner_node())
        return 1;
    members.push(node);
    const int inverted = !flag;
    // Constraints on the second list are collected with their node. A radius must also pass
    // counts, which is given the opposite of flag; other constraints are taken as they are.
    for_each_active_entry(node->second_incidence.get(), [&](incidence_entry* e) {
        r_node* r = e->constraint->as_r_node();
        if (!r || r->counts(inverted))
            constraints.push(e->constraint);
    });
    return 1;
}

int subsystem_collect_filter::follow_entry(incidence_entry* entry)
{
    if (hidden_either(entry))
        return 0;
    g_node* here = entry->node();
    if (here && (here->status == 7 || here->status == 0))
        return 1;
    constraint_node* c = entry->constraint;
    if (is_protected(c))
        return 0;
    g_node* other = entry->other_node();
    // When the far node already carries this walk's mark, only the constraint's first entry
    // records it. This keeps a constraint between two marked nodes from being pushed from both
    // ends.
    if (other && !is_placed(other) && (other->marks & mark.bit()) && c->first_entry != entry)
        return 1;
    d_node* ring = ring_d_node(c);
    // A ring member goes to rings, unless its successor is a bridged member; then it is collected
    // like an ordinary constraint.
    if (ring && !(ring->ring_next() && ring->ring_next()->is_bridged_ring_member()))
        rings.push(c);
    else
        constraints.push(c);
    return 1;
}

int subsystem_collect_filter::visit_constraint(e_node* e)
{
    constraints.push(e);
    return 1;
}

g_node* subsystem_collect_filter::continue_from_edge(incidence_entry* entry)
{
    d_node* d = entry->constraint->as_d_node();
    if (!flag || !d)
        return nullptr;
    // The walk jumps to the ring successor on the same side: from a first entry to the successor's
    // first node, otherwise to its second.
    return ring_next_end(d, d->first_entry == entry);
}

int subsystem_collect_filter::visit_group(incidence_entry* entry)
{
    members.push(entry->node());
    return 1;
}

// reset_state_filter

int reset_state_filter::visit(g_node* node)
{
    if (node->status == 7 || (reference && node->same_kind_and_label2(reference)))
        return 0;
    // Statuses up to 4 are kept and the walk goes on through them. A node at 5 or 6 goes back to
    // 0, and follow_entry applies the same threshold to constraints.
    if (node->status <= 4)
        return 1;
    node->set_status(0);
    if (flag)
        node->reset_geometry_transform();
    reset_second_list(node);
    return 1;
}

int reset_state_filter::follow_entry(incidence_entry* entry)
{
    g_node* top = other_top(entry);
    if (both_hidden(entry) || (top && top->status == 7))
        return 0;
    if (entry->constraint->status > 4)
        entry->constraint->set_status(0);
    return 1;
}


// edge_collect_filter

int edge_collect_filter::follow_entry(incidence_entry* entry)
{
    if (hidden_either(entry))
        return 0;
    d_node* d = entry->constraint->as_d_node();
    if (d && d->accepts(selector))
        return 1;
    // The walk stays within dimensions that accept the selector. Other entries that are not hidden
    // are kept on the stack, marking where it stopped.
    stack.push(entry);
    return 0;
}

// cluster_move_filter

cluster_move_filter::cluster_move_filter(const transform2& t, g_node* reference_, int selector_)
    : transform(t), rigid(t), reference(reference_), selector(selector_)
{
    // rigid is the same motion with both scales at 1, for nodes whose size must not change.
    rigid.scale1 = 1.0;
    rigid.scale2 = 1.0;
}

int cluster_move_filter::visit(g_node* node)
{
    if (node->status == 7 || is_placed(node))
        return 0;
    if (node->owner_node())
        return 1;
    // Only nodes with the same identical label as the reference receive the scales; without a
    // reference every moved node keeps its size.
    if (reference && node->same_identical_label(reference))
        node->move_geometry(transform);
    else
        node->move_geometry(rigid);
    return 1;
}

int cluster_move_filter::follow_entry(incidence_entry* entry)
{
    if (both_hidden(entry))
        return 0;
    d_node* d = entry->constraint->as_d_node();
    if (d && d->test_by_kind(selector))
        return 1;
    g_node* other = entry->other_node();
    // A constraint the selector does not admit is still crossed when the far node is linked to the
    // node the walk stands on, so a linked node moves along.
    return other && other->linked_node() && other->linked_node() == entry->node() ? 1 : 0;
}


// move_component_filter

move_component_filter::move_component_filter(const node_mark& caller, const transform2* t)
    : traversal_filter(caller), transform(t ? new transform2(*t) : nullptr)
{
}

int move_component_filter::visit(g_node* node)
{
    // These conditions limit the moving and not the walk, which goes on through placed and owned
    // nodes too. Without a transform nothing is moved.
    if (transform && !is_placed(node) && !node->owner_node() && (node->status < 4 || node->status == 6))
        node->move_geometry(*transform);
    return 1;
}

// find_direction_filter

int find_direction_filter::visit(g_node* node)
{
    // exact asks for the reference node itself; otherwise a node whose label makes it parallel or
    // perpendicular to the reference is enough.
    const int match = exact ? node == reference
                            : node->same_parallel_label(reference) || node->perpendicular_labels(reference);
    if (match) {
        found = 1;
        return 0;
    }
    // After a match this and follow_entry answer 0 everywhere, so the rest of the walk dies out
    // quickly.
    return found ? 0 : 1;
}

int find_direction_filter::follow_entry(incidence_entry* entry)
{
    constraint_node* c = entry->constraint;
    if (found || entry->hidden || ring_d_node(c))
        return 0;
    return is_direction_constraint(c);
}

// direction_partner_filter

int direction_partner_filter::visit(g_node* node)
{
    if (node == reference) {
        found = 1;
        return 0;
    }
    // An owned node is a dead end unless its label is parallel or perpendicular to that of the
    // reference.
    if (node->owner_node() && !node->same_parallel_label(reference) && !node->perpendicular_labels(reference))
        return 0;
    return 1;
}

int direction_partner_filter::follow_entry(incidence_entry* entry)
{
    constraint_node* c = entry->constraint;
    if (ring_d_node(c))
        return 0;
    // Protected constraints are crossed even when hidden; others need both ends visible.
    if (!is_protected(c) && hidden_either(entry))
        return 0;
    return c->d_type == ZEM_PARALLEL || c->d_type == ZEM_PERPENDICULAR;
}

g_node* direction_partner_filter::continue_from_edge(incidence_entry* entry)
{
    d_node* d = entry->constraint->as_d_node();
    if (!d || d->d_type != ZEM_PERPENDICULAR)
        return nullptr;
    // True when the entry is the second end of d, so the negation names the side and the walk
    // jumps to the same side of the ring successor.
    const int partner_of_first = d->first_entry && d->first_entry->partner == entry;
    return ring_next_end(d, !partner_of_first);
}
