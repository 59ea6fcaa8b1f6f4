// The decompositions of a set that cannot be placed whole: the members that
// carry constraints to the outside leave the set as sources, each replaced in
// the set by a copy; the sources are placed by the constructions like any
// other geometry, and a merged node then fits the set's copies onto them.
// One group of coincident members is fitted by one copy (a merged single
// node); two groups, or a line and a group, by a pair of copies held apart
// by a ring of two pattern constraints (a merged pair node): one joins the
// sources, the other the copies, and whichever side is placed first gives
// the other its value.

#include "model/set_g_node.h"

#include "constructive/composites/merged_cluster_nodes.h"
#include "geometry/geometry_object_predicates.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/g_node_list.h"
#include "model/engine_settings.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/set_members.h"
#include "model/system_core.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace set_members;

namespace {

// How often one set may be decomposed within one analysis: each
// decomposition sends the set back to the main list, so a configuration
// that kept classifying for another one would never leave the pass.
constexpr int decomposition_limit = 8;

// The merged pair node of a set's two-group or line-group decomposition. It
// keeps the decomposition's code (codes 9 and 11 count angular constraints
// as internal to the set) and, when undone, gives the sources back to the
// set instead of folding replicas.
class set_pair_node : public merged_pair_node {
public:
    set_pair_node(int code_, ring_d_node* pair_, g_node* first_, int first_replicated_, g_node* second_,
                  int second_replicated_, g_node_list* list)
        : merged_pair_node(pair_, first_, first_replicated_, second_, second_replicated_, list, 0), code(code_)
    {
    }

    void undo() override
    {
        if (ring_d_node* own = pair) {
            pair = nullptr;
            own->dissolve(own);
        }
        first = second = nullptr;
        destroy();
    }

    int code;
};

g_node* end_node_of(incidence_entry* e) { return e ? e->owner_list()->owner : nullptr; }

// A member that counts for the decompositions: fixed, or with an unprotected
// active constraint (not an angular one when angles are internal).
int counts(g_node* m, int internal_angles)
{
    if (m->is_fixed())
        return 1;
    int found = 0;
    for_unprotected(m, [&](incidence_entry*, d_node* d) {
        if (!internal_angles || !d->is_angular())
            found = 1;
    });
    return found;
}

struct member_copy {
    g_node* source;
    g_node* copy;
};

struct decomposition {
    set_g_node* set;
    system_core* core;
    g_node_list copies;
    std::vector<member_copy> made;

    decomposition(set_g_node* s, system_core* c) : set(s), core(c), copies(c) {}

    // The member leaves the set for sources; its copy takes its place. A
    // frozen member of a free set becomes free, its copy frozen.
    g_node* copy_out(g_node* m, g_node_list* sources)
    {
        const int frozen = set->fixing == FIXING_FREE && m->fixing == FIXING_FROZEN;
        g_node* c = m->make_copy(&copies);
        m->move_to_list(sources);
        if (frozen) {
            m->fixing = FIXING_FREE;
            c->fixing = FIXING_FROZEN;
        }
        made.push_back({m, c});
        return c;
    }

    g_node* copy_of(g_node* source) const
    {
        for (const member_copy& p : made)
            if (p.source == source)
                return p.copy;
        return nullptr;
    }

    // The protected constraints of the sources move to their copies (both
    // ends when both are sources), with the coincidences and tangencies to
    // the members left behind shown while they move; a hidden entry whose
    // partner acts follows its source's copy too.
    void rewire()
    {
        std::vector<d_node*> shown;
        for (const member_copy& p : made)
            for_each_entry(p.source->incidence.get(), [&](incidence_entry* e) {
                d_node* d = d_at(e);
                if (!d || !d->is_protected() || (d->d_type != ZEM_COINCIDENT && d->d_type != ZEM_TANGENT))
                    return;
                g_node* far = end_node_of(e->partner);
                if (!far || far->owner_node() != set || copy_of(far))
                    return;
                if (e->hidden || e->partner->hidden) {
                    d->show_ends();
                    shown.push_back(d);
                }
            });
        for (const member_copy& p : made) {
            std::vector<incidence_entry*> entries;
            for_each_active_entry(p.source->incidence.get(), [&](incidence_entry* e) { entries.push_back(e); });
            for (incidence_entry* e : entries) {
                d_node* d = d_at(e);
                if (!d || !d->is_protected())
                    continue;
                g_node* far = end_node_of(e->partner);
                if (p.source->is_fixed() && far && far->is_fixed())
                    continue;
                e->move_to(p.copy);
                if (g_node* far_copy = far ? copy_of(far) : nullptr)
                    e->partner->move_to(far_copy);
            }
        }
        for (d_node* d : shown)
            d->hide_ends();
        for (const member_copy& p : made) {
            std::vector<incidence_entry*> entries;
            for_each_entry(p.source->incidence.get(), [&](incidence_entry* e) {
                if (e->hidden && e->partner && !e->partner->hidden)
                    entries.push_back(e);
            });
            for (incidence_entry* e : entries)
                e->move_to(p.copy);
        }
    }

