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

class direction_sense_context;

// Two directions of two rigid classes held by one set (or the two class
// references), in ascending class number: the angle between the classes is
// the same in every set, so a sense relation between the first members
// fixes one between the second members, and the other way round.
struct angle_equation {
    g_node* first;
    g_node* second;
    // Ordered by the class numbers of the two nodes.
    int compare(const angle_equation& o) const
    {
        const int a[2] = {first->geometry.class_number(), second->geometry.class_number()};
        const int b[2] = {o.first->geometry.class_number(), o.second->geometry.class_number()};
        for (int i = 0; i < 2; ++i)
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
        return 0;
    }
    void derive(const angle_equation& o, direction_sense_context& context) const;
};

struct direction_cell : signed_union_find {
    g_node* node = nullptr;
    // The equations of the component while the cell is its root.
    std::vector<const angle_equation*> equations;
};

struct sense_relation {
    g_node* a;
    g_node* b;
    int sign;
};

class direction_sense_context {
public:
    explicit direction_sense_context(node_list3& geometries)
    {
        geometry_iterator3 it(geometries);
        for (g_node* g = it.first(); g; g = it.next())
            add_cell(g);
        set_iterator3 sets(geometries);
        for (set_g_node3* s = sets.first(); s; s = sets.next())
            s->members.for_each([&](node_link* l) { add_cell(static_cast<set_membership3*>(l)->member); });
    }

    direction_cell* cell(g_node* g) const
    {
        auto it = cells_.find(g);
        return it == cells_.end() ? nullptr : it->second.get();
    }

    // Only geometries with a cell of their own are related.
    void relate(g_node* a, g_node* b, int sign, double weight)
    {
        if (sign == 0 || !cell(a) || !cell(b) || a == b)
            return;
        // Equal weights keep the order they were made in.
        heap_.emplace(weight, sense_relation{a, b, sign});
    }

