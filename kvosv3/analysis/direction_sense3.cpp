// Direction senses over a signed union-find of direction cells.

#include "analysis/direction_sense3.h"

#include "analysis/propagation3.h"
#include "analysis/redundancy3.h"
#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/engine_context3.h"
#include "model/g_node.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "model/signed_union_find.h"
#include "placement/kit_tolerances3.h"
#include "placement/vector3.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

// Sets in the order they were made: walks over a map of sets must not follow
// where the sets happen to lie in memory.
struct by_creation3 {
    bool operator()(const set_g_node3* a, const set_g_node3* b) const
    {
        // Neither set may be null; the maps using this order take a set as key only after testing
        // owning_set().
        return a->creation_number() < b->creation_number();
    }
};

// Declared ahead because derive() queues its findings in the context, while the context in turn
// stores the equations.
class direction_sense_context;

// A relation that holds between the same rigid classes in several sets:
// once two of its geometries are related to their counterparts in another
// equation of the same classes, the rest follows. Equations are ordered by
// kind, then by the class numbers of their nodes.
class direction_equation {
public:
    // The context owns the equations through pointers to this base, so they are destroyed through
    // it.
    virtual ~direction_equation() = default;
    virtual const char* kind_name() const = 0;
    virtual int size() const = 0;
    virtual g_node* node(int i) const = 0;
    // Derives relations from a matching equation (same kind, same classes).
    virtual void derive(const direction_equation& o, direction_sense_context& context) const = 0;

    // The size doubles as the kind: angle equations (2) sort before triangle equations (3), and
    // the two kinds never match each other.
    int kind_order() const { return size(); }
    // Gives 0 for the same kind over the same classes. Class numbers (3, 7) sort before (3, 9),
    // because the first position ties and 7 is less than 9. Comparing position by position needs
    // the nodes in ascending class number, which add_equation sees to.
    int compare(const direction_equation& o) const
    {
        if (kind_order() != o.kind_order())
            return kind_order() < o.kind_order() ? -1 : 1;
        for (int i = 0; i < size(); ++i) {
            const int a = node(i)->geometry.class_number(), b = o.node(i)->geometry.class_number();
            if (a != b)
                return a < b ? -1 : 1;
        }
        return 0;
    }
};

// Two directions of two rigid classes held by one set (or the two class
// references), in ascending class number: the angle between the classes is
// the same in every set, so a sense relation between the first members
// fixes one between the second members, and the other way round.
class angle_equation : public direction_equation {
public:
    angle_equation(g_node* a, g_node* b) : nodes_{a, b} {}
    const char* kind_name() const override { return "angle_equation"; }
    int size() const override { return 2; }
    g_node* node(int i) const override { return nodes_[i]; }
    void derive(const direction_equation& o, direction_sense_context& context) const override;

private:
    g_node* nodes_[2];
};

// Three directions of three rigid classes held by one set (or the three class
// references), in ascending class number: the orientation of the three is
// the same in every set, so two known relations give the third.
class triangle_equation : public direction_equation {
public:
    triangle_equation(g_node* a, g_node* b, g_node* c) : nodes_{a, b, c} {}
    const char* kind_name() const override { return "triangle_equation"; }
    int size() const override { return 3; }
    g_node* node(int i) const override { return nodes_[i]; }
    void derive(const direction_equation& o, direction_sense_context& context) const override;

private:
    g_node* nodes_[3];
};

// A cell begins as a component of its own, so an equation attached before resolve() sits on a
// root. From then on merge_cells moves the lists to whichever root remains.
struct direction_cell : signed_union_find {
    g_node* node = nullptr;
    // The equations of the component while the cell is its root.
    std::vector<const direction_equation*> equations;
};

// sign is 1 when the two directions point the same way and -1 when they are opposed; relate()
// keeps 0 out of the queue.
struct sense_relation {
    g_node* a;
    g_node* b;
    int sign;
};

// Works in two phases. First the cells are made and the callers queue relations and attach
// equations; then resolve() empties the queue, merging components and queueing what the equations
// derive. Senses can be read once the queue is empty.
class direction_sense_context {
public:
    explicit direction_sense_context(node_list3& geometries)
    {
        geometry_iterator3 it(geometries);
        for (g_node* g = it.first(); g; g = it.next())
            add_cell(g);
        // Set members are added separately, as they may be absent from the list of geometries;
        // add_cell passes over those that already have a cell.
        set_iterator3 sets(geometries);
        for (set_g_node3* s = sets.first(); s; s = sets.next())
            s->members.for_each([&](node_link* l) { add_cell(static_cast<set_membership3*>(l)->member); });
    }

    direction_cell* cell(g_node* g) const
    {
        // A geometry without a direction has no cell and gives null here, which relate(),
        // known_sign() and add_equation() each test for.
        auto it = cells_.find(g);
        return it == cells_.end() ? nullptr : it->second.get();
    }

