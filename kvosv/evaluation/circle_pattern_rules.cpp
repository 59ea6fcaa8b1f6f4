// The equal-radius circle rules that run once after the prune loop: among
// circles of one radius class a tangency or a centre coincidence that the
// others imply is set aside (status 10).

#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "interface/zem_codes.h"
#include "model/node_mark.h"
#include "model/system_core.h"
#include "model/system_state.h"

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
            if (tangent_to_like_pair(c, s, p2) || centres_on_like_line(c, s, p2))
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

}  // namespace

void reduce_circle_patterns(system_core& core)
{
    if (!core.state_record()->equal_radius_constraints)
        return;
    node_mark visited;
    if (!visited.held())
        return;
    for (g_node* g : nodes_of(core.geometry_list)) {
        if (g->marks & visited.bit())
            continue;
        if (is_circle_kind(g)) {
            reduce_equal_circle_tangencies(core, g);
            reduce_symmetric_tangent_pair(core, g);
            reduce_corner_circle_tangency(core, g);
            reduce_mutual_centre_coincidence(core, g);
        }
        g->set_mark_through_rigid(visited.bit());
    }
    core.geometry_list.clear_mark_recursive(visited.bit());
    visited.release();
}

}  // namespace reduction
