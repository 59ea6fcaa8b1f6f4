#include "model/d_node_kinds.h"

#include "constructive/composites/symmetry_node.h"
#include "constructive/resolve/resolve_analysis.h"
#include "model/node_geometry.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "geometry/geometry_object_closest.h"
#include "model/dimension_end.h"
#include "model/help_location.h"
#include "model/internal_dimension.h"

#include "interface/zem_codes.h"
#include "model/g_node_list.h"
#include "model/graph_walk.h"
#include "model/incidence.h"
#include "model/rigid_class.h"
#include "model/traversal_filters.h"
#include "model/v_node.h"

#include <initializer_list>
#include <memory>

equal_distance_d_node::equal_distance_d_node(g_node* first, g_node* second, g_node* third_, g_node* fourth_,
                                             node_list* list, void* application)
    : d_node(nullptr, first, second, list, ZEM_EQUAL_DISTANCE, application), third(third_), fourth(fourth_)
{
}

// Forgets the group without deleting it; from then on merge_reported_status reports the node's own
// code alone.
void equal_distance_d_node::restore_ends() { group = nullptr; }

int equal_distance_d_node::merge_reported_status(int code)
{
    int result = d_node::merge_reported_status(code);
    if (!group)
        return result;
    // The group's state is merged after the node's own code and supplies the answer. A well
    // defined or under defined group reports the distance as solved, a frozen one merges the
    // caller's code once more, and a state not listed keeps the first result.
    switch (group->g_status()) {
    case G_UNKNOWN:
    case G_FIXED:
        return d_node::merge_reported_status(D_UNKNOWN);
    case G_OVER_DEFINED:
        return d_node::merge_reported_status(D_OVER_DEFINED);
    case G_NON_ALGEBRAIC:
        return d_node::merge_reported_status(D_NON_ALGEBRAIC);
    case G_NOT_CONSISTENT:
        return d_node::merge_reported_status(D_NOT_CONSISTENT);
    case G_NOT_CHANGED:
        return d_node::merge_reported_status(D_NOT_CHANGED);
    case G_WELL_DEFINED:
    case G_UNDER_DEFINED:
        return d_node::merge_reported_status(D_SOLVED);
    case G_FROZEN:
        return d_node::merge_reported_status(code);
    default:
        return result;
    }
}

int equal_distance_d_node::rigid_class() { return quad_rigid_class(first_g_node(), second_g_node(), third, fourth); }

distance_member_d_node::distance_member_d_node(g_node* first, g_node* second, distance_group_node* group,
                                               node_list* list)
    : d_node(nullptr, first, second, list, ZEM_DISTANCE),
      member_entry(new distance_member_entry(group->group_members.get(), this))
{
    // A member has no value given to it, so its end starts from the distance as measured now. The
    // holder must exist before it can be set, and it is left alone when measuring fails.
    if (end_object) {
        end_object->ensure_value_holder();
        double v = 0.0;
        if (measure_value(&v, 0))
            end_object->set_holder_value(v);
    }
}

void distance_member_d_node::set_status_and_hide(int code)
{
    distance_group_node* group = distance_group_link();
    if (group)
        group->retire_member(this);
    // The protected flag, which the base version honours, is not consulted for a group member.
    hide_ends();
    status = code;
    // Equal distances need two members to compare. When only one is left active, the member at the
    // front of the list gets the same code through its own override, and the test against this
    // keeps a member from calling itself again.
    if (group && group->group_members->active_count == 1) {
        incidence_entry* last = group->group_members->first_entry();
        if (d_node* d = last->constraint->as_d_node(); d && d != this)
            d->set_status_and_hide(code);
    }
}

void distance_member_d_node::retire()
{
    if (distance_group_node* group = distance_group_link())
        group->retire_member(this);
}

void distance_member_d_node::revive()
{
    distance_group_node* group = distance_group_link();
    incidence_entry* last = group ? group->last_member_if_all_hidden() : nullptr;
    // This member must sit directly before the entry the group names. The ends shown are then
    // those of that last member, not this one's own.
    if (!last || last->prev() != member_entry)
        return;
    if (d_node* d = last->constraint->as_d_node())
        d->show_ends();
}