    // Only geometries with a cell of their own are related.
    void relate(g_node* a, g_node* b, int sign, double weight)
    {
        // A sign of 0 is an undecided comparison. Callers may relate a whole group to one of its
        // own members, and the test a == b drops that member's relation to itself.
        if (sign == 0 || !cell(a) || !cell(b) || a == b)
            return;
        // Equal weights keep the order they were made in.
        heap_.emplace(weight, sense_relation{a, b, sign});
    }

    int resolve()
    {
        int contradictions = 0;
        // Merging can queue new relations, so emptiness is tested again on each turn. The lowest
        // weight goes first, which lets strong relations shape the components before weak ones are
        // looked at.
        while (!heap_.empty()) {
            // Weight and relation are copied out because the entry is erased before they are used.
            const double weight = heap_.begin()->first;
            const sense_relation r = heap_.begin()->second;
            heap_.erase(heap_.begin());
            direction_cell* ca = cell(r.a);
            direction_cell* cb = cell(r.b);
            // Gives 0 while the two cells lie in different components; only then can the relation
            // add anything new.
            const int known = signed_union_find::same_sign(ca, cb);
            if (known == 0) {
                merge_cells(ca, cb, r.sign);
            } else if (known != r.sign && weight < -1.5) {
                // A relation against a sense already known changes no sense. It is reported only
                // for weights below -1.5, which covers the prescribed alignments from
                // relate_constraints: with unit directions theirs lie between -11 and -9. An
                // unspecified alignment has a weight of 0 or more and gives way silently.
                r.a->set_status(1);
                r.b->set_status(1);
                ++contradictions;
            }
        }
        return contradictions;
    }

    // The two components become one; the matching equations the two roots
    // carry derive their relations.
    void merge_cells(direction_cell* a, direction_cell* b, int sign)
    {
        // Both roots are looked up before unite(), since afterwards either cell leads to the same
        // root. The cells must come from different components: with one shared root, other would
        // be the root itself and clear() would throw away the merged list.
        auto* ra = static_cast<direction_cell*>(signed_union_find::find(a));
        auto* rb = static_cast<direction_cell*>(signed_union_find::find(b));
        // Comes before the equations are merged, because derive() asks known_sign() and must
        // already see the relation that joined the components.
        signed_union_find::unite(a, b, sign);
        auto* root = static_cast<direction_cell*>(signed_union_find::find(a));
        auto* other = root == ra ? rb : ra;
        root->equations = merge_equations(root->equations, other->equations);
        other->equations.clear();
    }

    // Both lists ascending: the smaller head goes first, so every run of
    // matching equations meets its match; each pair of a matched run derives,
    // and one equation of the run is kept.
    std::vector<const direction_equation*> merge_equations(std::vector<const direction_equation*> x,
                                                           std::vector<const direction_equation*> y)
    {
        // The lists are copies, so they can be sorted while the caller assigns the result over one
        // of the originals. With x = (1,2), (1,4) and y = (1,2), (2,3), the two (1,2) derive and
        // one is kept, giving (1,2), (1,4), (2,3).
        auto less = [](const direction_equation* p, const direction_equation* q) { return p->compare(*q) < 0; };
        // add_equation appends in the order equations are made, so the lists can arrive unsorted,
        // and the merge below would then miss matches.
        std::stable_sort(x.begin(), x.end(), less);
        std::stable_sort(y.begin(), y.end(), less);
        std::vector<const direction_equation*> out;
        std::size_t i = 0, j = 0;
        while (i < x.size() && j < y.size()) {
            const int c = x[i]->compare(*y[j]);
            if (c < 0) {
                out.push_back(x[i++]);
            } else if (c > 0) {
                out.push_back(y[j++]);
            } else {
                // A run can hold several equations: a class reference can stand both in the pair
                // of its own set and in the pair of references, and both hang on its cell.
                std::size_t ie = i, je = j;
                while (ie < x.size() && x[ie]->compare(*x[i]) == 0)
                    ++ie;
                while (je < y.size() && y[je]->compare(*y[j]) == 0)
                    ++je;
                // Deriving reads the components and adds to the queue but changes neither, nor the
                // lists, so the pairs of a run can be taken in any order without altering which
                // relations are found.
                for (std::size_t u = i; u < ie; ++u)
                    for (std::size_t v = j; v < je; ++v)
                        x[u]->derive(*y[v], *this);
                out.push_back(x[i]);
                i = ie;
                j = je;
            }
        }
        out.insert(out.end(), x.begin() + i, x.end());
        out.insert(out.end(), y.begin() + j, y.end());
        return out;
    }

    int known_sign(g_node* a, g_node* b) const
    {
        direction_cell* ca = cell(a);
        direction_cell* cb = cell(b);
        // 0 covers both a missing cell and two cells not related so far; derive() treats the two
        // alike.
        return ca && cb ? signed_union_find::same_sign(ca, cb) : 0;
    }

