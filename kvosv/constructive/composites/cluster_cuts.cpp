// The waiting graph of the cluster merge and its cut into pieces: blocks at
// the articulation vertices, triconnected components at the separation
// pairs, and for each piece whether its cut may stand and which pair
// constraint it would carry.

#include "constructive/composites/cluster_cuts.h"

#include "constructive/composites/triconnected_components.h"
#include "interface/zem_codes.h"
#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_mark.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace {

// A set holding a fixed member stands where that member holds it: it is
// ground, like fixed geometry, not a free cluster to be cut off and fitted.
int is_free_geometry(g_node* g)
{
    return g->fixing == FIXING_FREE && !g->is_not_geometry() && !g->is_fixed_geometry();
}

// Calls f(entry) for every entry of g, and of its members when g is a set.
template <class F>
void for_each_node_entry(g_node* g, F f)
{
    for_each_active_entry(g->incidence.get(), f);
    if (g_node_list* members = g->member_list())
        members->for_each([&](node_link* n) { for_each_active_entry(static_cast<g_node*>(n)->incidence.get(), f); });
}

// An entry the graph follows at all: not an equal-radius relation, not an
// edge between members of one set, a constraint still in the analysis, a
// protected constraint only when it joins simple ends, and a far end that is
// not hidden.
d_node* usable_d_node(incidence_entry* e)
{
    if (!e->constraint || !e->partner || e->partner->hidden)
        return nullptr;
    d_node* d = e->constraint->as_d_node();
    if (!d || d->d_type == ZEM_EQUAL_RADIUS || d->status == 0 || d->joins_set_members())
        return nullptr;
    if (d->is_protected() && !d->both_ends_simple())
        return nullptr;
    return d;
}

struct vertex_record {
    g_node* node = nullptr;
    int holds_fixed = 0;
};

struct arc_record {
    int from = 0;
    int to = 0;
    incidence_entry* entry = nullptr;  // null for ground arcs
};

// Pointers to ints, by open addressing in one array of slots, each key
// beside its value: the waiting graph looks up a node's vertex for every
// entry it walks (and whether it has followed a constraint, where the order
// of its walk does not tell), and builds anew on each pass.
template <class T>
class pointer_table {
public:
    // The value kept for p, and whether p was new: a new p keeps value.
    std::pair<int, int> insert(const T* p, int value)
    {
        if (2 * (filled.size() + 1) > slots.size())
            grow(slots.size() < 32 ? 64 : 2 * slots.size());
        std::size_t i = slot_of(p);
        while (slots[i].key && slots[i].key != p)
            i = (i + 1) & (slots.size() - 1);
        if (slots[i].key)
            return {slots[i].value, 0};
        slots[i] = {p, value};
        filled.push_back(i);
        return {value, 1};
    }
    // Forgets every key, in time of the keys held; the room stays.
    void clear()
    {
        for (std::size_t i : filled)
            slots[i].key = nullptr;
        filled.clear();
    }
    // Room for count keys without growing.
    void reserve(std::size_t count)
    {
        std::size_t size = slots.size() < 32 ? 64 : slots.size();
        while (2 * count > size)
            size *= 2;
        if (size > slots.size())
            grow(size);
    }
    // The value kept for p, or -1.
    int find(const T* p) const
    {
        if (slots.empty())
            return -1;
        std::size_t i = slot_of(p);
        while (slots[i].key && slots[i].key != p)
            i = (i + 1) & (slots.size() - 1);
        return slots[i].key ? slots[i].value : -1;
    }

private:
    struct slot {
        const T* key = nullptr;
        int value = 0;
    };

    std::size_t slot_of(const T* p) const
    {
        const std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)) * 0x9e3779b97f4a7c15ull;
        return static_cast<std::size_t>(h >> (64 - bits));
    }
    // Rehashes the keys into size slots (a power of two).
    void grow(std::size_t size)
    {
        std::vector<slot> old_slots(size);
        std::vector<std::size_t> old_filled;
        old_slots.swap(slots);
        old_filled.swap(filled);
        filled.reserve(old_filled.size());
        bits = 0;
        while ((std::size_t{1} << bits) < slots.size())
            ++bits;
        for (std::size_t i : old_filled)
            insert(old_slots[i].key, old_slots[i].value);
    }

    std::vector<slot> slots;
    // The slots holding keys, in the order they were taken.
    std::vector<std::size_t> filled;
    int bits = 0;
};

// A node of a waiting graph's group and the range of its entries the graph
// follows beyond the group (taken while the group was gathered).
struct member_record {
    g_node* node = nullptr;
    int entries_begin = 0;
    int entries_end = 0;
    int next = -1;  // the next node of the group
};

// An entry a group's node has beyond the group, read where the group is
// gathered: its constraint, its far node, whether the constraint is an arc of
// the graph's mode and whether the far entry sits in a list the walk reads.
struct outer_entry {
    incidence_entry* entry = nullptr;
    d_node* constraint = nullptr;
    g_node* far = nullptr;
    int edge = 0;
    int far_walked = 0;
};

// A vertex's group: its first and last node, their number, and the last one
// walked (-1 none).
struct group_record {
    int first = -1;
    int last = -1;
    int count = 0;
    int walked = -1;
};

// What a waiting graph keeps only while it is built and read: the tables of
// the nodes and constraints it has met, its groups and their entries. The
// graphs of one pass built one after the other share one, which keeps its
// room from part to part.
struct walk_space {
    pointer_table<g_node> vertex_index;
    pointer_table<constraint_node> seen_constraints;
    std::vector<member_record> members;
    std::vector<outer_entry> outer_entries;
    std::vector<group_record> groups;
    std::vector<g_node*> rigid_stack;

    void clear()
    {
        vertex_index.clear();
        seen_constraints.clear();
        members.clear();
        outer_entries.clear();
        groups.clear();
        rigid_stack.clear();
    }
    // Room for a part of about nodes nodes.
    void reserve(std::size_t nodes)
    {
        vertex_index.reserve(nodes);
        members.reserve(nodes);
        outer_entries.reserve(4 * nodes);
        groups.reserve(nodes);
    }
};

// The nodes the walks of one plan marked (with a mark of 0, every node
// reached, each time), and how many of them are on the waiting list: once
// all of it is marked, no waiting node is left to start from.
struct walk_marks {
    std::vector<g_node*> nodes;
    const node_list* waiting = nullptr;
    std::size_t waiting_marked = 0;

    void take(g_node* n, std::uint32_t bit)
    {
        if (n->marks & bit)
            return;
        n->marks |= bit;
        nodes.push_back(n);
        if (waiting && n->list() == waiting)
            ++waiting_marked;
    }
};