void distance_member_d_node::requeue_value_holder(g_node_list* queue)
{
    if (distance_group_node* group = distance_group_link())
        group->release_if_single(queue);
}

void distance_member_d_node::set_status_and_retire(int code)
{
    status = code;
    // Runs for a bound member too, where the base version would skip it, since leaving the group
    // does not depend on the binding.
    retire();
}

void distance_member_d_node::requeue_if_unbound(g_node_list* queue)
{
    distance_group_node* group = distance_group_link();
    // A group at status 7 is left alone here, whereas requeue_value_holder asks for the release
    // whatever the status.
    if (group && group->status != 7)
        group->release_if_single(queue);
}

int distance_member_d_node::numeric_target(int* type, double* value)
{
    // The numeric terms measure a member against the group's common distance
    // (its variable): the member's own target is no offset from it.
    if (type)
        *type = 0;
    if (value)
        *value = 0.0;
    // Both outputs are zeroed in either case; the answer only tells whether the member is still in
    // a group.
    return distance_group_link() ? 1 : 0;
}

void distance_member_d_node::hide_notice()
{
    distance_group_node* group = distance_group_link();
    // Only the member whose entry the group names reacts, so a notice that reaches several members
    // hides the ends of one.
    if (group && group->last_member_if_all_hidden() == member_entry)
        hide_ends();
}

void distance_member_d_node::show_notice()
{
    distance_group_node* group = distance_group_link();
    if (group && group->last_member_if_all_hidden() == member_entry)
        show_ends();
}

distance_member_d_node::~distance_member_d_node()
{
    // The base destructor removes the entries at the two ends, but the one in the group's list is
    // known only to this class and has to go here.
    if (member_entry)
        member_entry->remove_and_delete();
}

distance_group_node* distance_member_d_node::distance_group_link()
{
    incidence_list* list = member_entry ? member_entry->owner_list() : nullptr;
    // The cast holds because the constructor places the entry in a group's member list, whose
    // owner is that group. An entry that belongs to no list answers null.
    return list ? static_cast<distance_group_node*>(list->owner) : nullptr;
}

int distance_member_d_node::group_number()
{
    distance_group_node* group = distance_group_link();
    return group ? group->group_number : 0;
}

symmetric_d_node::symmetric_d_node(internal_dimension* internal, g_node* first, g_node* second, g_node* axis_,
                                   node_list* list, void* application)
    : d_node(internal, first, second, list, ZEM_SYMMETRIC, application)
{
    axis = axis_;
}

int symmetric_d_node::rigid_class() { return triple_rigid_class(first_g_node(), second_g_node(), axis); }

void symmetric_d_node::restore_ends()
{
    // Clearing this link lets the next activate build a fresh expansion, since activate returns
    // early while it is set. Nothing is deleted here; erase does that before it calls this.
    symmetry = nullptr;
    equal_radius_1 = nullptr;
    equal_radius_2 = nullptr;
}

