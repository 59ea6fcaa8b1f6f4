// Triconnected components after the path search of the linear-time
// decomposition: a first depth-first search numbers the vertices and finds
// their low points, the arcs are ordered by the low points of their targets,
// a second search renumbers the vertices so that the first child comes last,
// and the path search then cuts type-2 and type-1 separation pairs off the
// edge stack as it meets them. Components of one kind that share a virtual
// edge are merged at the end.

#include "constructive/composites/triconnected_components.h"

#include "graph/low_points.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {

// A new edge begins as unseen, and the first search relies on that: an edge that already has
// another type was met from its other end and is passed over.
enum arc_type { unseen = 0, tree_arc = 1, frond = 2, removed = 3 };

// Doubly linked lists of ints in one pool, each closed by its own sentinel
// node (list l's sentinel is node l), so that no node is allocated on its
// own. A node index serves as an iterator and the sentinel as the list's
// end; erasing counts the node off the list it is erased from, as the
// search names it.
class linked_lists {
public:
    // Each sentinel points at itself in both directions, which is what empty tests for. The
    // reservation covers the sentinels and the expected nodes, so the four arrays grow without
    // copying; beyond it they would still grow correctly. Nodes must be added only after this
    // call, since node numbers start right behind the sentinels.
    void reset(int lists, std::size_t nodes)
    {
        value.assign(static_cast<std::size_t>(lists), 0);
        prev.resize(static_cast<std::size_t>(lists));
        next.resize(static_cast<std::size_t>(lists));
        std::iota(prev.begin(), prev.end(), 0);
        std::iota(next.begin(), next.end(), 0);
        count.assign(static_cast<std::size_t>(lists), 0);
        value.reserve(nodes + static_cast<std::size_t>(lists));
        prev.reserve(nodes + static_cast<std::size_t>(lists));
        next.reserve(nodes + static_cast<std::size_t>(lists));
    }
    int begin(int l) const { return next[static_cast<std::size_t>(l)]; }
    static int end(int l) { return l; }
    int following(int node) const { return next[static_cast<std::size_t>(node)]; }
    int empty(int l) const { return next[static_cast<std::size_t>(l)] == l; }
    int front(int l) const { return value[static_cast<std::size_t>(next[static_cast<std::size_t>(l)])]; }
    int size(int l) const { return count[static_cast<std::size_t>(l)]; }
    int& at(int node) { return value[static_cast<std::size_t>(node)]; }
    int push_back(int l, int v) { return insert_before(l, l, v); }
    int push_front(int l, int v) { return insert_before(l, next[static_cast<std::size_t>(l)], v); }
    // The neighbours are joined past the node, but the node keeps its own links and its slot is
    // never handed out again. A node must be erased once at most: a second call would relink old
    // neighbours and lower the count again. The sentinel itself must not be passed.
    void erase(int l, int node)
    {
        const std::size_t k = static_cast<std::size_t>(node);
        next[static_cast<std::size_t>(prev[k])] = next[k];
        prev[static_cast<std::size_t>(next[k])] = prev[k];
        --count[static_cast<std::size_t>(l)];
    }

private:
    // The new node goes in front of at, and its index is the pool's old size. With at as the
    // sentinel it lands at the tail; with at as the first node it becomes the head. In an empty
    // list both are the sentinel, so the same four links serve.
    int insert_before(int l, int at, int v)
    {
        const int node = static_cast<int>(value.size());
        const int before = prev[static_cast<std::size_t>(at)];
        value.push_back(v);
        prev.push_back(before);
        next.push_back(at);
        next[static_cast<std::size_t>(before)] = node;
        prev[static_cast<std::size_t>(at)] = node;
        ++count[static_cast<std::size_t>(l)];
        return node;
    }

    std::vector<int> value, prev, next, count;
};

// Working state of one run. decompose has to fill it before path_search starts: vertex numbers and
// low points of the second search, arcs in adj in their sorted order, start marks, high points,
// degrees, and one end mark on the triple stack. Vertices count from 0, their numbers from 1.
struct decomposition {
    int n = 0;
    // Per edge: its ends (oriented by the first search), its arc type,
    // whether a path starts at it, and its nodes in adj and highpt (-1
    // none; has_high tells whether the highpt node is live).
    struct edge_record {
        int src = 0;
        int tgt = 0;
        int type = unseen;
        int start = 0;
        int has_high = 0;
        int in_adj = -1;
        int in_high = -1;
    };
    std::vector<edge_record> edge;
    linked_lists adj, highpt;
    // nodeat is the inverse of number and so has n + 1 places. degree counts the edges still in
    // the shrinking graph, not those in adj, and parent_arc names the tree arc that currently
    // enters a vertex, which changes when a virtual edge replaces it.
    std::vector<int> number, nd, father, lowpt1, lowpt2, nodeat, degree, parent_arc;
    std::vector<int> th, ta, tb;  // the triple stack; a = -1 marks the end of a segment
    // Edges met by the path search and not yet given to a component. A split takes its edges off
    // the top as one run, so the order of pushes decides what a component gets.
    std::vector<int> estack;
    // Both point at members of the caller's result object and must be set before the first
    // new_edge or new_component.
    std::vector<split_component>* out = nullptr;
    std::vector<std::pair<int, int>>* ends = nullptr;

