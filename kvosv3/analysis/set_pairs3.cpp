// Directions aligned across rigid sets: two sets that hold the same two
// parallel lines can only slide along them (or turn over), so a direction of
// one that stands to those lines as a direction of the other does is made
// parallel to it.
//
// Which lines a set offers: every two line-like members of one of its
// direction classes with different connection labels. A set's own derived
// nodes are left out: they follow from the members and would only repeat
// them. The members of a plain set all come from that set; in a merged set
// they keep the set they came from, and two lines from different absorbed
// sets count like two of one set (their sets move as one). Each set offers
// each pair of lines with one direction once per class order.

#include "analysis/propagation3.h"

#include "analysis/evaluation_pass3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/node_base3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "placement/kit_tolerances3.h"
#include "placement/vector3.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>

// ---------------------------------------------------------------------------
// set_pair_walker

void set_pair_walker::record(g_node* s, g_node* t, g_node* direction)
{
    if (representative(t, 0) < representative(s, 0))
        std::swap(s, t);
    for (const auto& k : triples_)
        if (k[0] == s && k[1] == t && k[2] == direction)
            return;
    triples_.push_back({s, t, direction});
}

int set_pair_walker::run(const node_list3& list)
{
    triples_.clear();
    tuples_.clear();
    set_iterator3 sets(list);
    for (set_g_node3* s = sets.first(); s; s = sets.next())
        collect(s);
    auto key = [this](const std::array<g_node*, 3>& k) {
        return std::make_tuple(representative(k[0], 0), representative(k[1], 0), representative(k[2], 1));
    };
    std::stable_sort(triples_.begin(), triples_.end(),
                     [&](const std::array<g_node*, 3>& x, const std::array<g_node*, 3>& y) { return key(x) < key(y); });
    for (std::size_t i = 0; i < triples_.size(); ++i) {
        const auto& a = triples_[i];
        for (std::size_t j = i + 1; j < triples_.size(); ++j) {
            const auto& b = triples_[j];
            if (representative(b[0], 0) != representative(a[0], 0) ||
                representative(b[1], 0) != representative(a[1], 0))
                break;
            if (representative(a[2], 1) == representative(b[2], 1) || !accept_tuple(a[0], a[2], b[0], b[2]))
                continue;
            tuples_.push_back({a[0], a[2], a[1], b[0], b[2], b[1]});
        }
    }
    return count();
}

// ---------------------------------------------------------------------------
// parallel_line_pair_walker

int parallel_line_pair_walker::accept_tuple(g_node*, g_node* q1, g_node*, g_node* q2)
{
    set_g_node3* s1 = q1->owning_set();
    set_g_node3* s2 = q2->owning_set();
    return s1 && s2 && s1 != s2 ? 1 : 0;
}

int parallel_line_pair_walker::representative(g_node* g, int which)
{
    return g->geometry.label(which == 0 ? 0 : 1);
}

namespace {

std::vector<g_node*> class_members_of(rigid_class3* c)
{
    std::vector<g_node*> out;
    c->members.for_each([&](node_link* l) { out.push_back(static_cast<class_member3*>(l)->member); });
    return out;
}

}  // namespace

void parallel_line_pair_walker::collect(set_g_node3* set)
{
    std::vector<std::pair<rigid_class3*, rigid_class3*>> relations;
    set->classes.pairs.for_each([&](node_link* l) {
        auto* p = static_cast<rigid_class_pair3*>(l);
        relations.push_back({p->first->rigid_class(), p->second->rigid_class()});
        relations.push_back({p->second->rigid_class(), p->first->rigid_class()});
    });
    for (const auto& [p, q] : relations) {
        const std::vector<g_node*> directions = class_members_of(q);
        if (directions.empty())
            continue;
        std::vector<g_node*> lines;
        for (g_node* m : class_members_of(p))
            if (m->has_kind(axis_kinds3) && m->list3() != &set->own_nodes)
                lines.push_back(m);
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (std::size_t j = i + 1; j < lines.size(); ++j)
                if (representative(lines[i], 0) != representative(lines[j], 0))
                    record(lines[i], lines[j], directions.front());
    }
}

// ---------------------------------------------------------------------------
// The pass

