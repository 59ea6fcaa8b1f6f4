// The merged node of a cut at a parallel class.

#include "constructive/composites/merged_class_node.h"

#include "constructive/composites/cluster_cuts.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/dimension_end.h"
#include "model/g_node_list.h"
#include "model/help_point_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/set_g_node.h"

#include <algorithm>

namespace {

// A ring of two pair distances: one between a and b, one between their
// replicas ra and rb; answers the replicas' member.
ring_d_node* distance_ring(g_node* a, g_node* b, g_node* ra, g_node* rb, node_list* constraints)
{
    auto* h = static_cast<ring_d_node*>(a->add_pattern_d_node(ZEM_DISTANCE, b, constraints));
    auto* l = static_cast<ring_d_node*>(ra->add_pattern_d_node(ZEM_DISTANCE, rb, constraints));
    h->link_into_ring(l);
    return l;
}

// Whether the rest alone holds the circle's radius as far as its radius links
// go: at most one radius dimension (active, of the application or the
// engine, no variable, no radius group link) and no other radius link (an
// equal radius, a radius group, a variable). The radius may also be held by
// the rest's geometry, with no dimension at all.
int radius_free_of_links(g_node* circle)
{
    int dimensions = 0;
    int others = 0;
    for_each_entry(circle->second_incidence.get(), [&](incidence_entry* e) {
        r_node* r = e->constraint ? e->constraint->as_r_node() : nullptr;
        if (r && r->d_type == ZEM_RADIUS && !r->is_radius_member() && !r->variable_link && !e->hidden &&
            r->status != 0 && r->status != 10 && !dimensions)
            ++dimensions;
        else
            ++others;
    });
    for_each_entry(circle->incidence.get(), [&](incidence_entry* e) {
        if (e->constraint && e->constraint->d_type == ZEM_EQUAL_RADIUS)
            ++others;
    });
    return others ? 0 : 1;
}

void erase_ring(ring_d_node* r)
{
    if (!r)
        return;
    if (r->next && r->next != r)
        r->next->erase();
    r->erase();
}

}  // namespace

merged_class_node::merged_class_node(ring_d_node* pair_, g_node* first_, g_node* second_, d_node* direction_,
                                     g_node* third_, ring_d_node* offset_, g_node_list* list)
    : merged_pair_node(pair_, first_, 1, second_, 1, list, 0), direction(direction_), third(third_), offset(offset_)
{
    own_ring(offset);
}

void merged_class_node::own_ring(ring_d_node* r)
{
    if (r)
        r->owner = this;
    if (r && r->next)
        r->next->owner = this;
}

int merged_class_node::commit(g_node_list* main)
{
    if (!offset && further.empty())
        return merged_pair_node::commit(main);
    ring_d_node* t = twin();
    if (!pair || !t || (offset && (!offset->next || offset->next == offset || !third)))
        return 0;
    for (const further_line& f : further)
        if (!f.replica || !f.offset || !f.offset->next || f.offset->next == f.offset)
            return 0;
    pair->retire();
    if (offset)
        offset->retire();
    for (const further_line& f : further)
        f.offset->retire();
    std::vector<g_node*> replicas{first, second};
    if (third)
        replicas.push_back(third);
    for (const further_line& f : further)
        replicas.push_back(f.replica);
    for (g_node* g : replicas)
        for (g_node* side : {g, g->source_node()})
            if (side)
                for (g_node* n : rigid_group(side))
                    n->move_to_list(main);
    return 1;
}

void merged_class_node::undo()
{
    // Every constraint the cut made goes before a replica is folded back, so
    // that folding moves only the piece's own constraints to its source.
    if (radius)
        radius->erase();
    radius = nullptr;
    for (further_line& f : further) {
        if (f.direction)
            f.direction->erase();
        erase_ring(f.offset);
    }
    if (direction)
        direction->erase();
    direction = nullptr;
    erase_ring(offset);
    offset = nullptr;
    for (further_line& f : further)
        if (f.replica)
            if (g_node* source = f.replica->source_node())
                f.replica->merge_into(source);
    further.clear();
    if (third)
        if (g_node* source = third->source_node())
            third->merge_into(source);
    third = nullptr;
    merged_pair_node::undo();
}

