// The equal-radius circle rules that run once after the prune loop: among
// circles of one radius class a tangency or a centre coincidence that the
// others imply is set aside (status 10).

#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "geometry/tangency_sides.h"
#include "interface/zem_codes.h"
#include "model/node_mark.h"
#include "model/system_core.h"
#include "model/system_state.h"

#include <cstdint>
#include <map>
#include <vector>

namespace reduction {

namespace {

// The active entries of g whose constraint has d_type (every d_type when
// negative), in list order.
std::vector<incidence_entry*> active_of_type(const g_node* g, int d_type)
{
    std::vector<incidence_entry*> out;
    for (incidence_entry* e : d_entries(g, 0))
        if (d_type < 0 || e->constraint->d_type == d_type)
            out.push_back(e);
    return out;
}

// Whether g has an active entry of d_type to a node identical to other.
int touches(const g_node* g, int d_type, const g_node* other)
{
    for (incidence_entry* e : active_of_type(g, d_type))
        if (e->other_node()->same_identical_label(other))
            return 1;
    return 0;
}

int same_radius_class(const g_node* a, const g_node* b) { return a->same_equal_radius_label(b); }

// C has a tangency with a node q like s but not s, and q one with p2.
int tangent_to_like_pair(g_node* c, g_node* s, g_node* p2)
{
    for (incidence_entry* e : active_of_type(c, ZEM_TANGENT)) {
        g_node* q = e->other_node();
        if (q->same_kind_and_label(s) && !q->same_identical_label(s) && touches(q, ZEM_TANGENT, p2))
            return 1;
    }
    return 0;
}

// A node r like s (not s) through C's centre point holds a node with p2's
// centre: p2's centre lies on r too.
int centres_on_like_line(g_node* c, g_node* s, g_node* p2)
{
    g_node* centre = c->find_identical_partner();
    if (!centre)
        return 0;
    for (incidence_entry* e : active_of_type(centre, ZEM_COINCIDENT)) {
        g_node* r = e->other_node();
        if (!r->same_kind_and_label(s) || r->same_identical_label(s))
            continue;
        for (incidence_entry* f : active_of_type(r, ZEM_COINCIDENT))
            if (f->other_node()->kind() == ZEM_POINT && f->other_node()->same_concentric_label(p2))
                return 1;
    }
    return 0;
}

// The tangencies of c's concentric cluster to nodes outside it, each from
// the member it leaves.
std::vector<incidence_entry*> cluster_tangencies(g_node* c)
{
    pointer_stack exits;
    c->collect_open_region_exits_of_type(1, ZEM_TANGENT, exits);
    std::vector<incidence_entry*> out;
    for (incidence_entry* e : popped(exits))
        if (!e->hidden && e->node() && e->other_node() && is_circle_kind(e->node()))
            out.push_back(e);
    return out;
}

// A member m of C's concentric cluster (not C) touches a node l like s (not
// s), and l touches a circle b of m's radius class around p2's centre, from
// the sides that make T2 (s to p2) follow from T1 (C to s) and the two.
int tangent_sides_match(g_node* c, g_node* s, g_node* p2, incidence_entry* t1, incidence_entry* t2)
{
    const double linear = active_settings().res_linear;
    for (incidence_entry* e : cluster_tangencies(c)) {
        g_node* m = e->node();
        g_node* l = e->other_node();
        if (m->same_identical_label(c) || !l->same_kind_and_label(s) || l->same_identical_label(s))
            continue;
        for (incidence_entry* f : active_of_type(l, ZEM_TANGENT)) {
            g_node* b = f->other_node();
            if (!is_circle_kind(b) || !f->partner || !same_radius_class(b, m) || !b->same_concentric_label(p2))
                continue;
            if (tangent_sides_agree(describe_tangency(t1), describe_tangency(t2->partner),
                                    describe_tangency(e), describe_tangency(f->partner), linear))
                return 1;
        }
    }
    return 0;
}

int reduce_equal_circle_tangencies(system_core& core, g_node* c)
{
    int count = 0;
    for (incidence_entry* t1 : active_of_type(c, ZEM_TANGENT)) {
        g_node* s = t1->other_node();
        if (!is_active(t1) || !(s->kind() == ZEM_LINE || is_circle_kind(s)))
            continue;
        for (incidence_entry* t2 : active_of_type(s, ZEM_TANGENT)) {
            g_node* p2 = t2->other_node();
            if (!is_active(t2) || !is_active(t1) || !is_circle_kind(p2) || p2->same_identical_label(c) ||
                !same_radius_class(c, p2))
                continue;
            if (tangent_to_like_pair(c, s, p2) || centres_on_like_line(c, s, p2) ||
                (t2->partner && tangent_sides_match(c, s, p2, t1, t2)))
                count += mark_implied(core, t2->constraint->as_d_node());
        }
    }
    return count;
}

int reduce_symmetric_tangent_pair(system_core& core, g_node* c)
{
    std::vector<incidence_entry*> tangents = active_of_type(c, ZEM_TANGENT);
    if (tangents.size() < 3)
        return 0;
    int count = 0;
    for (incidence_entry* t1 : tangents) {
        g_node* q = t1->other_node();
        if (!is_circle_kind(q) || !same_radius_class(c, q))
            continue;
        for (incidence_entry* t : tangents) {
            g_node* r = t->other_node();
            if (t == t1 || !is_circle_kind(r) || !touches(q, ZEM_TANGENT, r))
                continue;
            for (incidence_entry* t3 : tangents) {
                g_node* p2 = t3->other_node();
                if (p2->kind() != ZEM_LINE)
                    continue;
                int centre_on_line = 0;
                for (incidence_entry* f : active_of_type(p2, ZEM_COINCIDENT))
                    centre_on_line |= f->other_node()->same_concentric_label(r) && f->other_node()->kind() == ZEM_POINT;
                if (!centre_on_line)
                    continue;
                for (incidence_entry* t4 : active_of_type(q, ZEM_TANGENT))
                    if (is_active(t4) && t4->other_node()->same_identical_label(p2))
                        count += mark_implied(core, t4->constraint->as_d_node());
            }
        }
    }
    return count;
}

int reduce_corner_circle_tangency(system_core& core, g_node* c)
{
    std::vector<incidence_entry*> tangents = active_of_type(c, ZEM_TANGENT);
    if (tangents.size() < 3)
        return 0;
    int any = 0;
    for (incidence_entry* t : tangents) {
        g_node* q = t->other_node();
        if (!is_active(t) || !is_circle_kind(q) || !same_radius_class(c, q))
            continue;
        int done = 0;
        for (incidence_entry* er : tangents) {
            g_node* r = er->other_node();
            if (done || r->kind() != ZEM_LINE)
                continue;
            for (incidence_entry* es : tangents) {
                g_node* s = es->other_node();
                if (done || s->kind() != ZEM_LINE || !s->perpendicular_labels(r))
                    continue;
                if (touches(q, ZEM_TANGENT, r) && touches(q, ZEM_TANGENT, s)) {
                    any |= mark_implied(core, t->constraint->as_d_node());
                    done = 1;
                }
            }
        }
    }
    return any;
}

int reduce_mutual_centre_coincidence(system_core& core, g_node* c)
{
    g_node* centre = c->find_identical_partner();
    if (!centre)
        return 0;
    int count = 0;
    for (incidence_entry* e : active_of_type(centre, ZEM_COINCIDENT)) {
        g_node* r = e->other_node();
        if (!is_circle_kind(r) || !same_radius_class(c, r) || r->same_identical_label(c))
            continue;
        g_node* other_centre = r->find_identical_partner();
        if (!other_centre)
            continue;
        for (incidence_entry* f : active_of_type(other_centre, ZEM_COINCIDENT))
            if (is_active(f) && f->other_node()->same_identical_label(c))
                count += mark_implied(core, f->constraint->as_d_node());
    }
    return count;
}

// C (one radius class) and p3 (another) touch s; a member m of C's cluster
// of p3's class touches a node l like s, and l touches a circle t of C's
// class around p3's centre: with the sides crossed, that last tangency
// follows from the other three.
int reduce_concentric_tangency(system_core& core, g_node* c)
{
    const double linear = active_settings().res_linear;
    int count = 0;
    for (incidence_entry* t1 : active_of_type(c, ZEM_TANGENT)) {
        g_node* s = t1->other_node();
        if (!(s->kind() == ZEM_LINE || is_circle_kind(s)))
            continue;
        for (incidence_entry* t2 : active_of_type(s, ZEM_TANGENT)) {
            g_node* p3 = t2->other_node();
            if (!is_active(t1) || !is_active(t2) || !t2->partner || !is_circle_kind(p3) ||
                p3->same_identical_label(c) || same_radius_class(c, p3))
                continue;
            for (incidence_entry* e3 : cluster_tangencies(c)) {
                g_node* m = e3->node();
                g_node* l = e3->other_node();
                if (m->same_identical_label(c) || !same_radius_class(m, p3) || !l->same_kind_and_label(s) ||
                    l->same_identical_label(s))
                    continue;
                for (incidence_entry* e4 : active_of_type(l, ZEM_TANGENT)) {
                    g_node* t = e4->other_node();
                    if (!is_active(e4) || !e4->partner || !is_circle_kind(t) || !same_radius_class(t, c) ||
                        !t->same_concentric_label(p3))
                        continue;
                    if (tangent_sides_opposite(describe_tangency(t1), describe_tangency(t2->partner),
                                               describe_tangency(e3), describe_tangency(e4->partner),
                                               linear))
                        count += mark_implied(core, entry_d(e4));
                }
            }
        }
    }
    return count;
}

// Two concentric circles q and p2 tangent to the parallel lines r and p3,
// and two concentric circles f and m tangent to the same lines: a band. The
// width between the lines is the sum of either pair's radii.
struct band_record {
    incidence_entry* entries[4];  // q-r at q, p2-p3 at p2, r-f at f, p3-m at m
    int active;
};

void collect_parallel_bands(g_node* q, std::vector<band_record>& bands, std::uint32_t recorded)
{
    for (incidence_entry* t0 : active_of_type(q, ZEM_TANGENT)) {
        g_node* r = t0->other_node();
        if (r->kind() != ZEM_LINE)
            continue;
        pointer_stack exits;
        q->collect_open_region_exits_of_type(1, ZEM_TANGENT, exits);
        for (incidence_entry* e : popped(exits)) {
            g_node* p2 = e->node();
            g_node* p3 = e->other_node();
            if (e->hidden || !p2 || !is_circle_kind(p2) || p2->same_identical_label(q) || !p3 ||
                p3->kind() != ZEM_LINE || !p3->same_parallel_label(r))
                continue;
            for (incidence_entry* tf : active_of_type(r, ZEM_TANGENT)) {
                g_node* f = tf->other_node();
                if (!is_circle_kind(f) || !tf->partner)
                    continue;
                for (incidence_entry* tm : active_of_type(p3, ZEM_TANGENT)) {
                    g_node* m = tm->other_node();
                    if (!is_circle_kind(m) || !tm->partner || !m->same_concentric_label(f) ||
                        m->same_identical_label(f))
                        continue;
                    g_node* four[] = {q, p2, f, m};
                    int all = 1;
                    for (g_node* g : four)
                        all = all && (g->marks & recorded);
                    if (all)
                        continue;
                    for (g_node* g : four)
                        g->marks |= recorded;
                    if ((same_radius_class(q, f) && same_radius_class(p2, m)) ||
                        (same_radius_class(q, m) && same_radius_class(p2, f)))
                        continue;
                    bands.push_back({{t0, e, tf->partner, tm->partner}, 1});
                }
            }
        }
    }
}

// The cluster number of g: one number for the nodes joined to it by rigid
// constraints or symmetry edges, handed out from 1 as first needed.
int cluster_of(g_node* g, std::map<const g_node*, int>& clusters)
{
    auto it = clusters.find(g);
    if (it != clusters.end())
        return it->second;
    const int number = static_cast<int>(clusters.size()) + 1;
    std::vector<g_node*> work{g};
    while (!work.empty()) {
        g_node* x = work.back();
        work.pop_back();
        if (!x || clusters.count(x))
            continue;
        clusters[x] = number;
        pointer_stack rigid;
        x->collect_rigid(rigid, nullptr);
        g_node* y = nullptr;
        while (rigid.pop(y))
            work.push_back(y);
        for (incidence_entry* e : d_entries(x, 0)) {
            d_node* d = entry_d(e);
            if (d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER) {
                work.push_back(d->mirror_partner(x));
                work.push_back(d->axis_node());
            } else if (d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS) {
                work.push_back(d->first_member());
                work.push_back(d->second_member());
            }
        }
    }
    return clusters[g];
}

int same_pair(int a, int b, int c, int d) { return (a == c && b == d) || (a == d && b == c); }

// Two bands of the same radius classes (directly or crosswise) relate the
// same radii, unless their circles lie in the same clusters.
int bands_correspond(const band_record& i, const band_record& j, std::map<const g_node*, int>& clusters)
{
    int r[4], k[4], r2[4], k2[4];
    for (int x = 0; x < 4; ++x) {
        g_node* a = i.entries[x]->node();
        g_node* b = j.entries[x]->node();
        r[x] = a->equal_radius_label;
        r2[x] = b->equal_radius_label;
        k[x] = cluster_of(a, clusters);
        k2[x] = cluster_of(b, clusters);
        // A circle of no radius class relates to none.
        if (!r[x] || !r2[x])
            return 0;
    }
    if (same_pair(r[0], r[1], r2[0], r2[1]) && same_pair(r[2], r[3], r2[2], r2[3]))
        return !(same_pair(k[0], k[1], k2[0], k2[1]) && same_pair(k[2], k[3], k2[2], k2[3]));
    if (!(same_pair(r[0], r[1], r2[2], r2[3]) && same_pair(r[2], r[3], r2[0], r2[1])))
        return 0;
    return !(same_pair(k[0], k[1], k2[2], k2[3]) && same_pair(k[2], k[3], k2[0], k2[1]));
}

int reduce_equal_bands(system_core& core, std::vector<band_record>& bands)
{
    std::map<const g_node*, int> clusters;
    int count = 0;
    for (std::size_t i = 0; i < bands.size(); ++i)
        for (std::size_t j = i + 1; j < bands.size(); ++j) {
            if (!bands[i].active || !bands[j].active || !bands_correspond(bands[i], bands[j], clusters))
                continue;
            bands[j].active = 0;
            for (incidence_entry* e : bands[j].entries)
                if (!e->hidden) {
                    count += mark_implied(core, entry_d(e));
                    break;
                }
        }
    return count;
}
}  // namespace

int reduce_circle_patterns(system_core& core)
{
    if (!core.state_record()->equal_radius_constraints)
        return 0;
    node_mark visited;
    node_mark recorded;
    if (!visited.held() || !recorded.held())
        return 0;
    int count = 0;
    std::vector<band_record> bands;
    for (g_node* g : nodes_of(core.geometry_list)) {
        if (g->marks & visited.bit())
            continue;
        if (is_circle_kind(g)) {
            count += reduce_equal_circle_tangencies(core, g);
            count += reduce_symmetric_tangent_pair(core, g);
            count += reduce_corner_circle_tangency(core, g);
            count += reduce_mutual_centre_coincidence(core, g);
            count += reduce_concentric_tangency(core, g);
            collect_parallel_bands(g, bands, recorded.bit());
        }
        g->set_mark_through_rigid(visited.bit());
    }
    core.geometry_list.clear_mark_recursive(visited.bit());
    core.geometry_list.clear_mark_recursive(recorded.bit());
    visited.release();
    recorded.release();
    count += reduce_equal_bands(core, bands);
    return count > 0;
}

}  // namespace reduction