    // A ring of an earlier decomposition between a source and a member left
    // in the set (a line that stayed itself at code 11, and a copy) keeps
    // joining two members: its end moves to the source's copy, so that the
    // set's shape gives it and the ring's other member, between the
    // sources, takes it.
    void keep_rings_between_members()
    {
        for (const member_copy& p : made) {
            std::vector<incidence_entry*> entries;
            for_each_entry(p.source->incidence.get(), [&](incidence_entry* e) {
                d_node* d = d_at(e);
                g_node* far = end_node_of(e->partner);
                if (d && d->is_ring_member() && far && far->owner_node() == set)
                    entries.push_back(e);
            });
            for (incidence_entry* e : entries)
                e->move_to(p.copy);
        }
    }

    void copies_into_set()
    {
        for (const member_copy& p : made)
            p.copy->node_link::move_to_list(&set->members, nullptr);
    }

    // The first source is held on each other one: a coincidence for lines, a
    // concentricity for the other kinds.
    static void join(const std::vector<g_node*>& sources, node_list* constraints)
    {
        for (std::size_t i = 1; i < sources.size(); ++i) {
            const int type = is_line(sources[0]) ? ZEM_COINCIDENT : ZEM_CONCENTRIC;
            if (d_node* d = sources[0]->add_d(sources[i], type, constraints, nullptr, 0))
                d->add_implied_parallel(constraints, 1);
        }
    }
};

int one_group(set_g_node* set, system_core* core, int internal_angles, g_node_list* solved, g_node_list* main,
              node_list* constraints)
{
    std::vector<g_node*> chosen;
    set->members.for_each([&](node_link* n) {
        auto* m = static_cast<g_node*>(n);
        if (counts(m, internal_angles))
            chosen.push_back(m);
    });
    if (chosen.empty())
        return 0;
    // With the angles inside, a line that leaves the set is held parallel to
    // its copy (below): one fixed or frozen would turn the set besides its
    // angles, so such a set waits whole.
    if (internal_angles)
        for (g_node* m : chosen)
            if (is_line(m) && (m->is_fixed() || m->fixing != FIXING_FREE))
                return 0;
    decomposition d(set, core);
    g_node_list sources(core);
    std::vector<g_node*> order;
    for (g_node* m : chosen) {
        d.copy_out(m, &sources);
        order.push_back(m);
    }
    d.rewire();
    d.keep_rings_between_members();
    d.copies_into_set();
    decomposition::join(order, constraints);
    // With the angles inside, the set turns by them and a line leaving it
    // takes its direction from its copy (the set is solved before the line,
    // solving_order).
    if (internal_angles)
        for (const member_copy& p : d.made)
            if (is_line(p.source))
                p.source->add_d(p.copy, ZEM_PARALLEL, constraints, nullptr, 0);
    for (g_node* s : order)
        s->move_to_list(main);
    set->prepare_members();
    new merged_single_node(d.made.back().copy, solved, 0);
    set->move_to_list(main);
    return 1;
}

// The groups of a two-group decomposition: the opener of each, whether its
// members were copied (a line opener at code 11 stays itself and takes no
// further member), and its sources.
struct member_group {
    g_node* opener = nullptr;
    g_node* stays = nullptr;
    std::vector<g_node*> members;

