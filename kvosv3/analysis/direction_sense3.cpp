// Direction senses over a signed union-find of direction cells.

#include "analysis/direction_sense3.h"

#include "analysis/propagation3.h"
#include "analysis/redundancy3.h"
#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/g_node.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "model/signed_union_find.h"
#include "placement/kit_tolerances3.h"
#include "placement/vector3.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

struct direction_cell : signed_union_find {
    g_node* node = nullptr;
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
                signed_union_find::unite(ca, cb, r.sign);
            } else if (known != r.sign && weight < -1.5) {
                r.a->set_status(1);
                r.b->set_status(1);
                ++contradictions;
            }
        }
        return contradictions;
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
    relate_constraints(context, live_constraints(constraints));
    relate_constraints(context, live_constraints(second_constraints));
    const int contradictions = context.resolve();
    classes.classes.for_each([&](node_link* l) {
        for (g_node* m : members_of(static_cast<rigid_class3*>(l)))
            m->geometry.set_label(4, context.sense(m));
    });
    return contradictions;
}
