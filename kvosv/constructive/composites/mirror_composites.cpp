// The mirror pair and chain composites and their makers.

#include "constructive/composites/mirror_composites.h"

#include "constructive/composites/symmetry_node.h"
#include "constructive/constructions/dispatch.h"
#include "constructive/placement/mirror_placements.h"
#include "constructive/resolve/resolve_analysis.h"
#include "constructive/resolve/resolve_helpers.h"
#include "geometry/geometry_object_moves.h"
#include "geometry/geometry_object_predicates.h"
#include "model/dimension_end.h"
#include "model/engine_settings.h"
#include "model/g_node_list.h"
#include "model/r_node.h"
#include "model/transform2.h"

#include <algorithm>
#include <cmath>

using namespace resolve_detail;

namespace {

constexpr double pi = 3.14159265358979323846;

// Index 0 of the stack comes out first. The chain composite depends on this order: it reads
// exits[1] as the frame node's entry and walks its edges from the last one back to the first.
std::vector<incidence_entry*> top_first(pointer_stack& s)
{
    std::vector<incidence_entry*> out;
    for (int i = 0; i < s.count(); ++i)
        out.push_back(entry_at(s, i));
    return out;
}

// The pair composite reads its entries in this order, which decides which equal radius becomes the
// tie and how its remaining exits are ranked.
std::vector<incidence_entry*> bottom_first(pointer_stack& s)
{
    std::vector<incidence_entry*> out = top_first(s);
    std::reverse(out.begin(), out.end());
    return out;
}

// The radius dimensions of a node's second list.
std::vector<r_node*> radius_records(g_node* g)
{
    std::vector<r_node*> out;
    for_each_active_entry(g->second_incidence.get(), [&](incidence_entry* e) {
        if (r_node* r = e->constraint ? e->constraint->as_r_node() : nullptr)
            if (r->d_type == ZEM_RADIUS)
                out.push_back(r);
    });
    return out;
}

// A member taken over by a composite: placed with it, constructing nothing
// of its own, its radius dimensions settled.
void take_over(g_node* m, g_node* owner, g_node_list* placed)
{
    // The node changes lists only when it is not in placed yet; a null placed leaves it where it
    // is.
    if (placed && m->list() != placed)
        m->move_to_list(placed);
    m->status = 7;
    // The value -1 is also how the chain's commit recognises a node that has already been taken
    // over, so that it is not collected a second time.
    m->construction_state = -1;
    m->composite = owner;
    for_each_active_entry(m->second_incidence.get(), [](incidence_entry* e) {
        if (e->constraint && e->constraint->is_r_node()) {
            e->constraint->status = 7;
            e->constraint->retire();
        }
    });
}

// An exit leaves with the composite: settled at its far end; the far node
// (and a value it holds) goes back to the queue.
void settle_exit(incidence_entry* e)
{
    // Just the partner entry, at the far node, is hidden here. The composite keeps the entry
    // itself in exits and goes on reading the far geometry and the value through it when it
    // solves.
    e->constraint->status = 7;
    if (e->partner)
        e->partner->hide();
    e->constraint->retire();
}

// The value holder goes back first, then the outermost node that contains the far one, since a
// node inside a cluster is not queued by itself. A far node whose top node has status 7 is left
// alone.
void requeue_exit(incidence_entry* e, g_node_list* main)
{
    e->constraint->requeue_value_holder(main);
    if (g_node* far = e->other_node())
        if (far->top_node()->status != 7)
            requeue_resolvable(far->top_node(), main);
}

void requeue_unless_placed(g_node* g, g_node_list* main)
{
    if (g && g->top_node()->status != 7)
        requeue_resolvable(g->top_node(), main);
}

// Both directions count, because the entry may hang on either of the two nodes.
int joins(incidence_entry* e, g_node* a, g_node* b)
{
    g_node* own = own_node(e);
    g_node* far = far_node(e);
    return (own == a && far == b) || (own == b && far == a);
}

// The three edges of a symmetry are hidden and shown together, and absent ones are skipped. A null
// symmetry answers 0 and changes nothing.
int edge_hidden_ends(symmetry_node* s, int hide)
{
    if (!s)
        return 0;
    for (d_node* e : {static_cast<d_node*>(s->first_edge), static_cast<d_node*>(s->second_edge),
                      static_cast<d_node*>(s->axis_edge)})
        if (e) {
            if (hide)
                e->hide_ends();
            else
                e->show_ends();
        }
    return 1;
}

// Flips the side word of the constraint's dimension end: 1 when it flipped.
int flip_side(d_node* d)
{
    // The change is made in the constraint's own end, not in a copy, so the answer 1 tells the
    // caller that there is something to turn back; a second call does that. A constraint without
    // an end, or with a sense other than 1 or 2, is left as it is.
    dimension_end* end = d ? d->end() : nullptr;
    if (!end || (end->sense != 1 && end->sense != 2))
        return 0;
    // Swaps the two side words: 3 - 1 = 2 and 3 - 2 = 1.
    end->sense = 3 - end->sense;
    return 1;
}

}  // namespace

