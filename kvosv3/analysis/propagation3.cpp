// The quad walker and the inference over cycles of perpendiculars.

#include "analysis/propagation3.h"

#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/node_base3.h"
#include "model/set_g_node3.h"
#include "placement/kit_tolerances3.h"
#include "placement/vector3.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <utility>

// ---------------------------------------------------------------------------
// quad_walker

int quad_walker::accept_quad(g_node* a, g_node* r, g_node* c, g_node* q)
{
    const int v[4] = {representative(a), representative(r), representative(c), representative(q)};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (v[i] == v[j])
                return 0;
    return 1;
}

g_node* quad_walker::corner(int quad, int i) const
{
    // Entry i lies on corner i (A to r on A, r to C on r, ...).
    return quads_[quad][i]->current();
}

std::vector<g_node*> quad_walker::centres(const node_list3& list)
{
    std::vector<g_node*> out;
    std::set<g_node*> seen;
    auto offer = [&](g_node* g) {
        if (!g || !accept_centre(g) || !seen.insert(g).second)
            return;
        out.push_back(g);
    };
    geometry_iterator3 it(list);
    for (g_node* g = it.first(); g; g = it.next())
        if (include_set_members() || !g->membership)
            offer(g);
    if (include_set_members()) {
        set_iterator3 sets(list);
        for (set_g_node3* s = sets.first(); s; s = sets.next())
            s->members.for_each(
                [&](node_link* l) { offer(static_cast<set_membership3*>(l)->member); });
    }
    return out;
}

std::vector<incidence_entry3*> quad_walker::neighbour_entries(g_node* centre)
{
    std::vector<incidence_entry3*> out;
    const int own = representative(centre);
    for (incidence_entry3_iterator it(centre->incidence()); it.current(); it.next()) {
        incidence_entry3* e = it.current();
        g_node* far = d_node::far_end(e);
        if (far != centre && accept_neighbour(far) && representative(far) != own &&
            accept_constraint(e->constraint))
            out.push_back(e);
    }
    return out;
}

int quad_walker::run(const node_list3& list)
{
    std::vector<pair_entry> pairs;
    for (g_node* a : centres(list)) {
        const std::vector<incidence_entry3*> es = neighbour_entries(a);
        for (std::size_t i = 0; i < es.size(); ++i)
            for (std::size_t j = i + 1; j < es.size(); ++j) {
                g_node* r = d_node::far_end(es[i]);
                g_node* q = d_node::far_end(es[j]);
                const int vr = representative(r), vq = representative(q);
                if (vr == vq || !accept_triple(r, a, q))
                    continue;
                pairs.push_back(vr < vq ? pair_entry{es[i], es[j]} : pair_entry{es[j], es[i]});
            }
    }
    auto key = [this](const pair_entry& p) {
        return std::make_tuple(representative(d_node::far_end(p.first)), representative(d_node::far_end(p.second)),
                               representative(p.first->current()));
    };
    std::stable_sort(pairs.begin(), pairs.end(),
                     [&](const pair_entry& x, const pair_entry& y) { return key(x) < key(y); });
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const pair_entry& p = pairs[i];
        g_node* a = p.first->current();
        g_node* r = d_node::far_end(p.first);
        g_node* q = d_node::far_end(p.second);
        const int vr = representative(r), vq = representative(q);
        if (vr == vq)
            continue;
        for (std::size_t j = i + 1; j < pairs.size(); ++j) {
            const pair_entry& o = pairs[j];
            if (representative(d_node::far_end(o.first)) != vr || representative(d_node::far_end(o.second)) != vq)
                break;
            g_node* c = o.first->current();
            if (representative(c) == representative(a) || !accept_quad(a, r, c, q))
                continue;
            quads_.push_back({p.first, o.first->partner, o.second, p.second->partner});
        }
    }
    return count();
}

// ---------------------------------------------------------------------------
// perpendicular_quad_walker

int perpendicular_quad_walker::accept_centre(g_node* g)
{
    return g->has_kind(directed_kinds3) ? 1 : 0;
}

int perpendicular_quad_walker::accept_neighbour(g_node* g)
{
    return g->has_kind(directed_kinds3) ? 1 : 0;
}

int perpendicular_quad_walker::accept_constraint(d_node* d)
{
    return d->kind() == ZEM3_PERPENDICULAR ? 1 : 0;
}

int perpendicular_quad_walker::accept_quad(g_node* a, g_node* r, g_node* c, g_node* q)
{
    if (!quad_walker::accept_quad(a, r, c, q))
        return 0;
    const int va = representative(a);
    return va < representative(r) && va < representative(q) ? 1 : 0;
}

int perpendicular_quad_walker::representative(g_node* g)
{
    return g->geometry.class_number();
}

// ---------------------------------------------------------------------------
// the inference

int known_non_parallel(g_node* a, g_node* b)
{
    if (node_determined3(a) && node_determined3(b))
        return a->geometry.directions_parallel(b->geometry) ? 0 : 1;
    d_node* d = a->find_join_to(b, 0, 1);
    return d && (d->kind() == ZEM3_ANGLE || d->kind() == ZEM3_PERPENDICULAR) ? 1 : 0;
}

int join_direction_classes(g_node* a, g_node* b, int hand_over, int option)
{
    if (a->same_rigid_class(*b))
        return 0;
    g_node::join_classes_and_hand_over(a, b, hand_over, option);
    return 2;
}

int prefers_second(g_node* x, g_node* y)
{
    const int dx = node_determined3(x), dy = node_determined3(y);
    if (dx != dy)
        return dy;
    return x->geometry.order(y->geometry) == -1 ? 1 : 0;
}

namespace {

using node_pair = std::pair<g_node*, g_node*>;

int apply_joins(std::vector<node_pair>& queue)
{
    int code = 0;
    for (auto it = queue.rbegin(); it != queue.rend(); ++it)
        code = std::max(code, join_direction_classes(it->first, it->second, 1, 0));
    queue.clear();
    return code;
}

// Which opposite pair of the quad the geometry makes parallel: 1 the centres,
// 0 the neighbours.
int nearer_parallel_pair(g_node* a, g_node* r, g_node* c, g_node* q)
{
    const double d = cross3(a->geometry.direction(), c->geometry.direction()).length();
    const double e = cross3(r->geometry.direction(), q->geometry.direction()).length();
    if (std::fabs(d - e) >= res_angular3())
        return e > d ? 1 : 0;
    g_node* centre = prefers_second(a, c) ? c : a;
    g_node* neighbour = prefers_second(r, q) ? q : r;
    return prefers_second(centre, neighbour) ? 1 : 0;
}

}  // namespace

int join_perpendicular_quads(propagation_context& context)
{
    perpendicular_quad_walker walker;
    const int n = walker.run(*context.geometries);
    int code = 0;
    std::vector<node_pair> queue;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < n; ++i) {
            g_node* a = walker.corner(i, 0);
            g_node* r = walker.corner(i, 1);
            g_node* c = walker.corner(i, 2);
            g_node* q = walker.corner(i, 3);
            if (!walker.accept_quad(a, r, c, q))
                continue;
            const int centres_apart = known_non_parallel(a, c);
            const int neighbours_apart = known_non_parallel(r, q);
            if (centres_apart && neighbours_apart)
                continue;
            if (neighbours_apart)
                queue.emplace_back(a, c);
            else if (centres_apart)
                queue.emplace_back(r, q);
            else if (pass == 1)
                queue.push_back(nearer_parallel_pair(a, r, c, q) ? node_pair{a, c} : node_pair{r, q});
        }
        code = std::max(code, apply_joins(queue));
    }
    return code;
}