    void reserve_edges(std::size_t m)
    {
        edge.reserve(m);
        ends->reserve(m);
    }
    // edge and ends grow together, so one index names the edge in both. Later turns of src and tgt
    // are made in edge alone; ends keeps the pair as it was first given.
    int new_edge(int u, int v)
    {
        const int e = static_cast<int>(edge.size());
        edge_record r;
        r.src = u;
        r.tgt = v;
        edge.push_back(r);
        ends->emplace_back(u, v);
        return e;
    }
    // The reference holds only until the next call, which may move the vector's elements. That is
    // why callers go back through out->back() or a saved index. The kind given here is
    // provisional, as decompose sets it again from the shape.
    split_component& new_component(int kind = split_component::polygon)
    {
        out->emplace_back();
        out->back().kind = kind;
        return out->back();
    }
    // Source number at the front of v's list, or 0 when no frond enters v. Since vertex numbers
    // start at 1, the 0 fails each test of the form high(v) > h.
    int high(int v) const { return highpt.empty(v) ? 0 : highpt.front(v); }
    // has_high guards the erase, so calling this for a tree arc or for an edge already taken out
    // does nothing. The list is found through tgt, which must therefore still be the vertex the
    // frond enters.
    void del_high(int e)
    {
        if (edge[e].has_high) {
            highpt.erase(edge[e].tgt, edge[e].in_high);
            edge[e].has_high = 0;
        }
    }
    int first_child(int w) const { return adj.empty(w) ? -1 : edge[adj.front(w)].tgt; }
    int top_a() const { return ta.back(); }
    void push_triple(int h, int a, int b)
    {
        th.push_back(h);
        ta.push_back(a);
        tb.push_back(b);
    }
    void pop_triple()
    {
        th.pop_back();
        ta.pop_back();
        tb.pop_back();
    }
    // Tests for the end mark. The loops that pop triples stop on it, because its a of -1 is also
    // below each low point and vertex number they compare with.
    int not_eos() const { return ta.back() != -1; }
    // degree has to follow each edge taken out or put in, because the test for a vertex of degree
    // two in path_search reads it directly.
    void leave_graph(int e)
    {
        --degree[edge[e].src];
        --degree[edge[e].tgt];
    }
    void enter_graph(int e)
    {
        ++degree[edge[e].src];
        ++degree[edge[e].tgt];
    }
    // Direction is ignored, since the edge on top may be a frond running either way between x and
    // y. An empty stack gives 0.
    int top_joins(int x, int y) const
    {
        if (estack.empty())
            return 0;
        const int e = estack.back();
        return (edge[e].src == x && edge[e].tgt == y) || (edge[e].src == y && edge[e].tgt == x);
    }

    void path_search(int root);
};

