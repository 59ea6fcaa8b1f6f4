// Second derivatives of term rows for the drag driver's optimality system:
// the blocks of point-like distance rows and of the drag objective, and the
// unit-vector and set-member building blocks. Rows without blocks of their
// own are differenced by the driver.

#include "numeric/terms/second_derivatives.h"

#include "geometry/plain_geometry.h"
#include "interface/zem_codes.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "model/d_node.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric/terms/dimension_ends.h"

#include <cmath>

namespace {

double small_tolerance() { return active_settings().small_tolerance; }

double component(const vector2& v, int k) { return k == 0 ? v.x : v.y; }

int point_like_kind(int k) { return k == ZEM_POINT || is_circle_type(k); }

vector2 position_of(g_node* g)
{
    vector2 p;
    if (frustum_geometry* f = g ? g->frustum() : nullptr)
        f->position(p, 1);
    return p;
}

// The variables of the position freedoms (0 x, 1 y) of g's entry; -1 for a
// freedom that is not a variable.
void position_variables(numeric_subsystem* s, g_node* g, int out[2])
{
    out[0] = out[1] = -1;
    numeric_geometry_entry* e = s && g ? s->entry_of(g) : nullptr;
    if (!e || e->node != g)
        return;
    for (int k = 0; k < 2 && k < e->freedom_count(); ++k)
        if (e->freedom_state(k) == freedom_free)
            out[k] = e->variable_slot(k);
}

// Adds block b (rows by a's variables, columns by c's) into h.
void scatter(num_matrix& h, const num_matrix& b, const int a[2], const int c[2])
{
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (a[i] >= 0 && c[j] >= 0 && a[i] < h.rows() && c[j] < h.cols())
                h.at(a[i], c[j]) += b.at(i, j);
}

}  // namespace

vector2 unit_vector_second_derivative(int i, int j, const vector2& p1, const vector2& p2)
{
    const vector2 d = p1 - p2;
    const double l = d.length();
    if (l < small_tolerance())
        return {};
    const double di = component(d, i), dj = component(d, j);
    double out[2];
    for (int k = 0; k < 2; ++k) {
        const double dk = component(d, k);
        out[k] = (3.0 * di * dj * dk / (l * l) - (i == j ? dk : 0.0) - (i == k ? dj : 0.0) - (j == k ? di : 0.0)) /
                 (l * l * l);
    }
    return {out[0], out[1]};
}

vector2 unit_vector_mixed_second_derivative(int i, int j, const vector2& p1, const vector2& p2)
{
    const vector2 v = unit_vector_second_derivative(i, j, p1, p2);
    return {-v.x, -v.y};
}

void point_distance_second_derivatives(const vector2& p1, const vector2& p2, double sigma, num_matrix& self1,
                                       num_matrix& self2, num_matrix& cross)
{
    const vector2 d = p1 - p2;
    const double l = d.length();
    if (l < small_tolerance())
        return;
    const double u[2] = {d.x / l, d.y / l};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const double v = sigma * ((i == j ? 1.0 : 0.0) - u[i] * u[j]) / l;
            self1.at(i, j) = v;
            self2.at(i, j) = v;
            cross.at(i, j) = -v;
        }
}

void objective_second_derivatives(num_matrix& self1, num_matrix& self2)
{
    for (num_matrix* m : {&self1, &self2}) {
        m->at(0, 0) = 2.0;
        m->at(1, 1) = 2.0;
    }
}

void set_member_map(num_matrix& t, const vector2& member_position, const vector2& set_centre, double set_scale)
{
    const vector2 v = member_position - set_centre;
    const double s = set_scale > 0.0 ? set_scale : 1.0;
    t.at(0, 0) = 1.0;
    t.at(1, 1) = 1.0;
    t.at(0, 2) = v.y / s;
    t.at(1, 2) = -v.x / s;
}

bool dimension_term::has_second_derivatives()
{
    if (is_objective())
        return true;
    d_node* d = dimension();
    numeric_subsystem* s = subsystem();
    if (!d || !s || row_count != 1)
        return false;
    g_node* a = end_geometry(d, 0);
    g_node* b = end_geometry(d, 1);
    if (!a || !b || !point_like_kind(a->kind()) || !point_like_kind(b->kind()))
        return false;
    // Ends whose variables are their set's go by differences.
    for (g_node* g : {a, b}) {
        numeric_geometry_entry* e = s->entry_of(g);
        if (e && e->node != g)
            return false;
    }
    const int t = d->d_type;
    if (t == ZEM_CONCENTRIC || t == ZEM_EQUAL_RADIUS || t == ZEM_ANGLE || d->measured_d_type() != ZEM_DISTANCE)
        return false;
    return true;
}

void dimension_term::add_second_derivatives(num_matrix& h, const num_vector&, int row)
{
    if (row != 0 || !has_second_derivatives())
        return;
    numeric_subsystem* s = subsystem();
    d_node* d = dimension();
    g_node* a = end_geometry(d, 0);
    g_node* b = end_geometry(d, 1);
    num_matrix self1(2, 2), self2(2, 2), cross(2, 2);
    if (is_objective()) {
        objective_second_derivatives(self1, self2);
    } else {
        // Between two geometries of one kind a coincidence is a linear row.
        if (d->d_type == ZEM_COINCIDENT && a->kind() == b->kind())
            return;
        point_distance_second_derivatives(position_of(a), position_of(b), 1.0, self1, self2, cross);
    }
    int va[2], vb[2];
    position_variables(s, a, va);
    position_variables(s, b, vb);
    scatter(h, self1, va, va);
    scatter(h, self2, vb, vb);
    num_matrix transposed = cross.transposed();
    scatter(h, cross, va, vb);
    scatter(h, transposed, vb, va);
}