int taken_equations(merged_class_node* m)
{
    int n = (m->pair ? m->pair->freedom_count() : 0) + (m->offset ? m->offset->freedom_count() : 0);
    for (const merged_class_node::further_line& f : m->further)
        n += f.offset ? f.offset->freedom_count() : 0;
    return n;
}

merged_class_node* make_class_cut(const cluster_piece& piece, node_list* constraints, g_node_list* placed,
                                  node_list* radii)
{
    if (piece.piece_class != cluster_piece::pair_cut || !piece.accepted || !piece.class_label ||
        piece.class_lines.size() < 2 || !piece.first || !constraints)
        return nullptr;
    // A side that holds the pair constraint of an earlier cut would take it
    // along and count neither it nor that cut's other side: no cut.
    for (incidence_entry* e : piece.entries)
        if (d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr; d && d->is_ring_member())
            return nullptr;
    const std::vector<g_node*>& lines = piece.class_lines;
    g_node* point = piece.first->kind() == ZEM_LINE ? nullptr : piece.first;
    if (point && point->kind() != ZEM_POINT && point->kind() != ZEM_CIRCLE)
        return nullptr;
    // A circle's replica takes the radius the rest gives the circle, read
    // from the circle once the rest is solved (the circle is an end of the
    // pair's acting member, so the rest is solved before the side). A radius
    // the side would hold as well is caught by the side's count.
    const int circle = point && point->kind() == ZEM_CIRCLE;
    if (circle && (!radii || !radius_free_of_links(point)))
        return nullptr;
    // Every cut node a distinct line of the class (or the point), each with
    // constraints of the piece to take over.
    std::vector<std::vector<incidence_entry*>> at(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        g_node* l = lines[i];
        if (!l || l->kind() != ZEM_LINE || std::find(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(i), l) !=
                                               lines.begin() + static_cast<std::ptrdiff_t>(i))
            return nullptr;
        at[i] = entries_at(piece, l);
        if (at[i].empty())
            return nullptr;
    }
    const std::vector<incidence_entry*> at_p = point ? entries_at(piece, point) : std::vector<incidence_entry*>{};
    if (point && at_p.empty())
        return nullptr;
    std::vector<g_node*> r;
    for (std::size_t i = 0; i < lines.size(); ++i)
        r.push_back(replicate(lines[i], at[i]));
    auto parallel = [&](g_node* a, g_node* b) {
        auto* d = new d_node(nullptr, a, b, constraints, ZEM_PARALLEL);
        d->reset();
        return d;
    };
    d_node* direction = parallel(r[0], r[1]);
    merged_class_node* m = nullptr;
    if (!point) {
        m = new merged_class_node(distance_ring(lines[0], lines[1], r[0], r[1], constraints), r[0], r[1], direction,
                                  nullptr, nullptr, placed);
    } else {
        g_node* rp = replicate(point, at_p);
        if (circle) {
            // A replica turns a circle and its copy into circle variants
            // (their radius no freedom): both stay circles here, the rest
            // holding its radius as before and the replica taking it through
            // its help r_node.
            for (g_node* c : {point, rp})
                if (c->geometry && c->kind() != ZEM_CIRCLE) {
                    c->geometry->type = ZEM_CIRCLE;
                    c->set_freedoms();
                }
        }
        ring_d_node* offset = distance_ring(lines[0], lines[1], r[0], r[1], constraints);
        m = new merged_class_node(distance_ring(point, lines[0], rp, r[0], constraints), rp, r[0], direction, r[1],
                                  offset, placed);
    }
    if (circle)
        m->radius = new help_r_node(radii, m->first, make_help_point(point));
    for (std::size_t i = 2; i < lines.size(); ++i) {
        merged_class_node::further_line f{r[i], parallel(r[0], r[i]),
                                          distance_ring(lines[0], lines[i], r[0], r[i], constraints)};
        m->own_ring(f.offset);
        m->further.push_back(f);
    }
    return m;
}