class waiting_graph {
public:
    // With shared, the graph builds in that space (cleared first) and reads
    // its groups from it until another graph builds there.
    waiting_graph(int mode_, std::uint32_t mark_, walk_space* shared = nullptr)
        : mode(mode_), mark(mark_), space(shared ? *shared : own)
    {
        space.clear();
    }
    waiting_graph(const waiting_graph&) = delete;
    waiting_graph& operator=(const waiting_graph&) = delete;

    // The connected part around start, every node reached marked.
    void build(g_node* start, walk_marks& marked)
    {
        grounded = !is_free_geometry(start) ? 1 : 0;
        if (grounded) {
            add_vertex({});
            add_vertex({});
            arcs.push_back({0, 1, nullptr});
        }
        std::vector<int> pending{vertex_of(start, marked)};
        while (!pending.empty()) {
            const int v = pending.back();
            pending.pop_back();
            // The class vertex grows while the walk goes on: its nodes are
            // walked in the order they joined it, each once.
            for (;;) {
                group_record& group = groups[static_cast<std::size_t>(v)];
                const int k = group.walked < 0 ? group.first : members[static_cast<std::size_t>(group.walked)].next;
                if (k < 0)
                    break;
                group.walked = k;
                const member_record m = members[static_cast<std::size_t>(k)];
                for (int i = m.entries_begin; i < m.entries_end; ++i) {
                    // A copy: a new vertex's entries are added to the list.
                    const outer_entry o = outer_entries[static_cast<std::size_t>(i)];
                    if (!o.edge)
                        continue;
                    g_node* const far = o.far;
                    // A constraint is followed from the end walked first.
                    // Without a class vertex every group is walked whole,
                    // one after the other, so a far end in a group already
                    // walked (another than this one) has met it there, when
                    // its entry sits in a list the walk reads: the own list
                    // of the far node or of one of its members. Other
                    // constraints are told by the table of those met.
                    int known = -1;
                    if (special_label == 0 && o.far_walked) {
                        if (!far)
                            continue;
                        known = vertex_index.find(far);
                        if (known >= 0 && known != v && groups[static_cast<std::size_t>(known)].walked >= 0)
                            continue;
                    } else if (!seen_constraints.insert(o.constraint, 0).second || !far) {
                        continue;
                    }
                    const std::size_t before = vertices.size();
                    const int grown = group_size(special_vertex);
                    const int w = known >= 0 ? known : vertex_of(far, marked);
                    if (vertices.size() != before || (w == special_vertex && group_size(w) != grown))
                        pending.push_back(w);
                    if (w == v)
                        continue;
                    arcs.push_back({v, w, o.entry});
                }
            }
        }
    }

    // A constraint still in the analysis is an arc unless it is directional
    // and the mode is 1; with note_directional set, meeting a directional
    // one notes that the graph of the other mode would differ.
    int is_edge(d_node* d)
    {
        if (d->status == 0)
            return 0;
        if (mode == 0 && !note_directional)
            return 1;
        const int directional = d->is_directional();
        if (directional)
            met_directional = 1;
        return mode == 0 || !directional;
    }

    // The number of nodes of vertex v's group (0 for none).
    int group_size(int v) const { return v < 0 ? 0 : groups[static_cast<std::size_t>(v)].count; }
    // Calls f(node) for each node of vertex v's group, in joining order.
    template <class F>
    void for_each_group_node(int v, F f) const
    {
        for (int k = groups[static_cast<std::size_t>(v)].first; k >= 0; k = members[static_cast<std::size_t>(k)].next)
            f(members[static_cast<std::size_t>(k)].node);
    }
    // Calls f(node) for each node of every group.
    template <class F>
    void for_each_node(F f) const
    {
        for (const member_record& m : members)
            f(m.node);
    }
    // The vertex of g, -1 when the graph did not reach it.
    int vertex_of_node(const g_node* g) const { return vertex_index.find(g); }

    // With a nonzero label, the lines of that parallel label are one vertex
    // (the class vertex), as one direction holds them all.
    int special_label = 0;
    int special_vertex = -1;

    std::vector<vertex_record> vertices;
    std::vector<arc_record> arcs;
    int grounded = 0;
    int note_directional = 0;
    int met_directional = 0;

private:
    // Whether the walk reads the entry where it sits: in the own incidence
    // list of its node (a set's member lists are read with the set).
    static int walked_list(const incidence_entry* e)
    {
        const incidence_list* list = e->owner_list();
        return list && list->owner && list == list->owner->incidence.get();
    }

    void add_vertex(vertex_record r)
    {
        vertices.push_back(r);
        groups.emplace_back();
    }

    // The vertex of g's rigid group, made (with its ground arcs) when new.
    int vertex_of(g_node* g, walk_marks& marked)
    {
        if (const int found = vertex_index.find(g); found >= 0)
            return found;
        const int special = special_label != 0 && g->kind() == ZEM_LINE && g->parallel_label == special_label;
        int v = special ? special_vertex : -1;
        const int made = v < 0;
        if (made) {
            v = static_cast<int>(vertices.size());
            add_vertex({g, 0});
            if (special)
                special_vertex = v;
        }
        const std::size_t uv = static_cast<std::size_t>(v);
        const int held_fixed = made ? 0 : vertices[uv].holds_fixed;
        rigid_stack.clear();
        rigid_stack.push_back(g);
        vertex_index.insert(g, v);
        while (!rigid_stack.empty()) {
            g_node* n = rigid_stack.back();
            rigid_stack.pop_back();
            marked.take(n, mark);
            const int k = static_cast<int>(members.size());
            members.push_back({n, static_cast<int>(outer_entries.size()), 0, -1});
            group_record& group = groups[uv];
            if (group.last < 0)
                group.first = k;
            else
                members[static_cast<std::size_t>(group.last)].next = k;
            group.last = k;
            ++group.count;
            if (n->fixing != FIXING_FREE || n->is_fixed_geometry())
                vertices[uv].holds_fixed = 1;
            for_each_node_entry(n, [&](incidence_entry* e) {
                d_node* d = usable_d_node(e);
                if (!d)
                    return;
                if (d->both_ends_simple() != 1) {
                    // Read here beside the entry's other tests, once: every
                    // entry kept is walked, and the graph does not change
                    // while it is built.
                    outer_entries.push_back({e, d, e->partner->node(), is_edge(d), walked_list(e->partner)});
                    return;
                }
                g_node* far = e->partner->node();
                if (far && vertex_index.insert(far, v).second)
                    rigid_stack.push_back(far);
            });
            members[static_cast<std::size_t>(k)].entries_end = static_cast<int>(outer_entries.size());
        }
        if (!held_fixed && grounded && vertices[uv].holds_fixed) {
            arcs.push_back({v, 0, nullptr});
            arcs.push_back({v, 1, nullptr});
        }
        return v;
    }