    // An equation over nodes of different classes, stored in ascending class
    // number and attached to the cells of its nodes.
    void add_equation(std::vector<g_node*> nodes)
    {
        // Puts the same class at the same index in all equations over those classes, which
        // compare() and derive() rely on.
        std::sort(nodes.begin(), nodes.end(),
                  [](g_node* x, g_node* y) { return x->geometry.class_number() < y->geometry.class_number(); });
        // Tested for all nodes before anything is stored, so an equation is either attached to
        // each of its nodes or dropped whole.
        for (g_node* g : nodes)
            if (!cell(g))
                return;
        if (nodes.size() == 2)
            equations_.push_back(std::make_unique<angle_equation>(nodes[0], nodes[1]));
        else if (nodes.size() == 3)
            equations_.push_back(std::make_unique<triangle_equation>(nodes[0], nodes[1], nodes[2]));
        else
            return;
        // The cells hold plain pointers and equations_ owns the objects; each lives in its own
        // allocation, so growth of the vector does not move it. Attaching to every node lets a
        // merge at any of them bring the equation into play.
        for (g_node* g : nodes)
            cell(g)->equations.push_back(equations_.back().get());
    }

    // The sense of g against its component's root.
    int sense(g_node* g) const
    {
        direction_cell* c = cell(g);
        // A root compared with itself gives 1, and a geometry without a cell gets 1 as well.
        return c ? signed_union_find::same_sign(c, signed_union_find::find(c)) : 1;
    }

private:
    void add_cell(g_node* g)
    {
        // One cell per geometry: a member can turn up both in the list and through its set, and a
        // second cell would split its relations.
        if (!g->has_kind(directed_kinds3) || cells_.count(g))
            return;
        auto c = std::make_unique<direction_cell>();
        c->node = g;
        cells_.emplace(g, std::move(c));
    }

    // Ordered by address, which does no harm to repeatable results because the map is only
    // searched and never walked.
    std::map<g_node*, std::unique_ptr<direction_cell>> cells_;
    // Serves as a queue whose front is the smallest weight. A multimap hands out equal keys in
    // insertion order, which std::priority_queue does not promise.
    std::multimap<double, sense_relation> heap_;
    std::vector<std::unique_ptr<direction_equation>> equations_;
};

int sign_of(double x)
{
    // Values within the resolution count as 0, so a nearly perpendicular or nearly coplanar
    // arrangement gives no sense instead of one decided by rounding.
    if (std::fabs(x) <= res_angular3())
        return 0;
    return x > 0 ? 1 : -1;
}

double direction_dot(const g_node* a, const g_node* b)
{
    return dot3(a->geometry.direction(), b->geometry.direction());
}

double triple_product(const g_node* a, const g_node* b, const g_node* c)
{
    // For unit directions this is 1 or -1 when the three are mutually perpendicular and 0 when
    // they are parallel to one plane; its sign turns when any one direction is reversed.
    return dot3(cross3(a->geometry.direction(), b->geometry.direction()), c->geometry.direction());
}

// The sign of the triple product times the sign of b . c (each 0 within the
// angular resolution).
int triangle_sign(const g_node* a, const g_node* b, const g_node* c)
{
    // Depends only on the sense of a. Reversing b or c turns both factors and leaves the product,
    // while reversing a turns just the first. The price is a 0 whenever b and c are perpendicular.
    return sign_of(triple_product(a, b, c)) * sign_of(direction_dot(b, c));
}

void angle_equation::derive(const direction_equation& o, direction_sense_context& context) const
{
    g_node* first = node(0);
    g_node* second = node(1);
    const int a = context.known_sign(first, o.node(0));
    const int b = context.known_sign(second, o.node(1));
    // Exactly one of the two pairs must be related. With none there is nothing to start from, and
    // with both there is nothing left to find.
    if ((a == 0) == (b == 0))
        return;
    // 1 when both equations show their angle in the same sense. If the dot products are 0.5 and
    // -0.5 and the first members point the same way, c is -1 and the second members must be
    // opposed. Perpendicular directions give 0 and no conclusion.
    const int c = sign_of(direction_dot(first, second) * direction_dot(o.node(0), o.node(1)));
    if (c == 0)
        return;
    if (a != 0)
        context.relate(second, o.node(1), a * c, sense_weight_derived);
    else
        context.relate(first, o.node(0), b * c, sense_weight_derived);
}