    int resolve()
    {
        int contradictions = 0;
        while (!heap_.empty()) {
            const double weight = heap_.begin()->first;
            const sense_relation r = heap_.begin()->second;
            heap_.erase(heap_.begin());
            direction_cell* ca = cell(r.a);
            direction_cell* cb = cell(r.b);
            const int known = signed_union_find::same_sign(ca, cb);
            if (known == 0) {
                merge_cells(ca, cb, r.sign);
            } else if (known != r.sign && weight < -1.5) {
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
        auto* ra = static_cast<direction_cell*>(signed_union_find::find(a));
        auto* rb = static_cast<direction_cell*>(signed_union_find::find(b));
        signed_union_find::unite(a, b, sign);
        auto* root = static_cast<direction_cell*>(signed_union_find::find(a));
        auto* other = root == ra ? rb : ra;
        root->equations = merge_equations(root->equations, other->equations);
        other->equations.clear();
    }

    // Both lists ascending: the smaller head goes first, so every run of
    // matching equations meets its match; each pair of a matched run derives,
    // and one equation of the run is kept.
    std::vector<const angle_equation*> merge_equations(std::vector<const angle_equation*> x,
                                                       std::vector<const angle_equation*> y)
    {
        auto less = [](const angle_equation* p, const angle_equation* q) { return p->compare(*q) < 0; };
        std::stable_sort(x.begin(), x.end(), less);
        std::stable_sort(y.begin(), y.end(), less);
        std::vector<const angle_equation*> out;
        std::size_t i = 0, j = 0;
        while (i < x.size() && j < y.size()) {
            const int c = x[i]->compare(*y[j]);
            if (c < 0) {
                out.push_back(x[i++]);
            } else if (c > 0) {
                out.push_back(y[j++]);
            } else {
                std::size_t ie = i, je = j;
                while (ie < x.size() && x[ie]->compare(*x[i]) == 0)
                    ++ie;
                while (je < y.size() && y[je]->compare(*y[j]) == 0)
                    ++je;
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
        return ca && cb ? signed_union_find::same_sign(ca, cb) : 0;
    }

    void add_equation(g_node* a, g_node* b)
    {
        if (a->geometry.class_number() > b->geometry.class_number())
            std::swap(a, b);
        direction_cell* ca = cell(a);
        direction_cell* cb = cell(b);
        if (!ca || !cb)
            return;
        equations_.push_back(std::make_unique<angle_equation>(angle_equation{a, b}));
        ca->equations.push_back(equations_.back().get());
        cb->equations.push_back(equations_.back().get());
    }

    // The sense of g against its component's root.
    int sense(g_node* g) const
    {
        direction_cell* c = cell(g);
        return c ? signed_union_find::same_sign(c, signed_union_find::find(c)) : 1;
    }

private:
    void add_cell(g_node* g)
    {
        if (!g->has_kind(directed_kinds3) || cells_.count(g))
            return;
        auto c = std::make_unique<direction_cell>();
        c->node = g;
        cells_.emplace(g, std::move(c));
    }

    std::map<g_node*, std::unique_ptr<direction_cell>> cells_;
    std::multimap<double, sense_relation> heap_;
    std::vector<std::unique_ptr<angle_equation>> equations_;
};

int sign_of(double x)
{
    if (std::fabs(x) <= res_angular3())
        return 0;
    return x > 0 ? 1 : -1;
}

double direction_dot(const g_node* a, const g_node* b)
{
    return dot3(a->geometry.direction(), b->geometry.direction());
}

void angle_equation::derive(const angle_equation& o, direction_sense_context& context) const
{
    const int a = context.known_sign(first, o.first);
    const int b = context.known_sign(second, o.second);
    if ((a == 0) == (b == 0))
        return;
    const int c = sign_of(direction_dot(first, second) * direction_dot(o.first, o.second));
    if (c == 0)
        return;
    if (a != 0)
        context.relate(second, o.second, a * c, sense_weight_derived);
    else
        context.relate(first, o.first, b * c, sense_weight_derived);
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
        std::map<set_g_node3*, std::vector<g_node*>> by_set;
        g_node* reference = nullptr;
        for (g_node* m : members_of(static_cast<rigid_class3*>(l))) {
            if (node_determined3(m)) {
                determined.push_back(m);
                if (!reference || prefers_second(reference, m))
                    reference = m;
            }
            if (set_g_node3* s = m->owning_set())
                by_set[s].push_back(m);
        }
        if (determined.size() >= 2)
            for (g_node* m : determined)
                context.relate(m, reference, sign_of(direction_dot(m, reference)), sense_weight_fixed);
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

// For every two classes not paired by a perpendicular whose members meet in
// sets: the member pair of each set (and the class references when they lie
// in different sets); with two pairs or more, one equation per pair.
void make_angle_equations(direction_sense_context& context, class_registry3& classes)
{
    std::vector<rigid_class3*> list;
    classes.classes.for_each([&](node_link* l) { list.push_back(static_cast<rigid_class3*>(l)); });
    auto by_set = [](rigid_class3* c) {
        std::map<set_g_node3*, g_node*> out;
        for (g_node* m : members_of(c))
            if (set_g_node3* s = m->owning_set())
                out.emplace(s, m);
        return out;
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::map<set_g_node3*, g_node*> p = by_set(list[i]);
        if (p.size() < 2)
            continue;
        for (std::size_t j = i + 1; j < list.size(); ++j) {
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
            if (rp && rq && rp->owning_set() != rq->owning_set())
                pairs.emplace_back(rp, rq);
            if (pairs.size() >= 2)
                for (auto& [a, b] : pairs)
                    context.add_equation(a, b);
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
        if (!a->has_kind(directed_kinds3) || !b->has_kind(directed_kinds3))
            continue;
        const double x = direction_dot(a, b);
        const int alignment = d->dimension() ? d->dimension()->alignment() : ZEM3_ALIGNMENT_NOT_SPECIFIED;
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
        if (d->kind() != ZEM3_DISTANCE || !dim || a->kind() != ZEM3_PLANE || b->kind() != ZEM3_PLANE)
            continue;
        const int ha = dim->half_space(a->geometry), hb = dim->half_space(b->geometry);
        if (ha == ZEM3_HALF_SPACE_NOT_SPECIFIED || hb == ZEM3_HALF_SPACE_NOT_SPECIFIED)
            continue;
        const double x = direction_dot(a, b);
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
    direction_sense_context context(geometries);
    relate_inside_classes(context, classes);
    make_angle_equations(context, classes);
    relate_constraints(context, live_constraints(constraints));
    relate_constraints(context, live_constraints(second_constraints));
    const int contradictions = context.resolve();
    classes.classes.for_each([&](node_link* l) {
        for (g_node* m : members_of(static_cast<rigid_class3*>(l)))
            m->geometry.set_label(4, context.sense(m));
    });
    return contradictions;
}