    int mode;
    std::uint32_t mark;
    walk_space own;
    walk_space& space;
    pointer_table<g_node>& vertex_index = space.vertex_index;
    pointer_table<constraint_node>& seen_constraints = space.seen_constraints;
    std::vector<member_record>& members = space.members;
    std::vector<outer_entry>& outer_entries = space.outer_entries;
    std::vector<group_record>& groups = space.groups;
    std::vector<g_node*>& rigid_stack = space.rigid_stack;
};

// One piece while the decomposition is read: global vertices and arcs, the
// virtual arcs it shares with its neighbours.
struct piece_work {
    int type = 0;
    std::vector<int> arcs;       // real arcs (indices into the graph's arcs)
    std::vector<int> virtuals;   // virtual arc ids
    int parent_virtual = -1;     // the virtual arc towards the root piece
    int depth = 0;
    int absorbed_into = -1;
};

class cut_planner {
public:
    cut_planner(waiting_graph& g_, int mode_) : g(g_), mode(mode_) {}

    void run(cluster_decomposition& out)
    {
        if (cut(out))
            decide(out);
    }

    // The graph cut into its pieces, which do not depend on the mode; 0
    // when there are none to decide on.
    int cut(cluster_decomposition& out)
    {
        const int n = static_cast<int>(g.vertices.size());
        out.vertex_count = n;
        out.arc_count = static_cast<int>(g.arcs.size());
        out.grounded = g.grounded;
        if (n < 2 || g.arcs.empty())
            return 0;
        std::vector<std::pair<int, int>> edges(g.arcs.size());
        for (std::size_t i = 0; i < g.arcs.size(); ++i)
            edges[i] = {g.arcs[i].from, g.arcs[i].to};
        graph_blocks blocks;
        if (!blocks.decompose(n, edges))
            return 0;
        local_of.assign(static_cast<std::size_t>(n), -1);
        order_blocks(blocks);
        for (int b : block_order)
            cut_block(blocks.blocks[static_cast<std::size_t>(b)], block_attach[static_cast<std::size_t>(b)],
                      b == root_block);
        return 1;
    }

    // Which pieces the mode accepts (the others folded into their
    // neighbours), into out.
    void decide(cluster_decomposition& out, int mode_)
    {
        mode = mode_;
        decide(out);
    }

private:
    // Blocks in breadth-first order from the root vertex; each block's
    // attach vertex is the one nearest the root.
    void order_blocks(const graph_blocks& blocks)
    {
        const std::size_t nb = blocks.blocks.size();
        const std::size_t n = g.vertices.size();
        // Each block's vertices in increasing order, and the blocks at each
        // vertex in block order, each kind in one array (the blocks at each
        // vertex are read off the blocks' vertices as met, and the vertices
        // then put in order by walking the vertices upwards).
        std::vector<int> vertex_at(nb + 1, 0);
        std::vector<int> vertices;
        vertices.reserve(2 * g.arcs.size());
        std::vector<int> stamp(n, -1);
        std::vector<int> block_at(n + 1, 0);
        for (std::size_t b = 0; b < nb; ++b) {
            for (int e : blocks.blocks[b])
                for (int v : {g.arcs[static_cast<std::size_t>(e)].from, g.arcs[static_cast<std::size_t>(e)].to})
                    if (stamp[static_cast<std::size_t>(v)] != static_cast<int>(b)) {
                        stamp[static_cast<std::size_t>(v)] = static_cast<int>(b);
                        vertices.push_back(v);
                        ++block_at[static_cast<std::size_t>(v) + 1];
                    }
            vertex_at[b + 1] = static_cast<int>(vertices.size());
            if (std::find(blocks.blocks[b].begin(), blocks.blocks[b].end(), 0) != blocks.blocks[b].end())
                root_block = static_cast<int>(b);
        }
        std::partial_sum(block_at.begin(), block_at.end(), block_at.begin());
        std::vector<int> blocks_at(vertices.size());
        {
            std::vector<int> fill(block_at.begin(), block_at.end() - 1);
            for (std::size_t b = 0; b < nb; ++b)
                for (int i = vertex_at[b]; i < vertex_at[b + 1]; ++i) {
                    int& at = fill[static_cast<std::size_t>(vertices[static_cast<std::size_t>(i)])];
                    blocks_at[static_cast<std::size_t>(at++)] = static_cast<int>(b);
                }
            std::vector<int> next_of(vertex_at.begin(), vertex_at.end() - 1);
            for (std::size_t v = 0; v < n; ++v)
                for (int j = block_at[v]; j < block_at[v + 1]; ++j)
                    vertices[static_cast<std::size_t>(next_of[static_cast<std::size_t>(blocks_at[static_cast<std::size_t>(j)])]++)] =
                        static_cast<int>(v);
        }
        block_attach.assign(nb, -1);
        std::vector<char> seen_block(nb, 0);
        std::vector<char> seen_vertex(n, 0);
        std::vector<int> queue{0};
        queue.reserve(n);
        seen_vertex[0] = 1;
        std::vector<int> order;
        order.reserve(nb);
        for (std::size_t i = 0; i < queue.size(); ++i) {
            const int v = queue[i];
            const auto at = blocks_at.begin() + block_at[static_cast<std::size_t>(v)];
            const auto at_end = blocks_at.begin() + block_at[static_cast<std::size_t>(v) + 1];
            // The root block first among the blocks at the root.
            if (const auto r = std::find(at, at_end, root_block); r != at_end)
                std::rotate(at, r, r + 1);
            for (auto it = at; it != at_end; ++it) {
                const int b = *it;
                if (seen_block[static_cast<std::size_t>(b)])
                    continue;
                seen_block[static_cast<std::size_t>(b)] = 1;
                block_attach[static_cast<std::size_t>(b)] = v;
                order.push_back(b);
                const std::size_t ub = static_cast<std::size_t>(b);
                for (int k = vertex_at[ub]; k < vertex_at[ub + 1]; ++k) {
                    const int w = vertices[static_cast<std::size_t>(k)];
                    if (!seen_vertex[static_cast<std::size_t>(w)]) {
                        seen_vertex[static_cast<std::size_t>(w)] = 1;
                        queue.push_back(w);
                    }
                }
            }
        }
        block_order.assign(order.rbegin(), order.rend());
    }

