// The degenerate three-constraint test of a point or circle: the key table
// over the far kinds and touching entries, its three pattern tests, and the
// refusal by the three-constraint configuration step.

#include "constructive/resolve/degenerate_triple.h"

#include "constructive/constructions/dispatch.h"
#include "constructive/resolve/resolve_helpers.h"
#include "geometry/geometry_object_predicates.h"
#include "geometry/geometry_object_values.h"
#include "geometry/geometry_predicates.h"
#include "geometry/measurement.h"
#include "model/engine_settings.h"
#include "model/dimension_end.h"
#include "model/pointer_stack.h"
#include "model/vector2.h"

#include <vector>

using namespace resolve_detail;

namespace {

// Judges whether three entries of a node can fix it together, answering 1 to reject the triple.
// The far nodes are screened first, then a key made from their kinds and the touching flags either
// settles the case by constraint type or shared labels, or hands the entries to a pattern test in
// rearranged roles. The patterns look one step further, through the far nodes' own active
// constraints, for a relation that already implies one of the three. Whatever the table does not
// reject must still be accepted by resolve_by_three.
int type_of(incidence_entry* e) { return e->constraint->d_type; }
int is_coincident(incidence_entry* e) { return type_of(e) == ZEM_COINCIDENT; }
int is_tangent(incidence_entry* e) { return type_of(e) == ZEM_TANGENT; }

// The active entries of g of either d_type to other nodes, skipping
// satisfied or over-defined constraints (status 4 or 11).
std::vector<incidence_entry*> active_edges(g_node* g, int t1, int t2)
{
    std::vector<incidence_entry*> out;
    if (!g)
        return out;
    for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_of(e);
        g_node* far = far_node(e);
        // Entries without a d_node or far node are dropped here, so callers may dereference
        // far_node of each returned entry without testing it again. A constraint from g to itself
        // says nothing about a neighbour and is dropped too.
        if (!d || !far || far == g || d->status == 4 || d->status == 11)
            return;
        if (d->d_type == t1 || d->d_type == t2)
            out.push_back(e);
    });
    return out;
}

// Compares labels rather than pointers, so a different node carrying the same identical label as
// the target also counts.
int leads_to_identical(const std::vector<incidence_entry*>& edges, const g_node* target)
{
    for (incidence_entry* e : edges) {
        g_node* far = far_node(e);
        if (far && target && far->same_identical_label(target))
            return 1;
    }
    return 0;
}

// b is a's mirror image in the line through the graph (a member edge of a
// symmetry about the line), not merely by position.
int is_mirror_of(g_node* b, g_node* a, g_node* line)
{
    return a && b && line && a != b && b->is_mirror_of(a, line);
}

}  // namespace

// Looks for Q, the far node of a, being already tied to R and S of the other two entries. A circle
// centred on S and tangent to a perpendicular R touches R where the two cross, whatever its
// radius, so a point Q lying on both adds nothing that would fix the size. For a circle Q, an
// existing tangency to R is enough.
int coincidence_tangent_pattern(g_node*, incidence_entry* a, incidence_entry* b, incidence_entry* c)
{
    if (!(is_coincident(a) || is_tangent(a)) || !is_tangent(b) || !is_coincident(c))
        return 0;
    g_node* Q = far_node(a);
    g_node* R = far_node(b);
    g_node* S = far_node(c);
    if (!Q || !R || !S || !R->perpendicular_labels(S))
        return 0;
    if (Q->kind() == ZEM_POINT) {
        auto edges = active_edges(Q, ZEM_COINCIDENT, ZEM_COINCIDENT);
        for (incidence_entry* x : edges)
            for (incidence_entry* y : edges)
                if (x != y && far_node(x)->same_identical_label(R) && far_node(y)->same_identical_label(S))
                    return 1;
        return 0;
    }
    if (is_circle(Q))
        return leads_to_identical(active_edges(Q, ZEM_TANGENT, ZEM_TANGENT), R);
    return 0;
}