void triangle_equation::derive(const direction_equation& o, direction_sense_context& context) const
{
    int known[3];
    int n = 0;
    for (int i = 0; i < 3; ++i)
        n += (known[i] = context.known_sign(node(i), o.node(i))) != 0 ? 1 : 0;
    // The third relation follows from two; with fewer it stays open, and with three nothing is
    // missing.
    if (n < 2 || n == 3)
        return;
    // Each opposed pair turns the triple product once, so the three signs multiplied together
    // equal d. Known signs 1 and -1 with d = 1 therefore make the missing one -1. Nearly coplanar
    // directions give 0 and are left alone.
    const int d = sign_of(triple_product(node(0), node(1), node(2)) * triple_product(o.node(0), o.node(1), o.node(2)));
    if (d == 0)
        return;
    for (int i = 0; i < 3; ++i)
        if (known[i] == 0)
            context.relate(node(i), o.node(i), known[(i + 1) % 3] * known[(i + 2) % 3] * d, sense_weight_derived);
}

std::vector<g_node*> members_of(rigid_class3* c)
{
    std::vector<g_node*> out;
    c->members.for_each([&](node_link* l) { out.push_back(static_cast<class_member3*>(l)->member); });
    return out;
}

// Determined members against the class reference; the members of one set
// against the first of them.
void relate_inside_classes(direction_sense_context& context, class_registry3& classes)
{
    classes.classes.for_each([&](node_link* l) {
        std::vector<g_node*> determined;
        std::map<set_g_node3*, std::vector<g_node*>, by_creation3> by_set;
        g_node* reference = nullptr;
        for (g_node* m : members_of(static_cast<rigid_class3*>(l))) {
            if (node_determined3(m)) {
                determined.push_back(m);
                if (!reference || prefers_second(reference, m))
                    reference = m;
            }
            // Members of a set are grouped whether determined or not, since their directions are
            // compared only with those of the same set.
            if (set_g_node3* s = m->owning_set())
                by_set[s].push_back(m);
        }
        // Determined directions are compared as they stand. The reference is in the list too, and
        // relate() drops its relation to itself.
        if (determined.size() >= 2)
            for (g_node* m : determined)
                context.relate(m, reference, sign_of(direction_dot(m, reference)), sense_weight_fixed);
        // Relating each member to the first is enough, as the union-find links the others through
        // it: four members need three relations, not six.
        for (auto& group : by_set)
            if (group.second.size() >= 2)
                for (g_node* m : group.second)
                    context.relate(m, group.second.front(), sign_of(direction_dot(m, group.second.front())),
                                   sense_weight_fixed);
    });
}

g_node* class_reference(rigid_class3* c)
{
    g_node* reference = nullptr;
    for (g_node* m : members_of(c))
        if (node_determined3(m) && (!reference || prefers_second(reference, m)))
            reference = m;
    return reference;
}

// One position on a path between points and lines of sets: C - M - E.
struct sense_path {
    // The kinds alternate along a path, point - line - point or line - point - line, so both ends
    // are of one kind.
    g_node* c;
    g_node* m;
    g_node* e;
};

// path_sign(a, b, c): the unit vector from c's position to a's dotted with
// b's direction; 0 when the positions meet or the dot product vanishes.
int path_sign(const g_node* a, const g_node* b, const g_node* c)
{
    const vector3 v = a->geometry.position() - c->geometry.position();
    const double l = v.length();
    // Positions that meet give no direction, and returning here also keeps the length out of the
    // division below.
    if (l <= res_linear3())
        return 0;
    // With a at (3,0,0), c at the origin and b pointing along (-1,0,0), the unit vector is (1,0,0)
    // and the result is -1.
    return sign_of(dot3((1.0 / l) * v, b->geometry.direction()));
}

bool in_set_join(incidence_entry3* e)
{
    d_node* d = e->constraint;
    if (!d->is_point_like_join())
        return false;
    g_node* a = d->first_current();
    g_node* b = d->second_current();
    // The first test keeps two nodes without a set from passing as members of the same one.
    return a->owning_set() && a->owning_set() == b->owning_set();
}

// The in-set incidences of a point (over its connection group) or a line.
std::vector<incidence_entry3*> in_set_incidences(g_node* g, const std::vector<g_node*>& group)
{
    std::vector<incidence_entry3*> out;
    // A point takes only lines and a line only points, which is what makes the kinds alternate
    // along the paths built from these lists.
    const int want = g->kind() == ZEM3_POINT ? ZEM3_LINE : ZEM3_POINT;
    for (g_node* n : group)
        for (incidence_entry3_iterator it(n->incidence()); it.current(); it.next())
            if (in_set_join(it.current()) && d_node::far_end(it.current())->kind() == want)
                out.push_back(it.current());
    return out;
}

