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
#include <iterator>
#include <list>
#include <numeric>

namespace {

enum arc_type { unseen = 0, tree_arc = 1, frond = 2, removed = 3 };

struct decomposition {
    int n = 0;
    std::vector<int> src, tgt, type, start, has_high;
    std::vector<std::list<int>::iterator> in_adj, in_high;
    std::vector<std::list<int>> adj, highpt;
    std::vector<int> number, nd, father, lowpt1, lowpt2, nodeat, degree, parent_arc;
    std::vector<int> th, ta, tb;  // the triple stack; a = -1 marks the end of a segment
    std::vector<int> estack;
    std::vector<split_component>* out = nullptr;
    std::vector<std::pair<int, int>>* ends = nullptr;

    int new_edge(int u, int v)
    {
        const int e = static_cast<int>(src.size());
        src.push_back(u);
        tgt.push_back(v);
        type.push_back(unseen);
        start.push_back(0);
        has_high.push_back(0);
        in_adj.emplace_back();
        in_high.emplace_back();
        ends->emplace_back(u, v);
        return e;
    }
    split_component& new_component(int kind = split_component::polygon)
    {
        out->emplace_back();
        out->back().kind = kind;
        return out->back();
    }
    int high(int v) const { return highpt[v].empty() ? 0 : highpt[v].front(); }
    void del_high(int e)
    {
        if (has_high[e]) {
            highpt[tgt[e]].erase(in_high[e]);
            has_high[e] = 0;
        }
    }
    int first_child(int w) const { return adj[w].empty() ? -1 : tgt[adj[w].front()]; }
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
    int not_eos() const { return ta.back() != -1; }
    void leave_graph(int e)
    {
        --degree[src[e]];
        --degree[tgt[e]];
    }
    void enter_graph(int e)
    {
        ++degree[src[e]];
        ++degree[tgt[e]];
    }
    int top_joins(int x, int y) const
    {
        if (estack.empty())
            return 0;
        const int e = estack.back();
        return (src[e] == x && tgt[e] == y) || (src[e] == y && tgt[e] == x);
    }

