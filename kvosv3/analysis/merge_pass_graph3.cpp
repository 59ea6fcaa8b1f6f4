// The decomposition of a merge pass: the multigraph of the unresolved nodes
// (with ground vertices for a piece that holds fixed geometry), the ordering
// of its adjacency lists, the second depth-first numbering, and the path
// search that divides it into blocks at articulation vertices and into split
// components at separation pairs; then the merges of components whose
// separation gains nothing. Every walk keeps its own explicit stack, so a
// long chain of parts needs no deep recursion.

#include "analysis/merge_pass3.h"

#include "analysis/merge_graph3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/node_mark3.h"
#include "model/set_g_node3.h"

#include <algorithm>
#include <iterator>
#include <utility>

// The root has no tree arc and returns itself, which is why callers test p != v before treating
// the result as a real parent. The answer changes during the path search, because
// check_separation_pairs gives a vertex a new tree arc.
merge_vertex3* merge_vertex3::parent()
{
    return tree_arc ? tree_arc->source : this;
}

// copy_edge records a copy here when the copied edge had no twin, so following the chain leads to
// the edge that now lies in a component in place of this one.
merge_edge3* merge_edge3::newest()
{
    merge_edge3* e = this;
    while (e->copy)
        e = e->copy;
    return e;
}

namespace {

// Null means that no vertex has been made for the node yet. Nodes joined by attached same-kind
// pairs all link to one vertex.
merge_vertex3* vertex_of(const g_node* g)
{
    return static_cast<merge_vertex3*>(g->analysis_link);
}

int number_of(const merge_vertex3* v)
{
    return v ? v->number : 0;
}

// The source number of the first frond into v still in the graph, or 0.
int high_number(const merge_vertex3* v)
{
    return v->highs.empty() ? 0 : v->highs.front()->source->number;
}

void drop_high(merge_edge3* e)
{
    // The stored position is valid while the flag is set, so the flag guards the erase and makes a
    // second call harmless.
    if (e->in_highs) {
        e->target->highs.erase(e->high_at);
        e->in_highs = false;
    }
}

// The new edge takes the old one's place among the fronds into its target.
void inherit_high(merge_edge3* from, merge_edge3* to)
{
    // Replacing the entry in place keeps the order of the list, and high_number depends on that
    // order because it reads the front.
    if (!from->in_highs || to->in_highs)
        return;
    *from->high_at = to;
    to->high_at = from->high_at;
    to->in_highs = true;
    from->in_highs = false;
}

// No remaining freedom, or a determined owning set.
bool determined(g_node* g)
{
    // This test comes first, so an internal node never counts as determined, even with no freedom
    // left.
    if (g->kind() == internal_node_kind3)
        return false;
    if (g->dof() == 0)
        return true;
    set_g_node3* s = g->owning_set();
    return s && s->is_fixed();
}

// The entries of a node up to the first detached one.
template <class F>
void each_live_entry(g_node* g, F f)
{
    // The entries are gathered before f sees the first one, so the walk does not depend on the
    // incidence list while f runs.
    std::vector<incidence_entry3*> entries;
    node_list3_iterator it(g->incidence());
    for (; it.current(); it.next()) {
        auto* e = static_cast<incidence_entry3*>(it.current());
        if (e->state == entry_detached)
            break;
        entries.push_back(e);
    }
    for (incidence_entry3* e : entries)
        f(e);
}

// Looks at the edges leaving a, not those arriving, so a caller that wants either direction has to
// ask twice.
bool has_edge_to(const merge_vertex3* a, const merge_vertex3* b)
{
    for (const merge_edge3* e : a->adjacency)
        if (e->target == b)
            return true;
    return false;
}

}  // namespace

merge_pass3::merge_pass3(int position_only_pass) : position_only(position_only_pass) {}

merge_pass3::merge_pass3(node_list_holder3* constraint_list, node_list_holder3* work_list,
                         node_list_holder3* queue_list, node_list_holder3* third_list, pointer_stack3* created,
                         pointer_stack3* result, std::uint32_t mark, int position_only_pass)
    : position_only(position_only_pass), constraints_(constraint_list), work_(work_list), queue_(queue_list),
      third_(third_list), created_(created), result_(result), mark_(mark)
{
}

merge_pass3::~merge_pass3()
{
    // The links and marks that a decomposition left on the nodes must go before the vertices they
    // point to are destroyed.
    reset();
    while (node_link3* f = collected_.first3()) {
        if (work_)
            f->move(work_, nullptr);
        else
            f->destroy();
    }
}

int merge_pass3::accepts_constraint(d_node* d)
{
    return d->status() != 0 ? 1 : 0;
}

int merge_pass3::node_determined(g_node* g)
{
    return determined(g) ? 1 : 0;
}

int merge_pass3::is_fixed_node(g_node* g)
{
    return determined(g) ? 1 : 0;
}

merge_vertex3* merge_pass3::new_vertex(g_node* g)
{
    // Numbers start at 1, which leaves 0 free to mean "no vertex" in number_of and high_number.
    // The vertices are held by pointer, so their addresses survive growth of the vector.
    vertices_.push_back(std::make_unique<merge_vertex3>(g, ++counter_));
    return vertices_.back().get();
}

merge_edge3* merge_pass3::new_edge(merge_vertex3* source, merge_vertex3* target)
{
    edges_.push_back(std::make_unique<merge_edge3>());
    merge_edge3* e = edges_.back().get();
    e->source = source;
    e->target = target;
    return e;
}

// Both ends gain a degree, while the edge is listed at its source alone. take() undoes the degrees
// when the edge leaves the graph for a component.
merge_edge3* merge_pass3::add_graph_edge(merge_vertex3* q, merge_vertex3* r)
{
    merge_edge3* e = new_edge(q, r);
    q->adjacency.push_back(e);
    ++q->out_count;
    ++q->degree;
    ++r->degree;
    return e;
}

void merge_pass3::add_frond(merge_vertex3* q, merge_vertex3* r)
{
    frond_low(*q, *r);
    add_graph_edge(q, r);
}