    // The block's triconnected pieces, deeper ones first; the piece at the
    // attach vertex is the block's single cut (or the root piece).
    void cut_block(const std::vector<int>& block_arcs, int attach, int is_root)
    {
        // The block's vertices numbered in the order its arcs meet them.
        std::vector<int> global;
        std::vector<std::pair<int, int>> edges(block_arcs.size());
        for (int e : block_arcs)
            for (int v : {g.arcs[static_cast<std::size_t>(e)].from, g.arcs[static_cast<std::size_t>(e)].to})
                if (local_of[static_cast<std::size_t>(v)] < 0) {
                    local_of[static_cast<std::size_t>(v)] = static_cast<int>(global.size());
                    global.push_back(v);
                }
        for (std::size_t i = 0; i < block_arcs.size(); ++i) {
            const arc_record& a = g.arcs[static_cast<std::size_t>(block_arcs[i])];
            edges[i] = {local_of[static_cast<std::size_t>(a.from)], local_of[static_cast<std::size_t>(a.to)]};
        }
        const int attach_local = std::max(local_of[static_cast<std::size_t>(attach)], 0);
        for (int v : global)
            local_of[static_cast<std::size_t>(v)] = -1;
        const int m = static_cast<int>(edges.size());
        std::vector<piece_work> made;
        triconnected_components t;
        int root_piece = 0;
        if (global.size() >= 3 && t.decompose(static_cast<int>(global.size()), edges)) {
            made.reserve(t.components.size());
            for (const split_component& c : t.components) {
                piece_work p;
                p.type = c.kind;
                p.arcs.reserve(c.edges.size());
                for (int e : c.edges) {
                    if (e < m)
                        p.arcs.push_back(block_arcs[static_cast<std::size_t>(e)]);
                    else
                        p.virtuals.push_back(e);
                }
                made.push_back(std::move(p));
            }
            // The root piece holds the first arc at the attach vertex.
            int first_arc = -1;
            for (int i = 0; i < m && first_arc < 0; ++i)
                if (edges[static_cast<std::size_t>(i)].first == attach_local ||
                    edges[static_cast<std::size_t>(i)].second == attach_local)
                    first_arc = block_arcs[static_cast<std::size_t>(i)];
            for (std::size_t i = 0; i < made.size(); ++i)
                if (std::find(made[i].arcs.begin(), made[i].arcs.end(), first_arc) != made[i].arcs.end())
                    root_piece = static_cast<int>(i);
        } else {
            piece_work p;
            p.type = cluster_piece::bond;
            p.arcs = block_arcs;
            made.push_back(std::move(p));
        }
        // The piece tree through the shared virtual arcs, from the root
        // piece; the pieces holding each virtual arc in piece order.
        const std::size_t um = static_cast<std::size_t>(m);
        const std::size_t virtual_count = t.ends.size() > um ? t.ends.size() - um : 0;
        std::vector<int> holder_at(virtual_count + 1, 0);
        for (const piece_work& p : made)
            for (int v : p.virtuals)
                ++holder_at[static_cast<std::size_t>(v - m) + 1];
        std::partial_sum(holder_at.begin(), holder_at.end(), holder_at.begin());
        std::vector<int> holders(static_cast<std::size_t>(holder_at.back()));
        {
            std::vector<int> fill(holder_at.begin(), holder_at.end() - 1);
            for (std::size_t i = 0; i < made.size(); ++i)
                for (int v : made[i].virtuals)
                    holders[static_cast<std::size_t>(fill[static_cast<std::size_t>(v - m)]++)] = static_cast<int>(i);
        }
        std::vector<int> parent_piece(made.size(), 0);
        std::vector<char> seen(made.size(), 0);
        std::vector<int> queue{root_piece};
        queue.reserve(made.size());
        seen[static_cast<std::size_t>(root_piece)] = 1;
        for (std::size_t i = 0; i < queue.size(); ++i) {
            const int k = queue[i];
            for (int v : made[static_cast<std::size_t>(k)].virtuals) {
                const std::size_t uv = static_cast<std::size_t>(v - m);
                for (int j = holder_at[uv]; j < holder_at[uv + 1]; ++j) {
                    const int h = holders[static_cast<std::size_t>(j)];
                    if (!seen[static_cast<std::size_t>(h)]) {
                        seen[static_cast<std::size_t>(h)] = 1;
                        made[static_cast<std::size_t>(h)].parent_virtual = v;
                        made[static_cast<std::size_t>(h)].depth = made[static_cast<std::size_t>(k)].depth + 1;
                        parent_piece[static_cast<std::size_t>(h)] = k;
                        queue.push_back(h);
                    }
                }
            }
        }
        const int base = static_cast<int>(pieces.size());
        std::vector<int> made_slot(made.size(), 0);
        for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
            piece_work& p = made[static_cast<std::size_t>(*it)];
            cluster_piece c;
            c.type = p.type;
            c.entries.reserve(p.arcs.size());
            for (int a : p.arcs)
                if (incidence_entry* e = g.arcs[static_cast<std::size_t>(a)].entry)
                    c.entries.push_back(e);
            real_arcs.push_back(std::move(p.arcs));
            if (*it == root_piece) {
                c.piece_class = is_root ? cluster_piece::root : cluster_piece::single_cut;
                c.first = g.vertices[static_cast<std::size_t>(attach)].node;
                c.neighbour = is_root ? -1 : -2;  // the block's parent piece, filled below
                cut_vertex.push_back(attach);
            } else {
                const auto& ends = t.ends[static_cast<std::size_t>(p.parent_virtual)];
                c.piece_class = cluster_piece::pair_cut;
                c.first = g.vertices[static_cast<std::size_t>(global[static_cast<std::size_t>(ends.first)])].node;
                c.second = g.vertices[static_cast<std::size_t>(global[static_cast<std::size_t>(ends.second)])].node;
                cut_vertex.push_back(global[static_cast<std::size_t>(ends.first)]);
                // The parent's place in made for now.
                c.neighbour = parent_piece[static_cast<std::size_t>(*it)];
            }
            made_slot[static_cast<std::size_t>(*it)] = static_cast<int>(pieces.size());
            pieces.push_back(std::move(c));
        }
        // Pieces were numbered by their place in made; bring the neighbour
        // numbers to the making order.
        for (int i = base; i < static_cast<int>(pieces.size()); ++i)
            if (pieces[static_cast<std::size_t>(i)].piece_class == cluster_piece::pair_cut)
                pieces[static_cast<std::size_t>(i)].neighbour =
                    made_slot[static_cast<std::size_t>(pieces[static_cast<std::size_t>(i)].neighbour)];
    }

    // The pair constraint of a pair cut between u and w.
    int pair_code(int k, g_node* u, g_node* w)
    {
        g_node* q = u->representative();
        g_node* s = w->representative();
        if (q && s && q->fixing != FIXING_FREE && s->fixing != FIXING_FREE) {
            int code = -1;
            for_each_active_entry(q->incidence.get(), [&](incidence_entry* e) {
                d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
                if (code < 0 && d && d->is_protected() && d->status != 4 && e->partner && e->partner->node() == s)
                    code = d->d_type;
            });
            if (code >= 0)
                return code;
        }
        if (u->kind() == ZEM_LINE && w->kind() == ZEM_LINE)
            return u->perpendicular_labels(w) ? ZEM_PERPENDICULAR : ZEM_ANGLE;
        auto point_like = [](g_node* x) { return x->kind() == 0 || x->kind() == 2 || x->kind() == 6; };
        if (mode != 0 && point_like(u) && point_like(w))
            return 18;
        for (int piece : {k, pieces[static_cast<std::size_t>(k)].neighbour}) {
            if (piece < 0)
                continue;
            const auto& arcs = real_arcs[static_cast<std::size_t>(piece)];
            if (arcs.size() != 1 || !g.arcs[static_cast<std::size_t>(arcs[0])].entry)
                continue;
            incidence_entry* e = g.arcs[static_cast<std::size_t>(arcs[0])].entry;
            g_node* a = e->node();
            g_node* b = e->partner->node();
            if (!((a->same_kind_and_label2(u) && b->same_kind_and_label2(w)) ||
                  (a->same_kind_and_label2(w) && b->same_kind_and_label2(u))))
                continue;
            const int circle_point = (a->kind() == 2 && b->kind() == 0) || (a->kind() == 0 && b->kind() == 2);
            return e->constraint->d_type == ZEM_COINCIDENT && !circle_point ? ZEM_COINCIDENT : 0;
        }
        return 0;
    }

    // Folds piece k into its neighbour: the neighbour takes its arcs.
    void fold(int k)
    {
        cluster_piece& p = pieces[static_cast<std::size_t>(k)];
        int n = p.neighbour;
        while (n >= 0 && absorbed[static_cast<std::size_t>(n)] >= 0)
            n = absorbed[static_cast<std::size_t>(n)];
        if (n < 0)
            return;
        cluster_piece& into = pieces[static_cast<std::size_t>(n)];
        into.entries.insert(into.entries.end(), p.entries.begin(), p.entries.end());
        auto& arcs = real_arcs[static_cast<std::size_t>(n)];
        arcs.insert(arcs.end(), real_arcs[static_cast<std::size_t>(k)].begin(),
                    real_arcs[static_cast<std::size_t>(k)].end());
        if (into.type != p.type)
            into.type = cluster_piece::triconnected;
        absorbed[static_cast<std::size_t>(k)] = n;
        p.entries.clear();
    }

    void decide(cluster_decomposition& out)
    {
        // A single cut's neighbour: the first piece after it (of the parent
        // block, made later) with an arc at its attach vertex; the pieces
        // at each vertex are listed in making order.
        std::vector<int> piece_at(g.vertices.size() + 1, 0);
        std::vector<int> last_piece(g.vertices.size(), -1);
        auto each_piece_vertex = [&](auto f) {
            std::fill(last_piece.begin(), last_piece.end(), -1);
            for (std::size_t j = 0; j < pieces.size(); ++j)
                for (int a : real_arcs[j])
                    for (int v : {g.arcs[static_cast<std::size_t>(a)].from, g.arcs[static_cast<std::size_t>(a)].to})
                        if (last_piece[static_cast<std::size_t>(v)] != static_cast<int>(j)) {
                            last_piece[static_cast<std::size_t>(v)] = static_cast<int>(j);
                            f(static_cast<std::size_t>(v), static_cast<int>(j));
                        }
        };
        each_piece_vertex([&](std::size_t v, int) { ++piece_at[v + 1]; });
        std::partial_sum(piece_at.begin(), piece_at.end(), piece_at.begin());
        std::vector<int> pieces_at(static_cast<std::size_t>(piece_at.back()));
        {
            std::vector<int> fill(piece_at.begin(), piece_at.end() - 1);
            each_piece_vertex([&](std::size_t v, int j) { pieces_at[static_cast<std::size_t>(fill[v]++)] = j; });
        }
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            if (pieces[k].neighbour != -2)
                continue;
            pieces[k].neighbour = -1;
            const std::size_t v = static_cast<std::size_t>(cut_vertex[k]);
            const auto at_end = pieces_at.begin() + piece_at[v + 1];
            const auto next = std::upper_bound(pieces_at.begin() + piece_at[v], at_end, static_cast<int>(k));
            if (next != at_end)
                pieces[k].neighbour = *next;
        }
        absorbed.assign(pieces.size(), -1);
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            cluster_piece& p = pieces[k];
            if (p.piece_class == cluster_piece::root)
                continue;
            if (p.piece_class == cluster_piece::single_cut) {
                // The ground vertices stand for no node: a cut there is no cut.
                p.accepted = p.first && p.first->can_merge_single(mode) ? 1 : 0;
            } else if (!p.first || !p.second || !g_node::can_merge_with(p.first, p.second, mode, 0)) {
                p.accepted = 0;
            } else {
                p.accepted = 1;
                p.first_mergeable = p.first->can_merge(mode);
                p.second_mergeable = p.second->can_merge(mode);
                p.pair_code = pair_code(static_cast<int>(k), p.first, p.second);
            }
            if (!p.accepted)
                fold(static_cast<int>(k));
        }
        out.pieces = std::move(pieces);
    }

    waiting_graph& g;
    int mode;
    std::vector<int> block_order;
    std::vector<int> block_attach;
    int root_block = 0;
    std::vector<cluster_piece> pieces;
    std::vector<std::vector<int>> real_arcs;
    std::vector<int> cut_vertex;
    std::vector<int> absorbed;
    // A graph vertex's number in the block being cut (-1 outside it).
    std::vector<int> local_of;
};

}  // namespace