int alignment_path(g_node* x, g_node* y)
{
    if (!x || !y || x == y)
        return 0;
    // Depth first, each node reached once; the entry each node was reached
    // through is kept to read the path back.
    std::map<g_node*, incidence_entry3*> reached{{x, nullptr}};
    std::vector<g_node*> todo{x};
    while (!todo.empty()) {
        g_node* n = todo.back();
        todo.pop_back();
        if (n == y)
            break;
        std::vector<g_node*> next;
        for (incidence_entry3_iterator it(n->incidence()); it.current(); it.next()) {
            d_node* d = it.current()->constraint;
            if (!d->is_same_kind_pair() && d->kind() != ZEM3_PARALLEL)
                continue;
            if (!d->dimension() || d->dimension()->alignment() == ZEM3_ALIGNMENT_NOT_SPECIFIED)
                continue;
            g_node* far = d_node::far_end(it.current());
            if (reached.emplace(far, it.current()).second)
                next.push_back(far);
        }
        for (auto it = next.rbegin(); it != next.rend(); ++it)
            todo.push_back(*it);
    }
    auto found = reached.find(y);
    if (found == reached.end())
        return 0;
    incidence_entry3* last = found->second;
    int alignment = last->constraint->dimension()->alignment();
    for (g_node* n = last->current(); n != x;) {
        incidence_entry3* e = reached[n];
        if (e->constraint->dimension()->alignment() == ZEM3_ALIGNMENT_ANTI_ALIGN)
            alignment = alignment == ZEM3_ALIGNMENT_ALIGN ? ZEM3_ALIGNMENT_ANTI_ALIGN : ZEM3_ALIGNMENT_ALIGN;
        n = e->current();
    }
    return alignment;
}

namespace {

// The unit offset from l2 to l1 across l1's direction; false when the lines
// lie closer than the linear resolution.
bool across(g_node* l1, g_node* l2, vector3& u)
{
    const unit_vector3 d = l1->geometry.direction();
    vector3 w = l1->geometry.position() - l2->geometry.position();
    w = w - dot3(w, d) * d;
    const double n = w.length();
    if (n < res_linear3())
        return false;
    u = (1.0 / n) * w;
    return true;
}

}  // namespace

int relative_orientation(g_node* l1, g_node* l2, g_node* q1, g_node* l1b, g_node* l2b, g_node* q2, int alignment)
{
    vector3 u, ub;
    if (!across(l1, l2, u) || !across(l1b, l2b, ub))
        return 0;
    const vector3 d = l1->geometry.direction();
    vector3 db = l1b->geometry.direction();
    if (alignment == ZEM3_ALIGNMENT_ANTI_ALIGN)
        db = -1.0 * db;
    const vector3 v = q1->geometry.direction();
    const vector3 vb = q2->geometry.direction();
    const double s = dot3(v, u), sb = dot3(vb, ub);
    const double t = dot3(cross3(u, v), d), tb = dot3(cross3(ub, vb), db);
    const double ang = res_angular3();
    if (std::fabs(s - sb) < ang && std::fabs(t - tb) < ang)
        return 1;
    if (std::fabs(s + sb) < ang && std::fabs(t + tb) < ang)
        return 2;
    return 0;
}

void align_classes_across_sets(propagation_context& context)
{
    if (!context.geometries)
        return;
    parallel_line_pair_walker walker;
    const int n = walker.run(*context.geometries);
    for (int i = 0; i < n; ++i) {
        const std::array<g_node*, 6>& k = walker.tuple(i);
        g_node *l1 = k[0], *q1 = k[1], *l2 = k[2], *l1b = k[3], *q2 = k[4], *l2b = k[5];
        if (q1->same_rigid_class(*q2))
            continue;
        const int first = alignment_path(l1, l1b);
        if (!first || !alignment_path(l2, l2b))
            continue;
        const int orientation = relative_orientation(l1, l2, q1, l1b, l2b, q2, first);
        if (orientation == ZEM3_ALIGNMENT_ALIGN || orientation == ZEM3_ALIGNMENT_ANTI_ALIGN)
            join_direction_classes(q1, q2, 0, orientation);
    }
}