    int copied() const { return !members.empty(); }
    int holds(g_node* g) const
    {
        if (g == stays)
            return 1;
        for (g_node* m : members)
            if (m == g)
                return 1;
        return 0;
    }
};

// Adds m to g: m opens it when it has no opener (a line opener at code 11
// stays itself), or joins it unless its opener stayed.
void add_to(member_group& g, g_node* m, int internal_angles)
{
    if (!g.opener) {
        g.opener = m;
        if (internal_angles && is_line(m)) {
            g.stays = m;
            return;
        }
    } else if (g.stays) {
        return;
    }
    g.members.push_back(m);
}

// Sorts m into the groups (without moving anything): into the first one
// whose opener has its kind and label, or to open the next.
void sort_into(member_group* groups, g_node* m, int internal_angles)
{
    for (int i = 0; i < 2; ++i)
        if (!groups[i].opener || groups[i].opener->same_kind_and_label2(m)) {
            add_to(groups[i], m, internal_angles);
            return;
        }
}

// The relation between the groups, as a pattern code, with the two group
// nodes it holds between.
int relation(const member_group* groups, int internal_angles, g_node** a, g_node** b, d_node** joint)
{
    *joint = nullptr;
    *a = groups[0].stays ? groups[0].stays : groups[0].members.front();
    *b = groups[1].stays ? groups[1].stays : groups[1].members.front();
    if (internal_angles && groups[0].copied() && groups[1].copied())
        return ZEM_INTERNAL_OFFSET_POINTS;
    if (is_line(*a) && is_line(*b)) {
        // Two lines of one rigid set: their labels, or where the labelling
        // has not joined them, the set's own geometry (parallel lines keep
        // their distance, not only their angle).
        frustum_geometry* ga = (*a)->frustum();
        frustum_geometry* gb = (*b)->frustum();
        const engine_settings& s = active_settings();
        if ((*a)->same_parallel_label(*b) || (ga && gb && are_parallel(*ga, *gb, s.res_linear, s.res_angular)))
            return ZEM_DISTANCE;
        if ((*a)->perpendicular_labels(*b) || (ga && gb && are_perpendicular(*ga, *gb, s.res_linear, s.res_angular)))
            return ZEM_PERPENDICULAR;
        return ZEM_ANGLE;
    }
    std::vector<g_node*> first = groups[0].members;
    if (groups[0].stays)
        first.insert(first.begin(), groups[0].stays);
    for (g_node* g : first) {
        int code = -1;
        for_each_entry(g->incidence.get(), [&](incidence_entry* e) {
            d_node* d = d_at(e);
            if (code >= 0 || !d || !d->is_protected() || (d->d_type != ZEM_COINCIDENT && d->d_type != ZEM_TANGENT))
                return;
            g_node* far = end_node_of(e->partner);
            if (!far || !groups[1].holds(far))
                return;
            code = d->d_type;
            *a = g;
            *b = far;
            *joint = d;
        });
        if (code >= 0)
            return code;
    }
    return ZEM_DISTANCE;
}

int two_groups(set_g_node* set, system_core* core, int internal_angles, g_node_list* solved, g_node_list* main,
               node_list* constraints)
{
    std::vector<g_node*> nodes;
    set->members.for_each([&](node_link* n) { nodes.push_back(static_cast<g_node*>(n)); });
    member_group groups[2];
    for (g_node* m : nodes)
        if (counts(m, internal_angles))
            sort_into(groups, m, internal_angles);
    // Without a second group, the free constrained members of another kind
    // or label than the first opener's make it, angular ones included.
    if (groups[0].opener && !groups[1].opener)
        for (g_node* m : nodes)
            if (!groups[0].holds(m) && !m->is_fixed() && has_unprotected(m) &&
                !groups[0].opener->same_kind_and_label2(m) &&
                (!groups[1].opener || groups[1].opener->same_kind_and_label2(m)))
                add_to(groups[1], m, internal_angles);
    // A pair node needs both groups and a copy on at least one side, and
    // takes every member held from outside.
    if (!groups[0].opener || !groups[1].opener || (!groups[0].copied() && !groups[1].copied()))
        return 0;
    // A line that stays in the set fixed (or frozen) holds the set's turn
    // besides its angles: such a set waits whole. A free one that carries a
    // distance leaves the set at the next decomposition (code 9), held
    // parallel to its copy.
    if (internal_angles)
        for (const member_group& g : groups)
            if (g.stays && (g.stays->is_fixed() || g.stays->fixing != FIXING_FREE))
                return 0;
    for (g_node* m : nodes)
        if (counts(m, internal_angles) && !groups[0].holds(m) && !groups[1].holds(m))
            return 0;
    g_node *a = nullptr, *b = nullptr;
    d_node* joint = nullptr;
    const int code = relation(groups, internal_angles, &a, &b, &joint);
    decomposition d(set, core);
    g_node_list sources[2] = {g_node_list(core), g_node_list(core)};
    for (int i = 0; i < 2; ++i)
        for (g_node* m : groups[i].members)
            d.copy_out(m, &sources[i]);
    d.rewire();
    auto stand_in = [&](g_node* g) {
        g_node* c = d.copy_of(g);
        return c ? c : g;
    };
    auto* outer = static_cast<ring_d_node*>(a->add_pattern_d_node(code, b, constraints));
    auto* inner = static_cast<ring_d_node*>(stand_in(a)->add_pattern_d_node(code, stand_in(b), constraints));
    if (!outer || !inner)
        return 0;
    // A distance between two lines holds only with the lines parallel: the
    // sources are held parallel as the copies are.
    outer->add_implied_parallel(constraints, 1);
    inner->add_implied_parallel(constraints, 1);
    // A tangency keeps the side it is drawn on, on both sides of the ring.
    if (code == ZEM_TANGENT && joint)
        outer->configuration = inner->configuration = joint->configuration;
    outer->link_into_ring(inner);
    d.copies_into_set();
    for (int i = 0; i < 2; ++i) {
        decomposition::join(groups[i].members, constraints);
        for (g_node* s : groups[i].members)
            s->move_to_list(main);
    }
    set->prepare_members();
    new set_pair_node(internal_angles ? 11 : 10, inner, stand_in(groups[0].opener), groups[0].copied(),
                      stand_in(groups[1].opener), groups[1].copied(), solved);
    set->move_to_list(main);
    return 1;
}

int line_group(set_g_node* set, system_core* core, g_node_list* solved, g_node_list* main, node_list* constraints)
{
    std::vector<g_node*> chosen;
    g_node* line = nullptr;
    set->members.for_each([&](node_link* n) {
        auto* m = static_cast<g_node*>(n);
        if (counts(m, 0))
            chosen.push_back(m);
    });
    std::vector<g_node*> group;
    for (g_node* m : chosen) {
        if (is_line(m))
            line = m;
        else if (group.empty() || group.front()->same_kind_and_label2(m))
            group.push_back(m);
    }
    if (!line || group.empty())
        return 0;
    for (g_node* m : chosen)
        if (m != line && std::find(group.begin(), group.end(), m) == group.end())
            return 0;
    int code = ZEM_DISTANCE;
    g_node* near = group.front();
    for (g_node* g : group) {
        int found = 0;
        for_each_entry(g->incidence.get(), [&](incidence_entry* e) {
            d_node* d = d_at(e);
            if (found || !d || !d->is_protected() || (d->d_type != ZEM_COINCIDENT && d->d_type != ZEM_TANGENT))
                return;
            if (end_node_of(e->partner) != line)
                return;
            found = 1;
            code = d->d_type;
            near = g;
        });
        if (found)
            break;
    }
    if (code == ZEM_TANGENT)
        return 0;
    decomposition d(set, core);
    g_node_list sources(core);
    for (g_node* m : group)
        d.copy_out(m, &sources);
    auto* outer = static_cast<ring_d_node*>(near->add_pattern_d_node(code, line, constraints));
    auto* inner = static_cast<ring_d_node*>(d.copy_of(near)->add_pattern_d_node(code, line, constraints));
    if (!outer || !inner)
        return 0;
    outer->link_into_ring(inner);
    d.copies_into_set();
    decomposition::join(group, constraints);
    for (g_node* s : group)
        s->move_to_list(main);
    set->prepare_members();
    new set_pair_node(12, inner, d.made.front().copy, 1, line, 0, solved);
    set->move_to_list(main);
    return 1;
}

// Whether the set may be decomposed now (each decomposition also takes every
// member held from outside, or none: a member left in the set beside a merged
// node would be placed by a second, independent one, and the two fits would
// pull the set apart): no member that would leave the set is placed in part
// by the labelling already (status 2: such a source would never be taken by
// a construction), and some member is held from outside by geometry that is
// fixed or placed. A set held only by free, unplaced geometry is left whole:
// cutting it would only let the constructions choose which side of an
// under-defined sketch moves.
int may_decompose(set_g_node* set, system_core* core, int internal_angles)
{
    int held = 0;
    int partly_placed = 0;
    set->members.for_each([&](node_link* n) {
        auto* m = static_cast<g_node*>(n);
        if (m->status == 2 && counts(m, internal_angles))
            partly_placed = 1;
        for_unprotected(m, [&](incidence_entry* e, d_node*) {
            g_node* far = e->other_node();
            if (far && far != set && (far->is_fixed() || far->is_fixed_geometry() || far->list() == &core->work_lists[1]))
                held = 1;
        });
    });
    return held && !partly_placed;
}

ring_d_node* as_ring(d_node* d) { return d && d->is_ring_member() ? static_cast<ring_d_node*>(d) : nullptr; }

}  // namespace