namespace {

// A waiting node with whether it is geometry and whether it is free
// geometry, which no plan changes.
struct waiting_node {
    g_node* node = nullptr;
    int geometry = 0;
    int free = 0;
};

// The waiting list in its order, each node read once.
std::vector<waiting_node> read_waiting(g_node_list& waiting)
{
    std::vector<waiting_node> nodes;
    waiting.for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        // is_free_geometry, with the kind read once.
        const int geometry = g->is_not_geometry() ? 0 : 1;
        nodes.push_back({g, geometry, geometry && g->fixing == FIXING_FREE && !g->is_fixed_geometry()});
    });
    return nodes;
}

int any_free(const std::vector<waiting_node>& nodes)
{
    return std::any_of(nodes.begin(), nodes.end(), [](const waiting_node& n) { return n.free; });
}


}  // namespace

int has_free_waiting_geometry(g_node_list& waiting)
{
    // The walk stops at the first free node (most waiting nodes are).
    node_link* n = waiting.first();
    if (!n)
        return 0;
    node_link* const last = waiting.last();
    for (;; n = n->next()) {
        if (is_free_geometry(static_cast<g_node*>(n)))
            return 1;
        if (n == last)
            return 0;
    }
}

namespace {

// Runs plan(g, mark, marked) from every waiting node not yet reached (the
// nodes that are not free first, then all of them, in list order) under one
// mark, released at the end. Answers the sum of plan's answers.
template <class F>
int plan_over_waiting(const g_node_list& waiting, const std::vector<waiting_node>& nodes, F plan)
{
    if (!any_free(nodes))
        return 0;
    node_mark m;
    if (!m.held())
        return 0;
    walk_marks marked;
    marked.nodes.reserve(nodes.size());
    marked.waiting = &waiting;
    int accepted = 0;
    for (const int free_too : {0, 1})
        for (const waiting_node& n : nodes) {
            if (marked.waiting_marked == nodes.size())
                break;
            if ((free_too || !n.free) && n.geometry && !(n.node->marks & m.bit()))
                accepted += plan(n.node, m.bit(), marked);
        }
    for (g_node* g : marked.nodes)
        g->marks &= ~m.bit();
    m.release();
    return accepted;
}

}  // namespace