// Role c must be a coincidence; a and b may come in either order. Two coincidences are degenerate
// when their far nodes mirror each other about C, because a point on the mirror line is equally
// far from both and the second condition repeats the first.
int tangent_pair_pattern(g_node*, incidence_entry* a, incidence_entry* b, incidence_entry* c)
{
    if (!is_coincident(c))
        return 0;
    g_node* C = far_node(c);
    if (is_coincident(a) && is_coincident(b))
        return is_mirror_of(far_node(b), far_node(a), C);
    if (is_tangent(a) && is_tangent(b)) {
        g_node* A = far_node(a);
        g_node* B = far_node(b);
        if (!A || !B || !is_circle(A) || !is_circle(B))
            return 1;
        auto ea = active_edges(A, ZEM_TANGENT, ZEM_TANGENT);
        auto eb = active_edges(B, ZEM_TANGENT, ZEM_TANGENT);
        // The pattern needs each circle to have tangencies to n, to the other circle and to
        // something labelled like C, hence at least three apiece, and A must already be tangent to
        // B.
        if (ea.size() < 3 || eb.size() < 3 || !leads_to_identical(ea, B))
            return 0;
        for (incidence_entry* x : ea)
            for (incidence_entry* y : eb) {
                g_node* X = far_node(x);
                g_node* Y = far_node(y);
                if (!C || !X->same_identical_label(C) || !Y->same_identical_label(C))
                    continue;
                frustum_geometry* gx = X->frustum();
                frustum_geometry* gy = Y->frustum();
                if (!gx || !gy)
                    continue;
                const int q = direction_quadrant(seen_of(*gx), seen_of(*gy));
                const dimension_end* dx = x->constraint->end();
                const dimension_end* dy = y->constraint->end();
                const int equal_sides = (dx ? dx->sense : 0) == (dy ? dy->sense : 0);
                // Rejects when exactly one of the two holds: the quadrant is odd, or the senses
                // are equal. Quadrant 1 with senses 1 and 2 rejects, while quadrant 1 with equal
                // senses goes on to the next pair. A missing dimension end counts as sense 0.
                if ((q % 2 == 1) != (equal_sides != 0))
                    return 1;
            }
        return 0;
    }
    // Both-coincident and both-tangent pairs have returned above, so this picks the coincident
    // entry of a mixed pair; any other combination leaves it null and is not this pattern.
    incidence_entry* coincident = is_coincident(a) && is_tangent(b) ? a : is_coincident(b) && is_tangent(a) ? b : nullptr;
    if (!coincident)
        return 0;
    incidence_entry* tangent = coincident == a ? b : a;
    g_node* P = far_node(coincident);
    g_node* T = far_node(tangent);
    auto edges = active_edges(P, ZEM_COINCIDENT, ZEM_COINCIDENT);
    if (leads_to_identical(edges, T))
        return 1;
    // P may also be the identical partner of T instead of lying on it by a coincidence; then P
    // must itself be coincident with C.
    g_node* partner = T ? T->find_identical_partner() : nullptr;
    if (partner && P && partner->same_identical_label(P))
        return leads_to_identical(edges, C);
    return 0;
}

// Searches for a common meeting point or a common tangent circle of the three far nodes, first by
// position when they are all fixed and then through their constraints.
int tangent_lines_pattern(g_node* n, incidence_entry* a, incidence_entry* b, incidence_entry* c)
{
    if (!is_tangent(a) || !is_tangent(b) || !is_coincident(c))
        return 0;
    g_node* S = far_node(a);
    g_node* P = far_node(b);
    g_node* Q = far_node(c);
    if (!S || !P || !Q)
        return 0;
    if (S->is_fixed() && P->is_fixed() && Q->is_fixed()) {
        frustum_geometry* gs = S->frustum();
        frustum_geometry* gp = P->frustum();
        frustum_geometry* gq = Q->frustum();
        vector2 x, y;
        if (!gs || !gp || !gq || !intersect_lines(*gq, *gs, x) || !intersect_lines(*gs, *gp, y))
            return 0;
        // With Q crossing S at x and S crossing P at y, a gap below the linear resolution means
        // all three run through one point. A larger gap does not settle the matter, so the label
        // search still runs.
        if ((x - y).length() < active_settings().res_linear)
            return 1;
    }
    auto es = active_edges(S, ZEM_COINCIDENT, ZEM_TANGENT);
    auto ep = active_edges(P, ZEM_COINCIDENT, ZEM_TANGENT);
    auto eq = active_edges(Q, ZEM_COINCIDENT, ZEM_COINCIDENT);
    for (incidence_entry* s : es) {
        g_node* B = far_node(s);
        // The node under test is naturally linked to S and P, so it must not be taken as their
        // common partner.
        if (B->same_identical_label(n))
            continue;
        for (incidence_entry* p : ep) {
            if (!far_node(p)->same_identical_label(B))
                continue;
            for (incidence_entry* q : eq) {
                g_node* X = far_node(q);
                if (!X->same_concentric_label(B))
                    continue;
                if (B->kind() == ZEM_POINT) {
                    if (X->same_identical_label(B) && is_coincident(s) && is_coincident(p) && is_coincident(q))
                        return 1;
                } else if (is_circle(B)) {
                    if (is_tangent(s) && is_tangent(p) && is_coincident(q) && q->partner &&
                        q->partner->touches_circle(B))
                        return 1;
                }
            }
        }
    }
    return 0;
}