// mirror_pair_composite

mirror_pair_composite::mirror_pair_composite(pointer_stack& entries, symmetry_node* symmetry_, g_node_list* list)
    : mirror_composite(nullptr, list, geometry_type_none), symmetry(symmetry_)
{
    g_node* a = first();
    g_node* b = second();
    for (incidence_entry* e : bottom_first(entries)) {
        // Just the first equal radius between the members becomes the tie. It constrains nothing
        // outside the pair, so it is no exit; a further one would stay among the exits.
        if (!radius_tie && e->constraint->d_type == ZEM_EQUAL_RADIUS && joins(e, a, b)) {
            radius_tie = d_of(e);
            continue;
        }
        exits.push_back(e);
    }
    // An exit that joins the two members goes first.
    for (std::size_t i = 0; i < exits.size(); ++i)
        if (joins(exits[i], a, b)) {
            joined = 1;
            // The rotation moves one entry and keeps the order of the others: [x, y, j] with i = 2
            // becomes [j, x, y]. configure_joined and place_joined read the joining constraint
            // from exits[0].
            std::rotate(exits.begin(), exits.begin() + static_cast<long>(i), exits.begin() + static_cast<long>(i) + 1);
            break;
        }
    // Three exits on a line: the direction constraint (the last joining one,
    // else the first one) goes third and does not place.
    if (exits.size() == 3 && own_node(exits[0]) && own_node(exits[0])->kind() == ZEM_LINE) {
        int pick = -1;
        for (int i = 0; i < 3; ++i) {
            d_node* d = d_of(exits[i]);
            if (d && d->is_direction_constraint()) {
                // A joining constraint replaces an earlier pick, while one that leads outside the
                // pair is taken just when nothing has been picked yet.
                if (joins(exits[i], a, b))
                    pick = i;
                else if (pick < 0)
                    pick = i;
            }
        }
        if (pick >= 0) {
            line_triple = 1;
            // The other two keep their order: [d, p, q] with pick = 0 becomes [p, q, d]. The
            // direction constraint stays in exits, so commit still settles it and requeues its far
            // node.
            incidence_entry* direction = exits[pick];
            exits.erase(exits.begin() + pick);
            exits.push_back(direction);
        }
    }
    radius_free = a && is_circle(a) && radius_records(a).empty() && b && radius_records(b).empty() ? 1 : 0;
}

g_node* mirror_pair_composite::first() const { return symmetry ? symmetry->first_member() : nullptr; }
g_node* mirror_pair_composite::second() const { return symmetry ? symmetry->second_member() : nullptr; }

// Tells how the second member runs relative to the mirror image of the first: 2 means against it.
// The drawn sense found at commit goes before the symmetry's own side word, and 0 stands for no
// word at all.
int mirror_pair_composite::symmetric_side() const
{
    // A line or an ellipse keeps the sense it is drawn with.
    if (against)
        return 2;
    dimension_end* end = symmetry && symmetry->source ? symmetry->source->end_object.get() : nullptr;
    return end ? end->sense : 0;
}

node_geometry* mirror_pair_composite::frame_geometry()
{
    g_node* a = first();
    return a ? a->geometry.get() : nullptr;
}

// Placing the second member against some geometry is the same as placing the first against that
// geometry's mirror image. With the axis at x = 0, a second member held at 5 from (4, 0) puts the
// first at 5 from (-4, 0). Entries of the first member are in the frame already and stay as they
// are.
void mirror_pair_composite::member_into_frame(incidence_entry* entry, geometry_proxy& proxy)
{
    g_node* axis = symmetry ? symmetry->axis() : nullptr;
    if (!axis || !axis->frustum() || own_node(entry) == first())
        return;
    reflect_node_in_line(proxy, *axis->frustum());
}

int mirror_pair_composite::member_into_frame_with_value(incidence_entry* entry, geometry_proxy& proxy, double& value)
{
    if (own_node(entry) == first())
        return 0;
    member_into_frame(entry, proxy);
    d_node* d = d_of(entry);
    if (!d)
        return 0;
    const int side = symmetric_side();
    if (d->measured_d_type() == ZEM_ANGLE) {
        // A reflection turns the sense of angles round, so 30 degrees reads as -30. When the line
        // also runs against the image, a half turn is added: 180 - 30 = 150. The side word is
        // untouched, hence the answer 0.
        value = side == 2 ? pi - value : -value;
        return 0;
    }
    g_node* a = d->first_g_node();
    g_node* b = d->second_g_node();
    const bool lines = a && b && a->kind() == ZEM_LINE && b->kind() == ZEM_LINE;
    bool flip = false;
    // Between two lines the side word stays just when the member is the dimension's first node and
    // the side is not 1.
    if (lines)
        flip = own_node(entry) != a || side == 1;
    else
        flip = (proxy.kind() == ZEM_LINE || own_node(entry)->kind() == ZEM_LINE) && side != 2;
    return flip ? flip_side(d) : 0;
}

