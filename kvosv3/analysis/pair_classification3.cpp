// The relation of a node pair by their kinds, for the merge passes and the
// placement rules.

#include "analysis/merge_pass3.h"

#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/g_node.h"

// Concentric, coincident and intersect count only if the constraint joins this very pair, in
// either order, by identity or label. Other kinds are returned whatever nodes the constraint
// joins.
int merge_pass3::pair_constraint_kind(d_node* g, g_node* a, g_node* b)
{
    if (!g)
        return 0;
    const int k = g->kind();
    if (k != ZEM3_CONCENTRIC && k != ZEM3_COINCIDENT && k != ZEM3_INTERSECT)
        return k;
    g_node* x = g->first_current();
    g_node* y = g->second_current();
    auto match = [](g_node* p, g_node* q) { return p == q || p->same_label(*q); };
    return (match(x, a) && match(y, b)) || (match(x, b) && match(y, a)) ? k : 0;
}

// Returns the relation's kind, or 0 for none. Each output pointer may be null. Hint and count are
// cleared first, but orientation is written only together with a count, so it keeps the caller's
// value otherwise.
int merge_pass3::classify_pair(int* hint, d_node* g, g_node* a, g_node* b, int* count, int* orientation, int force)
{
    int scratch_hint = 0, scratch_count = 0, scratch_orientation = 0;
    int& h = hint ? *hint : scratch_hint;
    int& n = count ? *count : scratch_count;
    int& o = orientation ? *orientation : scratch_orientation;
    h = 0;
    n = 0;
    g_node* ca = a->root_replacement();
    g_node* cb = b->root_replacement();
    // Selects the source of the answer: measured geometry when both nodes are known or the caller
    // forces it, else the rigid classes and the constraint's kind.
    const bool F = force || (node_known3(ca, 1) && node_known3(cb, 1));
    const bool M = position_only != 0;
    const geometry_cache3& ga = ca->geometry;
    const geometry_cache3& gb = cb->geometry;
    auto Cax = [&]() { return ga.coincides_with(1, gb, 1) != 0; };
    auto Cab = [&]() { return ga.coincides_with(1, gb, 0) != 0; };
    auto Cba = [&]() { return ga.coincides_with(0, gb, 1) != 0; };
    auto Par = [&]() { return ga.directions_parallel(gb) != 0; };
    auto Perp = [&]() { return ga.directions_perpendicular(gb) != 0; };
    auto Meet = [&]() { return ga.lines_meet(gb) != 0; };
    const bool Same = a->same_rigid_class(*b) != 0;
    const bool Paired = a->classes_paired(*b) != 0;
    const int X = pair_constraint_kind(g, a, b);
    // Keeps a relation already found; only an empty one becomes a concentric pair, and only in
    // position-only mode.
    auto T = [&](int v) {
        if (v != 0)
            return v;
        if (M) {
            h = 2;
            return int(concentric_pair_type3);
        }
        return 0;
    };
    // Differs from T in that position-only mode also replaces a coincidence by the concentric
    // pair. Concentric passes through in both modes.
    auto six_rule = [&](int v) {
        if (v == ZEM3_COINCIDENT && M) {
            h = 2;
            return int(concentric_pair_type3);
        }
        if (v == ZEM3_COINCIDENT)
            return int(ZEM3_COINCIDENT);
        return v == 0 ? T(0) : v;
    };
    auto orient = [&](int count_, int kind_) {
        n = count_;
        o = kind_;
    };
    const int ka = a->kind(), kb = b->kind();
    auto is = [&](int x, int y) { return ka == x && kb == y; };
    auto either = [&](int x, int y) { return is(x, y) || is(y, x); };
    // Circles are ruled out before the table, so no later case has to consider them.
    if (ka == ZEM3_CIRCLE || kb == ZEM3_CIRCLE)
        return 0;
    if (is(ZEM3_POINT, ZEM3_POINT)) {
        if (M) {
            h = 3;
            return concentric_pair_type3;
        }
        return 0;
    }
    if (either(ZEM3_POINT, ZEM3_LINE) || either(ZEM3_LINE, ZEM3_SPHERE)) {
        if (F) {
            if (Cax()) {
                h = 2;
                return ZEM3_CONCENTRIC;
            }
            return T(0);
        }
        // Without known geometry, a concentric or coincident constraint between the pair stands in
        // for the measured test and gives the same hint of 2.
        if (X == ZEM3_CONCENTRIC || X == ZEM3_COINCIDENT) {
            h = 2;
            return X;
        }
        return T(X);
    }
    if (either(ZEM3_POINT, ZEM3_PLANE) || either(ZEM3_PLANE, ZEM3_SPHERE))
        return F ? (Cax() ? ZEM3_CONCENTRIC : 0) : X;
    if (either(ZEM3_POINT, ZEM3_CYLINDER)) {
        int v = 0;
        if (F) {
            if (Cax()) {
                h = 2;
                v = ZEM3_CONCENTRIC;
            } else {
                // The cylinder's side gets selector 0 and the point's side 1, so the order of the
                // pair decides which of the two tests applies.
                v = (ka == ZEM3_POINT ? Cab() : Cba()) ? ZEM3_COINCIDENT : 0;
            }
        } else {
            v = X;
            if (X == ZEM3_CONCENTRIC)
                h = 2;
        }
        return six_rule(v);
    }
    if (either(ZEM3_POINT, ZEM3_SPHERE) || is(ZEM3_SPHERE, ZEM3_SPHERE)) {
        if (M) {
            h = 3;
            return concentric_pair_type3;
        }
        return F ? (Cab() ? ZEM3_COINCIDENT : 0) : X;
    }
    // Parallel directions give count 2 and no relation outside position-only mode; other
    // directions give count 1. In the unknown case a shared rigid class stands for parallel and
    // paired classes for perpendicular.
    auto line_line = [&]() {
        if (F) {
            if (Par()) {
                orient(2, ZEM3_PARALLEL);
                return M ? int(concentric_pair_type3) : 0;
            }
            orient(1, Perp() ? ZEM3_PERPENDICULAR : ZEM3_ANGLE);
            return Meet() ? int(ZEM3_INTERSECT) : 0;
        }
        if (Same) {
            orient(2, ZEM3_PARALLEL);
            return M ? int(concentric_pair_type3) : 0;
        }
        orient(1, Paired ? ZEM3_PERPENDICULAR : ZEM3_ANGLE);
        return X;
    };
    if (is(ZEM3_LINE, ZEM3_LINE) || is(ZEM3_CYLINDER, ZEM3_CYLINDER))
        return line_line();
    // Only the known parallel case differs from two lines: the line may lie on the cylinder's
    // surface, which is a coincidence. Everything else, including unknown geometry, goes through
    // the line rule.
    if (either(ZEM3_LINE, ZEM3_CYLINDER)) {
        if (F && Par()) {
            orient(2, ZEM3_PARALLEL);
            if (M)
                return concentric_pair_type3;
            return (ka == ZEM3_LINE ? Cab() : Cba()) ? ZEM3_COINCIDENT : 0;
        }
        return line_line();
    }
    // Perpendicular is tested first and is the one case with a count. A known perpendicular pair
    // is concentric if the axis test holds, else 0, while parallel returns its kind with hint 2
    // and no orientation.
    if (either(ZEM3_LINE, ZEM3_PLANE) || either(ZEM3_PLANE, ZEM3_CYLINDER)) {
        if (F) {
            if (Perp()) {
                orient(1, ZEM3_PERPENDICULAR);
                return Cax() ? ZEM3_CONCENTRIC : 0;
            }
            if (Par()) {
                h = 2;
                return ZEM3_PARALLEL;
            }
            return ZEM3_ANGLE;
        }
        if (Paired) {
            orient(1, ZEM3_PERPENDICULAR);
            return X;
        }
        if (Same) {
            h = 2;
            return ZEM3_PARALLEL;
        }
        return ZEM3_ANGLE;
    }
    if (is(ZEM3_PLANE, ZEM3_PLANE)) {
        if (F ? Perp() : Paired)
            return ZEM3_PERPENDICULAR;
        // Parallel planes return 0 and report the relation through count 2 and the orientation,
        // whereas perpendicular planes return their kind and leave the count at 0.
        if (F ? Par() : Same) {
            orient(2, ZEM3_PARALLEL);
            return 0;
        }
        return ZEM3_ANGLE;
    }
    if (either(ZEM3_CYLINDER, ZEM3_SPHERE)) {
        if (F) {
            if (Cax()) {
                h = 2;
                return ZEM3_CONCENTRIC;
            }
            return T(0);
        }
        // With unknown geometry the hint is 2 even when no relation is found, unlike the line and
        // sphere case above.
        h = 2;
        return T(X);
    }
    return 0;
}