int triple_is_degenerate(g_node* n, incidence_entry* e0, incidence_entry* e1, incidence_entry* e2)
{
    incidence_entry* e[3] = {e0, e1, e2};
    g_node* F[3];
    for (int i = 0; i < 3; ++i) {
        F[i] = far_node(e[i]);
        // A missing far node or a curve is rejected outright, before any type or kind is examined.
        if (!F[i] || F[i]->is_curve())
            return 1;
    }
    for (incidence_entry* x : e)
        if (type_of(x) == ZEM_EQUAL_RADIUS)
            return 0;
    // An equal radius has already returned 0 above, so neither the table nor resolve_by_three sees
    // such a triple.
    int kinds[3];
    int plain = 1;
    for (int i = 0; i < 3; ++i) {
        kinds[i] = F[i]->dispatch_kind();
        if (kinds[i] != 0 && kinds[i] != 1)
            plain = 0;
    }
    const int t0 = type_of(e0), t1 = type_of(e1), t2 = type_of(e2);
    const int C = ZEM_COINCIDENT, T = ZEM_TANGENT;
    int reject = 0;
    if (plain) {
        // Kinds fill the low three bits, with e0 worth 4, e1 worth 2 and e2 worth 1; touching adds
        // 8, 16 and 32 in entry order. Key 34 is 32 + 2: e2 touches n, the far node of e1 has kind
        // 1 and the others kind 0, and the table then demands that e0 be coincident and e1
        // tangent.
        const int key = kinds[2] + 4 * kinds[0] + 2 * kinds[1] + 8 * e0->touches_circle(n) +
                        16 * e1->touches_circle(n) + 32 * e2->touches_circle(n);
        auto shares = [&](int i, int j) { return F[i]->same_concentric_label(F[j]); };
        switch (key) {
        case 0:
            // With all kinds 0 and no touching entry, any two far nodes sharing a concentric label
            // reject the triple; the next three cases compare just the two of kind 0.
            reject = shares(0, 1) || shares(1, 2) || shares(2, 0);
            break;
        case 1:
            reject = shares(0, 1);
            break;
        case 2:
            reject = shares(0, 2);
            break;
        case 4:
            reject = shares(1, 2);
            break;
        case 8:
            reject = !(t1 == C && t2 == C);
            break;
        case 16:
            reject = !(t0 == C && t2 == C);
            break;
        case 32:
            reject = !(t0 == C && t1 == C);
            break;
        case 9:
            reject = !(t1 == C && t2 == T);
            break;
        case 10:
            reject = !(t1 == T && t2 == C);
            break;
        case 17:
            reject = !(t0 == C && t2 == T);
            break;
        case 34:
            reject = !(t0 == C && t1 == T);
            break;
        case 20:
            reject = !(t0 == T && t2 == C);
            break;
        case 36:
            reject = !(t0 == T && t1 == C);
            break;
        case 12:
            // In this case and the next two, the touching entry of kind 1 takes role c and the two
            // of kind 0 become a and b.
            reject = tangent_pair_pattern(n, e1, e2, e0);
            break;
        case 18:
            reject = tangent_pair_pattern(n, e0, e2, e1);
            break;
        case 33:
            reject = tangent_pair_pattern(n, e0, e1, e2);
            break;
        case 13:
            reject = coincidence_tangent_pattern(n, e1, e2, e0);
            break;
        case 14:
            reject = coincidence_tangent_pattern(n, e2, e1, e0);
            break;
        case 21:
            reject = coincidence_tangent_pattern(n, e0, e2, e1);
            break;
        case 22:
            reject = coincidence_tangent_pattern(n, e2, e0, e1);
            break;
        case 35:
            reject = coincidence_tangent_pattern(n, e0, e1, e2);
            break;
        case 37:
            reject = coincidence_tangent_pattern(n, e1, e0, e2);
            break;
        case 15:
            reject = tangent_lines_pattern(n, e1, e2, e0);
            break;
        case 23:
            reject = tangent_lines_pattern(n, e0, e2, e1);
            break;
        case 39:
            reject = tangent_lines_pattern(n, e0, e1, e2);
            break;
        default:
            // Keys without a case, such as those with two touching entries (24 and up in bits 8 to
            // 32), are left to resolve_by_three.
            break;
        }
    }
    if (reject)
        return 1;
    return resolve_by_three(n, e0, e1, e2) == -1 ? 1 : 0;
}