// A part's waiting graph, its decomposition without pieces (start, ground
// and counts) and its planner holding the pieces before decide (none when
// the graph has no pieces).
struct kept_cluster_plans::part {
    std::unique_ptr<waiting_graph> graph;
    cluster_decomposition head;
    std::unique_ptr<cut_planner> planner;
};

kept_cluster_plans::kept_cluster_plans() = default;
kept_cluster_plans::~kept_cluster_plans() = default;

void kept_cluster_plans::clear()
{
    mode = -1;
    usable = 0;
    parts.clear();
}

int is_vertex_by_itself(g_node* n)
{
    if (!n || n->member_list())
        return 0;
    int joined = 0;
    for_each_active_entry(n->incidence.get(), [&](incidence_entry* e) {
        if (d_node* d = usable_d_node(e); d && d->both_ends_simple() == 1)
            joined = 1;
    });
    return !joined;
}

int plan_cluster_cuts(g_node_list& waiting, int mode, std::vector<cluster_decomposition>& out,
                      kept_cluster_plans* kept)
{
    auto accepted_of = [](const cluster_decomposition& d) {
        int accepted = 0;
        for (const cluster_piece& p : d.pieces)
            accepted += p.accepted;
        return accepted;
    };
    if (kept && kept->usable && kept->mode != mode) {
        // The same graphs for this mode: only the pieces are decided anew.
        int accepted = 0;
        for (const std::unique_ptr<kept_cluster_plans::part>& part : kept->parts) {
            cluster_decomposition d = part->head;
            if (part->planner)
                part->planner->decide(d, mode);
            accepted += accepted_of(d);
            out.push_back(std::move(d));
        }
        kept->clear();
        return accepted;
    }
    if (kept) {
        kept->clear();
        kept->mode = mode;
        kept->usable = 1;
    }
    // The graphs are read only by their planners, which take their
    // vertices and arcs: one space serves them all, with room for the
    // whole list at first.
    const std::vector<waiting_node> nodes = read_waiting(waiting);
    walk_space space;
    space.reserve(nodes.size());
    const int accepted = plan_over_waiting(waiting, nodes, [&](g_node* g, std::uint32_t mark, walk_marks& marked) {
        auto graph = std::make_unique<waiting_graph>(mode, mark, &space);
        graph->note_directional = kept != nullptr;
        graph->build(g, marked);
        cluster_decomposition d;
        d.start = g;
        cut_planner planner(*graph, mode);
        const int has_pieces = planner.cut(d);
        if (kept) {
            auto part = std::make_unique<kept_cluster_plans::part>();
            part->head = d;
            if (has_pieces)
                part->planner = std::make_unique<cut_planner>(planner);
            if (graph->met_directional)
                kept->usable = 0;
            part->graph = std::move(graph);
            kept->parts.push_back(std::move(part));
        }
        if (has_pieces)
            planner.decide(d, mode);
        const int part_accepted = accepted_of(d);
        out.push_back(std::move(d));
        return part_accepted;
    });
    // No part walked (no free geometry, or no mark to walk with): nothing
    // to decide again.
    if (kept && kept->parts.empty())
        kept->clear();
    return accepted;
}