// Recursion is replaced by explicit frames. A frame in phase 0 takes the vertex's next arc; a tree
// arc pushes a frame for its target and leaves its own in phase 1, which runs once the target's
// frame is gone and looks for separation pairs there. A frond is dealt with at once.
void decomposition::path_search(int root)
{
    struct frame {
        int v;
        // next is saved before the arc is handled, because the node at it may be erased from the
        // list while the arc is worked on.
        int it, next;
        // Begins as the number of v's arcs and drops by one for each tree arc finished; fronds do
        // not lower it.
        int outv;
        int e;
        // Copy of the arc's start mark, needed after the return to know whether a segment of the
        // triple stack was opened for it.
        int started;
        int phase;
    };
    std::vector<frame> frames;
    // One frame a vertex on the path from the root at most.
    frames.reserve(static_cast<std::size_t>(n));
    frames.push_back({root, adj.begin(root), adj.begin(root), adj.size(root), -1, 0, 0});
    while (!frames.empty()) {
        const std::size_t fi = frames.size() - 1;
        const int v = frames[fi].v;
        const int vnum = number[v];
        if (frames[fi].phase == 0) {
            // The vertex is finished. The frame beneath, if there is one, stands in phase 1 and
            // goes on with the tree arc that led here.
            if (frames[fi].it == adj.end(v)) {
                frames.pop_back();
                continue;
            }
            frames[fi].next = adj.following(frames[fi].it);
            const int e = adj.at(frames[fi].it);
            frames[fi].e = e;
            frames[fi].started = edge[e].start;
            const int w = edge[e].tgt;
            const int wnum = number[w];
            if (edge[e].type == tree_arc) {
                if (edge[e].start) {
                    int y = 0;
                    // Triples whose a lies above the low point of w are fused into one that
                    // reaches up to lowpt1[w], with the greatest h among them and the b of the
                    // last one popped. With (8,5,7) above (6,4,5) and a low point of 2 the result
                    // is (8,2,5).
                    if (top_a() > lowpt1[w]) {
                        int b = 0;
                        do {
                            y = std::max(y, th.back());
                            b = tb.back();
                            pop_triple();
                        } while (top_a() > lowpt1[w]);
                        push_triple(y, lowpt1[w], b);
                    } else {
                        // Nothing to fuse: the triple spans the whole subtree of w. Its numbers
                        // are consecutive, so w numbered 4 with nd of 3 covers 4 to 6 and h is 6.
                        push_triple(wnum + nd[w] - 1, lowpt1[w], vnum);
                    }
                    // The end mark shuts off the triples of earlier paths, so that the search
                    // below w pops and tests only those of the path begun here. It is taken off
                    // after the return, when started is set.
                    push_triple(-1, -1, -1);
                }
                frames[fi].phase = 1;
                frames.push_back({w, adj.begin(w), adj.begin(w), adj.size(w), -1, 0, 0});
                continue;
            }
            // A frond v -> w.
            if (edge[e].start) {
                // The same fusing as for a tree arc, with the frond's target in place of the low
                // point. When no triple lies above it, a frond from 5 to 2 gives (5,2,5).
                int y = 0;
                if (top_a() > wnum) {
                    int b = 0;
                    do {
                        y = std::max(y, th.back());
                        b = tb.back();
                        pop_triple();
                    } while (top_a() > wnum);
                    push_triple(y, wnum, b);
                } else {
                    push_triple(vnum, wnum, vnum);
                }
            }
            estack.push_back(e);
            frames[fi].it = frames[fi].next;
            continue;
        }

        // After the search of the tree arc's target.
        int it = frames[fi].it;
        int w = edge[frames[fi].e].tgt;
        int wnum = number[w];
        // The arc is read from parent_arc and not from the frame's e, because the search below w
        // may have put a new tree arc in place of the old one.
        estack.push_back(parent_arc[w]);

        // Type-2 pairs.
        while (vnum != 1 && (top_a() == vnum || (degree[w] == 2 && first_child(w) >= 0 && number[first_child(w)] > wnum))) {
            const int a = ta.back();
            const int b = tb.back();
            // The b of this triple is a child of v, so it gives no type-2 pair here and is
            // dropped. Testing a first matters: when the loop was entered for the degree of w, a
            // and b can be the -1 of an end mark, and nodeat must not be read with that.
            if (a == vnum && father[nodeat[b]] == v) {
                pop_triple();
                continue;
            }
            int e_ab = -1;
            int virt = -1;
            int x = -1;
            // With w of degree two, its two edges are the top two on the stack. They and a virtual
            // edge from v to x form a triangle: for numbers 3, 4 and 5 the edges are 3-4, 4-5 and
            // the new 3-5.
            if (degree[w] == 2 && first_child(w) >= 0 && number[first_child(w)] > wnum) {
                split_component& c = new_component();
                const int e1 = estack.back();
                estack.pop_back();
                const int e2 = estack.back();
                estack.pop_back();
                // Only the arc out of w leaves its list. The one from v to w keeps its node, which
                // is handed to the new tree arc below.
                adj.erase(w, edge[e2].in_adj);
                c.edges.push_back(e1);
                c.edges.push_back(e2);
                x = edge[e2].tgt;
                leave_graph(e1);
                leave_graph(e2);
                virt = new_edge(v, x);
                (*out).back().edges.push_back(virt);
                // An edge between x and v directly beneath would now run parallel to the virtual
                // one. It is taken out of the graph here and joined with it in a bond further
                // down.
                if (top_joins(x, v)) {
                    e_ab = estack.back();
                    estack.pop_back();
                    adj.erase(edge[e_ab].src, edge[e_ab].in_adj);
                    del_high(e_ab);
                    leave_graph(e_ab);
                }
            } else {
                // This branch is reached only with a equal to vnum, as the degree test has failed,
                // so nodeat[a] is v and the pair is v and nodeat[b].
                const int h = th.back();
                pop_triple();
                const std::size_t ci = out->size();
                new_component();
                for (;;) {
                    if (estack.empty())
                        break;
                    const int xy = estack.back();
                    const int xs = number[edge[xy].src];
                    const int ys = number[edge[xy].tgt];
                    // The component takes edges as long as both ends are numbered from a to h.
                    // With a of 2 and h of 6, an edge between 3 and 6 is taken and one between 1
                    // and 4 ends the run.
                    if (!(a <= xs && xs <= h && a <= ys && ys <= h))
                        break;
                    estack.pop_back();
                    // An edge that joins the pair itself does not go into the component; it is
                    // kept aside for the bond.
                    if ((edge[xy].src == nodeat[a] && edge[xy].tgt == nodeat[b]) || (edge[xy].tgt == nodeat[a] && edge[xy].src == nodeat[b])) {
                        e_ab = xy;
                        adj.erase(edge[e_ab].src, edge[e_ab].in_adj);
                        del_high(e_ab);
                        leave_graph(e_ab);
                    } else {
                        // The tree arc out of v sits at the node it, which must stay in the list
                        // because the virtual edge will take it over.
                        if (edge[xy].in_adj != it) {
                            adj.erase(edge[xy].src, edge[xy].in_adj);
                            del_high(xy);
                        }
                        (*out)[ci].edges.push_back(xy);
                        leave_graph(xy);
                    }
                }
                virt = new_edge(nodeat[a], nodeat[b]);
                (*out)[ci].edges.push_back(virt);
                x = nodeat[b];
            }
            // Three parallel edges make the bond: the old edge, the virtual edge shared with the
            // component just split off, and a second virtual edge that stands for both in the
            // remaining graph.
            if (e_ab >= 0) {
                split_component& c = new_component(split_component::bond);
                c.edges.push_back(e_ab);
                c.edges.push_back(virt);
                virt = new_edge(v, x);
                (*out).back().edges.push_back(virt);
            }
            // The virtual edge becomes the tree arc from v to x. It is put on the edge stack, into
            // the list node of the old arc, and into the degrees, father and parent_arc, so the
            // next round finds the same state as after an ordinary return from x.
            edge[virt].src = v;
            edge[virt].tgt = x;
            estack.push_back(virt);
            adj.at(it) = virt;
            edge[virt].in_adj = it;
            enter_graph(virt);
            father[x] = v;
            parent_arc[x] = virt;
            edge[virt].type = tree_arc;
            w = x;
            wnum = number[w];
        }

        // A type-1 pair (v, lowpt1(w)).
        if (lowpt2[w] >= vnum && lowpt1[w] < vnum && (father[v] != root || frames[fi].outv >= 2)) {
            const std::size_t ci = out->size();
            new_component();
            while (!estack.empty()) {
                const int xy = estack.back();
                const int xs = number[edge[xy].src];
                const int ys = number[edge[xy].tgt];
                // One end inside the subtree of w is enough here, since edges to v and to the low
                // point belong to the component too. For w numbered 6 with nd of 3 the subtree is
                // 6 to 8. The lists in adj are left as they are: the subtree's are already walked,
                // and the node at it is reused or erased below.
                if (!((wnum <= xs && xs < wnum + nd[w]) || (wnum <= ys && ys < wnum + nd[w])))
                    break;
                estack.pop_back();
                del_high(xy);
                leave_graph(xy);
                (*out)[ci].edges.push_back(xy);
            }
            const int l = nodeat[lowpt1[w]];
            int virt = new_edge(v, l);
            (*out)[ci].edges.push_back(virt);
            // A frond from v to l sorts before a tree arc with this low point whose second low
            // point is not below v, so it has already been stacked and now lies on top.
            if (top_joins(v, l)) {
                const int eh = estack.back();
                estack.pop_back();
                if (edge[eh].in_adj != it)
                    adj.erase(edge[eh].src, edge[eh].in_adj);
                leave_graph(eh);
                split_component& c = new_component(split_component::bond);
                c.edges.push_back(eh);
                c.edges.push_back(virt);
                virt = new_edge(v, l);
                (*out).back().edges.push_back(virt);
                // The new edge takes over the high point entry of the one it replaces. The entry's
                // value, the number of v, stays right, and clearing the old mark keeps the node
                // from being erased twice.
                if (edge[eh].has_high) {
                    edge[virt].in_high = edge[eh].in_high;
                    edge[virt].has_high = 1;
                    edge[eh].has_high = 0;
                }
            }
            // The virtual edge stays in the graph as a frond from v to l, in the node of the tree
            // arc it replaces.
            if (l != father[v]) {
                estack.push_back(virt);
                adj.at(it) = virt;
                edge[virt].in_adj = it;
                edge[virt].type = frond;
                // An entry is added only if the one in front is lower, as high reads nothing but
                // the front of the list.
                if (!edge[virt].has_high && high(l) < vnum) {
                    edge[virt].in_high = highpt.push_front(l, vnum);
                    edge[virt].has_high = 1;
                }
                enter_graph(virt);
            } else {
                // The new edge runs parallel to v's own tree arc: a bond of
                // the two and a new tree arc in place of the old one.
                const int here = it;
                frames[fi].next = adj.following(here);
                adj.erase(v, here);
                it = adj.end(v);
                split_component& c = new_component(split_component::bond);
                c.edges.push_back(virt);
                const int old_arc = parent_arc[v];
                c.edges.push_back(old_arc);
                // No degree changes here: the virtual edge was never counted, and the new arc has
                // the ends of the old one. It is not stacked either, since the father's frame
                // pushes parent_arc[v] when it resumes.
                const int arc = new_edge(l, v);
                (*out).back().edges.push_back(arc);
                edge[arc].type = tree_arc;
                parent_arc[v] = arc;
                edge[arc].in_adj = edge[old_arc].in_adj;
                // Taking over the old arc's node keeps the cursor in the father's frame valid.
                adj.at(edge[old_arc].in_adj) = arc;
                if (edge[old_arc].has_high) {
                    edge[arc].in_high = edge[old_arc].in_high;
                    edge[arc].has_high = 1;
                    edge[old_arc].has_high = 0;
                }
            }
        }

        // The path begun at this arc is done, so its remaining triples go, and then the end mark
        // itself.
        if (frames[fi].started) {
            while (not_eos())
                pop_triple();
            pop_triple();
        }
        // A frond into v from a number above h leaves the range of the triple, which then cannot
        // be a pair. With high(v) of 9 a triple with h of 7 is popped. Triples that have v as a or
        // b are kept, and the first one kept ends the loop.
        while (not_eos() && ta.back() != vnum && tb.back() != vnum && high(v) > th.back())
            pop_triple();
        --frames[fi].outv;
        frames[fi].phase = 0;
        frames[fi].it = frames[fi].next;
    }
}

