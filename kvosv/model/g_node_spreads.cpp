// The not-changed and not-consistent spreads.

#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/pointer_stack.h"
#include "model/spread_filters.h"

#include <vector>

namespace {

// The nodes from an entry's immediate far node to its chain end.
std::vector<g_node*> chain_of(incidence_entry* e)
{
    // Steps from node to node through the first entry of each node's incidence list and that
    // entry's partner. The result is in walking order, leaves out the node that e starts from, and
    // is empty if no far node can be reached.
    std::vector<g_node*> nodes;
    incidence_entry* end = e->chain_end();
    incidence_entry* step = e->partner;
    while (step) {
        g_node* n = step->node();
        if (!n)
            break;
        nodes.push_back(n);
        if (step == end)
            break;
        incidence_entry* first = n->incidence->first_entry();
        step = first ? first->partner : nullptr;
        // Bounds a chain that loops without meeting its end entry: the walk stops once it holds
        // more than 1,048,576 nodes.
        if (nodes.size() > 1u << 20)
            break;
    }
    if (nodes.empty() && end && end->node())
        nodes.push_back(end->node());
    return nodes;
}

int contains(const std::vector<g_node*>& nodes, g_node* n)
{
    for (g_node* m : nodes)
        if (m == n)
            return 1;
    return 0;
}

struct placement {
    g_node* a = nullptr;
    g_node* b = nullptr;
    d_node* joining = nullptr;
    int acceptable = 0;
};

// Picks one node on each chain, starting from the two last ones. An empty chain returns the
// default placement: null nodes, not acceptable.
placement place_pair(incidence_entry* first, incidence_entry* second)
{
    placement p;
    std::vector<g_node*> ca = chain_of(first);
    std::vector<g_node*> cb = chain_of(second);
    if (ca.empty() || cb.empty())
        return p;
    p.a = ca.back();
    p.b = cb.back();
    if (p.a == p.b) {
        // Both chains end in the same node, so this search must succeed; it takes the earliest
        // shared one. Chains A, B, C and D, B, C meet at B, not C.
        for (g_node* n : ca)
            if (contains(cb, n)) {
                p.a = p.b = n;
                break;
            }
    } else {
        int moved = 0;
        // Moves a to the earliest node joined to b's chain end. Only if there is none does b move
        // instead, with a left at its own end.
        for (g_node* n : ca)
            if (n->find_joining_constraint(p.b, 1)) {
                p.a = n;
                moved = 1;
                break;
            }
        if (!moved)
            for (g_node* n : cb)
                if (n->find_joining_constraint(p.a, 1)) {
                    p.b = n;
                    break;
                }
    }
    // A shared node needs no joining constraint, so joining stays null here.
    if (p.a == p.b) {
        p.acceptable = 1;
        return p;
    }
    p.joining = p.a->find_joining_constraint(p.b, 1);
    auto loose = [](g_node* n) { return n->fixing == FIXING_FREE && !n->is_fixed_geometry(); };
    // A joined pair is refused if either node has a free radius; an unjoined pair needs both nodes
    // to be held, by their fixing or by fixed geometry.
    if (p.joining)
        p.acceptable = !p.a->has_free_radius() && !p.b->has_free_radius();
    else
        p.acceptable = !loose(p.a) && !loose(p.b);
    return p;
}

// Accepts null, as an acceptable placement may have no joining constraint. The clearing at the end
// uses the filter's own bit, so callers set their boundary marks again afterwards.
void handle_joining(d_node* c, traversal_filter& filter)
{
    if (!c)
        return;
    c->lower_status(5);
    c->traverse_ends(&filter, 0);
    c->clear_mark_region(filter.mark.bit());
}

}  // namespace

void g_node::spread_not_changed(int clear, g_node* other)
{
    not_changed_filter filter(clear);
    traverse(&filter, nullptr, 0);
    // The second walk shares the first one's filter and mark bit, so end_traversal comes only
    // after both.
    if (other) {
        other->traverse(&filter, nullptr, 0);
        other->clear_mark_region(filter.mark.bit());
    }
    end_traversal(&filter);
}

void g_node::spread_not_consistent_pair(g_node* other)
{
    not_consistent_filter filter;
    for (g_node* n : {this, other}) {
        if (!n)
            continue;
        n->mark_not_consistent();
        n->traverse(&filter, nullptr, 0);
        // Clears the bit before the next node's walk, which uses the same filter.
        n->clear_mark_region(filter.mark.bit());
    }
    filter.mark.release();
}

void g_node::spread_not_consistent()
{
    mark_not_consistent();
    if (incidence->active_count == 0)
        return;
    pointer_stack entries;
    for_each_active_entry(incidence.get(), [&](incidence_entry* e) { entries.push(e); });
    spread_not_consistent_from(entries);
}

// With two or three entries, acceptable placements become marked boundary nodes for the walks
// below. With any other count, or if a placement is refused, the walks run without a boundary.
void g_node::spread_not_consistent_from(pointer_stack& entries)
{
    not_consistent_filter filter;
    std::uint32_t bit = filter.mark.bit();
    std::vector<g_node*> remembered;
    auto entry_at = [&](int depth) {
        void* p = nullptr;
        entries.get(p, depth);
        return static_cast<incidence_entry*>(p);
    };
    int n = entries.count();
    if (n == 1) {
        if (g_node* far = entry_at(0)->other_node())
            far->mark_not_consistent();
    } else if (n == 2) {
        placement p = place_pair(entry_at(0), entry_at(1));
        if (p.acceptable) {
            p.a->marks |= bit;
            p.b->marks |= bit;
            handle_joining(p.joining, filter);
            remembered.push_back(p.a);
            remembered.push_back(p.b);
        }
    } else if (n == 3) {
        incidence_entry* e1 = entry_at(0);
        incidence_entry* e2 = entry_at(1);
        incidence_entry* e3 = entry_at(2);
        placement ca = place_pair(e3, e1);
        placement bc = place_pair(e2, e3);
        placement ab = place_pair(e1, e2);
        if (ca.acceptable && bc.acceptable && ab.acceptable) {
            // One node from each chain: ab.a from e1, ab.b from e2 and bc.b from e3. The placement
            // ca adds only its joining constraint.
            g_node* nodes[3] = {ab.a, ab.b, bc.b};
            for (const placement* p : {&ab, &bc, &ca}) {
                for (g_node* m : nodes)
                    m->marks |= bit;
                handle_joining(p->joining, filter);
            }
            remembered.assign(nodes, nodes + 3);
        }
    }
    for (int i = 0; i < n; ++i) {
        // Set again for each entry, since the previous round cleared the bit over its region.
        for (g_node* m : remembered)
            m->marks |= bit;
        if (g_node* own = entry_at(i)->node()) {
            own->traverse(&filter, nullptr, 0);
            own->clear_mark_region(bit);
        }
    }
    // Takes the bit off the boundary nodes before the mark is released, so none keeps it.
    for (g_node* m : remembered)
        m->marks &= ~bit;
    filter.mark.release();
}