void relate_along_paths(direction_sense_context& context, node_list3& geometries, class_registry3& classes)
{
    // Points and lines that carry in-set incidences.
    std::vector<g_node*> nodes;
    geometry_iterator3 it(geometries);
    for (g_node* g = it.first(); g; g = it.next())
        if (g->kind() == ZEM3_POINT || g->kind() == ZEM3_LINE)
            nodes.push_back(g);
    set_iterator3 sets(geometries);
    for (set_g_node3* s = sets.first(); s; s = sets.next())
        s->members.for_each([&](node_link* l) {
            g_node* m = static_cast<set_membership3*>(l)->member;
            // A set member can already be in the list of geometries; a second copy would be ranked
            // and walked twice.
            if ((m->kind() == ZEM3_POINT || m->kind() == ZEM3_LINE) &&
                std::find(nodes.begin(), nodes.end(), m) == nodes.end())
                nodes.push_back(m);
        });
    std::map<g_node*, std::vector<incidence_entry3*>> incidences;
    std::map<g_node*, int> counter;
    std::map<int, int> group_counter;  // by connection label
    for (g_node* g : nodes) {
        std::vector<g_node*> group{g};
        // Points joined by a non-zero connection label are treated as one, so each collects the
        // incidences of the whole group. Label 0 leaves a point on its own.
        if (g->kind() == ZEM3_POINT && g->geometry.label(0) != 0)
            for (g_node* o : nodes)
                if (o != g && o->kind() == ZEM3_POINT && o->same_label(*g))
                    group.push_back(o);
        incidences[g] = in_set_incidences(g, group);
        const int n = static_cast<int>(incidences[g].size());
        // emplace keeps the first count stored for a label, so all points of a connection get the
        // same counter and the sort below cannot separate them by it.
        if (g->kind() == ZEM3_POINT && g->geometry.label(0) != 0)
            counter[g] = group_counter.emplace(g->geometry.label(0), n).first->second;
        else
            counter[g] = n;
    }
    std::vector<g_node*> order;
    for (g_node* g : nodes)
        if (!incidences[g].empty())
            order.push_back(g);
    // Nodes with few incidences come first; ties put points before lines and then go by label.
    // Points of one connection thus end up side by side, which the duplicate test in the main loop
    // depends on.
    std::stable_sort(order.begin(), order.end(), [&](g_node* x, g_node* y) {
        if (counter[x] != counter[y])
            return counter[x] < counter[y];
        if (x->kind() != y->kind())
            return x->kind() == ZEM3_POINT;
        return x->geometry.label(0) < y->geometry.label(0);
    });
    std::map<g_node*, std::size_t> rank;
    for (std::size_t i = 0; i < order.size(); ++i)
        rank[order[i]] = i;
    // Nodes without in-set incidences have no rank and are never before anything, so no path runs
    // through them.
    auto before = [&](g_node* x, std::size_t limit) {
        auto r = rank.find(x);
        return r != rank.end() && r->second < limit;
    };
    auto reference_of = [&](g_node* g) -> g_node* {
        if (g->kind() == ZEM3_LINE) {
            if (!g->class_link)
                return nullptr;
            return class_reference(static_cast<class_member3*>(g->class_link)->rigid_class());
        }
        // For a point, a determined node of the same connection stands in, as both mark one
        // position.
        for (g_node* o : nodes)
            if (o->same_label(*g) && node_determined3(o))
                return o;
        return nullptr;
    };
    (void)classes;
    g_node* previous = nullptr;
    for (std::size_t i = 0; i < order.size(); ++i) {
        g_node* c = order[i];
        // A point of the connection just handled holds the same incidences, so walking it again
        // would only repeat the relations.
        if (c->kind() == ZEM3_POINT && previous && previous->kind() == ZEM3_POINT && previous->same_label(*c)) {
            previous = c;
            continue;
        }
        previous = c;
        // Paths C - M - E grouped by their far end.
        std::vector<std::pair<g_node*, std::vector<sense_path>>> groups;
        // Two points are one end when they are connected; a line is the same end only when it is
        // the same node.
        auto same_end = [](g_node* x, g_node* y) {
            return x->kind() == ZEM3_POINT ? x->same_label(*y) != 0 : x == y;
        };
        for (incidence_entry3* cm : incidences[c]) {
            g_node* m = d_node::far_end(cm);
            // The middle and the far end must both rank before C, so a path is taken from its
            // later end and not a second time from the other.
            if (!before(m, i))
                continue;
            for (incidence_entry3* me : incidences[m]) {
                g_node* e = d_node::far_end(me);
                if (e == c || !before(e, i))
                    continue;
                auto g = std::find_if(groups.begin(), groups.end(), [&](auto& p) { return same_end(p.first, e); });
                if (g == groups.end()) {
                    groups.emplace_back(e, std::vector<sense_path>{});
                    // Adding a group can move the vector's storage, so the iterator is taken
                    // afresh.
                    g = groups.end() - 1;
                }
                g->second.push_back({c, m, e});
            }
        }
        for (auto& [end, paths] : groups) {
            // Copied rather than referenced, because push_back below can move the paths. The last
            // path is the one the others are compared with, so a single path yields no relation.
            sense_path base = paths.back();
            if (c->kind() == ZEM3_POINT) {
                g_node* rc = reference_of(c);
                g_node* rm = reference_of(paths.back().m);
                g_node* re = reference_of(end);
                if (rc && rm && re) {
                    // When all three parts have determined counterparts, these form one more path
                    // and become the base, which ties the group to known directions.
                    paths.push_back({rc, rm, re});
                    base = paths.back();
                }
            }
            for (const sense_path& p : paths) {
                if (p.m == base.m && p.c == base.c && p.e == base.e)
                    continue;
                if (c->kind() == ZEM3_LINE) {
                    // Lines C and E through two points.
                    const int s = path_sign(base.m, p.e, p.m) * path_sign(base.m, p.c, p.m);
                    // Both lines run through the two middle points, so the vector between them
                    // lies along both. With that vector along (1,0,0), C along (1,0,0) and E along
                    // (-1,0,0), the signs are 1 and -1 and the lines are opposed.
                    context.relate(p.c, p.e, s, sense_weight_derived);
                } else {
                    // Points C and E on two lines.
                    const int s = path_sign(p.c, p.m, p.e) * path_sign(p.c, base.m, p.e);
                    // Here the two ends are shared and the middle lines are compared, each against
                    // the vector from E to C. Ends that meet give 0, and relate() drops the
                    // relation.
                    context.relate(base.m, p.m, s, sense_weight_derived);
                }
            }
        }
    }
}