// Makes one vertex for everything reachable from n through attached same-kind pairs, by linking
// each node found to it. A later call for any of those nodes returns the same vertex at once.
merge_vertex3* merge_pass3::vertex_for(g_node* n, int start)
{
    if (merge_vertex3* v = vertex_of(n))
        return v;
    merge_vertex3* v = new_vertex(n);
    bool any_fixed = false;
    std::vector<g_node*> todo{n};
    while (!todo.empty()) {
        g_node* g = todo.back();
        todo.pop_back();
        if (vertex_of(g))
            continue;
        g->analysis_link = v;
        // These marks are taken off again by reset(), through the owning set and the proxies as
        // well as the node.
        if (g->owning_set() && !g->is_active_member())
            g->set_mark(mark_);
        any_fixed = any_fixed || is_fixed_node(g);
        each_live_entry(g, [&](incidence_entry3* e) {
            if (e->state == entry_attached && e->constraint->is_same_kind_pair())
                todo.push_back(d_node::far_end(e));
        });
    }
    // Fixed geometry is tied to both ground vertices. The start vertex gets the edge to the first
    // alone, because build_graph closes with a tree arc from the second ground to it, and a frond
    // as well would double that edge.
    if (any_fixed && !is_reference_vertex(v) && ground1_) {
        add_frond(v, ground1_);
        if (!start)
            add_frond(v, ground2_);
    }
    return v;
}

// The first depth-first pass. Each frame is one g_node being built; a frame
// that descends into a new vertex waits for it and then makes the tree arc.
merge_vertex3* merge_pass3::build_graph(g_node* s, std::uint32_t run_mark)
{
    // An edge that cannot be added yet, because its target still has to be built. The frame keeps
    // it until the target's frame has finished.
    struct pending_edge {
        merge_vertex3* q = nullptr;
        g_node* m = nullptr;
        incidence_entry3* entry = nullptr;
        set_g_node3* set = nullptr;
    };
    // Progress on one node: first its constraint entries, then the edges to the other members of
    // its set. Phase 2 does neither, so the frame is popped at its next turn.
    struct frame {
        g_node* n;
        incidence_entry3* arrived;
        merge_vertex3* arrived_by_set;
        std::vector<incidence_entry3*> entries;
        std::size_t i = 0;
        int phase = 0;  // 0 entries, 1 set edges
        std::vector<g_node*> members;
        std::size_t j = 0;
        set_g_node3* set = nullptr;
        bool waiting = false;
        pending_edge edge;
    };
    std::vector<frame> frames;
    auto begin = [&](g_node* n, incidence_entry3* arrived, merge_vertex3* by_set, int start) {
        // Marking on entry keeps a node joined by a same-kind pair from being begun a second time
        // while its frame is open.
        n->set_mark(run_mark);
        merge_vertex3* v = vertex_for(n, start);
        frame f{n, arrived, by_set, {}, 0, 0, {}, 0, nullptr, false, {}};
        // A reference vertex is given no entries and no set edges, so the search never passes
        // through it to other geometry.
        if (is_reference_vertex(v)) {
            f.phase = 2;
        } else {
            each_live_entry(n, [&](incidence_entry3* e) { f.entries.push_back(e); });
        }
        frames.push_back(std::move(f));
    };
    // The edge from n's vertex to r for a constraint entry or a set.
    auto make_edge = [&](g_node* n, merge_vertex3* r, const pending_edge& p) {
        // A set edge has no constraint entry to tell which nodes it joins, so the two members are
        // stored on the edge itself.
        merge_edge3* e = add_graph_edge(p.q, r);
        e->entry = p.entry;
        e->set = p.set;
        e->source_member = p.set ? n : nullptr;
        e->target_member = p.set ? p.m : nullptr;
        return e;
    };
    // The edge q -> m of a constraint entry or a set: 1 when it waits for m's
    // build (the frame then descends).
    auto edge_to = [&](frame& f, const pending_edge& p) {
        merge_vertex3* r = vertex_of(p.m);
        // Both ends have collapsed into one vertex, so there is nothing to join.
        if (r == p.q)
            return false;
        // A higher number means r was reached below q, and r adds the edge itself as a frond. With
        // q 3 and r 5, the edge is made from 5 to 3 and skipped here.
        if (r && !is_reference_vertex(r) && r->number > p.q->number)
            return false;
        if (r) {
            frond_low(*p.q, *r);
            make_edge(f.n, r, p);
            return false;
        }
        f.waiting = true;
        f.edge = p;
        return true;
    };

    merge_vertex3* root = nullptr;
    // The ground vertices are made before the start vertex, so they take numbers 1 and 2 and the
    // start vertex takes 3.
    if (is_fixed_node(s)) {
        ground1_ = new_vertex(s);
        ground2_ = new_vertex(s);
    }
    begin(s, nullptr, nullptr, 1);
    root = vertex_of(s);
    while (!frames.empty()) {
        // begin() pushes a frame and may move the others, so f must not be used after it; each
        // branch that calls it goes straight on to the next round.
        frame& f = frames.back();
        merge_vertex3* q = vertex_of(f.n);
        // The child's frame has finished, so its descendant count and low values are final and can
        // be passed up. The tree arc is added now, after the edges made below it.
        if (f.waiting) {
            f.waiting = false;
            merge_vertex3* r = vertex_of(f.edge.m);
            q->descendants += r->descendants;
            child_low(*q, *r);
            r->tree_arc = make_edge(f.n, r, f.edge);
            continue;
        }
        if (f.phase == 0 && f.i < f.entries.size()) {
            incidence_entry3* e = f.entries[f.i++];
            d_node* d = e->constraint;
            // Constraints active inside a common set make no edge of their own; the set's members
            // are joined by set edges in the next phase.
            if (d->is_active_in_common_set() || d->status() == 0 || e->partner->state == entry_detached)
                continue;
            g_node* other = d_node::far_end(e);
            // The far node shares this vertex, so no edge is made and this frame does not wait.
            // Its own frame adds its constraints to the same vertex.
            if (d->is_same_kind_pair()) {
                if (e->state == entry_attached && !other->has_mark(run_mark))
                    begin(other, nullptr, nullptr, 0);
                continue;
            }
            // The entry that led here already stands for the tree arc. Just that entry is skipped,
            // so a second constraint between the same nodes still becomes a parallel edge.
            if (e == f.arrived || !accepts_constraint(d))
                continue;
            pending_edge p;
            p.q = q;
            p.m = other;
            p.entry = e;
            if (edge_to(f, p)) {
                incidence_entry3* back = e->partner;
                begin(other, back, nullptr, 0);
            }
            continue;
        }
        if (f.phase == 0) {
            f.phase = 1;
            if (f.n->is_active_member()) {
                f.set = f.n->owning_set();
                f.set->set_mark(run_mark);
                set_member_iterator3 it(f.set);
                for (g_node* x = it.first(); x; x = it.next())
                    f.members.push_back(x);
            }
            continue;
        }
        if (f.phase == 1 && f.j < f.members.size()) {
            g_node* x = f.members[f.j++];
            merge_vertex3* vx = vertex_of(x);
            if (!vx) {
                pending_edge p;
                p.q = q;
                p.m = x;
                p.set = f.set;
                if (edge_to(f, p))
                    begin(x, nullptr, q, 0);
            } else if (vx != q && vx != f.arrived_by_set && !has_edge_to(q, vx) && !has_edge_to(vx, q)) {
                // One set edge per pair of vertices is enough. The parent's tree arc is not in its
                // adjacency until this frame ends, so has_edge_to cannot see it, and
                // arrived_by_set excludes the parent instead.
                frond_low(*q, *vx);
                merge_edge3* e = add_graph_edge(q, vx);
                e->set = f.set;
                e->source_member = f.n;
                e->target_member = x;
            }
            continue;
        }
        frames.pop_back();
    }
    // The grounds are hung above the start vertex from the bottom up, so that the first ground
    // receives values which already include the whole piece. With the frond from 3 to 1, the arcs
    // 1 to 2 and 2 to 3 close a triangle.
    if (ground1_) {
        ground2_->descendants += root->descendants;
        child_low(*ground2_, *root);
        root->tree_arc = add_graph_edge(ground2_, root);
        ground1_->descendants += ground2_->descendants;
        child_low(*ground1_, *ground2_);
        ground2_->tree_arc = add_graph_edge(ground1_, ground2_);
        root = ground1_;
    }
    return root;
}