namespace {

// Whether two lines of one parallel label may lie in one connected part of
// the waiting graph. The walk from the waiting geometry follows every
// constraint a waiting graph follows and more (each one still in the
// analysis whose far end is not hidden), so the nodes of every part are
// among those it reaches: when no two of them are lines of one label, no
// part holds a class. Answers 0 as well where the class passes would not
// walk at all (no free geometry, no mark to walk with).
int may_hold_parallel_class(const std::vector<waiting_node>& nodes)
{
    if (!any_free(nodes))
        return 0;
    node_mark m;
    if (!m.held())
        return 0;
    const std::uint32_t bit = m.bit();
    std::vector<g_node*> reached;
    auto reach = [&](g_node* g) {
        if (!(g->marks & bit)) {
            g->marks |= bit;
            reached.push_back(g);
        }
    };
    for (const waiting_node& n : nodes)
        if (n.geometry)
            reach(n.node);
    std::vector<int> labels;
    int shared = 0;
    for (std::size_t i = 0; i < reached.size() && !shared; ++i) {
        g_node* n = reached[i];
        if (n->kind() == ZEM_LINE && n->parallel_label != 0) {
            if (std::find(labels.begin(), labels.end(), n->parallel_label) != labels.end())
                shared = 1;
            labels.push_back(n->parallel_label);
        }
        for_each_node_entry(n, [&](incidence_entry* e) {
            if (!e->constraint || !e->partner || e->partner->hidden)
                return;
            d_node* d = e->constraint->as_d_node();
            if (!d || d->status == 0)
                return;
            if (g_node* far = e->partner->node())
                reach(far);
        });
    }
    for (g_node* g : reached)
        g->marks &= ~bit;
    m.release();
    return shared;
}

// The parallel labels that two or more lines of the part carry.
std::vector<int> class_labels(const waiting_graph& part)
{
    std::map<int, int> lines_of;
    part.for_each_node([&](g_node* n) {
        if (n->kind() == ZEM_LINE && n->parallel_label != 0)
            ++lines_of[n->parallel_label];
    });
    std::vector<int> out;
    for (const auto& [label, lines] : lines_of)
        if (lines >= 2)
            out.push_back(label);
    return out;
}

// The class lines a part meets, each with the number of its arcs to it, in
// the order they are first met.
struct line_counts {
    std::vector<std::pair<g_node*, int>> lines;
    void add(g_node* line, int count)
    {
        for (auto& [l, c] : lines)
            if (l == line) {
                c += count;
                return;
            }
        lines.emplace_back(line, count);
    }
    void add(const line_counts& o)
    {
        for (const auto& [l, c] : o.lines)
            add(l, c);
    }
};

// The cuts at a point together with the class vertex: within the staying
// side (the graph without the class vertex), a part that hangs on one free
// point or circle of the side and meets the class through two or more
// lines, each met outside the part as well, is cut off at the point (or
// circle) and those lines. The parts are read off the tree of the side's
// blocks, bottom up, so the search is linear in the side's arcs.
int cut_at_point_and_class(const waiting_graph& graph, const std::vector<int>& side, int staying, g_node* start,
                           std::vector<cluster_piece>& out)
{
    const int cv = graph.special_vertex;
    const std::size_t n = graph.vertices.size();
    std::vector<int> local(n, -1);
    std::vector<int> global;
    for (std::size_t v = 0; v < n; ++v)
        if (static_cast<int>(v) != cv && side[v] == staying) {
            local[v] = static_cast<int>(global.size());
            global.push_back(static_cast<int>(v));
        }
    const std::size_t ns = global.size();
    std::vector<std::pair<int, int>> edges;
    std::vector<line_counts> meets(ns);
    std::unordered_map<g_node*, int> met_total;
    for (const arc_record& a : graph.arcs) {
        if (a.from == cv || a.to == cv) {
            const int other = a.from == cv ? a.to : a.from;
            if (!a.entry)
                return 0;
            g_node* line = a.from == cv ? a.entry->node() : a.entry->partner->node();
            ++met_total[line];
            if (local[static_cast<std::size_t>(other)] >= 0)
                meets[static_cast<std::size_t>(local[static_cast<std::size_t>(other)])].add(line, 1);
            continue;
        }
        if (local[static_cast<std::size_t>(a.from)] >= 0 && local[static_cast<std::size_t>(a.to)] >= 0)
            edges.emplace_back(local[static_cast<std::size_t>(a.from)], local[static_cast<std::size_t>(a.to)]);
    }
    graph_blocks blocks;
    if (ns < 3 || !blocks.decompose(static_cast<int>(ns), edges) || blocks.articulation.empty())
        return 0;
    // The tree of blocks from the root vertex (the ground, else the start).
    int root = 0;
    if (graph.grounded)
        root = local[0];
    else if (const int sv = graph.vertex_of_node(start); sv >= 0 && local[static_cast<std::size_t>(sv)] >= 0)
        root = local[static_cast<std::size_t>(sv)];
    const std::size_t nb = blocks.blocks.size();
    std::vector<std::vector<int>> block_vertices(nb);
    std::vector<std::vector<int>> blocks_at(ns);
    for (std::size_t b = 0; b < nb; ++b) {
        std::vector<int>& vs = block_vertices[b];
        for (int e : blocks.blocks[b]) {
            vs.push_back(edges[static_cast<std::size_t>(e)].first);
            vs.push_back(edges[static_cast<std::size_t>(e)].second);
        }
        std::sort(vs.begin(), vs.end());
        vs.erase(std::unique(vs.begin(), vs.end()), vs.end());
        for (int v : vs)
            blocks_at[static_cast<std::size_t>(v)].push_back(static_cast<int>(b));
    }
    std::vector<int> parent(nb, -2);
    std::vector<int> owner(ns, -1);
    std::vector<int> order;
    for (int b : blocks_at[static_cast<std::size_t>(root)]) {
        parent[static_cast<std::size_t>(b)] = root;
        order.push_back(b);
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int b = order[i];
        for (int v : block_vertices[static_cast<std::size_t>(b)]) {
            if (v == parent[static_cast<std::size_t>(b)])
                continue;
            owner[static_cast<std::size_t>(v)] = b;
            for (int c : blocks_at[static_cast<std::size_t>(v)])
                if (parent[static_cast<std::size_t>(c)] == -2) {
                    parent[static_cast<std::size_t>(c)] = v;
                    order.push_back(c);
                }
        }
    }
    // What each block's subtree meets of the class (without its parent
    // vertex), children first.
    std::vector<line_counts> below(nb);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const std::size_t b = static_cast<std::size_t>(*it);
        for (int v : block_vertices[b])
            if (v != parent[b])
                below[b].add(meets[static_cast<std::size_t>(v)]);
        const int up = parent[b] >= 0 ? owner[static_cast<std::size_t>(parent[b])] : -1;
        if (up >= 0)
            below[static_cast<std::size_t>(up)].add(below[b]);
    }
    int made = 0;
    for (int b : order) {
        const int u = parent[static_cast<std::size_t>(b)];
        const line_counts& met = below[static_cast<std::size_t>(b)];
        if (u == root || met.lines.size() < 2)
            continue;
        const int gu = global[static_cast<std::size_t>(u)];
        g_node* point = graph.vertices[static_cast<std::size_t>(gu)].node;
        if (!point || graph.group_size(gu) != 1 ||
            (point->kind() != ZEM_POINT && point->kind() != ZEM_CIRCLE) ||
            point->fixing != FIXING_FREE || point->source_node() || !point->can_merge_single(1))
            continue;
        int fits = 1;
        for (const auto& [line, count] : met.lines)
            if (met_total[line] <= count || line->fixing != FIXING_FREE || line->source_node() ||
                !line->can_merge_single(0))
                fits = 0;
        if (!fits)
            continue;
        // The part's vertices: the subtree below u, reached without u.
        std::vector<char> in_part(n, 0);
        std::vector<int> todo;
        for (int v : block_vertices[static_cast<std::size_t>(b)])
            if (v != u) {
                in_part[static_cast<std::size_t>(global[static_cast<std::size_t>(v)])] = 1;
                todo.push_back(v);
            }
        while (!todo.empty()) {
            const int v = todo.back();
            todo.pop_back();
            for (int c : blocks_at[static_cast<std::size_t>(v)])
                if (parent[static_cast<std::size_t>(c)] == v)
                    for (int w : block_vertices[static_cast<std::size_t>(c)])
                        if (!in_part[static_cast<std::size_t>(global[static_cast<std::size_t>(w)])]) {
                            in_part[static_cast<std::size_t>(global[static_cast<std::size_t>(w)])] = 1;
                            todo.push_back(w);
                        }
        }
        cluster_piece p;
        for (const arc_record& a : graph.arcs)
            if (a.entry && (in_part[static_cast<std::size_t>(a.from)] || in_part[static_cast<std::size_t>(a.to)]))
                p.entries.push_back(a.entry);
        p.piece_class = cluster_piece::pair_cut;
        p.type = cluster_piece::polygon;
        p.first = point;
        p.second = met.lines[0].first;
        for (const auto& line : met.lines)
            p.class_lines.push_back(line.first);
        p.first_mergeable = p.second_mergeable = 1;
        p.pair_code = ZEM_DISTANCE;
        p.accepted = 1;
        p.class_label = graph.special_label;
        out.push_back(std::move(p));
        ++made;
    }
    return made;
}