// For every two classes not paired by a perpendicular whose members meet in
// sets: the member pair of each set (and the class references when they lie
// in different sets); with two pairs or more, one equation per pair.
void make_angle_equations(direction_sense_context& context, class_registry3& classes)
{
    std::vector<rigid_class3*> list;
    classes.classes.for_each([&](node_link* l) { list.push_back(static_cast<rigid_class3*>(l)); });
    auto by_set = [](rigid_class3* c) {
        std::map<set_g_node3*, g_node*, by_creation3> out;
        for (g_node* m : members_of(c))
            if (set_g_node3* s = m->owning_set())
                out.emplace(s, m);
        return out;
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::map<set_g_node3*, g_node*, by_creation3> p = by_set(list[i]);
        // An equation needs a second one over the same classes to match, so a class found in fewer
        // than two sets is passed over.
        if (p.size() < 2)
            continue;
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            // Perpendicular directions have a dot product of 0, from which angle_equation::derive
            // could conclude nothing.
            if (current_classes_paired3(list[i]->number, list[j]->number))
                continue;
            std::vector<std::pair<g_node*, g_node*>> pairs;
            for (auto& [set, q] : by_set(list[j])) {
                auto found = p.find(set);
                if (found != p.end())
                    pairs.emplace_back(found->second, q);
            }
            g_node* rp = class_reference(list[i]);
            g_node* rq = class_reference(list[j]);
            // References lying in one set are left out, as that set already supplies a pair for
            // these classes.
            if (rp && rq && rp->owning_set() != rq->owning_set())
                pairs.emplace_back(rp, rq);
            // A single pair would never meet a match, so no equation is made for it.
            if (pairs.size() >= 2)
                for (auto& [a, b] : pairs)
                    context.add_equation({a, b});
        }
    }
}

std::vector<rigid_class3*> classes_of(class_registry3& classes)
{
    std::vector<rigid_class3*> list;
    classes.classes.for_each([&](node_link* l) { list.push_back(static_cast<rigid_class3*>(l)); });
    return list;
}

// The first member of the class in each set that holds one.
std::map<set_g_node3*, g_node*, by_creation3> members_by_set(rigid_class3* c)
{
    std::map<set_g_node3*, g_node*, by_creation3> out;
    for (g_node* m : members_of(c))
        if (set_g_node3* s = m->owning_set())
            out.emplace(s, m);
    return out;
}