void merge_pass3::order_adjacency()
{
    if (reference_body_) {
        order_reference_adjacency();
        return;
    }
    // With n vertices the largest key is 3n + 2, and key - 1 then falls in the last bucket.
    const int buckets = 3 * counter_ + 2;
    std::vector<std::vector<merge_edge3*>> bucket(static_cast<std::size_t>(buckets));
    for (auto& v : vertices_) {
        for (merge_edge3* e : v->adjacency) {
            merge_vertex3* w = e->target;
            int key;
            // At vertex 5, an arc with low values 2 and 3 gets key 6, a frond to 2 gets 7, and an
            // arc with low values 2 and 5 gets 8. Edges to one target share a key, which brings
            // parallel fronds together for path_search.
            if (!e->is_tree_arc())
                key = 3 * w->number + 1;
            else if (w->second_lowest()->number < v->number)
                key = 3 * w->lowest()->number;
            else
                key = 3 * w->lowest()->number + 2;
            bucket[static_cast<std::size_t>(std::clamp(key - 1, 0, buckets - 1))].push_back(e);
        }
        v->adjacency.clear();
    }
    // Ascending keys; within one key the reverse of the bucket order.
    for (auto& b : bucket)
        for (auto it = b.rbegin(); it != b.rend(); ++it)
            (*it)->source->adjacency.push_back(*it);
}

// Repeats the search in the sorted order and renumbers each vertex as it is left, counting down.
// The root is left last and gets 1, and a subtree gets consecutive numbers starting at its top
// vertex.
void merge_pass3::number_vertices(merge_vertex3* root)
{
    // The reference-body kinds keep the discovery numbers.
    if (reference_body_)
        return;
    counter_ = static_cast<int>(vertices_.size());
    struct frame {
        merge_vertex3* v;
        std::size_t i;
    };
    std::vector<frame> frames{{root, 0}};
    while (!frames.empty()) {
        frame& f = frames.back();
        merge_vertex3* v = f.v;
        // A vertex with no outgoing edge ends a path just as a frond does, so the next edge
        // visited starts a new one.
        if (v->adjacency.empty() && f.i == 0)
            new_path_ = 1;
        if (f.i == v->adjacency.size()) {
            v->number = counter_--;
            frames.pop_back();
            continue;
        }
        merge_edge3* e = v->adjacency[f.i++];
        merge_vertex3* w = e->target;
        // A frond to the parent is replaced by the next edge's target, if there is one. The value
        // can be the target of a frond too, so check_separation_pairs compares numbers to see
        // whether it is a real child.
        if (!v->first_child_settled) {
            v->first_child = w;
            if (w != v->parent())
                v->first_child_settled = true;
        }
        // Marks the first edge of a path. The triple stack is touched for these edges alone.
        if (new_path_) {
            new_path_ = 0;
            e->start = 1;
        }
        if (w->tree_arc == e) {
            // Both vertices and those above them are still unfinished, so this compares discovery
            // numbers. The last child that reaches above v remains recorded.
            if (!separates_child(v, w))
                v->last_low_child = w;
            frames.push_back({w, 0});
        } else {
            if (!w->high)
                w->high = v;
            // The sources are listed in visiting order, and the stored position lets a frond be
            // removed later without a search.
            w->highs.push_back(e);
            e->in_highs = true;
            e->high_at = std::prev(w->highs.end());
            new_path_ = 1;
        }
    }
}

int merge_pass3::separates_child(merge_vertex3* v, merge_vertex3* w)
{
    if (reference_body_)
        return v->number == 1 && w->number == 2 ? 1 : 0;
    // True when nothing in w's subtree reaches above v, so that v cuts it off. At v 4, a lowest
    // vertex of 4 separates and one of 2 does not.
    return w->lowest()->number >= v->number ? 1 : 0;
}

merge_candidate3* merge_pass3::new_component(int type, int attachment)
{
    components_.push_back(std::make_unique<merge_candidate3>(type, attachment));
    // The slot is the record's index in components_; merge_into swaps by it, so it has to stay in
    // step.
    components_.back()->slot = static_cast<int>(components_.size()) - 1;
    return components_.back().get();
}

void merge_pass3::add_to(merge_candidate3* c, merge_edge3* e)
{
    c->edges.push_back(e);
    e->component = c;
    // A polygon begins as a triangle, and a fourth edge added this way makes it triconnected.
    // Polygons grown by merge_into do not come through here and keep their type.
    if (c->type == merge_candidate3::polygon && c->count() > 3)
        c->type = merge_candidate3::triconnected;
}

merge_edge3* merge_pass3::pop_edge()
{
    merge_edge3* e = estack_.back();
    estack_.pop_back();
    return e;
}

