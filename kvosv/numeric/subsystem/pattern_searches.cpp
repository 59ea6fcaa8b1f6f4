// The constraint pattern searches of the term choice: two points on one line
// with a distance between them, and a point shared by two geometries that
// touch. Both look through symmetries when the pattern is not among the
// constraints themselves: its mirror image across a symmetry axis is tried.
// The searches only read the graph; every mark bit they set is cleared on
// the way out.

#include "constructive/placement/node_moves.h"
#include "geometry/geometry_object_closest.h"
#include "geometry/plain_geometry.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric/terms/dimension_ends.h"

#include <cmath>
#include <vector>

namespace {

// Compared with a distance divided by the subsystem's size: at size 200, two points 9 apart are
// near and two points 10 apart are not.
constexpr double near_fraction = 0.05;
// A cosine above 0.9 means that the two directions differ by less than about 26 degrees.
constexpr double same_side_cosine = 0.9;

// A null entry and an entry without a constraint both answer null.
d_node* d_of(const incidence_entry* e) { return e && e->constraint ? e->constraint->as_d_node() : nullptr; }

int circle_kind(const g_node* g) { return g && is_circle_type(g->kind()); }
int line_kind(const g_node* g) { return g && g->kind() == ZEM_LINE; }
int curve_kind(const g_node* g) { return g && (g->kind() == ZEM_ELLIPSE || g->kind() == ZEM_PARAMETRIC); }

// Empties the stack into a list in pop order. The list is the caller's own copy, so a loop over it
// can recurse and collect further edges in its body.
std::vector<incidence_entry*> popped(pointer_stack& stack)
{
    std::vector<incidence_entry*> out;
    incidence_entry* e = nullptr;
    while (stack.pop(e))
        out.push_back(e);
    return out;
}

std::vector<incidence_entry*> active_edges(g_node* g, int d_type)
{
    if (!g)
        return {};
    pointer_stack stack;
    g->collect_active_edges_of_type(d_type, stack);
    return popped(stack);
}

// A mark bit on constraints and nodes that remembers what it set.
class held_mark {
public:
    // The bits go before the mark is released: a later holder of the same bit would otherwise take
    // these nodes for its own.
    ~held_mark()
    {
        for (node_link* n : set_)
            n->marks &= ~mark_.bit();
        mark_.release();
    }
    bool has(const node_link* n) const { return n && (n->marks & mark_.bit()) != 0; }
    void set(node_link* n)
    {
        // Without a held mark nothing is set, and a node that has the bit already is not recorded
        // again.
        if (!n || !mark_.held() || has(n))
            return;
        n->marks |= mark_.bit();
        set_.push_back(n);
    }
    void clear(node_link* n)
    {
        // The node stays in set_, so the destructor clears its bit once more, which changes
        // nothing.
        if (n)
            n->marks &= ~mark_.bit();
    }
    bool held() const { return mark_.held(); }

private:
    node_mark mark_;
    std::vector<node_link*> set_;
};

vector2 position_of(g_node* g)
{
    vector2 p;
    if (frustum_geometry* f = g ? g->frustum() : nullptr)
        f->position(p, 1);
    return p;
}

// The point of curve g nearest to p.
vector2 held_point(g_node* g, const vector2& p)
{
    // Without geometry p itself comes back.
    frustum_geometry* f = g ? g->frustum() : nullptr;
    return f ? nearest_point_on_geometry(p, *f, nullptr) : p;
}

// Where b meets c in their tangency: the point of b of the closest pair.
vector2 contact_point(g_node* b, g_node* c)
{
    vector2 on_b, on_c;
    frustum_geometry* fb = b ? b->frustum() : nullptr;
    frustum_geometry* fc = c ? c->frustum() : nullptr;
    // When either geometry is missing the call is skipped and on_b comes back as constructed.
    if (fb && fc)
        project_onto_geometry(on_c, on_b, *fb, *fc, nullptr);
    return on_b;
}

// The chain of one test: A the point, B and C the geometries that touch, with
// the A-B and A-C coincidences and the B-C tangency.
struct chain_record {
    g_node* a = nullptr;
    g_node* b = nullptr;
    g_node* c = nullptr;
    incidence_entry* ab = nullptr;
    incidence_entry* ac = nullptr;
    incidence_entry* bc = nullptr;