int symmetric_d_node::activate()
{
    if (current_system::state)
        current_system::state->count_d_type(d_type);
    // An existing expansion is kept, so activating twice does not add a second set of edges.
    if (symmetry)
        return 0;
    g_node* a = first_g_node();
    g_node* b = second_g_node();
    system_core* core = a ? a->system() : nullptr;
    // Without a system, a second end or an axis no expansion can be built, and the node acts as a
    // plain constraint.
    if (!core || !b || !axis)
        return d_node::activate();
    // The new node takes the constraint's place in the graph, with one edge to each mirrored end
    // and one to the axis. The edges go to the system's internal list, apart from its main d_node
    // list.
    auto* s = new ::symmetry_node(this, &core->geometry_list);
    s->reset_for_evaluation();
    s->freedoms = 0;
    auto* first = new symmetry_edge(ZEM_INTERNAL_SYMMETRY_MEMBER, a, s, &core->internal_d_node_list);
    auto* second = new symmetry_edge(ZEM_INTERNAL_SYMMETRY_MEMBER, b, s, &core->internal_d_node_list);
    auto* on_axis = new symmetry_edge(ZEM_INTERNAL_SYMMETRY_AXIS, axis, s, &core->internal_d_node_list);
    s->set_edges(first, second, on_axis);
    first->reset();
    second->reset();
    on_axis->reset();
    symmetry = s;
    // The expansion now ties the ends together, so the constraint's own entries are taken out of
    // sight.
    hide_ends();
    status = 11;
    const int k = a->kind();
    // Mirrored circles also need equal radii, and ellipses need both radii equal, so one or two
    // internal constraints are added. For other kinds both pointers stay null. The first end's
    // kind alone decides.
    if (k == ZEM_CIRCLE || k == geometry_type_circle_variant) {
        equal_radius_1 = a->add_d(b, ZEM_EQUAL_RADIUS, &core->internal_d_node_list, nullptr, 1);
    } else if (k == ZEM_ELLIPSE) {
        equal_radius_1 = a->add_d(b, ZEM_INTERNAL_EQUAL_MAJOR_RADIUS, &core->internal_d_node_list, nullptr, 1);
        equal_radius_2 = a->add_d(b, ZEM_INTERNAL_EQUAL_MINOR_RADIUS, &core->internal_d_node_list, nullptr, 1);
    }
    return 0;
}

int symmetric_d_node::merge_reported_status(int)
{
    // The code passed in is not used. The node's own status is merged first, then the expansion's
    // and then each radius constraint's, and the result of the last merge is returned.
    int result = d_node::merge_reported_status(external_status());
    if (symmetry)
        result = d_node::merge_reported_status(external_status_of(symmetry->status));
    for (d_node* r : {equal_radius_1, equal_radius_2})
        if (r)
            result = d_node::merge_reported_status(r->external_status());
    return result;
}

void symmetric_d_node::erase()
{
    // An internal one (a midpoint's) goes with the internal lists, its
    // expansion with it.
    auto* s = is_not_main() ? nullptr : static_cast<::symmetry_node*>(symmetry);
    if (s) {
        // Radius constraints and edges are erased one by one before the symmetry_node, because the
        // edges end at that node.
        for (d_node* d : {equal_radius_1, equal_radius_2, static_cast<d_node*>(s->first_edge),
                          static_cast<d_node*>(s->second_edge), static_cast<d_node*>(s->axis_edge)})
            if (d)
                d->erase();
        // The node lets go of its erased edges before it is destroyed, so that it holds no
        // pointers to them at that point. restore_ends then does the same for this constraint's
        // own links.
        s->set_edges(nullptr, nullptr, nullptr);
        s->destroy();
        restore_ends();
    }
    d_node::erase();
}

midpoint_d_node::midpoint_d_node(internal_dimension* internal, g_node* first, g_node* second, g_node* midpoint_,
                                 node_list* list, void* application)
    : d_node(internal, first, second, list, ZEM_MIDPOINT, application), midpoint(midpoint_)
{
}

int midpoint_d_node::rigid_class() { return triple_rigid_class(first_g_node(), second_g_node(), midpoint); }

int midpoint_d_node::merge_reported_status(int code)
{
    const int result = d_node::merge_reported_status(code);
    // The mirror's status is read as last recorded, so it is only as recent as the mirror's own
    // report. When there is a mirror, its merge gives the answer.
    return mirror ? d_node::merge_reported_status(mirror->reported_status) : result;
}

void midpoint_d_node::restore_ends()
{
    help_line = nullptr;
    on_line = nullptr;
    mirror = nullptr;
}

copy_d_node::copy_d_node(d_node* source_, g_node* first, g_node* second, node_list* list)
    : d_node(nullptr, first, second, list, source_->d_type), source(source_)
{
    // The base constructor does not set the equation count, which otherwise waits for activate; a
    // copy has it from the start.
    update_equation_count();
}