// For edges that are counted in the vertex degrees. A virtual edge made for the inside of a
// component was never counted and goes through add_to instead.
void merge_pass3::take(merge_candidate3* c, merge_edge3* e)
{
    drop_high(e);
    add_to(c, e);
    --e->source->degree;
    --e->target->degree;
}

// One half closes the component just split off and the other stays in the graph or goes into the
// next bond. The twin links are what parent_of later follows from component to component.
std::pair<merge_edge3*, merge_edge3*> merge_pass3::virtual_pair(merge_vertex3* a, merge_vertex3* b)
{
    merge_edge3* inner = new_edge(a, b);
    merge_edge3* open = new_edge(b, a);
    inner->twin = open;
    open->twin = inner;
    return {inner, open};
}

merge_edge3* merge_pass3::copy_edge(merge_edge3* e)
{
    merge_edge3* c = new_edge(e->source, e->target);
    c->entry = e->entry;
    c->second_entry = e->second_entry;
    c->third_entry = e->third_entry;
    c->start = e->start;
    c->set = e->set;
    c->source_member = e->source_member;
    c->target_member = e->target_member;
    // An existing twin is moved over to the copy, which leaves the original free to take a new
    // twin. Without one, the copy is recorded so that newest() can find it.
    if (e->twin) {
        c->twin = e->twin;
        e->twin->twin = c;
        e->twin = nullptr;
    } else {
        e->copy = c;
    }
    return c;
}

merge_edge3* merge_pass3::new_twin(merge_edge3* e)
{
    merge_edge3* t = new_edge(e->target, e->source);
    t->twin = e;
    e->twin = t;
    return t;
}

// A bond of a copy of v's tree arc and a new twin of it: the tree arc itself
// stands for the bond on the parent side.
void merge_pass3::bond_with_tree_arc(merge_candidate3* bond, merge_vertex3* v)
{
    merge_edge3* t = v->tree_arc;
    // The copy has to come first, since it takes over the arc's old twin; after new_twin it would
    // take the new one. The new twin goes in last because merge_into reads a split component's
    // last edge as its link to the parent.
    add_to(bond, copy_edge(t));
    add_to(bond, new_twin(t));
}

// Absorbs the triples whose low vertex lies above a. Pushing high 6, low 2, other 5 onto a triple
// of high 8, low 3, other 7 leaves high 8, low 2, other 7.
void merge_pass3::push_triple(int h, merge_vertex3* a, merge_vertex3* b)
{
    int y = h;
    // A marker has no low vertex, so the merging stops there and does not touch the triples of an
    // earlier path.
    while (!tstack_.empty() && tstack_.back().low && a->number < tstack_.back().low->number) {
        y = std::max(y, tstack_.back().high);
        b = tstack_.back().other;
        tstack_.pop_back();
    }
    tstack_.push_back({y, a, b});
}

void merge_pass3::start_tree_arc(merge_edge3* e, merge_vertex3* v, merge_vertex3* w)
{
    if (reference_body_ || !e->start)
        return;
    // The subtree's numbers are consecutive, so its highest is known at once: w 5 with a
    // descendant count of 3 gives 7.
    if (w->lowest()->number < v->number)
        push_triple(w->number + w->descendants - 1, w->lowest(), v);
    // The marker separates this path's triples from those below; finish_tree_arc removes
    // everything down to it.
    tstack_.push_back({0, nullptr, nullptr});
}

void merge_pass3::start_frond(merge_edge3* e, merge_vertex3* v, merge_vertex3* w)
{
    if (!reference_body_ && e->start)
        push_triple(v->number, w, v);
}

int merge_pass3::finish_tree_arc(merge_edge3* e, merge_vertex3* v, merge_vertex3* w)
{
    if (reference_body_)
        return 0;
    // The path that this arc started is complete, and its triples go together with their marker.
    if (e->start) {
        while (!tstack_.empty()) {
            const bool marker = !tstack_.back().low;
            tstack_.pop_back();
            if (marker)
                break;
        }
    }
    if (separates_child(v, w))
        return 0;
    // A triple below the highest frond still reaching v is no pair.
    while (!tstack_.empty() && tstack_.back().low && high_number(v)) {
        // At v 4, a triple of low 2, other 6 and high 7 is dropped while a frond from 9 still
        // enters v, because that frond comes from outside the range the triple describes.
        const triple& t = tstack_.back();
        if (!(t.low->number < v->number && v->number < number_of(t.other) && t.high < high_number(v)))
            break;
        tstack_.pop_back();
    }
    return 0;
}

// Moves the edges of w's subtree from the edge stack into a block of its own. path_search has just
// pushed the arc v to w, so that arc is on top and is popped first.
void merge_pass3::cut_block(merge_vertex3* v, merge_vertex3* w)
{
    const bool root = v->number == 1 && w->number == 2;
    merge_candidate3* c = new_component(merge_candidate3::polygon,
                                        root ? merge_candidate3::root_block : merge_candidate3::block);
    merge_edge3* arc = pop_edge();
    // The block hangs on v's own tree arc. A root has none, so an edge from it to vertex 2 serves
    // instead.
    if (v->tree_arc) {
        c->attachment_edge = v->tree_arc;
    } else {
        for (merge_edge3* e : v->adjacency)
            if (e->target->number == 2)
                c->attachment_edge = e;
    }
    bool only_fronds = true;
    while (!estack_.empty()) {
        merge_edge3* e = estack_.back();
        // The subtree's edges lie together at the top of the stack, so the first edge with neither
        // end in it marks the end. The root block takes whatever is left.
        if (!root && !w->holds(e->source) && !w->holds(e->target))
            break;
        estack_.pop_back();
        if (!(e->source == w && e->target == v))
            only_fronds = false;
        take(c, e);
    }
    take(c, arc);
    // When the arc is alone or accompanied just by fronds from w to v, the block is a bond,
    // whatever add_to made of the type.
    if (only_fronds)
        c->type = merge_candidate3::bond;
}