// Each step hangs x on its grandparent, which shortens the path for later calls. A root is its own
// parent.
int find_root(std::vector<int>& parent, int x)
{
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

// The edges at each vertex in one array (offsets of n + 1), each vertex's
// in the order edge_of lists them, an edge at both its ends.
void fill_incidence(int n, std::size_t m, const std::pair<int, int>* ends_of, const int* edge_of,
                    std::vector<int>& offsets, std::vector<int>& incident)
{
    // Counts are stored one place to the right, so that the running sum leaves in offsets[v] the
    // start of v's part and in offsets[v + 1] its end. Degrees of 2, 1 and 1 give 0, 2, 3, 4. A
    // null edge_of means the edges are taken as numbered.
    offsets.assign(static_cast<std::size_t>(n) + 1, 0);
    for (std::size_t i = 0; i < m; ++i) {
        const auto& [u, v] = ends_of[edge_of ? edge_of[i] : static_cast<int>(i)];
        ++offsets[static_cast<std::size_t>(u) + 1];
        ++offsets[static_cast<std::size_t>(v) + 1];
    }
    std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
    incident.resize(2 * m);
    // A separate write position per vertex, because offsets must keep the starts.
    std::vector<int> fill(offsets.begin(), offsets.end() - 1);
    for (std::size_t i = 0; i < m; ++i) {
        const int e = edge_of ? edge_of[i] : static_cast<int>(i);
        const auto& [u, v] = ends_of[e];
        incident[static_cast<std::size_t>(fill[static_cast<std::size_t>(u)]++)] = e;
        incident[static_cast<std::size_t>(fill[static_cast<std::size_t>(v)]++)] = e;
    }
}

}  // namespace