void mirror_pair_composite::tie_radii(g_node* far)
{
    frustum_geometry* target = far ? far->frustum() : nullptr;
    if (!target)
        return;
    // Both members are scaled, so they stay mirror images of each other. The far node may itself
    // be a member, and is then not scaled to its own radius.
    for (g_node* m : {first(), second()})
        if (m && m->frustum() && m != far)
            scale_node_radius_to(*m->frustum(), *target);
}

namespace {

// The record of an exit as the symmetric routines read it: its own node
// moving, the far node solved, the dimension's value.
placement_constraint exit_record(incidence_entry* e)
{
    placement_constraint r = record_of_entry(e);
    // The value is read from the dimension each time a record is made, so a solve uses the value
    // as it stands then and not the one met at commit. Without a dimension the record keeps the
    // value it came with.
    if (r.dimension)
        r.value = r.dimension->value();
    return r;
}

int is_direction_exit(incidence_entry* e)
{
    d_node* d = d_of(e);
    return d && d->is_direction_constraint();
}

}  // namespace

// Chooses the configuration when a constraint joins the two members, by the kind of the member and
// the number of placing exits. The answer becomes construction_state, which place_joined hands to
// most of its routines, so a case added here needs its counterpart there. A combination not listed
// answers -1, and commit then declines the pair.
int mirror_pair_composite::configure_joined()
{
    g_node* axis = symmetry ? symmetry->axis() : nullptr;
    g_node* own = own_node(exits[0]);
    if (!axis || !axis->frustum() || !own)
        return -1;
    frustum_geometry& line = *axis->frustum();
    const placement_constraint o = exit_record(exits[0]);
    if (placing_count() == 1) {
        // A distance between two mirror points fixes both against the axis: 10 between them means
        // 5 from the axis to each. They can still slide along the axis, which is what a second
        // exit would settle.
        if (own->kind() == ZEM_POINT)
            return record_symmetric_distance_side(o, line);
        if (own->kind() == ZEM_LINE && is_direction_exit(exits[0]))
            return record_symmetric_angle_sense(o, line, symmetric_side());
        return -1;
    }
    if (placing_count() != 2)
        return -1;
    const placement_constraint m = exit_record(exits[1]);
    if (own->kind() == ZEM_POINT)
        return record_symmetric_distance_with_constraint(o, m, line);
    if (own->kind() == ZEM_LINE)
        return is_direction_exit(exits[0]) ? record_symmetric_angle_with_distance(o, m, line, symmetric_side())
                                           : record_symmetric_line_side(o, m, line);
    return -1;
}

// Places the pair in the configuration that configure_joined chose. solve_cluster mirrors nothing
// after this call, so the routines called here have to leave both members in place.
int mirror_pair_composite::place_joined()
{
    g_node* axis = symmetry ? symmetry->axis() : nullptr;
    g_node* own = own_node(exits[0]);
    if (!axis || !axis->frustum() || !own)
        return -1;
    frustum_geometry& line = *axis->frustum();
    const int side = symmetric_side();
    const placement_constraint o = exit_record(exits[0]);
    if (placing_count() == 1) {
        if (own->kind() == ZEM_POINT)
            return place_symmetric_distance(o, line, side);
        if (own->kind() == ZEM_LINE && is_direction_exit(exits[0]))
            return place_symmetric_angle(o, line, side, construction_state);
        return -1;
    }
    if (placing_count() != 2)
        return -1;
    const placement_constraint m = exit_record(exits[1]);
    d_node* d = d_of(exits[0]);
    if (own->kind() == ZEM_POINT)
        return place_symmetric_distance_with_constraint(o, m, line, side, construction_state);
    if (own->kind() == ZEM_LINE)
        return d && d->measured_d_type() == ZEM_ANGLE
                   ? place_symmetric_angle_with_distance(o, m, line, side, construction_state)
                   : place_symmetric_line_distance(o, m, line, side, construction_state);
    return -1;
}