// Replaces the run of v to q edges on top of the stack with a bond and a single edge in the graph.
// It must run before any other edge is pushed, or the run would no longer be on top.
void merge_pass3::split_multiple(merge_vertex3* v, merge_vertex3* q)
{
    merge_candidate3* bond = new_component(merge_candidate3::bond, merge_candidate3::split);
    merge_edge3* first_popped = nullptr;
    std::vector<merge_edge3*> popped;
    while (!estack_.empty() && estack_.back()->source == v && estack_.back()->target == q)
        popped.push_back(pop_edge());
    if (q == v->parent()) {
        for (merge_edge3* e : popped)
            take(bond, e);
        bond_with_tree_arc(bond, v);
    } else {
        auto pair = virtual_pair(q, v);
        // The virtual frond stands in the fronds' place into q.
        for (merge_edge3* e : popped)
            if (!first_popped && e->in_highs)
                inherit_high(first_popped = e, pair.second);
        // The place among the fronds must be handed over before this loop, because take() erases
        // an edge that is still listed. For three parallel edges both degrees fall by 3 here and
        // rise by 1 below.
        for (merge_edge3* e : popped)
            take(bond, e);
        add_to(bond, pair.first);
        estack_.push_back(pair.second);
        ++v->degree;
        ++q->degree;
    }
}

// Splits off components at separation pairs after the search of arc v to w. The loop handles
// chains through degree-2 vertices and pairs from the triple stack, and the step after it handles
// a subtree that reaches a single vertex above v.
void merge_pass3::check_separation_pairs(merge_vertex3* v, merge_vertex3* w)
{
    if (reference_body_) {
        check_reference_pairs(v, w);
        return;
    }
    for (;;) {
        const triple* top = tstack_.empty() || !tstack_.back().low ? nullptr : &tstack_.back();
        // A first child with a lower number is the target of a frond, not a vertex below w, and
        // does not qualify.
        const bool two = w->degree == 2 && w->first_child && w->number < w->first_child->number;
        const bool at_v = top && top->low == v;
        if (!two && !at_v)
            break;
        // If the other vertex hangs directly below v, the triple encloses nothing to split off and
        // is discarded.
        if (at_v && top->other && top->other->parent() == v) {
            tstack_.pop_back();
            continue;
        }
        merge_candidate3* c = new_component(merge_candidate3::polygon, merge_candidate3::split);
        std::vector<merge_edge3*> pair_edges;
        merge_vertex3* x;
        merge_edge3* open;
        if (two) {
            // The arc v to w is on top and w's other edge is just below it; the target of that
            // edge is x, the far end of the new virtual edge.
            take(c, pop_edge());
            merge_edge3* second = pop_edge();
            take(c, second);
            x = second->target;
            auto pair = virtual_pair(x, v);
            add_to(c, pair.first);
            open = pair.second;
            if (!estack_.empty() && estack_.back()->source == x && estack_.back()->target == v)
                pair_edges.push_back(pop_edge());
        } else {
            const triple t = tstack_.back();
            tstack_.pop_back();
            while (!estack_.empty()) {
                merge_edge3* e = estack_.back();
                const int s = e->source->number, u = e->target->number;
                // Edges with both ends inside the triple's range belong to the component. With low
                // 3 and high 8, an edge 5 to 3 is taken and an edge 5 to 2 ends the run.
                if (!(t.low->number <= s && s <= t.high && t.low->number <= u && u <= t.high))
                    break;
                estack_.pop_back();
                // An edge between the pair itself is kept apart, because it goes into a bond
                // beside the component.
                if (e->joins(t.low, t.other))
                    pair_edges.push_back(e);
                else
                    take(c, e);
            }
            auto pair = virtual_pair(t.other, t.low);
            add_to(c, pair.first);
            open = pair.second;
            x = t.other;
        }
        if (!pair_edges.empty()) {
            // The component's open edge goes into the bond with the real edges, and the bond's own
            // virtual edge takes over as the open one.
            merge_candidate3* bond = new_component(merge_candidate3::bond, merge_candidate3::split);
            for (merge_edge3* e : pair_edges)
                take(bond, e);
            add_to(bond, open);
            auto fresh = virtual_pair(x, v);
            add_to(bond, fresh.first);
            open = fresh.second;
        }
        // The open virtual edge v -> x becomes x's tree arc.
        open->source = v;
        open->target = x;
        estack_.push_back(open);
        ++v->degree;
        ++x->degree;
        x->tree_arc = open;
        // The old first child may have left with the component, and x now stands directly below v
        // in its place.
        if (v->first_child && v->holds(v->first_child) && v->first_child->holds(x))
            v->first_child = x;
        if (v->last_low_child && v->last_low_child->holds(x))
            v->last_low_child = x;
        // The new arc lies on top of the stack as the arc to w did, so the same tests can run
        // again with x. A chain of degree-2 vertices is thus reduced one vertex per round.
        w = x;
    }
    merge_vertex3* p = v->parent();
    merge_vertex3* low = w->lowest();
    // The subtree meets the rest at low and v alone when its second lowest vertex is not above v.
    // For v 5 with low values 2 and 5, the pair is 2 and 5. The second condition asks for
    // something else beyond the pair.
    if (w->second_lowest()->number >= v->number &&
        (v->lowest()->number < p->number || v->first_child != v->last_low_child)) {
        merge_candidate3* c = new_component(merge_candidate3::polygon, merge_candidate3::split);
        while (!estack_.empty()) {
            merge_edge3* e = estack_.back();
            if (!w->holds(e->source) && !w->holds(e->target))
                break;
            take(c, pop_edge());
        }
        auto pair = virtual_pair(low, v);
        add_to(c, pair.first);
        merge_edge3* open = pair.second;
        // The virtual edge v to low replaces the subtree. Since low is numbered below v, the
        // degree-2 test will not mistake it for a child.
        if (v->first_child == w)
            v->first_child = low;
        if (v->lowest()->number < p->number && !estack_.empty() && estack_.back()->source == v &&
            estack_.back()->target == low) {
            merge_candidate3* bond = new_component(merge_candidate3::bond, merge_candidate3::split);
            merge_edge3* top = pop_edge();
            auto fresh = virtual_pair(low, v);
            // This has to precede take(), which would otherwise erase the old frond and lose its
            // place in the list.
            inherit_high(top, fresh.second);
            take(bond, top);
            add_to(bond, open);
            add_to(bond, fresh.first);
            open = fresh.second;
        }
        // A virtual frond to the parent would run beside v's tree arc, so both go into a bond at
        // once and nothing is pushed on the edge stack.
        if (low == p && v->lowest()->number < p->number) {
            merge_candidate3* bond = new_component(merge_candidate3::bond, merge_candidate3::split);
            add_to(bond, open);
            bond_with_tree_arc(bond, v);
            return;
        }
        estack_.push_back(open);
        // With no frond's place to inherit, the edge goes to the front if v is above the current
        // first source. An empty list counts as 0 and accepts it too.
        if (!open->in_highs && high_number(low) < v->number) {
            low->highs.push_front(open);
            open->in_highs = true;
            open->high_at = low->highs.begin();
        }
        ++v->degree;
        ++low->degree;
    }
}