// The cuts at the class vertex of graph (built with its special label):
// the graph without the class vertex falls into connected sides; the side
// of the ground (or of the start, else the largest) stays, and every other
// side that meets the class through two or more lines, each met by the
// staying side and by no other side, is cut off at those lines.
int cut_at_class_vertex(const waiting_graph& graph, g_node* start, std::vector<cluster_piece>& out)
{
    const int cv = graph.special_vertex;
    const int label = graph.special_label;
    if (cv < 0)
        return 0;
    int other_geometry = 0;
    graph.for_each_group_node(cv, [&](g_node* n) {
        if (n->kind() != ZEM_LINE || n->parallel_label != label)
            other_geometry = 1;
    });
    if (other_geometry)
        return 0;
    const std::size_t n = graph.vertices.size();
    std::vector<std::vector<int>> next(n);
    for (const arc_record& a : graph.arcs)
        if (a.from != cv && a.to != cv) {
            next[static_cast<std::size_t>(a.from)].push_back(a.to);
            next[static_cast<std::size_t>(a.to)].push_back(a.from);
        }
    std::vector<int> side(n, -1);
    std::vector<int> side_size;
    for (std::size_t v = 0; v < n; ++v) {
        if (static_cast<int>(v) == cv || side[v] >= 0)
            continue;
        const int k = static_cast<int>(side_size.size());
        side_size.push_back(0);
        std::vector<int> todo{static_cast<int>(v)};
        side[v] = k;
        while (!todo.empty()) {
            const int x = todo.back();
            todo.pop_back();
            ++side_size[static_cast<std::size_t>(k)];
            for (int y : next[static_cast<std::size_t>(x)])
                if (side[static_cast<std::size_t>(y)] < 0) {
                    side[static_cast<std::size_t>(y)] = k;
                    todo.push_back(y);
                }
        }
    }
    if (side_size.empty())
        return 0;
    int staying = -1;
    if (graph.grounded) {
        staying = side[0];
    } else if (const int sv = graph.vertex_of_node(start); sv >= 0 && sv != cv) {
        staying = side[static_cast<std::size_t>(sv)];
    } else {
        staying = static_cast<int>(std::max_element(side_size.begin(), side_size.end()) - side_size.begin());
    }
    // The sides each class line meets (a ground arc counts as the ground's
    // side), in the order the lines are first met.
    std::vector<g_node*> met_order;
    std::unordered_map<g_node*, std::vector<int>> sides_of;
    std::vector<std::vector<incidence_entry*>> entries(side_size.size());
    int fixed_class = 0;
    for (const arc_record& a : graph.arcs) {
        if (a.from != cv && a.to != cv) {
            if (a.entry)
                entries[static_cast<std::size_t>(side[static_cast<std::size_t>(a.from)])].push_back(a.entry);
            continue;
        }
        const int other = a.from == cv ? a.to : a.from;
        if (!a.entry) {
            fixed_class = 1;
            continue;
        }
        g_node* line = a.from == cv ? a.entry->node() : a.entry->partner->node();
        const int k = side[static_cast<std::size_t>(other)];
        entries[static_cast<std::size_t>(k)].push_back(a.entry);
        auto& sides = sides_of[line];
        if (sides.empty())
            met_order.push_back(line);
        if (std::find(sides.begin(), sides.end(), k) == sides.end())
            sides.push_back(k);
    }
    if (fixed_class)
        return 0;
    int made = cut_at_point_and_class(graph, side, staying, start, out);
    for (int k = 0; k < static_cast<int>(side_size.size()); ++k) {
        if (k == staying)
            continue;
        std::vector<g_node*> lines;
        int fits = 1;
        for (g_node* line : met_order) {
            const auto& sides = sides_of[line];
            if (std::find(sides.begin(), sides.end(), k) == sides.end())
                continue;
            lines.push_back(line);
            // Met by this side and the staying one only, and free to be
            // replicated.
            const int shared = sides.size() == 2 && std::find(sides.begin(), sides.end(), staying) != sides.end();
            if (!shared || line->fixing != FIXING_FREE || line->source_node() || !line->can_merge_single(0))
                fits = 0;
        }
        if (!fits || lines.size() < 2)
            continue;
        cluster_piece p;
        p.piece_class = cluster_piece::pair_cut;
        p.type = cluster_piece::polygon;
        p.first = lines[0];
        p.second = lines[1];
        p.class_lines = lines;
        p.first_mergeable = p.second_mergeable = 1;
        p.pair_code = ZEM_DISTANCE;
        p.accepted = 1;
        p.class_label = label;
        p.entries = std::move(entries[static_cast<std::size_t>(k)]);
        out.push_back(std::move(p));
        ++made;
    }
    return made;
}

}  // namespace

int plan_class_vertex_cuts(g_node_list& waiting, std::vector<cluster_piece>& out)
{
    const std::vector<waiting_node> nodes = read_waiting(waiting);
    if (!may_hold_parallel_class(nodes))
        return 0;
    return plan_over_waiting(waiting, nodes, [&](g_node* g, std::uint32_t mark, walk_marks& marked) {
        waiting_graph part(1, mark);
        part.build(g, marked);
        int made = 0;
        for (int label : class_labels(part)) {
            walk_marks unmarked;
            waiting_graph graph(1, 0);
            graph.special_label = label;
            graph.build(g, unmarked);
            made += cut_at_class_vertex(graph, g, out);
        }
        return made;
    });
}

int plan_parallel_class_cuts(g_node_list& waiting, std::vector<cluster_decomposition>& out, int* classes_examined)
{
    if (classes_examined)
        *classes_examined = 0;
    const std::vector<waiting_node> nodes = read_waiting(waiting);
    if (!may_hold_parallel_class(nodes))
        return 0;
    return plan_over_waiting(waiting, nodes, [&](g_node* g, std::uint32_t mark, walk_marks& marked) {
        // The connected part around g (directional constraints are no
        // arcs), its lines counted by parallel label.
        waiting_graph part(1, mark);
        part.build(g, marked);
        int accepted = 0;
        for (int label : class_labels(part)) {
            if (classes_examined)
                ++*classes_examined;
            walk_marks unmarked;
            waiting_graph graph(1, 0);
            graph.special_label = label;
            graph.build(g, unmarked);
            cluster_decomposition d;
            d.start = g;
            cut_planner(graph, 1).run(d);
            // No merged node stands for a whole class: the class vertex is
            // never a cut, and neither is a separation pair here.
            for (cluster_piece& p : d.pieces)
                if (p.piece_class == cluster_piece::pair_cut ||
                    (p.first && p.first->kind() == ZEM_LINE && p.first->parallel_label == label))
                    p.accepted = 0;
                else if (p.piece_class == cluster_piece::single_cut)
                    accepted += p.accepted;
            out.push_back(std::move(d));
        }
        return accepted;
    });
}