    // Exchanges the roles of B and C, so that a test written for one side serves the other. The
    // tangency entry becomes its partner, the same constraint seen from C; the coincidence entries
    // just change places, since both start at A.
    chain_record swapped() const
    {
        chain_record s = *this;
        std::swap(s.b, s.c);
        std::swap(s.ab, s.ac);
        s.bc = bc ? bc->partner : nullptr;
        return s;
    }
};

}  // namespace

// Finds the node through which the subsystem holds n: n itself when it has a numeric entry,
// otherwise the first member, then the first boundary node, with the same identical label. On null
// the searches drop the line or the chain they were trying.
g_node* numeric_subsystem::entry_node_for(g_node* n)
{
    if (!n)
        return nullptr;
    if (n->numeric_entry)
        return n;
    for (numeric_geometry_entry& m : members)
        if (m.node && m.node->same_identical_label(n))
            return m.node;
    for (numeric_geometry_entry& b : boundary)
        if (b.node && b.node->same_identical_label(n))
            return b.node;
    return nullptr;
}

namespace {

// Whether a and b stand for one node: the same, or their represented nodes
// share the identical label.
bool stands_for(numeric_subsystem& s, g_node* a, g_node* b)
{
    if (!a || !b)
        return false;
    if (a == b)
        return true;
    g_node* ra = s.representative(a);
    g_node* rb = s.representative(b);
    return ra == rb || (ra && rb && ra->same_identical_label(rb));
}

// A point gives every coincidence it takes part in, a circle only those entries that pass
// circle_end_test, and any other kind none.
void push_coincidences(g_node* x, pointer_stack& stack)
{
    const int point = x->kind() == ZEM_POINT;
    if (!point && !circle_kind(x))
        return;
    for_each_entry(x->incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_of(e);
        if (d && d->d_type == ZEM_COINCIDENT && (point || e->circle_end_test()))
            stack.push(e);
    });
}

}  // namespace

void numeric_subsystem::coincidences_at(g_node* n, pointer_stack& stack)
{
    if (!n)
        return;
    // The label index answers in place of the scan below. A label it does not hold pushes nothing,
    // even if n has coincidences of its own, so the index has to cover the places that the scan
    // would find.
    if (concentric_places && n->concentric_label != 0) {
        const auto found = concentric_places->find(n->concentric_label);
        if (found != concentric_places->end())
            for (g_node* x : found->second)
                push_coincidences(x, stack);
        return;
    }
    // n counts as concentric with itself whatever its label, but its coincidences are taken only
    // if it stands in the boundary or among the members.
    auto concentric = [n](g_node* x) { return x && (x == n || x->same_concentric_label(n)); };
    for (int i = boundary_count() - 1; i >= 0; --i)
        if (concentric(boundary[i].node))
            push_coincidences(boundary[i].node, stack);
    for (numeric_geometry_entry& m : members)
        if (concentric(m.node))
            push_coincidences(m.node, stack);
}

namespace {

struct mirror_walk {
    numeric_subsystem& s;
    int d_type;
    held_mark& mark;