// For every three classes held together by sets: one triple per set (and the
// class references unless one set holds all three). Unless the three classes
// of the triple with the largest triple product are pairwise paired, each
// triple's nodes are related to that base triple's at once; otherwise one
// equation per triple.
void make_triangle_equations(direction_sense_context& context, class_registry3& classes)
{
    const std::vector<rigid_class3*> list = classes_of(classes);
    if (list.size() < 3)
        return;
    using triple = std::vector<g_node*>;
    // Sorting by class number puts the same class at the same index in every triple, so t[u] and
    // q[u] below are always of one class.
    auto by_class = [](triple t) {
        std::sort(t.begin(), t.end(),
                  [](g_node* x, g_node* y) { return x->geometry.class_number() < y->geometry.class_number(); });
        return t;
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::map<set_g_node3*, g_node*, by_creation3> a = members_by_set(list[i]);
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            const std::map<set_g_node3*, g_node*, by_creation3> b = members_by_set(list[j]);
            for (std::size_t k = j + 1; k < list.size(); ++k) {
                const std::map<set_g_node3*, g_node*, by_creation3> c = members_by_set(list[k]);
                std::vector<triple> triples;
                for (auto& [set, x] : a) {
                    auto y = b.find(set);
                    auto z = c.find(set);
                    // Only a set that holds all three classes fixes their mutual orientation.
                    if (y != b.end() && z != c.end())
                        triples.push_back(by_class({x, y->second, z->second}));
                }
                g_node* ra = class_reference(list[i]);
                g_node* rb = class_reference(list[j]);
                g_node* rc = class_reference(list[k]);
                if (ra && rb && rc &&
                    !(ra->owning_set() && ra->owning_set() == rb->owning_set() && ra->owning_set() == rc->owning_set()))
                    triples.push_back(by_class({ra, rb, rc}));
                if (triples.size() < 2)
                    continue;
                // The largest triple product is the arrangement furthest from coplanar, where
                // signs are clearest. The strict comparison keeps the earlier triple on a tie.
                const triple* base = &triples[0];
                for (const triple& t : triples)
                    if (std::fabs(triple_product(t[0], t[1], t[2])) >
                        std::fabs(triple_product((*base)[0], (*base)[1], (*base)[2])))
                        base = &t;
                const triple q = *base;
                auto paired = [](g_node* x, g_node* y) {
                    return current_classes_paired3(x->geometry.class_number(), y->geometry.class_number()) != 0;
                };
                // With all three pairs perpendicular, triangle_sign is 0 for every node because
                // its dot product vanishes. The equations need only the triple products, so they
                // take over here, at the cost of waiting for two known relations.
                if (paired(q[0], q[1]) && paired(q[0], q[2]) && paired(q[1], q[2])) {
                    for (const triple& t : triples)
                        context.add_equation(t);
                    continue;
                }
                for (const triple& t : triples)
                    for (int n = 0; n < 3; ++n) {
                        // Each node takes the first place in turn: (0,1,2), (1,2,0), (2,0,1).
                        // triangle_sign answers for the sense of its first argument, so equal
                        // signs in t and q mean that t[u] and q[u] point the same way. The base
                        // triple itself falls out in relate().
                        const int u = n, v = (n + 1) % 3, w = (n + 2) % 3;
                        context.relate(t[u], q[u], triangle_sign(q[u], q[v], q[w]) * triangle_sign(t[u], t[v], t[w]),
                                       sense_weight_fixed);
                    }
            }
        }
    }
}

// Parallel directions of two sets that hold geometries of the same two
// connection labels: the order of those geometries along each direction
// tells whether the two directions point the same way.
void relate_across_sets(direction_sense_context& context, class_registry3& classes)
{
    for (rigid_class3* c : classes_of(classes)) {
        // One representative per set direction class.
        std::vector<std::pair<const void*, g_node*>> reps;
        for (g_node* m : members_of(c)) {
            set_g_node3* s = m->owning_set();
            if (!s)
                continue;
            // The key is only compared for identity. Representatives stay in the order they are
            // found, so the result does not depend on addresses.
            const void* key = m->set_class_link
                                  ? static_cast<const void*>(static_cast<class_member3*>(m->set_class_link)->rigid_class())
                                  : static_cast<const void*>(s);
            auto it = std::find_if(reps.begin(), reps.end(), [&](auto& r) { return r.first == key; });
            if (it == reps.end()) {
                reps.emplace_back(key, m);
                continue;
            }
            g_node* r = it->second;
            // When neither is preferred, the one created later wins, which makes the choice
            // independent of the order of the members.
            const bool equal = !prefers_second(r, m) && !prefers_second(m, r);
            if (prefers_second(r, m) || (equal && m->creation_number() > r->creation_number()))
                it->second = m;
        }
        auto listed = [](g_node* x) {
            std::vector<g_node*> out;
            x->owning_set()->members.for_each([&](node_link* l) {
                g_node* m = static_cast<set_membership3*>(l)->member;
                // Keeps the kinds that have a definite place along x: planes of its class,
                // point-like nodes, and axes perpendicular to it.
                const bool wanted = (m->kind() == ZEM3_PLANE && m->same_rigid_class(*x)) ||
                                    m->has_kind(point_like_kinds3) ||
                                    (m->has_kind(axis_line_kinds3) && m->classes_paired(*x));
                const int label = m->geometry.label(0);
                if (!wanted || m == x || label == 0)
                    return;
                // One node per label is enough, since the counterpart in the other set is looked
                // up by label alone.
                for (g_node* o : out)
                    if (o->geometry.label(0) == label)
                        return;
                out.push_back(m);
            });
            return out;
        };
        auto with_label = [](set_g_node3* s, int label) {
            g_node* found = nullptr;
            s->members.for_each([&](node_link* l) {
                g_node* m = static_cast<set_membership3*>(l)->member;
                if (!found && m->geometry.label(0) == label)
                    found = m;
            });
            return found;
        };
        for (std::size_t i = 0; i < reps.size(); ++i) {
            g_node* x = reps[i].second;
            const std::vector<g_node*> xs = listed(x);
            for (std::size_t j = i + 1; j < reps.size(); ++j) {
                g_node* y = reps[j].second;
                // Members of one set are already related by relate_inside_classes.
                if (y->owning_set() == x->owning_set())
                    continue;
                bool agreed = false, disagreed = false;
                for (std::size_t u = 0; u < xs.size(); ++u)
                    for (std::size_t v = u + 1; v < xs.size(); ++v) {
                        g_node* w1 = with_label(y->owning_set(), xs[u]->geometry.label(0));
                        g_node* w2 = with_label(y->owning_set(), xs[v]->geometry.label(0));
                        if (!w1 || !w2)
                            continue;
                        // The same two labels are ordered along each direction. If u and v give 1
                        // along x and their counterparts give -1 along y, the directions are
                        // opposed. Results other than 1 and -1 tell nothing and are passed over.
                        const int ox = x->geometry.axial_order(xs[u]->geometry, xs[v]->geometry);
                        const int oy = y->geometry.axial_order(w1->geometry, w2->geometry);
                        if ((ox != 1 && ox != -1) || (oy != 1 && oy != -1))
                            continue;
                        (ox == oy ? agreed : disagreed) = true;
                    }
                // When the label pairs do not agree among themselves, both relations are queued
                // with one weight, and resolve() meets the one queued first, for the same sense,
                // before the other.
                if (agreed)
                    context.relate(x, y, 1, sense_weight_derived);
                if (disagreed)
                    context.relate(x, y, -1, sense_weight_derived);
            }
        }
    }
}