// The third walk, which fills the edge stack and takes components off it. A frame that descends
// leaves its arc in the frame and handles the cut or split when it is on top again.
void merge_pass3::path_search(merge_vertex3* root)
{
    struct frame {
        merge_vertex3* v;
        std::size_t i = 0;
        merge_vertex3* q = nullptr;
        bool pending = false;
        bool ground = false;
        merge_edge3* arc = nullptr;  // the tree arc being searched
    };
    std::vector<frame> frames;
    frames.push_back({root});
    while (!frames.empty()) {
        frame& f = frames.back();
        merge_vertex3* v = f.v;
        if (f.arc) {
            merge_edge3* e = f.arc;
            merge_vertex3* w = e->target;
            f.arc = nullptr;
            // Pushed after the whole subtree has been searched, so the arc lies above the
            // subtree's edges, where cut_block and check_separation_pairs expect it.
            estack_.push_back(e);
            if (separates_child(v, w))
                cut_block(v, w);
            else
                check_separation_pairs(v, w);
            finish_tree_arc(e, v, w);
            f.q = w;
            continue;
        }
        if (f.i == v->adjacency.size()) {
            // What is still on the stack after the edge between the grounds was met forms the root
            // block.
            if (f.ground) {
                merge_candidate3* c = new_component(merge_candidate3::polygon, merge_candidate3::root_block);
                while (!estack_.empty())
                    take(c, pop_edge());
            } else if (f.pending) {
                split_multiple(v, f.q);
            }
            frames.pop_back();
            continue;
        }
        merge_edge3* e = v->adjacency[f.i++];
        merge_vertex3* w = e->target;
        // Compares with the previous target alone; this is enough because order_adjacency put
        // parallel fronds next to each other.
        const bool multiple = f.q && same_vertex(w, f.q);
        // The target has changed, so the run of parallel edges is complete and is split off before
        // the new edge covers it.
        if (f.pending && !multiple) {
            if (f.ground)
                v->last_low_child = v;
            else
                split_multiple(v, f.q);
            f.pending = false;
        }
        // An arc into a reference vertex is not descended either and goes on the edge stack like a
        // frond.
        if (w->tree_arc != e || is_reference_vertex(w)) {
            if (v->number == 1 && w->number == 2)
                f.ground = true;
            start_frond(e, v, w);
            merge_vertex3* p = v->parent();
            if (w == p && p != v) {
                // One frond to the parent is already parallel to v's tree arc, so no second one is
                // awaited. If nothing else at v reaches the parent or above, the frond is left for
                // cut_block, which makes a bond of it and the arc.
                if (v->lowest()->number < p->number || number_of(v->last_low_child) > v->number) {
                    // Only the two ground vertices keep their parallel edges
                    // together; any other root splits them off.
                    if (p->number == 1 && v->number == 2 && ground1_)
                        v->last_low_child = v;
                    else
                        f.pending = true;
                }
            } else if (multiple) {
                f.pending = true;
            }
            estack_.push_back(e);
            f.q = w;
        } else {
            start_tree_arc(e, v, w);
            // Stored before the push, which may move the frames and leave f dangling.
            f.arc = e;
            frames.push_back({w});
        }
    }
}

void merge_pass3::settle_block_attachments()
{
    // A tree arc may have gone into a bond as a copy after cut_block stored it, so this can run
    // just when the path search is over.
    for (auto& c : components_)
        if (c->attachment == merge_candidate3::block && c->attachment_edge)
            c->attachment_edge = c->attachment_edge->newest();
}

merge_candidate3* merge_pass3::root_component() const
{
    for (const auto& c : components_)
        if (c->attachment == merge_candidate3::root_block)
            return c.get();
    return nullptr;
}

// Split components find their parent through the twin of their link edge, blocks through the edge
// they hang on. A block whose attachment edge is in no component, or in the block itself, falls
// back to the root block.
merge_candidate3* merge_pass3::parent_of(const merge_candidate3* c) const
{
    if (c->attachment == merge_candidate3::split) {
        merge_edge3* e = c->first_edge();
        return e && e->twin ? e->twin->component : nullptr;
    }
    if (c->attachment == merge_candidate3::block) {
        merge_candidate3* p = c->attachment_edge ? c->attachment_edge->component : nullptr;
        return p && p != c ? p : root_component();
    }
    return nullptr;
}

// C's edges take the place of the twin of C's first edge in P (a block's go
// below all of P's); the larger edge list is kept and the smaller one moved,
// so a long run of merges stays linear. The surviving record takes P's place.
void merge_pass3::merge_into(merge_candidate3* c, merge_candidate3* p)
{
    std::size_t at = 0;
    merge_edge3* t = nullptr;
    if (c->attachment == merge_candidate3::split) {
        // Each split component gets the virtual edge toward its parent last, so the back of the
        // list is the link to remove.
        merge_edge3* e = c->edges.back();
        c->edges.pop_back();
        t = e->twin;
        // Turns a reverse position into a forward index: with t at index 3 of 5, the iterator is
        // one step from the back and the result is 4 - 1 = 3.
        auto it = std::find(p->edges.rbegin(), p->edges.rend(), t);
        at = it == p->edges.rend() ? p->edges.size() : static_cast<std::size_t>(p->edges.rend() - it - 1);
        e->component = nullptr;
        if (t)
            t->component = nullptr;
        e->twin = nullptr;
        if (t)
            t->twin = nullptr;
    }
    // The type is set directly, without add_to, so two triangles merge into a polygon of four
    // edges and not into a triconnected component.
    const int type = std::max(p->type, c->type);
    if (c->edges.size() > p->edges.size()) {
        std::deque<merge_edge3*> merged = std::move(c->edges);
        // P's edges up to the twin go in front in their old order and the rest behind. With P
        // holding a, t, b and C holding x, y, z, u after its link is removed, the result is a, x,
        // y, z, u, b.
        for (std::size_t k = std::min(at, p->edges.size()); k-- > 0;)
            merged.push_front(p->edges[k]);
        for (std::size_t k = at + (t && at < p->edges.size() ? 1 : 0); k < p->edges.size(); ++k)
            merged.push_back(p->edges[k]);
        for (merge_edge3* e : p->edges)
            if (e != t)
                e->component = c;
        c->edges = std::move(merged);
        c->attachment = p->attachment;
        c->attachment_edge = p->attachment_edge;
        // The survivor moves to P's index and the emptied record to C's, so the loops that walk
        // components_ by index are not disturbed.
        std::swap(components_[static_cast<std::size_t>(c->slot)], components_[static_cast<std::size_t>(p->slot)]);
        std::swap(c->slot, p->slot);
        c->type = type;
        p->edges.clear();
        p->merged_away = true;
        return;
    }
    if (t && at < p->edges.size())
        p->edges.erase(p->edges.begin() + static_cast<std::ptrdiff_t>(at));
    p->edges.insert(p->edges.begin() + static_cast<std::ptrdiff_t>(at), c->edges.begin(), c->edges.end());
    for (merge_edge3* e : c->edges)
        e->component = p;
    p->type = type;
    c->edges.clear();
    // The empty record stays in the list until drop_merged, because the callers are still walking
    // it and skip it by this flag.
    c->merged_away = true;
}