    // Looks for a d_type edge from node to target, then asks the same across each symmetry of
    // node: its partner against target's mirror image. Example: P' is the partner of P about an
    // axis and L' the image of L; a coincidence of P' with L' relates P to L, though no edge joins
    // those two.
    bool from(g_node* node, g_node* target)
    {
        if (!node || !target || mark.has(node))
            return false;
        for (incidence_entry* e : active_edges(node, d_type)) {
            d_node* d = d_of(e);
            // An edge hidden at both of its ends counts only if its constraint is protected.
            if (e->partner && e->partner->hidden && e->hidden && !d->is_protected())
                continue;
            if (stands_for(s, e->other_node(), target))
                return true;
        }
        // Marked after its own edges have been tried and before any step across a symmetry: a
        // symmetry can lead back to the node it came from, and the walk would then go to and fro
        // without end.
        mark.set(node);
        for (incidence_entry* e : active_edges(node, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
            g_node* axis = d_of(e)->axis_node();
            g_node* image = axis ? target->mirror_about(axis) : nullptr;
            if (image && from(e->other_node(), image))
                return true;
        }
        for (incidence_entry* e : active_edges(target, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
            g_node* axis = d_of(e)->axis_node();
            if (axis && node->coincides_with(axis, 0, nullptr) && from(node, e->other_node()))
                return true;
        }
        return false;
    }
};

}  // namespace

int numeric_subsystem::mirror_related(g_node* s, g_node* target, int d_type)
{
    held_mark mark;
    // Without a mark the walk could not tell where it has been, so the answer is 0, the same as
    // for unrelated nodes.
    if (!mark.held())
        return 0;
    mirror_walk walk{*this, d_type, mark};
    return walk.from(s, target) ? 1 : 0;
}

// Gathers the coincidences in the concentric groups of q and r and looks for a line that both
// hold. Each line is first taken to the subsystem's own node and passed over when there is none.
// The answer is also null when q or r is null.
g_node* numeric_subsystem::find_common_line(g_node* q, g_node* r)
{
    pointer_stack at_q, at_r;
    coincidences_at(q, at_q);
    coincidences_at(r, at_r);
    std::vector<incidence_entry*> s_entries, t_entries;
    for (int i = 0; i < at_q.count(); ++i) {
        void* p = nullptr;
        at_q.get(p, i);
        s_entries.push_back(static_cast<incidence_entry*>(p));
    }
    for (int i = 0; i < at_r.count(); ++i) {
        void* p = nullptr;
        at_r.get(p, i);
        t_entries.push_back(static_cast<incidence_entry*>(p));
    }
    for (incidence_entry* e : s_entries) {
        g_node* l = e->other_node();
        g_node* line = line_kind(l) ? entry_node_for(l) : nullptr;
        if (!line)
            continue;
        for (incidence_entry* f : t_entries)
            if (stands_for(*this, f->other_node(), line))
                return line;
        // r may meet this line through a symmetry alone. This is asked line by line, so a mirrored
        // match on q's first line wins over a direct match on its second.
        if (mirror_related(r, line, ZEM_COINCIDENT))
            return line;
    }
    // Direct matches had their turn above; what remains are lines held at r that q meets through a
    // symmetry.
    for (incidence_entry* f : t_entries) {
        g_node* l = f->other_node();
        g_node* line = line_kind(l) ? entry_node_for(l) : nullptr;
        if (line && mirror_related(q, line, ZEM_COINCIDENT))
            return line;
    }
    return nullptr;
}

constraint_term* numeric_subsystem::make_collinear_distance_term(d_node* d, int first_row, term_list* list)
{
    if (!d)
        return nullptr;
    g_node* q = end_geometry(d, 0);
    g_node* r = end_geometry(d, 1);
    g_node* line = find_common_line(q, r);
    if (!line)
        return nullptr;
    // In the drag case side_of_line gets the dimension's end_object along with proxies of the
    // three geometries whose active transforms were reset. A line was found, which implies that q
    // and r are not null.
    if (drag_as_equation && d->end_object) {
        frustum_geometry* fq = q->frustum();
        frustum_geometry* fr = r->frustum();
        frustum_geometry* fl = line->frustum();
        if (fq && fr && fl) {
            geometry_proxy pq(*fq), pr(*fr), pl(*fl);
            for (geometry_proxy* p : {&pq, &pr, &pl})
                p->reset_active_transform();
            side_of_line(pq, pr, pl, *d->end_object);
        }
    }
    // Null here does not mean that no line was found: a call without a list still runs the side
    // step above.
    if (!list)
        return nullptr;
    return new collinear_distance_term(list, first_row, q, r, line, d);
}

// Answers 1 when e's constraint belongs to the subsystem or is protected. Otherwise it looks for a
// mirror image of the constraint that qualifies and puts that entry in e; on failure e is
// unchanged. The mark bit has to be clear on the nodes at the start, and is clear again on return.
int numeric_subsystem::usable_or_mirrored(incidence_entry*& e, std::uint32_t mark)
{
    d_node* d = d_of(e);
    if (!d)
        return 0;
    if (contains_constraint(d) || d->is_protected())
        return 1;
    // The mirror images: the same type between the mirrors of the two ends.
    g_node* first = e->node();
    g_node* second = e->other_node();
    std::vector<node_link*> marked;
    int found = 0;
    // Pairs still to be tried: a node, and the node that an edge of the same type has to reach
    // from it. The list works as a stack and takes the place of recursion.
    std::vector<std::pair<g_node*, g_node*>> todo{{first, second}};
    while (!todo.empty() && !found) {
        auto [from, expected] = todo.back();
        todo.pop_back();
        if (!from || !expected || (from->marks & mark))
            continue;
        from->marks |= mark;
        marked.push_back(from);
        for (incidence_entry* x : active_edges(from, d->d_type)) {
            d_node* image = d_of(x);
            // The first pair is the constraint's own two ends, so its own edge turns up here and
            // is passed over, as it is known not to qualify.
            if (image != d && stands_for(*this, x->other_node(), expected) &&
                (contains_constraint(image) || image->is_protected())) {
                e = x;
                found = 1;
                break;
            }
        }
        if (found)
            break;
        // If e joins P to L and P' is P's partner about the axis, the pair pushed is P' with the
        // image of L, so an edge between those two can take the place of e.
        for (incidence_entry* m : active_edges(from, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
            g_node* axis = d_of(m)->axis_node();
            g_node* image = axis ? expected->mirror_about(axis) : nullptr;
            if (image)
                todo.push_back({m->other_node(), image});
        }
        for (incidence_entry* m : active_edges(expected, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
            g_node* axis = d_of(m)->axis_node();
            if (axis && from->coincides_with(axis, 0, nullptr))
                todo.push_back({from, m->other_node()});
        }
    }
    // make_usable passes the same bit for three entries in turn; a bit left behind here would cut
    // the next search short.
    for (node_link* n : marked)
        n->marks &= ~mark;
    return found;
}

namespace {

struct chain_search {
    numeric_subsystem& s;
    int first_row;
    // Set by build on the A-C coincidence alone, when it makes the term for two curves.
    std::uint32_t skip;
    // Set by build on the coincidences it gives to a term; run turns down a constraint that
    // carries it, so such a coincidence cannot start another chain.
    std::uint32_t chain;
    held_mark& local;

    // A size of 0 or less counts as 1, which turns near_fraction into a plain distance and keeps
    // near from dividing by 0.
    double size() const { return s.size > 0.0 ? s.size : 1.0; }
    bool near(const vector2& p, const vector2& q) const { return (p - q).length() / size() < near_fraction; }

    // Whether the B-C contact with a curve C lies at A.
    bool curve_contact_near(const chain_record& r) const
    {
        // A is first taken to its nearest point on C, so a gap between A and C does not count,
        // just the distance from there to the contact.
        const vector2 a = position_of(r.a);
        return near(held_point(r.c, a), contact_point(r.c, r.b));
    }
    // Whether A and C's contact lie on one side of B's centre (B a circle).
    bool circle_side_agrees(const chain_record& r) const
    {
        const vector2 centre = position_of(r.b);
        const vector2 to_a = position_of(r.a) - centre;
        const vector2 to_c = contact_point(r.c, r.b) - centre;
        // A point at the centre has no direction and is refused, which also avoids a division by 0
        // below.
        if (to_a.length() <= 0.0 || to_c.length() <= 0.0)
            return false;
        // With to_a = (3, 0), a contact at (4, 1) gives 12 / 12.37 = 0.97 and agrees; one at (4,
        // 3) gives 12 / 15 = 0.8 and does not.
        return to_a.dot(to_c) / (to_a.length() * to_c.length()) > same_side_cosine;
    }
    // Decides from the present positions whether the tangency can be the one at A. A line touches
    // a circle or an ellipse at one point at most, and so do two different circles, so those pairs
    // pass unmeasured. A line can touch a parametric curve at several places, so there the contact
    // has to lie near A.
    bool geometric_test(const chain_record& r) const
    {
        g_node* b = r.b;
        g_node* c = r.c;
        if (line_kind(b)) {
            if (circle_kind(c) || (c && c->kind() == ZEM_ELLIPSE))
                return true;
            return c && c->kind() == ZEM_PARAMETRIC && curve_contact_near(r);
        }
        if (circle_kind(b)) {
            if (line_kind(c) || circle_kind(c))
                return true;
            return curve_kind(c) && circle_side_agrees(r);
        }
        if (curve_kind(b)) {
            if (line_kind(c))
                return b->kind() == ZEM_ELLIPSE || curve_contact_near(r.swapped());
            if (circle_kind(c))
                return circle_side_agrees(r.swapped());
            if (curve_kind(c)) {
                // With two curves the contact is measured on each of them, and each time it has to
                // lie near A's nearest point on that curve.
                const vector2 a = position_of(r.a);
                return near(held_point(b, a), contact_point(b, c)) && near(held_point(c, a), contact_point(c, b));
            }
        }
        return false;
    }

    // A line through A (through its concentric group) that also comes out of
    // the coincidences at l's group and is perpendicular-labelled to k.
    bool line_test(g_node* a, g_node* l, g_node* k)
    {
        pointer_stack at_a, at_l;
        s.coincidences_at(a, at_a);
        s.coincidences_at(l, at_l);
        std::vector<g_node*> from_l;
        for (incidence_entry* e : popped(at_l))
            from_l.push_back(e->other_node());
        for (incidence_entry* e : popped(at_a)) {
            g_node* x = e->other_node();
            if (!line_kind(x) || !x->perpendicular_labels(k))
                continue;
            for (g_node* y : from_l)
                if (y == x)
                    return false;
        }
        // No such line was found, so kind_test lets the chain pass; finding one refuses it.
        return true;
    }
    // A line through A joined by coincidences to nodes concentric with both circles.
    bool two_circle_test(g_node* a, g_node* k1, g_node* k2)
    {
        // A lies on both circles. If it is also on a line through both centres, the circles touch
        // at A by the coincidences alone, and the chain is refused. The two centres may come from
        // different edges of the line.
        pointer_stack edges;
        a->collect_edges_of_type(ZEM_COINCIDENT, edges);
        for (incidence_entry* e : popped(edges)) {
            g_node* line = e->other_node();
            if (!line_kind(line))
                continue;
            bool to1 = false, to2 = false;
            for (incidence_entry* x : active_edges(line, ZEM_COINCIDENT)) {
                g_node* o = x->other_node();
                to1 = to1 || (o && (o == k1 || o->same_concentric_label(k1)));
                to2 = to2 || (o && (o == k2 || o->same_concentric_label(k2)));
            }
            if (to1 && to2)
                return false;
        }
        return true;
    }
    // Runs after make_usable, so it sees the subsystem's nodes. Pairs of lines and circles have to
    // pass a search for a line that rules the chain out; pairs with an ellipse or a parametric
    // curve are accepted by kind.
    bool kind_test(const chain_record& r)
    {
        g_node *a = r.a, *b = r.b, *c = r.c;
        if (line_kind(b)) {
            if (circle_kind(c))
                return line_test(a, b, c);
            return curve_kind(c);
        }
        if (circle_kind(b)) {
            if (line_kind(c))
                return line_test(a, c, b);
            if (circle_kind(c))
                return two_circle_test(a, b, c);
            return curve_kind(c);
        }
        if (curve_kind(b))
            return c && (c->kind() == ZEM_POINT || line_kind(c) || circle_kind(c) || curve_kind(c));
        return false;
    }

    // Whether d joins exactly x and y (up to identical labels).
    bool direct(d_node* d, g_node* x, g_node* y)
    {
        if (!d)
            return false;
        g_node* p = d->first_g_node();
        g_node* q = d->second_g_node();
        auto same = [](g_node* u, g_node* v) { return u == v || (u && v && u->same_identical_label(v)); };
        return (same(p, x) && same(q, y)) || (same(p, y) && same(q, x));
    }

    // Every refusal comes ahead of the first mark: once a constraint carries the chain bit, a term
    // is returned.
    constraint_term* build(chain_record& r)
    {
        d_node* ab = d_of(r.ab);
        d_node* ac = d_of(r.ac);
        d_node* bc = d_of(r.bc);
        const bool bb = r.b->is_curve(), bcurve = r.c->is_curve();
        // A curve needs edges that join its own nodes. An entry that usable_or_mirrored exchanged
        // for a mirror image joins the mirrored nodes, so it fails here unless their identical
        // labels agree.
        if (bb && (!direct(ab, r.a, r.b) || !direct(bc, r.b, r.c)))
            return nullptr;
        if (bcurve && (!direct(ac, r.a, r.c) || !direct(bc, r.b, r.c)))
            return nullptr;
        // make_usable also lets protected constraints from outside the subsystem through. They
        // reach the term as null and get no mark.
        if (ab && !s.contains_constraint(ab))
            ab = nullptr;
        if (ac && !s.contains_constraint(ac))
            ac = nullptr;
        if (bb && bcurve && !s.drag_as_equation && (!ab || !ac))
            return nullptr;
        for (d_node* d : {ab, ac})
            if (d)
                d->marks |= chain;
        term_list* list = &s.active_terms;
        if (!s.drag_as_equation) {
            if (bb && bcurve) {
                if (ac)
                    ac->marks |= skip;
                return new curves_tangent_at_point_term(list, first_row, r.a, r.b, r.c, ab, ac, bc);
            }
            if (bb)
                return new curve_tangent_at_point_term(list, first_row, r.a, r.b, r.c, ab, ac, bc);
            // The term takes the curve directly after A, so B and C change places together with
            // their coincidences; the tangency is one constraint either way.
            if (bcurve)
                return new curve_tangent_at_point_term(list, first_row, r.a, r.c, r.b, ac, ab, bc);
        }
        // Serves all kinds when drag_as_equation is set, and otherwise the chains in which neither
        // geometry is a curve.
        return new tangent_at_point_term(list, first_row, r.a, r.b, r.c, ab, ac, bc, 1);
    }

    // The record's entries replaced by usable ones and its nodes by the
    // subsystem's; false when one has none.
    bool make_usable(chain_record& r)
    {
        // One bit serves all three entries, and a bit of 0 fails the chain. When a later entry
        // fails, an earlier one may already be exchanged; that does no harm, as the record is
        // direct_test's own and is dropped.
        node_mark shared;
        const std::uint32_t bit = shared.bit();
        bool ok = bit != 0;
        for (incidence_entry** e : {&r.ab, &r.bc, &r.ac})
            ok = ok && s.usable_or_mirrored(*e, bit);
        shared.release();
        if (!ok)
            return false;
        // The nodes remain those of the pattern that was found, even if an entry now belongs to a
        // mirror image.
        r.a = s.entry_node_for(r.a);
        r.b = s.entry_node_for(r.b);
        r.c = s.entry_node_for(r.c);
        return r.a && r.b && r.c;
    }

    // Closes the triangle that e begins as A-B: each other coincidence of A is paired with each
    // tangency of B until both lead to the same C. With a point P on line L and on circle K, and L
    // tangent to K, the entry P-L gives A = P, B = L and C = K.
    constraint_term* direct_test(incidence_entry* e)
    {
        g_node* a = e->node();
        g_node* b = e->other_node();
        if (!a || !b)
            return nullptr;
        for (incidence_entry* x : active_edges(a, ZEM_COINCIDENT)) {
            if (x == e)
                continue;
            g_node* c_at = x->other_node();
            for (incidence_entry* y : active_edges(b, ZEM_TANGENT)) {
                g_node* c = y->other_node();
                if (!c || !c_at || !(c == c_at || c->same_identical_label(c_at)))
                    continue;
                chain_record r;
                r.a = a;
                r.b = b;
                r.c = c;
                r.ab = e;
                r.ac = x;
                r.bc = y;
                // A contact elsewhere rules out this pair alone, so the search goes on.
                if (!geometric_test(r))
                    continue;
                // The first pair that passes the geometric test decides: if it fails here no
                // further pair is tried, and run turns to the mirror images.
                if (!make_usable(r) || !kind_test(r))
                    return nullptr;
                return build(r);
            }
        }
        return nullptr;
    }

    // Tries the pattern at e, then at the mirror images of its coincidence. The term is built
    // where the whole pattern is first found, so its nodes can be images of e's nodes. A
    // constraint already on the current path is turned down, which ends the recursion.
    constraint_term* run(incidence_entry* e)
    {
        d_node* d = d_of(e);
        if (!d || local.has(d) || (d->marks & chain))
            return nullptr;
        local.set(d);
        if (constraint_term* t = direct_test(e))
            return t;
        g_node* a = e->node();
        g_node* b = e->other_node();
        // A mirrored coincidence is followed only if both of its ends are in the subsystem.
        auto members_both = [this](d_node* y) {
            return s.contains_geometry(y->first_g_node(), 0) && s.contains_geometry(y->second_g_node(), 0);
        };
        // Across a symmetry of A, the partner l has to be coincident with B's image o about the
        // same axis; that coincidence is then run with l in the place of A.
        for (incidence_entry* m : active_edges(a, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
            g_node* axis = d_of(m)->axis_node();
            g_node* l = m->other_node();
            g_node* o = axis && b ? b->mirror_about(axis) : nullptr;
            if (!o || !l)
                continue;
            for (incidence_entry* y : active_edges(l, ZEM_COINCIDENT)) {
                g_node* other = y->other_node();
                if (other && other->same_identical_label(o) && members_both(d_of(y)))
                    if (constraint_term* t = run(y)) {
                        // Taken off the path on the way out, so that another branch may still
                        // reach this constraint.
                        local.clear(d);
                        return t;
                    }
            }
        }
        for (incidence_entry* m : active_edges(b, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
            g_node* axis = d_of(m)->axis_node();
            // A symmetry of B is followed when A lies on its axis, where a point is its own mirror
            // image.
            if (!axis || !a->coincides_with(axis, 0, nullptr))
                continue;
            g_node* p = a->mirror_about(axis);
            g_node* l = m->other_node();
            if (!p || !l)
                continue;
            for (incidence_entry* y : active_edges(l, ZEM_COINCIDENT)) {
                g_node* other = y->other_node();
                // y starts at B's partner, while run expects an entry that starts at A's side, so
                // its partner entry is passed on.
                if (other && other->same_identical_label(p) && members_both(d_of(y)) && y->partner)
                    if (constraint_term* t = run(y->partner)) {
                        local.clear(d);
                        return t;
                    }
            }
        }
        local.clear(d);
        return nullptr;
    }
};

}  // namespace

constraint_term* numeric_subsystem::make_tangent_chain_term(incidence_entry* e, int first_row, std::uint32_t skip_mark,
                                                            std::uint32_t chain_mark)
{
    d_node* d = d_of(e);
    if (!d || d->d_type != ZEM_COINCIDENT || d->is_rigid_link())
        return nullptr;
    held_mark local;
    if (!local.held())
        return nullptr;
    // The skip and chain bits are the caller's: build sets them and nothing here clears them, so
    // later calls with the same chain bit see which coincidences are taken. The local mark goes
    // when this call returns.
    chain_search search{*this, first_row, skip_mark, chain_mark, local};
    return search.run(e);
}