help_distance_d_node::help_distance_d_node(g_node* first_line, g_node* second_line, d_node* replaced_,
                                           node_list* list)
    : d_node(nullptr, first_line, second_line, list, ZEM_DISTANCE), replaced(replaced_)
{
    // The constructions and terms read the value from the node's own end:
    // it holds the replaced dimension's.
    const double v = replaced->value();
    // The replaced dimension is hidden and then forced to status 7, as in mark_dependent. Once
    // replacing is set, questions that go through root reach this node instead.
    replaced->set_status_and_hide(10);
    replaced->status = 7;
    replaced->replacing = this;
    // Both nodes now point at the same binding. erase clears this pointer first, so the base erase
    // sees an unbound node.
    variable_link = replaced->variable_link;
    if (end_object) {
        end_object->ensure_value_holder();
        end_object->set_holder_value(v);
    }
}

// The binding belongs to the replaced node.
void help_distance_d_node::erase()
{
    variable_link = nullptr;
    d_node::erase();
}

int help_distance_d_node::merge_reported_status(int code)
{
    const int result = replaced->merge_reported_status(code);
    // While the status is below 5 it is also copied to the geometries at the replaced dimension's
    // ends: 4 is passed on, 5 is not.
    if (status < 5)
        for (g_node* g : {replaced->first_g_node(), replaced->second_g_node()})
            if (g)
                g->status = status;
    return result;
}

void help_distance_d_node::reset()
{
    d_node::reset();
    if (replaced->variable())
        solver_flag = 1;
}

int help_distance_d_node::update_help_locations()
{
    dimension_end* e = replaced->end_object;
    if (!e)
        return 0;
    help_attachment_d_node* attachments[2] = {first_attachment, second_attachment};
    g_node* ends[2] = {replaced->first_g_node(), replaced->second_g_node()};
    g_node* lines[2] = {first_g_node(), second_g_node()};
    int answer = 0;
    for (int i = 0; i < 2; ++i) {
        node_geometry* g = ends[i] ? ends[i]->geometry.get() : nullptr;
        // The two ends are treated differently. A first end without a help location is skipped,
        // but a second end without one makes the answer 0, even if the first end's place has
        // already been set.
        if (!g || !e->has_help_location_on(g)) {
            if (i == 1)
                return 0;
            continue;
        }
        help_location* location = nullptr;
        // An attachment that knows its contact place supplies it directly. Its answer can be 1
        // with no location, so the pointer is tested as well.
        if (attachments[i] && attachments[i]->help_parameter_update(&location) && location) {
            e->copy_help_location(g, location);
            answer = 1;
            continue;
        }
        // With no contact place to copy, one is found by projection between the help line and the
        // end's geometry. This needs a frustum on both sides; otherwise the end is left as it is.
        frustum_geometry* on = g->as_frustum();
        frustum_geometry* line = lines[i] ? lines[i]->frustum() : nullptr;
        if (!on || !line)
            continue;
        vector2 at, unused;
        int failed = 0;
        project_onto_geometry(at, unused, *line, *on, &failed);
        e->set_help_point(g, at);
        answer = 1;
    }
    return answer;
}

help_attachment_d_node::help_attachment_d_node(g_node* help_line, g_node* geometry, help_distance_d_node* distance,
                                               node_list* list)
    : d_node(nullptr, help_line, geometry, list, ZEM_TANGENT)
{
    // The base constructor made an end object for ZEM_TANGENT, but the right one depends on the
    // geometry, so it is replaced below. A point gets a coincidence, a geometry with a help
    // location gets an end that holds a contact place, and the rest get a plain tangency.
    if (end_object) {
        end_object->drop_value_holder();
        delete end_object;
    }
    node_geometry* g = geometry->geometry.get();
    dimension_end* measured = distance ? distance->end() : nullptr;
    if (geometry->kind() == ZEM_POINT) {
        end_object = new dimension_end(nullptr, new internal_dimension(ZEM_COINCIDENT, 0.0), ZEM_COINCIDENT);
    } else if (measured && g && measured->has_help_location_on(g)) {
        // The contact starts where the application's help place is.
        auto* holder = new internal_help_point_dimension(ZEM_TANGENT);
        std::unique_ptr<help_location> location = make_help_location(g->as_frustum());
        // Either location may be null. The new one is then attached in the state in which it was
        // made.
        if (help_location* from = measured->help_location_of(g))
            if (location)
                location->set_from_location(*from);
        // release gives up the pointer here, so from this call on the location is no longer owned
        // by this function.
        holder->set_attachment(location.release(), g);
        end_object = new dimension_end1(nullptr, holder, ZEM_TANGENT, g);
    } else {
        end_object = new dimension_end(nullptr, new internal_dimension(ZEM_TANGENT, 0.0), ZEM_TANGENT);
    }
    end_object->clear_cache();
    // The type is taken from the new end object, since a point has turned the tangency into a
    // coincidence. This has to come before the flag update, which acts only on ZEM_COINCIDENT.
    d_type = end_object->d_type;
    update_same_type_flag();
}