void merge_pass3::drop_merged()
{
    components_.erase(std::remove_if(components_.begin(), components_.end(),
                                     [](const auto& u) { return u->merged_away; }),
                      components_.end());
    // Removing records shifts the rest, so the slots are renewed before another merge swaps by
    // them.
    for (std::size_t i = 0; i < components_.size(); ++i)
        components_[i]->slot = static_cast<int>(i);
}

void merge_pass3::merge_same_type()
{
    for (std::size_t i = 0; i < components_.size(); ++i) {
        merge_candidate3* c = components_[i].get();
        if (c->merged_away)
            continue;
        merge_candidate3* p = c->attachment == merge_candidate3::split ? parent_of(c) : nullptr;
        // Joins neighbouring polygons and neighbouring bonds. Two triconnected components stay
        // apart here, even when they are neighbours.
        if (p && p->type == c->type && c->type != merge_candidate3::triconnected)
            merge_into(c, p);
    }
    drop_merged();
}

// True for a bond with at most one virtual, one positional and one angular edge. If it has both a
// positional and an angular one, they must join the same two nodes, in either order.
int merge_pass3::simple_bond(const merge_candidate3* c) const
{
    if (c->type != merge_candidate3::bond)
        return 0;
    int virtuals = 0;
    const merge_edge3* positional = nullptr;
    const merge_edge3* angular = nullptr;
    int positionals = 0, angulars = 0;
    for (const merge_edge3* e : c->edges) {
        if (e->is_virtual()) {
            ++virtuals;
            continue;
        }
        // Set edges and constraints with suspended ends are not counted, so a bond holding just
        // these still qualifies.
        if (!e->entry || e->entry->constraint->ends_suspended())
            continue;
        if (e->entry->constraint->is_angular()) {
            ++angulars;
            angular = e;
        } else {
            ++positionals;
            positional = e;
        }
    }
    if (virtuals > 1 || positionals > 1 || angulars > 1)
        return 0;
    if (positional && angular) {
        auto same = [](g_node* a, g_node* b) { return a == b || a->same_label(*b); };
        d_node* x = positional->entry->constraint;
        d_node* y = angular->entry->constraint;
        g_node *x1 = x->first_current(), *x2 = x->second_current();
        g_node *y1 = y->first_current(), *y2 = y->second_current();
        return (same(x1, y1) && same(x2, y2)) || (same(x1, y2) && same(x2, y1)) ? 1 : 0;
    }
    return 1;
}

// A set edge names its set itself; a constraint edge is asked for the set in which both its ends
// are active, and the result may be null.
set_g_node3* merge_pass3::edge_set(const merge_edge3* e)
{
    if (e->set)
        return e->set;
    return e->entry ? e->entry->constraint->common_active_set() : nullptr;
}

// Gathers the sets that c's edges belong to, then climbs the parents up to the root block looking
// for an edge of the same set. A hit means that cutting here would divide a set between two
// components.
int merge_pass3::shares_set_with_ancestor(const merge_candidate3* c, g_node* a, g_node* b) const
{
    if (c->type == merge_candidate3::bond)
        return 0;
    auto matches = [&](const merge_vertex3* v, g_node* end) {
        return is_reference_vertex(v) || (end && (v->node == end || v->node->same_label(*end)));
    };
    // Edges between the pair itself are left out on both sides, since they say nothing about what
    // lies beyond it. A reference vertex matches either end.
    auto joins_pair = [&](const merge_edge3* e) {
        return (matches(e->source, a) && matches(e->target, b)) || (matches(e->source, b) && matches(e->target, a));
    };
    std::vector<set_g_node3*> sets;
    for (const merge_edge3* e : c->edges)
        if (!joins_pair(e))
            if (set_g_node3* s = edge_set(e))
                sets.push_back(s);
    if (sets.empty())
        return 0;
    for (const merge_candidate3* p = parent_of(c); p; p = parent_of(p)) {
        // An edge without a set gives null, which is never in the list, so it cannot produce a
        // match.
        if (p->type != merge_candidate3::bond)
            for (const merge_edge3* e : p->edges)
                if (!joins_pair(e) && std::find(sets.begin(), sets.end(), edge_set(e)) != sets.end())
                    return 1;
        if (p->attachment == merge_candidate3::root_block)
            break;
    }
    return 0;
}

// Answers 1 whenever the pair cannot be examined or used: no twin, two reference ends, or an end
// without a node. The answer is 0 only if the pair can be cut and no set crosses it.
int merge_pass3::pair_inseparable(const merge_candidate3* c) const
{
    const merge_edge3* t = c->first_edge() ? c->first_edge()->twin : nullptr;
    if (!t)
        return 1;
    if (is_reference_vertex(t->source) && is_reference_vertex(t->target))
        return 1;
    g_node* a = is_reference_vertex(t->source) ? reference_node() : t->source->node;
    g_node* b = is_reference_vertex(t->target) ? reference_node() : t->target->node;
    if (!a || !b)
        return 1;
    return can_cut_pair(a, b) && !shares_set_with_ancestor(c, a, b) ? 0 : 1;
}