void relate_constraints(direction_sense_context& context, const std::vector<d_node*>& ds)
{
    for (d_node* d : ds) {
        if (d->kind() != ZEM3_PARALLEL && !d->is_rigidifying())
            continue;
        g_node* a = d->first_current();
        g_node* b = d->second_current();
        // Both ends need a direction; a rigidifying constraint can also join geometries that have
        // none.
        if (!a->has_kind(directed_kinds3) || !b->has_kind(directed_kinds3))
            continue;
        const double x = direction_dot(a, b);
        const int alignment = d->dimension() ? d->dimension()->alignment() : ZEM3_ALIGNMENT_NOT_SPECIFIED;
        // A prescribed alignment weighs -10 less its agreement with the present directions: for
        // unit vectors -11 when already met and -9 when fully against, so the satisfied ones
        // settle first. Without one, the present sense is kept with weight |x|, which places
        // nearly perpendicular pairs, whose sense is least clear, ahead of parallel ones.
        if (alignment == ZEM3_ALIGNMENT_ALIGN)
            context.relate(a, b, 1, -10.0 - x);
        else if (alignment == ZEM3_ALIGNMENT_ANTI_ALIGN)
            context.relate(a, b, -1, x - 10.0);
        else
            context.relate(a, b, x > res_angular3() ? 1 : -1, std::fabs(x));
    }
    for (d_node* d : ds) {
        g_node* a = d->first_current();
        g_node* b = d->second_current();
        dimension_cache3* dim = d->dimension();
        // dim is tested here because half_space() is called on it below.
        if (d->kind() != ZEM3_DISTANCE || !dim || a->kind() != ZEM3_PLANE || b->kind() != ZEM3_PLANE)
            continue;
        const int ha = dim->half_space(a->geometry), hb = dim->half_space(b->geometry);
        if (ha == ZEM3_HALF_SPACE_NOT_SPECIFIED || hb == ZEM3_HALF_SPACE_NOT_SPECIFIED)
            continue;
        const double x = direction_dot(a, b);
        // Equal half spaces ask for opposed directions and different ones for the same direction.
        // The weights follow the rule for alignments: equal half spaces with x = -1 weigh -11,
        // with x = 1 they weigh -9.
        if (ha == hb)
            context.relate(a, b, -1, x - 10.0);
        else
            context.relate(a, b, 1, -10.0 - x);
    }
}

}  // namespace

int resolve_direction_sense(node_list3& geometries, class_registry3& classes, node_list3* constraints,
                            node_list3* second_constraints)
{
    // All relations and equations have to be in place before resolve(), which empties the queue
    // once. The weights decide the order of processing; the order of these calls matters only
    // between equal weights.
    direction_sense_context context(geometries);
    relate_inside_classes(context, classes);
    relate_along_paths(context, geometries, classes);
    relate_across_sets(context, classes);
    make_angle_equations(context, classes);
    make_triangle_equations(context, classes);
    relate_constraints(context, live_constraints(constraints));
    relate_constraints(context, live_constraints(second_constraints));
    const int contradictions = context.resolve();
    classes.classes.for_each([&](node_link* l) {
        // The label is the sense against the root of the member's component, so two labels can be
        // compared only within one component. Members without a direction get 1.
        for (g_node* m : members_of(static_cast<rigid_class3*>(l)))
            m->geometry.set_label(4, context.sense(m));
    });
    return contradictions;
}