// Picks the construction by the number of exits that place and answers its configuration, or -1
// when there is none. commit calls it before it takes over the members or settles an exit.
int mirror_pair_composite::start_construction()
{
    g_node* a = first();
    if (!a)
        return -1;
    // A constraint between the members: the symmetric recorders, never the
    // frame variants.
    if (joined)
        return configure_joined();
    switch (placing_count()) {
    case 1:
        return resolve_one_in_frame(this, exits[0]);
    case 2:
        return resolve_two_in_frame(this, a, exits[0], exits[1], radius_free);
    case 3:
        return resolve_three_in_frame(this, a, exits[0], exits[1], exits[2]);
    default:
        return -1;
    }
}

int mirror_pair_composite::commit(g_node_list* main, int* counter)
{
    g_node* a = first();
    g_node* b = second();
    g_node* axis = symmetry ? symmetry->axis() : nullptr;
    if (!a || !b || !axis || exits.empty())
        return 0;
    // This has to be known before start_construction, because symmetric_side reads it while values
    // and side words are being turned into the frame.
    if (a->frustum() && b->frustum() && axis->frustum())
        against = runs_against_mirror_image(*a->frustum(), *b->frustum(), *axis->frustum());
    const int answer = start_construction();
    if (answer < 0)
        return 0;
    // From here on the commit goes through; the refusals above return before a constraint is
    // settled or a member taken over.
    if (radius_tie)
        radius_tie->set_status_and_hide(7);
    construction_state = answer;
    g_node_list* placed = static_cast<g_node_list*>(list());
    take_over(a, this, placed);
    take_over(b, this, placed);
    symmetry->commit(placed, nullptr);
    // The symmetry's edges stay hidden until end_placement, which shows them again after a success
    // and after a failure alike.
    suspend_constraints();
    // All exits are settled before the first far node is requeued. In a single pass, a far node
    // could be judged resolvable while another exit at it still counted as waiting.
    for (incidence_entry* e : exits)
        settle_exit(e);
    for (incidence_entry* e : exits)
        requeue_exit(e, main);
    // With the pair committed the axis no longer waits for the symmetry, so it may have become
    // resolvable itself.
    requeue_unless_placed(axis, main);
    status = 7;
    // The number is drawn last, so a declined pair leaves no gap in the sequence.
    if (counter)
        sequence = (*counter)++;
    return 1;
}

// Gives both circles one radius before the placement reads them. 1 means the radii are settled or
// the members are no circles; 0 means no usable radius was found and the placement fails.
int mirror_pair_composite::apply_member_radius()
{
    g_node* a = first();
    g_node* b = second();
    if (!is_circle(a))
        return 1;
    const std::vector<r_node*> ra = radius_records(a), rb = radius_records(b);
    // Without a radius dimension the second circle takes the first one's current radius, and the
    // two-exit construction is told that the radius is free.
    if (ra.empty() && rb.empty()) {
        if (a->frustum() && b->frustum())
            scale_node_radius_to(*b->frustum(), *a->frustum());
        radius_free = 1;
        return 1;
    }
    // The first member's dimension is used when it has exactly one; otherwise the second member
    // must have exactly one. With none at the first and one at the second, the second's value goes
    // to both circles.
    const std::vector<r_node*>& given = ra.size() == 1 ? ra : rb;
    if (given.size() != 1)
        return 0;
    const double value = given[0]->end_object ? given[0]->end_object->value() : 0.0;
    // Written as a negation so that a value that is not a number is refused too. A dimension
    // without an end reads as 0.0 and ends here as well.
    if (!(value >= active_settings().res_linear))
        return 0;
    for (g_node* m : {a, b})
        if (m->frustum())
            m->frustum()->set_circle_radius(value);
    return 1;
}