void merge_pass3::merge_unseparated()
{
    for (std::size_t i = 0; i < components_.size(); ++i) {
        merge_candidate3* c = components_[i].get();
        if (c->merged_away)
            continue;
        merge_candidate3* p = c->attachment == merge_candidate3::split ? parent_of(c) : nullptr;
        // A simple bond on either side is enough for the merge, and p is tested as it stands after
        // earlier merges of this loop.
        if (p && (simple_bond(c) || simple_bond(p) || pair_inseparable(c)))
            merge_into(c, p);
    }
    drop_merged();
}

// The order of the steps is fixed: the adjacency is sorted by discovery numbers, the second
// numbering follows the sorted lists, and the path search needs both.
void merge_pass3::decompose_graph(g_node* s, std::uint32_t run_mark)
{
    merge_vertex3* root = build_graph(s, run_mark);
    order_adjacency();
    number_vertices(root);
    estack_.clear();
    path_search(root);
    estack_.clear();
    tstack_.clear();
    settle_block_attachments();
}

void merge_pass3::decompose(g_node* s, std::uint32_t run_mark)
{
    // An internal node starts no piece and is left unmarked.
    if (s->kind() == internal_node_kind3)
        return;
    ++decompositions_;
    decompose_graph(s, run_mark);
    // Joining equal types first lets the next merge judge whole bonds and not fragments of them.
    // The components must be processed before reset() destroys them with the graph.
    merge_same_type();
    merge_unseparated();
    process_components();
    finish_composites();
    reset();
}

// Retraces the same-kind pairs that vertex_for followed and removes its links and marks, then
// empties the graph for the next piece.
void merge_pass3::reset()
{
    for (auto& v : vertices_) {
        std::vector<g_node*> todo{v->node};
        while (!todo.empty()) {
            g_node* g = todo.back();
            todo.pop_back();
            // Clearing the link also serves as the visited test. The ground vertices stop here at
            // once, because their node links to the start vertex and not to them.
            if (g->analysis_link != v.get())
                continue;
            g->analysis_link = nullptr;
            g->clear_mark(mark_);
            for (int i = 0; g->proxy(i); ++i)
                g->proxy(i)->clear_mark(mark_);
            if (set_g_node3* set = g->owning_set())
                set->clear_mark(mark_);
            g->incidence().for_each([&](node_link* l) {
                auto* e = static_cast<incidence_entry3*>(l);
                if (e->state == entry_attached && e->constraint->is_same_kind_pair())
                    todo.push_back(d_node::far_end(e));
            });
        }
    }
    vertices_.clear();
    edges_.clear();
    components_.clear();
    estack_.clear();
    tstack_.clear();
    counter_ = 0;
    ground1_ = ground2_ = nullptr;
    // Lets the first edge of the next numbering start a path.
    new_path_ = 1;
}

// Searches the piece around s for a node to start from, and returns null when it holds no usable
// fixed node. The nodes of such a piece stay in searched, so further calls from it return at once.
g_node* merge_pass3::fixed_node_of_piece(g_node* s, std::uint32_t run_mark,
                                         std::unordered_set<const g_node*>& searched)
{
    if (is_fixed_node(s))
        return s;
    if (searched.count(s))
        return nullptr;
    std::vector<g_node*> visited, todo;
    auto reach = [&](g_node* g) {
        if (searched.insert(g).second) {
            visited.push_back(g);
            todo.push_back(g);
        }
    };
    reach(s);
    // Over the crossings the graph's build makes.
    g_node* found = nullptr;
    while (!todo.empty()) {
        g_node* g = todo.back();
        todo.pop_back();
        // A marked node has already been through a decomposition and is not offered again as a
        // start.
        if (g != s && g->kind() != internal_node_kind3 && !g->has_mark(run_mark) && is_fixed_node(g)) {
            found = g;
            break;
        }
        // The search may reach the reference node but does not go on through it, or pieces that
        // share nothing else would run together.
        if (g != s && is_reference_node(g))
            continue;
        each_live_entry(g, [&](incidence_entry3* e) {
            d_node* d = e->constraint;
            if (d->is_active_in_common_set() || d->status() == 0 || e->partner->state == entry_detached)
                return;
            // The same conditions as in build_graph, so that the search covers what the build
            // would reach.
            if (d->is_same_kind_pair() ? e->state == entry_attached : accepts_constraint(d) != 0)
                reach(d_node::far_end(e));
        });
        if (g->is_active_member()) {
            set_member_iterator3 it(g->owning_set());
            for (g_node* x = it.first(); x; x = it.next())
                reach(x);
        }
    }
    // A piece with a fixed node is decomposed from it (and marked).
    if (found)
        for (g_node* g : visited)
            searched.erase(g);
    return found;
}

void merge_pass3::run()
{
    if (!work_)
        return;
    node_mark3::set_busy();
    {
        node_mark3 local;
        // Without a mark bit the pieces cannot be told apart, so the pass leaves the lists as they
        // are.
        if (local.held()) {
            const std::uint32_t bit = local.bit();
            std::unordered_set<const g_node*> searched;
            // The first sweep takes the pieces that contain fixed geometry, the second starts at
            // any node still unmarked.
            for (int sweep = 0; sweep < 2; ++sweep) {
                geometry_iterator3 it(*work_);
                // The nodes are copied out so that the loop does not depend on the work list while
                // pieces are being decomposed.
                std::vector<g_node*> nodes;
                for (g_node* g = it.first(); g; g = it.next())
                    nodes.push_back(g);
                for (g_node* g : nodes) {
                    // An earlier decomposition has already reached this node as part of its piece.
                    if (g->has_mark(bit))
                        continue;
                    if (sweep == 1) {
                        decompose(g, bit);
                        continue;
                    }
                    // The fixed geometry of a piece may lie outside the work
                    // list (a placed world node the piece is tied to): the
                    // piece still starts there, so that it gets its ground.
                    if (g_node* f = fixed_node_of_piece(g, bit, searched))
                        decompose(f, bit);
                }
            }
            // These links return to the work list before the marks are cleared, so their nodes are
            // covered by the clearing as well.
            while (node_link3* f = collected_.first3())
                f->move(work_, nullptr);
            // The pieces reach placed nodes too (fixed geometry they are
            // tied to): their marks go with the others', or a later walk
            // under the same bit would stop at them.
            for (node_list3* list : {static_cast<node_list3*>(work_), static_cast<node_list3*>(queue_),
                                     static_cast<node_list3*>(third_)})
                if (list)
                    list->clear_mark_with_members(bit);
        }
    }
    // The inner block has ended by now, so the local mark is destroyed before the busy state is
    // lifted.
    node_mark3::clear_busy();
}