// Returns 1 with the components filled in, or 0 for input it does not decompose: fewer than two
// vertices, no edges, an end out of range, a loop, or a graph that is not biconnected.
int triconnected_components::decompose(int n, const std::vector<std::pair<int, int>>& edges)
{
    components.clear();
    ends.clear();
    real_edges = static_cast<int>(edges.size());
    if (n < 2 || edges.empty())
        return 0;
    for (const auto& [u, v] : edges)
        if (u < 0 || v < 0 || u >= n || v >= n || u == v)
            return 0;

    decomposition d;
    d.n = n;
    d.out = &components;
    d.ends = &ends;
    d.reserve_edges(2 * edges.size() + 8);
    // The given edges come first and keep their indices, so an index below real_edges is an edge
    // of the caller and one from there on is virtual.
    for (const auto& [u, v] : edges)
        d.new_edge(u, v);

    // Parallel edges first: each group becomes a bond with one virtual edge
    // that stays in the graph for the group. The edges are sorted by their
    // vertex pair packed in one key (the order of the pairs). Without two
    // edges on one pair the sorted order is unique, and two counting sorts
    // (by the higher vertex, then stably by the lower) give it in linear
    // time; with parallel edges the order within a group is the one the
    // comparison sort has always given, so the edges are sorted so.
    struct keyed_edge {
        // Lower vertex in the upper half, higher vertex in the lower half. The edges 3-7 and 7-3
        // share one key, and comparing keys compares the pairs.
        std::uint64_t key;
        int e;
    };
    const std::size_t m = edges.size();
    std::vector<keyed_edge> order(m);
    std::vector<keyed_edge> by_high(m);
    {
        std::vector<int> at(static_cast<std::size_t>(n) + 1, 0);
        for (std::size_t e = 0; e < m; ++e)
            ++at[static_cast<std::size_t>(std::max(d.edge[e].src, d.edge[e].tgt)) + 1];
        std::partial_sum(at.begin(), at.end(), at.begin());
        for (std::size_t e = 0; e < m; ++e) {
            const auto [lo, hi] = std::minmax(d.edge[e].src, d.edge[e].tgt);
            by_high[static_cast<std::size_t>(at[static_cast<std::size_t>(hi)]++)] = {
                static_cast<std::uint64_t>(lo) << 32 | static_cast<std::uint32_t>(hi), static_cast<int>(e)};
        }
        std::fill(at.begin(), at.end(), 0);
        for (const keyed_edge& k : by_high)
            ++at[static_cast<std::size_t>(k.key >> 32) + 1];
        std::partial_sum(at.begin(), at.end(), at.begin());
        for (const keyed_edge& k : by_high)
            order[static_cast<std::size_t>(at[static_cast<std::size_t>(k.key >> 32)]++)] = k;
    }
    if (std::adjacent_find(order.begin(), order.end(), [](const keyed_edge& a, const keyed_edge& b) {
            return a.key == b.key;
        }) != order.end()) {
        // The array is refilled in index order before sorting. std::sort is not stable, so what it
        // does with equal keys can depend on the order it is given.
        for (std::size_t e = 0; e < m; ++e) {
            const auto [lo, hi] = std::minmax(d.edge[e].src, d.edge[e].tgt);
            order[e] = {static_cast<std::uint64_t>(lo) << 32 | static_cast<std::uint32_t>(hi), static_cast<int>(e)};
        }
        std::sort(order.begin(), order.end(), [](const keyed_edge& a, const keyed_edge& b) { return a.key < b.key; });
    }
    std::vector<int> graph_edges;
    graph_edges.reserve(order.size());
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i;
        while (j < order.size() && order[j].key == order[i].key)
            ++j;
        // A run of one keeps its own edge. A run such as edges 4 and 9 on one pair becomes a bond
        // of 4, 9 and a new virtual edge, and only the virtual edge goes on into the searches.
        if (j - i == 1) {
            graph_edges.push_back(order[i].e);
        } else {
            split_component& c = d.new_component(split_component::bond);
            for (std::size_t k = i; k < j; ++k)
                c.edges.push_back(order[k].e);
            const int virt = d.new_edge(d.edge[order[i].e].src, d.edge[order[i].e].tgt);
            components.back().edges.push_back(virt);
            graph_edges.push_back(virt);
        }
        i = j;
    }
    if (n == 2) {
        // One pair of vertices: one bond (or a single edge).
        components.clear();
        // A bond made above for the group is dropped together with its virtual edge, so that ends
        // again lists just the given edges.
        ends.resize(edges.size());
        split_component c;
        c.kind = split_component::bond;
        for (int e = 0; e < real_edges; ++e)
            c.edges.push_back(e);
        components.push_back(c);
        return 1;
    }

    std::vector<int> incident_at;
    std::vector<int> incident;
    fill_incidence(n, graph_edges.size(), ends.data(), graph_edges.data(), incident_at, incident);
    const std::size_t un = static_cast<std::size_t>(n);
    d.number.assign(un, 0);
    // Each vertex counts itself; the search adds the counts of its children. In number, 0 stands
    // for a vertex not yet visited.
    d.nd.assign(un, 1);
    d.father.assign(un, -1);
    d.parent_arc.assign(un, -1);
    d.degree.assign(un, 0);
    std::vector<low_point_vertex> low(un);
    for (std::size_t v = 0; v < un; ++v)
        d.degree[v] = incident_at[v + 1] - incident_at[v];

    // First search: numbers, orientation, low points, descendants.
    int counter = 0;
    const int root = 0;
    std::vector<std::pair<int, int>> stack;
    stack.reserve(un);
    stack.emplace_back(root, incident_at[0]);
    d.number[root] = ++counter;
    low[root].number = counter;
    while (!stack.empty()) {
        auto& [v, i] = stack.back();
        const std::size_t uv = static_cast<std::size_t>(v);
        if (i == incident_at[uv + 1]) {
            // Copied first, because v refers into the stack entry that is about to be popped.
            const int child = v;
            stack.pop_back();
            if (!stack.empty()) {
                const int p = stack.back().first;
                // A child's low points are final only when its list is used up, so they pass to
                // the parent here and not when the arc is met.
                combine_low_points(low[static_cast<std::size_t>(p)], low[static_cast<std::size_t>(child)]);
                d.nd[static_cast<std::size_t>(p)] += d.nd[static_cast<std::size_t>(child)];
            }
            continue;
        }
        const int e = incident[static_cast<std::size_t>(i++)];
        if (d.edge[e].type != unseen)
            continue;
        const int w = d.edge[e].src == v ? d.edge[e].tgt : d.edge[e].src;
        // The edge is turned to run the way the search first crosses it: tree arcs away from the
        // root, fronds up to an ancestor. The path search depends on these directions.
        d.edge[e].src = v;
        d.edge[e].tgt = w;
        if (d.number[static_cast<std::size_t>(w)] == 0) {
            d.edge[e].type = tree_arc;
            d.father[static_cast<std::size_t>(w)] = v;
            d.parent_arc[static_cast<std::size_t>(w)] = e;
            d.number[static_cast<std::size_t>(w)] = ++counter;
            low[static_cast<std::size_t>(w)].number = counter;
            stack.emplace_back(w, incident_at[static_cast<std::size_t>(w)]);
        } else {
            d.edge[e].type = frond;
            update_low_points(low[uv], low[static_cast<std::size_t>(w)]);
        }
    }
    if (counter != n)
        return 0;  // not connected
    d.lowpt1.assign(un, 0);
    d.lowpt2.assign(un, 0);
    for (std::size_t v = 0; v < un; ++v) {
        d.lowpt1[v] = low[v].low1->number;
        d.lowpt2[v] = low[v].low2->number;
    }
    // Biconnected: the root has one child and no other vertex cuts a child off.
    int root_children = 0;
    for (int v = 0; v < n; ++v) {
        // A child of p whose low point is no lower than p has no way around p. With p numbered 3,
        // a low point of 3 means that p is a cut vertex, while 2 does not.
        const int p = d.father[static_cast<std::size_t>(v)];
        if (p == root)
            ++root_children;
        else if (p >= 0 && d.lowpt1[static_cast<std::size_t>(v)] >= d.number[static_cast<std::size_t>(p)])
            return 0;
    }
    if (root_children != 1)
        return 0;

    // Arcs in order of phi: fronds by their target, tree arcs by the low
    // points of their target (second low point below the source first); a
    // counting sort, the arcs of one phi in their order.
    const std::size_t max_edges = d.edge.size() + 3 * edges.size() + 8;
    // The size is a reservation that leaves room for nodes added later.
    d.adj.reset(n, max_edges);
    std::vector<int> phi_of(graph_edges.size());
    std::vector<int> phi_at(3 * un + 4, 0);
    for (std::size_t k = 0; k < graph_edges.size(); ++k) {
        const int e = graph_edges[k];
        const std::size_t v = static_cast<std::size_t>(d.edge[e].src);
        const std::size_t w = static_cast<std::size_t>(d.edge[e].tgt);
        // For a low point or target numbered 2 the keys are 6 for a tree arc whose second low
        // point is below v, 7 for a frond, and 8 for the other tree arcs. The largest key is 3n +
        // 2, and counting one place to the right gives the array its 3n + 4 entries.
        int phi = 0;
        if (d.edge[e].type == frond)
            phi = 3 * d.number[w] + 1;
        else
            phi = d.lowpt2[w] < d.number[v] ? 3 * d.lowpt1[w] : 3 * d.lowpt1[w] + 2;
        phi_of[k] = phi;
        ++phi_at[static_cast<std::size_t>(phi) + 1];
    }
    std::partial_sum(phi_at.begin(), phi_at.end(), phi_at.begin());
    std::vector<int> by_phi(graph_edges.size());
    for (std::size_t k = 0; k < graph_edges.size(); ++k)
        by_phi[static_cast<std::size_t>(phi_at[static_cast<std::size_t>(phi_of[k])]++)] = graph_edges[k];
    // Appending in sorted order leaves each vertex's own list sorted, so one sort serves them all.
    for (int e : by_phi)
        d.edge[static_cast<std::size_t>(e)].in_adj = d.adj.push_back(d.edge[e].src, e);

    // Second search: new numbers running down from n so that a vertex's first
    // child gets the highest numbers; the path starts; the high points.
    d.highpt.reset(n, max_edges);
    std::vector<int> newnum(un, 0);
    int num_count = n;
    int new_start = 1;
    struct step {
        int v;
        int it;
    };
    std::vector<step> walk;
    walk.reserve(un);
    walk.push_back({root, d.adj.begin(root)});
    // The root gets 1, as its nd is n. In general a subtree takes the top nd numbers still free,
    // and num_count drops by one for each vertex left. With n of 6 and a vertex numbered 2 whose
    // children each have nd of 2, the first child gets 5 and the second 3.
    newnum[root] = num_count - d.nd[root] + 1;
    while (!walk.empty()) {
        step& s = walk.back();
        if (s.it == d.adj.end(s.v)) {
            walk.pop_back();
            if (!walk.empty())
                --num_count;
            continue;
        }
        const int e = d.adj.at(s.it);
        s.it = d.adj.following(s.it);
        const int w = d.edge[static_cast<std::size_t>(e)].tgt;
        // A path runs along tree arcs and ends with a frond, so the first arc of all and each arc
        // taken right after a frond start a new one.
        if (new_start) {
            d.edge[static_cast<std::size_t>(e)].start = 1;
            new_start = 0;
        }
        if (d.edge[static_cast<std::size_t>(e)].type == tree_arc) {
            newnum[static_cast<std::size_t>(w)] = num_count - d.nd[static_cast<std::size_t>(w)] + 1;
            walk.push_back({w, d.adj.begin(w)});
        } else {
            // Entries are appended in the order of this walk, which the path search repeats, so
            // the front belongs to the first frond met that enters w.
            d.edge[static_cast<std::size_t>(e)].in_high = d.highpt.push_back(w, newnum[static_cast<std::size_t>(s.v)]);
            d.edge[static_cast<std::size_t>(e)].has_high = 1;
            new_start = 1;
        }
    }
    d.nodeat.assign(un + 1, -1);
    for (std::size_t v = 0; v < un; ++v) {
        // low1 and low2 lead to vertex records, so once each record has its new number the low
        // points can be read again in the new numbering. All records must be renumbered before the
        // first is read.
        low[v].number = newnum[v];
        d.number[v] = newnum[v];
        d.nodeat[static_cast<std::size_t>(newnum[v])] = static_cast<int>(v);
    }
    for (std::size_t v = 0; v < un; ++v) {
        d.lowpt1[v] = low[v].low1->number;
        d.lowpt2[v] = low[v].low2->number;
    }

    // The bottom end mark must be there before the search, which reads the top of the triple stack
    // without testing for empty.
    d.push_triple(-1, -1, -1);
    d.path_search(root);
    {
        // What the search has not split off is the last component.
        split_component& c = d.new_component();
        while (!d.estack.empty()) {
            c.edges.push_back(d.estack.back());
            d.estack.pop_back();
        }
    }

    // Kinds by shape, then bonds with bonds and polygons with polygons. A
    // component is a polygon when each of its vertices ends two of its edges.
    const int total_edges = static_cast<int>(ends.size());
    std::vector<int> ends_at(un, 0);
    for (split_component& c : components) {
        if (c.edges.empty())
            continue;
        // std::minmax returns references into ends here, so ends must not grow while first is in
        // use.
        auto pair_of = [&](int e) { return std::minmax(ends[static_cast<std::size_t>(e)].first, ends[static_cast<std::size_t>(e)].second); };
        const auto first = pair_of(c.edges.front());
        int one_pair = 1;
        for (int e : c.edges)
            if (pair_of(e) != first)
                one_pair = 0;
        if (one_pair) {
            c.kind = split_component::bond;
            continue;
        }
        for (int e : c.edges) {
            ++ends_at[static_cast<std::size_t>(ends[static_cast<std::size_t>(e)].first)];
            ++ends_at[static_cast<std::size_t>(ends[static_cast<std::size_t>(e)].second)];
        }
        int cycle = 1;
        for (int e : c.edges)
            if (ends_at[static_cast<std::size_t>(ends[static_cast<std::size_t>(e)].first)] != 2 ||
                ends_at[static_cast<std::size_t>(ends[static_cast<std::size_t>(e)].second)] != 2)
                cycle = 0;
        // Only the entries this component touched are cleared. The array is all zero for the next
        // one, and the work stays in proportion to the edges.
        for (int e : c.edges) {
            ends_at[static_cast<std::size_t>(ends[static_cast<std::size_t>(e)].first)] = 0;
            ends_at[static_cast<std::size_t>(ends[static_cast<std::size_t>(e)].second)] = 0;
        }
        c.kind = cycle ? split_component::polygon : split_component::triconnected;
    }
    // The components holding each edge: how many, and the first two.
    std::vector<int> held(static_cast<std::size_t>(total_edges), 0);
    std::vector<std::pair<int, int>> holders(static_cast<std::size_t>(total_edges), {-1, -1});
    for (std::size_t i = 0; i < components.size(); ++i)
        for (int e : components[i].edges) {
            const std::size_t ue = static_cast<std::size_t>(e);
            if (held[ue] == 0)
                holders[ue].first = static_cast<int>(i);
            else if (held[ue] == 1)
                holders[ue].second = static_cast<int>(i);
            ++held[ue];
        }
    std::vector<int> parent(components.size());
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<int> dropped(static_cast<std::size_t>(total_edges), 0);
    // Only virtual edges can be shared. Two triangles with a common virtual edge lose it and
    // become one polygon of four edges; two triconnected components keep theirs.
    for (int e = real_edges; e < total_edges; ++e) {
        if (held[static_cast<std::size_t>(e)] != 2)
            continue;
        const auto [h0, h1] = holders[static_cast<std::size_t>(e)];
        const split_component& a = components[static_cast<std::size_t>(h0)];
        const split_component& b = components[static_cast<std::size_t>(h1)];
        if (a.kind == b.kind && a.kind != split_component::triconnected) {
            dropped[static_cast<std::size_t>(e)] = 1;
            parent[static_cast<std::size_t>(find_root(parent, h0))] = find_root(parent, h1);
        }
    }
    std::vector<split_component> merged;
    std::vector<int> slot(components.size(), -1);
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (components[i].edges.empty())
            continue;
        const int r = find_root(parent, static_cast<int>(i));
        // The first member met of a group opens its merged component, so the result follows the
        // order in which the groups first appear.
        if (slot[static_cast<std::size_t>(r)] < 0) {
            slot[static_cast<std::size_t>(r)] = static_cast<int>(merged.size());
            merged.emplace_back();
            merged.back().kind = components[i].kind;
        }
        std::vector<int>& into = merged[static_cast<std::size_t>(slot[static_cast<std::size_t>(r)])].edges;
        if (into.empty() && r == static_cast<int>(i)) {
            // A component merged with none keeps its own list.
            int keeps_all = 1;
            for (int e : components[i].edges)
                if (dropped[static_cast<std::size_t>(e)])
                    keeps_all = 0;
            // A component joined to another holds at least one dropped edge, so one that holds
            // none stands alone and its list can be moved instead of copied.
            if (keeps_all) {
                into = std::move(components[i].edges);
                continue;
            }
        }
        for (int e : components[i].edges)
            if (!dropped[static_cast<std::size_t>(e)])
                into.push_back(e);
    }
    components = std::move(merged);
    return 1;
}