int mirror_pair_composite::solve_cluster(int, int, int moved_request)
{
    // Status 7 marks a composite that is committed and waits for its placement. In another state
    // there is nothing to do, so a repeated call after success changes nothing.
    if (status != 7)
        return 1;
    g_node* a = first();
    g_node* b = second();
    g_node* axis = symmetry ? symmetry->axis() : nullptr;
    frustum_geometry* fa = a ? a->frustum() : nullptr;
    frustum_geometry* fb = b ? b->frustum() : nullptr;
    frustum_geometry* fx = axis ? axis->frustum() : nullptr;
    // The failure paths from here on go through end_placement(0), since returning directly would
    // leave the symmetry's edges hidden.
    if (!fa || !fb || !fx) {
        end_placement(0);
        return 0;
    }
    transform2* ta = fa->active_transform();
    transform2* tb = fb->active_transform();
    const int side = symmetric_side();
    // A member that has not moved starts as the image of the one that has.
    if (ta && tb && ta->is_rigid_identity() != tb->is_rigid_identity()) {
        if (ta->is_rigid_identity())
            mirror_node(*fa, *fb, *fx, side);
        else
            mirror_node(*fb, *fa, *fx, side);
    }
    if (!apply_member_radius()) {
        end_placement(0);
        return 0;
    }
    // The joined routines work on both members at once, so this path computes no transform for the
    // first member and does not mirror the second afterwards.
    if (joined) {
        if (place_joined() < 0) {
            end_placement(0);
            return 0;
        }
        end_placement(1);
        if (moved_request)
            moved = 1;
        return 1;
    }
    transform2 t;
    int answer = -1;
    switch (placing_count()) {
    case 1:
        answer = construct_one_in_frame(this, exits[0], construction_state, t);
        break;
    case 2:
        answer = construct_two_in_frame(this, a, exits[0], exits[1], construction_state, t, radius_free);
        break;
    case 3:
        answer = construct_three_in_frame(this, a, exits[0], exits[1], exits[2], construction_state, t);
        break;
    default:
        break;
    }
    if (answer < 0) {
        end_placement(0);
        return 0;
    }
    // The transform was found for the first member in its own frame. The second is then rebuilt as
    // its image rather than solved, so this move has to come first or the image would be taken of
    // the old position.
    a->move_geometry(t);
    mirror_node(*fb, *fa, *fx, side);
    end_placement(1);
    // The composite reports a move when a member is being dragged or carries a transform other
    // than the identity; a pair solved where it already stood reports none.
    if (moved_request) {
        transform2* now_a = fa->active_transform();
        transform2* now_b = fb->active_transform();
        if (a->drag_state() || b->drag_state() || (now_a && !now_a->is_identity()) ||
            (now_b && !now_b->is_identity()))
            moved = 1;
    }
    return 1;
}

// Closes a placement. On success the members and the symmetry go to 9 together, and just then are
// the members checked for being under defined, so neither is looked at while the other still reads
// as waiting. On failure the status stays 7.
void mirror_pair_composite::end_placement(int solved)
{
    if (status == 7 && solved) {
        status = 9;
        for (g_node* m : {first(), second(), static_cast<g_node*>(symmetry)})
            if (m)
                m->status = 9;
        for (g_node* m : {first(), second()})
            if (m)
                m->mark_under_defined();
    }
    resume_constraints();
}

void mirror_pair_composite::suspend_constraints() { edge_hidden_ends(symmetry, 1); }
void mirror_pair_composite::resume_constraints() { edge_hidden_ends(symmetry, 0); }

void mirror_pair_composite::mark_not_consistent()
{
    for (g_node* m : {first(), second()})
        if (m)
            m->mark_not_consistent();
    if (symmetry)
        symmetry->status = 5;
    g_node::mark_not_consistent();
}

// mirror_chain_composite

mirror_chain_composite::mirror_chain_composite(pointer_stack& exit_stack, pointer_stack& edge_stack,
                                               g_node_list* list)
    : mirror_composite(nullptr, list, geometry_type_none), exits(top_first(exit_stack)), edges(top_first(edge_stack))
{
}

// The chain is solved at one end: the node of exits[1] is constructed and the rest follows from
// it. The edges are ordered to match, the last one touching this node. Without exactly two exits
// there is no frame node, and start_construction declines.
g_node* mirror_chain_composite::frame_node() const { return exits.size() == 2 ? own_node(exits[1]) : nullptr; }

node_geometry* mirror_chain_composite::frame_geometry()
{
    g_node* n = frame_node();
    return n ? n->geometry.get() : nullptr;
}

// The exit at the frame node needs no reflection. The other one is carried along the whole chain,
// through one axis after another from edges[0] on, and the order matters: with axes at x = 0 and
// then x = 10, a point at x = -3 goes to 3 and then to 17, while the reverse order would give -23.
void mirror_chain_composite::member_into_frame(incidence_entry* entry, geometry_proxy& proxy)
{
    if (exits.size() == 2 && entry == exits[1])
        return;
    for (incidence_entry* e : edges) {
        d_node* d = d_of(e);
        g_node* axis = d ? d->axis_node() : nullptr;
        if (axis && axis->frustum())
            reflect_node_in_line(proxy, *axis->frustum());
    }
}