    void path_search(int root);
};

void decomposition::path_search(int root)
{
    struct frame {
        int v;
        std::list<int>::iterator it, next;
        int outv;
        int e;
        int started;
        int phase;
    };
    std::vector<frame> frames;
    frames.push_back({root, adj[root].begin(), adj[root].begin(), static_cast<int>(adj[root].size()), -1, 0, 0});
    while (!frames.empty()) {
        const std::size_t fi = frames.size() - 1;
        const int v = frames[fi].v;
        const int vnum = number[v];
        if (frames[fi].phase == 0) {
            if (frames[fi].it == adj[v].end()) {
                frames.pop_back();
                continue;
            }
            frames[fi].next = std::next(frames[fi].it);
            const int e = *frames[fi].it;
            frames[fi].e = e;
            frames[fi].started = start[e];
            const int w = tgt[e];
            const int wnum = number[w];
            if (type[e] == tree_arc) {
                if (start[e]) {
                    int y = 0;
                    if (top_a() > lowpt1[w]) {
                        int b = 0;
                        do {
                            y = std::max(y, th.back());
                            b = tb.back();
                            pop_triple();
                        } while (top_a() > lowpt1[w]);
                        push_triple(y, lowpt1[w], b);
                    } else {
                        push_triple(wnum + nd[w] - 1, lowpt1[w], vnum);
                    }
                    push_triple(-1, -1, -1);
                }
                frames[fi].phase = 1;
                frames.push_back({w, adj[w].begin(), adj[w].begin(), static_cast<int>(adj[w].size()), -1, 0, 0});
                continue;
            }
            // A frond v -> w.
            if (start[e]) {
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
        std::list<int>::iterator it = frames[fi].it;
        int w = tgt[frames[fi].e];
        int wnum = number[w];
        estack.push_back(parent_arc[w]);

        // Type-2 pairs.
        while (vnum != 1 && (top_a() == vnum || (degree[w] == 2 && first_child(w) >= 0 && number[first_child(w)] > wnum))) {
            const int a = ta.back();
            const int b = tb.back();
            if (a == vnum && father[nodeat[b]] == v) {
                pop_triple();
                continue;
            }
            int e_ab = -1;
            int virt = -1;
            int x = -1;
            if (degree[w] == 2 && first_child(w) >= 0 && number[first_child(w)] > wnum) {
                split_component& c = new_component();
                const int e1 = estack.back();
                estack.pop_back();
                const int e2 = estack.back();
                estack.pop_back();
                adj[w].erase(in_adj[e2]);
                c.edges.push_back(e1);
                c.edges.push_back(e2);
                x = tgt[e2];
                leave_graph(e1);
                leave_graph(e2);
                virt = new_edge(v, x);
                (*out).back().edges.push_back(virt);
                if (top_joins(x, v)) {
                    e_ab = estack.back();
                    estack.pop_back();
                    adj[src[e_ab]].erase(in_adj[e_ab]);
                    del_high(e_ab);
                    leave_graph(e_ab);
                }
            } else {
                const int h = th.back();
                pop_triple();
                const std::size_t ci = out->size();
                new_component();
                for (;;) {
                    if (estack.empty())
                        break;
                    const int xy = estack.back();
                    const int xs = number[src[xy]];
                    const int ys = number[tgt[xy]];
                    if (!(a <= xs && xs <= h && a <= ys && ys <= h))
                        break;
                    estack.pop_back();
                    if ((src[xy] == nodeat[a] && tgt[xy] == nodeat[b]) || (tgt[xy] == nodeat[a] && src[xy] == nodeat[b])) {
                        e_ab = xy;
                        adj[src[e_ab]].erase(in_adj[e_ab]);
                        del_high(e_ab);
                        leave_graph(e_ab);
                    } else {
                        if (in_adj[xy] != it) {
                            adj[src[xy]].erase(in_adj[xy]);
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
            if (e_ab >= 0) {
                split_component& c = new_component(split_component::bond);
                c.edges.push_back(e_ab);
                c.edges.push_back(virt);
                virt = new_edge(v, x);
                (*out).back().edges.push_back(virt);
            }
            src[virt] = v;
            tgt[virt] = x;
            estack.push_back(virt);
            *it = virt;
            in_adj[virt] = it;
            enter_graph(virt);
            father[x] = v;
            parent_arc[x] = virt;
            type[virt] = tree_arc;
            w = x;
            wnum = number[w];
        }

        // A type-1 pair (v, lowpt1(w)).
        if (lowpt2[w] >= vnum && lowpt1[w] < vnum && (father[v] != root || frames[fi].outv >= 2)) {
            const std::size_t ci = out->size();
            new_component();
            while (!estack.empty()) {
                const int xy = estack.back();
                const int xs = number[src[xy]];
                const int ys = number[tgt[xy]];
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
            if (top_joins(v, l)) {
                const int eh = estack.back();
                estack.pop_back();
                if (in_adj[eh] != it)
                    adj[src[eh]].erase(in_adj[eh]);
                leave_graph(eh);
                split_component& c = new_component(split_component::bond);
                c.edges.push_back(eh);
                c.edges.push_back(virt);
                virt = new_edge(v, l);
                (*out).back().edges.push_back(virt);
                if (has_high[eh]) {
                    in_high[virt] = in_high[eh];
                    has_high[virt] = 1;
                    has_high[eh] = 0;
                }
            }
            if (l != father[v]) {
                estack.push_back(virt);
                *it = virt;
                in_adj[virt] = it;
                type[virt] = frond;
                if (!has_high[virt] && high(l) < vnum) {
                    highpt[l].push_front(vnum);
                    in_high[virt] = highpt[l].begin();
                    has_high[virt] = 1;
                }
                enter_graph(virt);
            } else {
                // The new edge runs parallel to v's own tree arc: a bond of
                // the two and a new tree arc in place of the old one.
                const std::list<int>::iterator here = it;
                frames[fi].next = std::next(here);
                adj[v].erase(here);
                it = adj[v].end();
                split_component& c = new_component(split_component::bond);
                c.edges.push_back(virt);
                const int old_arc = parent_arc[v];
                c.edges.push_back(old_arc);
                const int arc = new_edge(l, v);
                (*out).back().edges.push_back(arc);
                type[arc] = tree_arc;
                parent_arc[v] = arc;
                in_adj[arc] = in_adj[old_arc];
                *in_adj[old_arc] = arc;
                if (has_high[old_arc]) {
                    in_high[arc] = in_high[old_arc];
                    has_high[arc] = 1;
                    has_high[old_arc] = 0;
                }
            }
        }

        if (frames[fi].started) {
            while (not_eos())
                pop_triple();
            pop_triple();
        }
        while (not_eos() && ta.back() != vnum && tb.back() != vnum && high(v) > th.back())
            pop_triple();
        --frames[fi].outv;
        frames[fi].phase = 0;
        frames[fi].it = frames[fi].next;
    }
}

int find_root(std::vector<int>& parent, int x)
{
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

}  // namespace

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
    for (const auto& [u, v] : edges)
        d.new_edge(u, v);

    // Parallel edges first: each group becomes a bond with one virtual edge
    // that stays in the graph for the group.
    std::vector<int> order(edges.size());
    std::iota(order.begin(), order.end(), 0);
    auto key = [&](int e) { return std::minmax(d.src[e], d.tgt[e]); };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    std::vector<int> graph_edges;
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i;
        while (j < order.size() && key(order[j]) == key(order[i]))
            ++j;
        if (j - i == 1) {
            graph_edges.push_back(order[i]);
        } else {
            split_component& c = d.new_component(split_component::bond);
            for (std::size_t k = i; k < j; ++k)
                c.edges.push_back(order[k]);
            const int virt = d.new_edge(d.src[order[i]], d.tgt[order[i]]);
            components.back().edges.push_back(virt);
            graph_edges.push_back(virt);
        }
        i = j;
    }
    if (n == 2) {
        // One pair of vertices: one bond (or a single edge).
        components.clear();
        ends.resize(edges.size());
        split_component c;
        c.kind = split_component::bond;
        for (int e = 0; e < real_edges; ++e)
            c.edges.push_back(e);
        components.push_back(c);
        return 1;
    }

    std::vector<std::vector<int>> incident(static_cast<std::size_t>(n));
    for (int e : graph_edges) {
        incident[static_cast<std::size_t>(d.src[e])].push_back(e);
        incident[static_cast<std::size_t>(d.tgt[e])].push_back(e);
    }
    const std::size_t un = static_cast<std::size_t>(n);
    d.number.assign(un, 0);
    d.nd.assign(un, 1);
    d.father.assign(un, -1);
    d.parent_arc.assign(un, -1);
    d.degree.assign(un, 0);
    std::vector<low_point_vertex> low(un);
    for (int v = 0; v < n; ++v)
        d.degree[static_cast<std::size_t>(v)] = static_cast<int>(incident[static_cast<std::size_t>(v)].size());

    // First search: numbers, orientation, low points, descendants.
    int counter = 0;
    const int root = 0;
    std::vector<std::pair<int, std::size_t>> stack{{root, 0}};
    d.number[root] = ++counter;
    low[root].number = counter;
    while (!stack.empty()) {
        auto& [v, i] = stack.back();
        const std::size_t uv = static_cast<std::size_t>(v);
        if (i == incident[uv].size()) {
            const int child = v;
            stack.pop_back();
            if (!stack.empty()) {
                const int p = stack.back().first;
                combine_low_points(low[static_cast<std::size_t>(p)], low[static_cast<std::size_t>(child)]);
                d.nd[static_cast<std::size_t>(p)] += d.nd[static_cast<std::size_t>(child)];
            }
            continue;
        }
        const int e = incident[uv][i++];
        if (d.type[e] != unseen)
            continue;
        const int w = d.src[e] == v ? d.tgt[e] : d.src[e];
        d.src[e] = v;
        d.tgt[e] = w;
        if (d.number[static_cast<std::size_t>(w)] == 0) {
            d.type[e] = tree_arc;
            d.father[static_cast<std::size_t>(w)] = v;
            d.parent_arc[static_cast<std::size_t>(w)] = e;
            d.number[static_cast<std::size_t>(w)] = ++counter;
            low[static_cast<std::size_t>(w)].number = counter;
            stack.emplace_back(w, 0);
        } else {
            d.type[e] = frond;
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
        const int p = d.father[static_cast<std::size_t>(v)];
        if (p == root)
            ++root_children;
        else if (p >= 0 && d.lowpt1[static_cast<std::size_t>(v)] >= d.number[static_cast<std::size_t>(p)])
            return 0;
    }
    if (root_children != 1)
        return 0;

    // Arcs in order of phi: fronds by their target, tree arcs by the low
    // points of their target (second low point below the source first).
    d.adj.assign(un, {});
    std::vector<std::vector<int>> buckets(static_cast<std::size_t>(3 * n + 3));
    for (int e : graph_edges) {
        const std::size_t v = static_cast<std::size_t>(d.src[e]);
        const std::size_t w = static_cast<std::size_t>(d.tgt[e]);
        int phi = 0;
        if (d.type[e] == frond)
            phi = 3 * d.number[w] + 1;
        else
            phi = d.lowpt2[w] < d.number[v] ? 3 * d.lowpt1[w] : 3 * d.lowpt1[w] + 2;
        buckets[static_cast<std::size_t>(phi)].push_back(e);
    }
    for (const std::vector<int>& bucket : buckets)
        for (int e : bucket) {
            auto& list = d.adj[static_cast<std::size_t>(d.src[e])];
            list.push_back(e);
            d.in_adj[static_cast<std::size_t>(e)] = std::prev(list.end());
        }

    // Second search: new numbers running down from n so that a vertex's first
    // child gets the highest numbers; the path starts; the high points.
    d.highpt.assign(un, {});
    std::vector<int> newnum(un, 0);
    int num_count = n;
    int new_start = 1;
    struct step {
        int v;
        std::list<int>::iterator it;
    };
    std::vector<step> walk{{root, d.adj[root].begin()}};
    newnum[root] = num_count - d.nd[root] + 1;
    while (!walk.empty()) {
        step& s = walk.back();
        if (s.it == d.adj[static_cast<std::size_t>(s.v)].end()) {
            walk.pop_back();
            if (!walk.empty())
                --num_count;
            continue;
        }
        const int e = *s.it;
        ++s.it;
        const int w = d.tgt[static_cast<std::size_t>(e)];
        if (new_start) {
            d.start[static_cast<std::size_t>(e)] = 1;
            new_start = 0;
        }
        if (d.type[static_cast<std::size_t>(e)] == tree_arc) {
            newnum[static_cast<std::size_t>(w)] = num_count - d.nd[static_cast<std::size_t>(w)] + 1;
            const int v = s.v;
            (void)v;
            walk.push_back({w, d.adj[static_cast<std::size_t>(w)].begin()});
        } else {
            auto& list = d.highpt[static_cast<std::size_t>(w)];
            list.push_back(newnum[static_cast<std::size_t>(s.v)]);
            d.in_high[static_cast<std::size_t>(e)] = std::prev(list.end());
            d.has_high[static_cast<std::size_t>(e)] = 1;
            new_start = 1;
        }
    }
    d.nodeat.assign(un + 1, -1);
    for (std::size_t v = 0; v < un; ++v) {
        low[v].number = newnum[v];
        d.number[v] = newnum[v];
        d.nodeat[static_cast<std::size_t>(newnum[v])] = static_cast<int>(v);
    }
    for (std::size_t v = 0; v < un; ++v) {
        d.lowpt1[v] = low[v].low1->number;
        d.lowpt2[v] = low[v].low2->number;
    }

    d.push_triple(-1, -1, -1);
    d.path_search(root);
    {
        split_component& c = d.new_component();
        while (!d.estack.empty()) {
            c.edges.push_back(d.estack.back());
            d.estack.pop_back();
        }
    }

    // Kinds by shape, then bonds with bonds and polygons with polygons.
    const int total_edges = static_cast<int>(ends.size());
    for (split_component& c : components) {
        if (c.edges.empty())
            continue;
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
        std::vector<int> count;
        std::vector<int> seen;
        for (int e : c.edges)
            for (int x : {ends[static_cast<std::size_t>(e)].first, ends[static_cast<std::size_t>(e)].second})
                seen.push_back(x);
        std::sort(seen.begin(), seen.end());
        int cycle = 1;
        for (std::size_t i = 0; i < seen.size();) {
            std::size_t j = i;
            while (j < seen.size() && seen[j] == seen[i])
                ++j;
            if (j - i != 2)
                cycle = 0;
            i = j;
        }
        c.kind = cycle ? split_component::polygon : split_component::triconnected;
    }
    std::vector<std::vector<int>> holders(static_cast<std::size_t>(total_edges));
    for (std::size_t i = 0; i < components.size(); ++i)
        for (int e : components[i].edges)
            holders[static_cast<std::size_t>(e)].push_back(static_cast<int>(i));
    std::vector<int> parent(components.size());
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<int> dropped(static_cast<std::size_t>(total_edges), 0);
    for (int e = real_edges; e < total_edges; ++e) {
        const auto& h = holders[static_cast<std::size_t>(e)];
        if (h.size() != 2)
            continue;
        const split_component& a = components[static_cast<std::size_t>(h[0])];
        const split_component& b = components[static_cast<std::size_t>(h[1])];
        if (a.kind == b.kind && a.kind != split_component::triconnected) {
            dropped[static_cast<std::size_t>(e)] = 1;
            parent[static_cast<std::size_t>(find_root(parent, h[0]))] = find_root(parent, h[1]);
        }
    }
    std::vector<split_component> merged;
    std::vector<int> slot(components.size(), -1);
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (components[i].edges.empty())
            continue;
        const int r = find_root(parent, static_cast<int>(i));
        if (slot[static_cast<std::size_t>(r)] < 0) {
            slot[static_cast<std::size_t>(r)] = static_cast<int>(merged.size());
            merged.emplace_back();
            merged.back().kind = components[i].kind;
        }
        for (int e : components[i].edges)
            if (!dropped[static_cast<std::size_t>(e)])
                merged[static_cast<std::size_t>(slot[static_cast<std::size_t>(r)])].edges.push_back(e);
    }
    components = std::move(merged);
    return 1;
}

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
    std::vector<std::vector<int>> incident(un);
    for (int e = 0; e < static_cast<int>(edges.size()); ++e) {
        incident[static_cast<std::size_t>(edges[static_cast<std::size_t>(e)].first)].push_back(e);
        incident[static_cast<std::size_t>(edges[static_cast<std::size_t>(e)].second)].push_back(e);
    }
    std::vector<low_point_vertex> low(un);
    std::vector<int> parent_edge(un, -1);
    std::vector<int> seen(edges.size(), 0);
    std::vector<int> cut(un, 0);
    std::vector<int> edge_stack;
    int counter = 0;
    int root_children = 0;
    std::vector<std::pair<int, std::size_t>> stack{{0, 0}};
    low[0].number = ++counter;
    while (!stack.empty()) {
        auto& [v, i] = stack.back();
        const std::size_t uv = static_cast<std::size_t>(v);
        if (i == incident[uv].size()) {
            const int child = v;
            stack.pop_back();
            if (stack.empty())
                continue;
            const int p = stack.back().first;
            low_point_vertex& lp = low[static_cast<std::size_t>(p)];
            low_point_vertex& lc = low[static_cast<std::size_t>(child)];
            combine_low_points(lp, lc);
            if (lc.low1->number >= lp.number) {
                // p cuts child's subtree off: its edges since the tree arc are a block.
                const int arc = parent_edge[static_cast<std::size_t>(child)];
                blocks.emplace_back();
                for (;;) {
                    const int e = edge_stack.back();
                    edge_stack.pop_back();
                    blocks.back().push_back(e);
                    if (e == arc)
                        break;
                }
                if (stack.size() == 1)
                    ++root_children;
                else
                    cut[static_cast<std::size_t>(p)] = 1;
            }
            continue;
        }
        const int e = incident[uv][i++];
        if (seen[static_cast<std::size_t>(e)])
            continue;
        seen[static_cast<std::size_t>(e)] = 1;
        const auto& [a, b] = edges[static_cast<std::size_t>(e)];
        const int w = a == v ? b : a;
        edge_stack.push_back(e);
        if (low[static_cast<std::size_t>(w)].number == 0) {
            low[static_cast<std::size_t>(w)].number = ++counter;
            parent_edge[static_cast<std::size_t>(w)] = e;
            stack.emplace_back(w, 0);
        } else {
            update_low_points(low[uv], low[static_cast<std::size_t>(w)]);
        }
    }
    if (counter != n) {
        blocks.clear();
        return 0;
    }
    if (root_children > 1)
        cut[0] = 1;
    for (int v = 0; v < n; ++v)
        if (cut[static_cast<std::size_t>(v)])
            articulation.push_back(v);
    return 1;
}