int help_attachment_d_node::help_parameter_update(help_location** out)
{
    if (!end_object || end_object->help_location_count() != 1)
        return 0;
    // The location is refreshed before it is looked up. When the second end has no node, the
    // answer is still 1 but the pointer handed out is null, so callers must test it.
    update_help_locations();
    g_node* g = second_g_node();
    if (out)
        *out = g ? end_object->help_location_of(g->geometry.get()) : nullptr;
    return 1;
}

// A new node is a ring of one, so a walk along next is back at its start after one step.
ring_d_node::ring_d_node(int d_type_, g_node* first, g_node* second, node_list* list)
    : d_node(nullptr, first, second, list, d_type_), next(this)
{
}

void ring_d_node::link_into_ring(ring_d_node* other)
{
    // Inserts other directly after this node: linking C at A in the ring A, B gives A, C, B.
    // other's old next is overwritten, so it should still be a ring of one.
    other->next = next;
    next = other;
}

void ring_d_node::dissolve(ring_d_node* own)
{
    ring_d_node* p = this;
    while (p != own) {
        p = p->next;
        // A full round without meeting own means it is not in this ring, and nothing is changed.
        if (!p || p == this)
            return;
    }
    ring_d_node* q = p->next;
    if (q && q != p) {
        const g_node* ends[2] = {p->first_end_node(), p->second_end_node()};
        g_node* back[2] = {q->first_end_node(), q->second_end_node()};
        // An end of the following node may have left the set that holds own's matching end. It is
        // put back in that set's member list unless both are the same node, there is no set, or it
        // is already a member.
        for (int i = 0; i < 2; ++i) {
            g_node* set = ends[i] ? ends[i]->owner_node() : nullptr;
            ::member_list* members = set ? set->member_list() : nullptr;
            if (!back[i] || back[i] == ends[i] || !members || back[i]->owner_node() == set)
                continue;
            back[i]->node_link::move_to_list(members, nullptr);
            back[i]->restore_members();
        }
        q->erase();
    }
    // own goes last, after its ends have told which sets the neighbour's ends belong to.
    p->erase();
}

namespace {

// The ends of the ring's other nodes, from the node after the walking one
// round to it: each first end come from the walking node's first entry, each
// second end from its partner.
class ring_ends_walk : public walk_step {
public:
    explicit ring_ends_walk(ring_d_node* d) : d_(d), p_(d->next) {}
    int next(walk_descent& out) override
    {
        while (p_ && p_ != d_) {
            incidence_entry* own = d_->first_entry;
            incidence_entry* theirs = p_->first_entry;
            if (second_) {
                second_ = false;
                // The walk moves on only after both ends of a node were tried. Started from A in
                // the ring A, B, C it offers B's first and second end, then C's, and stops on
                // reaching A.
                p_ = p_->next;
                if (theirs && theirs->partner && own && own->partner)
                    if (g_node* b = theirs->partner->node()) {
                        out.node = b;
                        out.come_from = own->partner;
                        return 1;
                    }
                continue;
            }
            second_ = true;
            if (theirs && own)
                if (g_node* a = theirs->node()) {
                    out.node = a;
                    out.come_from = own;
                    return 1;
                }
        }
        return 0;
    }

private:
    ring_d_node* d_;
    ring_d_node* p_;
    bool second_ = false;
};

}  // namespace