int mirror_chain_composite::member_into_frame_with_value(incidence_entry* entry, geometry_proxy& proxy,
                                                         double& value)
{
    if (exits.size() == 2 && entry == exits[1])
        return 0;
    member_into_frame(entry, proxy);
    d_node* d = d_of(entry);
    if (!d)
        return 0;
    // An odd number of reflections turns orientation round, an even number restores it.
    const bool odd = edge_count() % 2 == 1;
    if (d->measured_d_type() == ZEM_ANGLE) {
        // An angle of 30 degrees through one axis becomes -30, and 150 when the far end is
        // reversed as well. Through two axes it stays 30, or becomes 210 when reversed.
        if (odd)
            value = -value;
        if (reversed)
            value += pi;
        return 0;
    }
    g_node* a = d->first_g_node();
    g_node* b = d->second_g_node();
    const bool lines = a && b && a->kind() == ZEM_LINE && b->kind() == ZEM_LINE;
    g_node* first_exit_node = own_node(exits[0]);
    g_node* far = far_node(entry);
    bool flip = false;
    // Two lines flip just for an odd chain, and even then not when the member is the dimension's
    // first node and the far end is reversed.
    if (lines)
        flip = odd && (own_node(entry) != a || !reversed);
    else if (first_exit_node && first_exit_node->is_rigid_kind())
        flip = far && far->kind() == ZEM_LINE && odd;
    else
        flip = odd != (reversed != 0);
    return flip ? flip_side(d) : 0;
}

namespace {

// The member an edge of the chain places as the image of the member placed
// before it (walking from the frame node).
g_node* image_after(d_node* d, g_node* own, g_node* previous)
{
    // An edge knows its two members but not the direction of the walk. For an edge between A and B
    // that hangs on A, coming from B gives A and coming from A gives B. The label is compared too,
    // because the previous member may be another node that stands for the same geometry.
    g_node* partner = d ? d->mirror_partner(own) : nullptr;
    if (!partner)
        return nullptr;
    return partner->same_identical_label(previous) || partner == previous ? own : partner;
}

}  // namespace

void mirror_chain_composite::record_senses()
{
    // Lines and ellipses keep the sense they are drawn with: each member of
    // the chain runs along the mirror image of the member before it (1) or
    // against it (2).
    senses.assign(edges.size(), 1);
    g_node* previous = frame_node();
    int against = 0;
    // Runs from the last edge down to index 0, the same walk that place makes, so senses[k]
    // belongs to the member that edge k places there.
    for (std::size_t k = edges.size(); k-- > 0 && previous;) {
        d_node* d = d_of(edges[k]);
        g_node* image = image_after(d, own_node(edges[k]), previous);
        g_node* axis = d ? d->axis_node() : nullptr;
        // A break in the walk ends the recording: the senses not yet reached keep the value 1 and
        // reversed is not changed.
        if (!image || !axis || !axis->frustum())
            return;
        if (image->frustum() && previous->frustum() &&
            runs_against_mirror_image(*previous->frustum(), *image->frustum(), *axis->frustum())) {
            senses[k] = 2;
            // Two members that run against their images cancel: senses of 2 and 2 leave 0, while 2
            // and 1 leave 1.
            against ^= 1;
        }
        previous = image;
    }
    // The far end of the chain against the first exit's line (or ellipse)
    // seen through every axis: angles measured there turn by a half turn.
    g_node* line0 = own_node(exits[0]);
    g_node* n = frame_node();
    auto oriented = [](g_node* g) { return g && (g->kind() == ZEM_LINE || g->kind() == ZEM_ELLIPSE); };
    // Counts just when both ends have a direction of their own; with a point or a circle at either
    // end there is none to reverse.
    reversed = oriented(line0) && oriented(n) ? against : 0;
}

int mirror_chain_composite::start_construction()
{
    g_node* n = frame_node();
    if (!n || exits.size() != 2)
        return -1;
    // The senses first: the frame reads them while it records the
    // configuration of the reflected exit.
    record_senses();
    // The frame's own exit goes first and the reflected one second. place passes them in the same
    // order, because construction_state describes this arrangement.
    return resolve_two_in_frame(this, n, exits[1], exits[0], 0);
}

int mirror_chain_composite::commit(g_node_list* main, node_list*, int* counter)
{
    if (exits.size() != 2 || edges.empty())
        return 0;
    const int answer = start_construction();
    if (answer < 0)
        return 0;
    construction_state = answer;
    g_node_list* placed = static_cast<g_node_list*>(list());
    // Takes a member together with all that is rigidly joined to it, since those nodes must move
    // with it. Neighbouring edges share a member, so what is already listed is skipped; otherwise
    // it would be taken over and later marked twice.
    auto take = [&](g_node* m) {
        if (!m || m->construction_state == -1 || std::find(members.begin(), members.end(), m) != members.end())
            return;
        pointer_stack nodes, links;
        m->collect_rigid(nodes, &links);
        for (int i = 0; i < nodes.count(); ++i) {
            g_node* g = nullptr;
            nodes.get(g, i);
            if (std::find(members.begin(), members.end(), g) == members.end()) {
                members.push_back(g);
                take_over(g, this, placed);
            }
        }
        // The member is added by itself when the rigid collection did not list it.
        if (std::find(members.begin(), members.end(), m) == members.end()) {
            members.push_back(m);
            take_over(m, this, placed);
        }
        for (int i = 0; i < links.count(); ++i) {
            incidence_entry* e = entry_at(links, i);
            if (std::find(inner.begin(), inner.end(), e) == inner.end())
                inner.push_back(e);
        }
    };
    for (incidence_entry* e : edges) {
        g_node* own = own_node(e);
        d_node* d = d_of(e);
        take(own);
        take(d ? d->mirror_partner(own) : nullptr);
        if (g_node* s = d ? d->symmetry_node() : nullptr)
            static_cast<symmetry_node*>(s)->commit(placed, nullptr);
    }
    // Done once all edges have contributed their links, and before suspend_constraints, which
    // hides the same list. It also covers the implied parallels that the maker put there before
    // the commit.
    for (incidence_entry* e : inner)
        e->constraint->status = 7;
    suspend_constraints();
    for (incidence_entry* e : exits)
        settle_exit(e);
    for (incidence_entry* e : exits)
        requeue_exit(e, main);
    for (incidence_entry* e : edges)
        if (d_node* d = d_of(e))
            requeue_unless_placed(d->axis_node(), main);
    status = 7;
    if (counter)
        sequence = (*counter)++;
    return 1;
}