// Finds the blocks and cut vertices in one depth-first search from vertex 0. Each edge is stacked
// when first crossed, and a block is cut off the stack as soon as its topmost vertex gets control
// back. Returns 0 for unusable or disconnected input, with both results empty.
int graph_blocks::decompose(int n, const std::vector<std::pair<int, int>>& edges)
{
    blocks.clear();
    articulation.clear();
    if (n < 2 || edges.empty())
        return 0;
    for (const auto& [u, v] : edges)
        if (u < 0 || v < 0 || u >= n || v >= n || u == v)
            return 0;
    const std::size_t un = static_cast<std::size_t>(n);
    std::vector<int> incident_at;
    std::vector<int> incident;
    fill_incidence(n, edges.size(), edges.data(), nullptr, incident_at, incident);
    std::vector<low_point_vertex> low(un);
    std::vector<int> parent_edge(un, -1);
    // Kept per edge and not per vertex pair, so a second edge parallel to the tree arc still
    // counts as a way back to the parent.
    std::vector<char> seen(edges.size(), 0);
    std::vector<char> cut(un, 0);
    std::vector<int> edge_stack;
    edge_stack.reserve(edges.size());
    int counter = 0;
    int root_children = 0;
    std::vector<std::pair<int, int>> stack;
    stack.reserve(un);
    stack.emplace_back(0, incident_at[0]);
    low[0].number = ++counter;
    while (!stack.empty()) {
        auto& [v, i] = stack.back();
        const std::size_t uv = static_cast<std::size_t>(v);
        if (i == incident_at[uv + 1]) {
            const int child = v;
            stack.pop_back();
            if (stack.empty())
                continue;
            const int p = stack.back().first;
            low_point_vertex& lp = low[static_cast<std::size_t>(p)];
            low_point_vertex& lc = low[static_cast<std::size_t>(child)];
            combine_low_points(lp, lc);
            // For the root, numbered 1, this holds with each child, so the children are only
            // counted there; other vertices are marked as cut at once.
            if (lc.low1->number >= lp.number) {
                // p cuts child's subtree off: its edges since the tree arc
                // are a block, taken off the stack from the top.
                const int arc = parent_edge[static_cast<std::size_t>(child)];
                std::size_t from = edge_stack.size();
                // The scan must end, because the tree arc was stacked before any edge of the
                // child's subtree and is still there.
                while (edge_stack[--from] != arc) {
                }
                // The block lists its edges from the top down to the tree arc. With five edges
                // stacked and the arc at index 3 it gets those at 4 and 3. A bridge gives a block
                // of one edge.
                blocks.emplace_back(edge_stack.rbegin(), edge_stack.rend() - static_cast<std::ptrdiff_t>(from));
                edge_stack.resize(from);
                if (stack.size() == 1)
                    ++root_children;
                else
                    cut[static_cast<std::size_t>(p)] = 1;
            }
            continue;
        }
        const int e = incident[static_cast<std::size_t>(i++)];
        if (seen[static_cast<std::size_t>(e)])
            continue;
        seen[static_cast<std::size_t>(e)] = 1;
        const auto& [a, b] = edges[static_cast<std::size_t>(e)];
        const int w = a == v ? b : a;
        // Fronds are stacked as well as tree arcs, and from their lower end, so they come off with
        // the block of that end.
        edge_stack.push_back(e);
        if (low[static_cast<std::size_t>(w)].number == 0) {
            low[static_cast<std::size_t>(w)].number = ++counter;
            parent_edge[static_cast<std::size_t>(w)] = e;
            stack.emplace_back(w, incident_at[static_cast<std::size_t>(w)]);
        } else {
            update_low_points(low[uv], low[static_cast<std::size_t>(w)]);
        }
    }
    if (counter != n) {
        blocks.clear();
        return 0;
    }
    // The root cuts the graph only when it has two or more children in the search tree.
    if (root_children > 1)
        cut[0] = 1;
    for (int v = 0; v < n; ++v)
        if (cut[static_cast<std::size_t>(v)])
            articulation.push_back(v);
    return 1;
}