int set_g_node::places_whole_among_free_sets(int code, g_node_list* solved)
{
    system_core* core = solved ? solved->owner_core() : nullptr;
    if (code != 8 || !core || fixing != FIXING_FREE || has_fixed_member || core->skip_pass_end_composites ||
        core->place_nothing || may_decompose(this, core, 0))
        return 0;
    int partners = 0;
    int other = 0;
    members.for_each([&](node_link* n) {
        for_unprotected(static_cast<g_node*>(n), [&](incidence_entry* e, d_node*) {
            g_node* far = e->other_node();
            g_node* top = far ? far->top_node() : nullptr;
            auto* set = dynamic_cast<set_g_node*>(top);
            if (!set || set == this || set->fixing != FIXING_FREE || set->has_fixed_member ||
                set->list() == &core->work_lists[1] || may_decompose(set, core, 0))
                other = 1;
            else
                ++partners;
        });
    });
    return partners > 0 && !other;
}

int set_g_node::decompose(int code, g_node_list* solved, g_node_list* geometry_nodes, node_list* internal_d_nodes)
{
    // The set may sit in a list of the pass's own; the placed list is the
    // system's.
    system_core* core = solved ? solved->owner_core() : nullptr;
    if (!core || !geometry_nodes || !internal_d_nodes)
        return 0;
    // The test and benchmark switches that leave what the pass cannot place
    // whole to the numeric step keep sets whole too.
    if (core->skip_pass_end_composites || core->place_nothing)
        return 0;
    if (decompositions >= decomposition_limit)
        return 0;
    // Fixed members that hold the set where it stands (their position
    // freedoms add up to a body's) leave nothing to decompose: the copies'
    // fit would slide the set, fixed lines and all, along its lines.
    if (has_fixed_member) {
        int left = 0;
        placement_freedoms(left);
        if (left == 0)
            return 0;
    }
    if (code >= 8 && code <= 12 && !may_decompose(this, core, code == 9 || code == 11))
        return 0;
    int made = 0;
    switch (code) {
    case 8:
    case 9:
        made = one_group(this, core, code == 9, solved, geometry_nodes, internal_d_nodes);
        break;
    case 10:
    case 11:
        made = two_groups(this, core, code == 11, solved, geometry_nodes, internal_d_nodes);
        break;
    case 12:
        made = line_group(this, core, solved, geometry_nodes, internal_d_nodes);
        break;
    case 13: {
        d_node* ring = nullptr;
        for (g_node* m : member_nodes())
            for_each_active_entry(m->incidence.get(), [&](incidence_entry* e) {
                d_node* d = d_at(e);
                if (!ring && d && is_set_ring(d))
                    ring = d;
            });
        if (!ring || !ring_in_merged_node(ring))
            return 0;
        undo_ring(ring, geometry_nodes);
        made = 1;
        break;
    }
    default:
        return 0;
    }
    if (made)
        ++decompositions;
    return made;
}

int set_g_node::ring_counts_as_internal(d_node* ring)
{
    ring_d_node* r = as_ring(ring);
    auto* owner = r ? dynamic_cast<set_pair_node*>(r->owner) : nullptr;
    return owner && (owner->code == 9 || owner->code == 11) ? 1 : 0;
}

int set_g_node::ring_in_merged_node(d_node* ring)
{
    ring_d_node* r = as_ring(ring);
    return r && r->owner && r->owner->is_merged() ? 1 : 0;
}

void set_g_node::undo_ring(d_node* ring, g_node_list* list)
{
    ring_d_node* r = as_ring(ring);
    if (auto* owner = r ? dynamic_cast<merged_cluster_node*>(r->owner) : nullptr)
        owner->undo();
    prepare_members();
    if (list)
        move_to_list(list);
}