int mirror_chain_composite::solve_cluster(int, int, int moved_request) { return status != 7 ? 1 : place(moved_request); }

int mirror_chain_composite::place(int moved_request)
{
    g_node* n = frame_node();
    transform2 t;
    if (!n || construct_two_in_frame(this, n, exits[1], exits[0], construction_state, t, 0) == -1) {
        end_placement(0);
        return 0;
    }
    // This makes the edges and inner links visible again before follow collects the rigid links of
    // the moved nodes.
    end_placement(1);
    n->move_geometry(t);
    // Brings the nodes rigidly joined to g after it. Each link moves its far node onto its own
    // node in the link's recorded configuration. The links are taken from the highest index down,
    // because a node has to be in place before another is moved onto it.
    auto follow = [](g_node* g) {
        pointer_stack nodes, links;
        g->collect_rigid(nodes, &links);
        for (int i = links.count() - 1; i >= 0; --i) {
            incidence_entry* e = entry_at(links, i);
            d_node* d = d_of(e);
            g_node* near = own_node(e);
            g_node* far = far_node(e);
            if (d && near && far && near->frustum() && far->frustum())
                move_node_onto(*far->frustum(), *near->frustum(), d->configuration);
        }
    };
    follow(n);
    // From the frame node back along the chain, each partner made the image
    // of the member placed before it.
    g_node* previous = n;
    for (std::size_t k = edges.size(); k-- > 0;) {
        d_node* d = d_of(edges[k]);
        g_node* image = image_after(d, own_node(edges[k]), previous);
        g_node* axis = d ? d->axis_node() : nullptr;
        // An edge that cannot be mirrored is passed over and previous stays, so the next edge
        // still starts from the last member that was placed.
        if (!image || !axis || !image->frustum() || !previous->frustum() || !axis->frustum())
            continue;
        const int sense = k < senses.size() ? senses[k] : 1;
        // Built from the member just placed and not from the frame node, so each step crosses a
        // single axis.
        mirror_node(*image->frustum(), *previous->frustum(), *axis->frustum(), sense);
        follow(image);
        previous = image;
    }
    if (moved_request)
        moved = 1;
    return 1;
}

void mirror_chain_composite::end_placement(int solved)
{
    if (status == 7 && solved) {
        status = 9;
        for (g_node* m : members)
            if (m->status != 9)
                m->status = 9;
        for (incidence_entry* e : edges)
            if (d_node* d = d_of(e))
                if (g_node* s = d->symmetry_node())
                    s->status = 9;
        // A separate pass, so that the whole chain already reads as solved when the first member
        // is checked.
        for (g_node* m : members)
            m->mark_under_defined();
    }
    resume_constraints();
}

// Covers the symmetries' edges and the links inside the chain, so both must be complete before the
// first call that hides them.
void mirror_chain_composite::show_or_hide(int hide)
{
    for (incidence_entry* e : edges)
        if (d_node* d = d_of(e))
            edge_hidden_ends(static_cast<symmetry_node*>(d->symmetry_node()), hide);
    for (incidence_entry* e : inner)
        if (d_node* d = d_of(e)) {
            if (hide)
                d->hide_ends();
            else
                d->show_ends();
        }
}

void mirror_chain_composite::suspend_constraints() { show_or_hide(1); }
void mirror_chain_composite::resume_constraints() { show_or_hide(0); }

void mirror_chain_composite::mark_not_consistent()
{
    for (g_node* m : members)
        m->mark_not_consistent();
    for (incidence_entry* e : edges)
        if (d_node* d = d_of(e))
            if (g_node* s = d->symmetry_node())
                s->status = 5;
    g_node::mark_not_consistent();
}