std::unique_ptr<walk_step> ring_d_node::begin_walk_ends(traversal_filter*, std::uint32_t)
{
    if (!first_entry || next == this)
        return nullptr;
    return std::make_unique<ring_ends_walk>(this);
}

ring_d_node* ring_d_node::acting()
{
    // Looks at this node and the next one only, not round the whole ring as active_count does.
    ring_d_node* p = active ? this : next;
    return p && p->active ? p : nullptr;
}

int ring_d_node::active_count(ring_d_node** last)
{
    int n = 0;
    ring_d_node* p = this;
    // The loop tests at its end so that this node is counted too. last receives the final active
    // node in ring order and is not written when there is none, so callers use it only after a
    // count of 1.
    do {
        if (p->active) {
            ++n;
            if (last)
                *last = p;
        }
        p = p->next;
    } while (p && p != this);
    return n;
}

void ring_d_node::retire()
{
    // The node is cleared before the count, so it does not count itself. If A is retired in a ring
    // of A and B with both active, the count is 1 and B is hidden with code 10, having no active
    // partner left.
    active = 0;
    ring_d_node* last = nullptr;
    if (active_count(&last) == 1)
        last->set_status_and_hide(10);
}

void ring_d_node::revive()
{
    if (ring_d_node* p = acting())
        p->show_ends();
}

void ring_d_node::requeue_value_holder(g_node_list* queue)
{
    ring_d_node* last = nullptr;
    // The ends are queued only when a single active node is left; with two or more the ring still
    // works as one.
    if (active_count(&last) == 1)
        for (g_node* g : {last->first_g_node(), last->second_g_node()})
            if (g)
                requeue_resolvable(g->top_node(), queue);
}

int ring_d_node::owner_is_touched() { return owner ? owner->is_touched() : 0; }

dimension_end* ring_d_node::measuring_end_object()
{
    ring_d_node* p = acting();
    if (!p)
        return end_object;
    // The configuration is recorded afresh before the end object is handed out, so the measurement
    // uses the sides as drawn now. The end object may be the neighbour's when this node is
    // inactive.
    p->construct();
    return p->end_object;
}

int ring_d_node::concentric_circle_test(g_node* g)
{
    const int k = g ? g->kind() : -1;
    return k == ZEM_CIRCLE || k == geometry_type_circle_variant;
}

// The qualified call on next is needed: a virtual call would enter this override again and could
// go round the ring without end.
int ring_d_node::is_duplicated() { return d_node::is_duplicated() || (next && next != this && next->d_node::is_duplicated()); }

int ring_d_node::alternative_path_test()
{
    g_node* a = first_g_node();
    g_node* b = second_g_node();
    if (!a || !b || a->kind() != ZEM_LINE || b->kind() != ZEM_LINE || d_type != ZEM_PERPENDICULAR)
        return 0;
    // Two fixed lines that are not being dragged answer 1 without a walk.
    if (a->is_fixed() && !a->drag_data && b->is_fixed() && !b->drag_data)
        return 1;
    g_node* from = next ? next->first_g_node() : nullptr;
    g_node* to = next ? next->second_g_node() : nullptr;
    if (!from || !to)
        return 0;
    direction_partner_filter filter(to);
    const std::uint32_t bit = filter.mark.bit();
    // This node's own lines carry the filter's mark bit while the walk goes from the neighbour's
    // first end in search of its second. The bit is cleared afterwards so that it does not linger
    // into a later walk.
    a->marks |= bit;
    b->marks |= bit;
    from->traverse(&filter, nullptr, 0);
    from->end_traversal(&filter);
    a->marks &= ~bit;
    b->marks &= ~bit;
    return filter.found;
}

void ring_d_node::hide_notice()
{
    if (ring_d_node* p = acting())
        p->hide_ends();
}

void ring_d_node::show_notice()
{
    if (ring_d_node* p = acting())
        p->show_ends();
}