// mirror_chain_radius_composite

int mirror_chain_radius_composite::commit(g_node_list* main, node_list* internal, int* counter)
{
    // Collects the circles whose radii are to be tied: the node each edge hangs on and the node of
    // the first exit. Two edges give two nodes and the exit a third, which is the number of
    // members in a chain of two mirrors.
    std::vector<g_node*> nodes;
    for (incidence_entry* e : edges)
        if (g_node* own = own_node(e))
            nodes.push_back(own);
    if (g_node* first_exit = exits.empty() ? nullptr : own_node(exits[0]))
        nodes.push_back(first_exit);
    for (g_node* g : nodes) {
        g_node* proxy = g->make_equal_radius_proxy(main, internal, 0);
        if (!proxy)
            continue;
        // The three lists are filled together and skip a circle without a proxy together, so one
        // index means the same circle in all of them.
        tied.push_back(g);
        proxies.push_back(proxy);
        ties.push_back(g->add_d(proxy, ZEM_EQUAL_RADIUS, internal, nullptr, 0));
    }
    // The ties are made first because the base commit suspends the constraints, and the ties are
    // among those to be hidden.
    return mirror_chain_composite::commit(main, internal, counter);
}

int mirror_chain_radius_composite::solve_cluster(int, int, int moved_request)
{
    if (status != 7)
        return 1;
    bool differed = false, all_solved = true;
    double previous = 0.0;
    for (std::size_t i = 0; i < proxies.size(); ++i) {
        frustum_geometry* p = proxies[i]->frustum();
        frustum_geometry* g = tied[i]->frustum();
        if (!p || !g)
            continue;
        const double r = p->circle_radius(1);
        // The radii must be set before place, whose construction treats the radius as given and
        // not as free.
        g->set_circle_radius(r);
        // Compares each radius with the one before it. With a tolerance of 0.001, radii of 5, 5
        // and 5.2 count as differing at the third.
        if (i > 0 && std::fabs(r - previous) > active_settings().res_linear)
            differed = true;
        if (proxies[i]->status != 9)
            all_solved = false;
        previous = r;
    }
    // Differing radii stop the placement just while some proxy is not yet solved (status other
    // than 9).
    if (!all_solved && differed) {
        end_placement(0);
        return 0;
    }
    return place(moved_request);
}

void mirror_chain_radius_composite::suspend_constraints()
{
    for (d_node* t : ties)
        if (t)
            t->hide_ends();
    mirror_chain_composite::suspend_constraints();
}

void mirror_chain_radius_composite::resume_constraints()
{
    // suspend_constraints hides both ends of a tie, but just the end at the tied circle comes back
    // here. The first entry may belong to either end, so the partner is taken when it is not the
    // circle's.
    for (std::size_t i = 0; i < ties.size(); ++i)
        if (d_node* t = ties[i])
            if (incidence_entry* e = t->first_entry)
                if (incidence_entry* at_node = own_node(e) == tied[i] ? e : e->partner)
                    at_node->unhide();
    mirror_chain_composite::resume_constraints();
}

// The makers

int g_node::make_symmetric_composite(g_node_list* placed, g_node_list* main, int* counter)
{
    pointer_stack entries;
    d_node* m = nullptr;
    collect_symmetry_constraints(entries, &m, 1);
    auto* s = m ? static_cast<symmetry_node*>(m->symmetry_node()) : nullptr;
    if (!s)
        return 0;
    auto* pair = new mirror_pair_composite(entries, s, placed);
    // A declined pair has not yet taken over its members or settled an exit, so destroying the
    // composite is all the clearing up done here.
    if (!pair->commit(main, counter)) {
        pair->destroy();
        return 0;
    }
    return 1;
}

int g_node::make_symmetric_pair_composite(g_node_list* placed, g_node_list* main, node_list* internal, int* counter)
{
    pointer_stack others, members;
    collect_chain_entries(&others, &members, nullptr);
    // A parallel the chain implies between two of its members holds once
    // the chain is placed: it is the chain's own, like its rigid links.
    std::vector<incidence_entry*> implied;
    split_chain_links(others, &implied);
    // Circles need the variant that also keeps the members' radii equal through proxies; other
    // kinds have no radius to tie.
    mirror_chain_composite* chain = is_circle(this) ? new mirror_chain_radius_composite(others, members, placed)
                                                     : new mirror_chain_composite(others, members, placed);
    // Set before the commit, which adds the rigid links to this list without duplicates, then
    // settles and hides all of it.
    chain->inner = implied;
    if (!chain->commit(main, internal, counter)) {
        chain->destroy();
        return 0;
    }
    return 1;
}
