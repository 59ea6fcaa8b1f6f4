// The marking walks of the cluster code: coincidence components, cycles of
// parallels, the parallels that tie a component together, and the record of
// a pair of rigid classes.

#include "model/cluster_walks3.h"

#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/engine_context3.h"
#include "model/g_node.h"
#include "model/node_factories3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"

#include <utility>
#include <vector>

namespace {

using step3 = std::pair<g_node*, incidence_entry3*>;

// The first degree entries of a node (the attached ones at the front).
template <class F>
void each_first_entry(g_node* g, F f)
{
    // The count ends the walk early: with degree 2 and five entries f sees the first two, so the
    // result depends on attached entries staying in front.
    int n = 0;
    for (incidence_entry3_iterator it(g->incidence()); it.current() && n < g->degree; it.next(), ++n)
        f(it.current());
}

// With a stack: marks and pushes each node not yet marked. Without: clears
// the marks. `next` names the far nodes the walk goes on to.
template <class Next>
void spread(g_node* start, std::uint32_t bit, pointer_stack3* stack, Next next)
{
    // A node can be pushed several times before it is popped, so the mark is tested on popping.
    // The clearing walk finds the same nodes only if it gets the same bit and rule and the links
    // have not changed in between.
    std::vector<g_node*> todo{start};
    while (!todo.empty()) {
        g_node* g = todo.back();
        todo.pop_back();
        if (stack) {
            if (g->has_mark(bit))
                continue;
            stack->push(g);
            g->set_mark(bit);
        } else {
            if (!g->has_mark(bit))
                continue;
            g->clear_mark(bit);
        }
        g->incidence().for_each([&](node_link* l) {
            auto* e = static_cast<incidence_entry3*>(l);
            if (next(e))
                todo.push_back(d_node::far_end(e));
        });
    }
}

int component_size(g_node* node, std::uint32_t bit, pointer_stack3& out)
{
    // The second walk frees the bit for another use while the nodes stay in out. The count
    // includes whatever out held before, so it must come in empty.
    node->mark_and_spread_active(bit, &out);
    node->mark_and_spread_active(bit, nullptr);
    return out.count();
}

}  // namespace

void g_node::mark_and_spread_active(std::uint32_t bit, pointer_stack3* stack)
{
    spread(this, bit, stack,
           [](incidence_entry3* e) { return e->state == entry_attached && e->constraint->is_same_kind_pair(); });
}

void g_node::mark_and_spread(std::uint32_t bit, int level, pointer_stack3* stack)
{
    // An entry is refused outright only when both it and its partner are detached. Then the far
    // node's word decides: at level 3, the words 3, 5 and -1 pass and 2 does not.
    spread(this, bit, stack, [level](incidence_entry3* e) {
        if (e->state == entry_detached && e->partner->state == entry_detached)
            return false;
        const std::int32_t w = d_node::far_end(e)->analysis_words[0];
        return w >= level || w == -1;
    });
}

int g_node::parallel_cycle(std::uint32_t bit, int clearing, incidence_entry3* arrived)
{
    int found = 0;
    // Each step carries the entry it arrived by, so that the walk does not go straight back over
    // the same link. Two parallels between the same two nodes still count as a cycle, since the
    // second leads back to a marked node.
    std::vector<step3> todo{{this, arrived}};
    while (!todo.empty()) {
        const step3 s = todo.back();
        todo.pop_back();
        g_node* g = s.first;
        // When clearing, an unmarked node is one already passed, so a cycle is found in either
        // mode. The start must therefore be marked for clearing and unmarked for marking, or the
        // walk ends at once with 1.
        if (clearing ? !g->has_mark(bit) : g->has_mark(bit)) {
            found = 1;
            continue;
        }
        if (clearing)
            g->clear_mark(bit);
        else
            g->set_mark(bit);
        each_first_entry(g, [&](incidence_entry3* e) {
            if (e == s.second)
                return;
            g_node* far = d_node::far_end(e);
            if (far->has_kind(directed_kinds3) && e->constraint->kind() == ZEM3_PARALLEL)
                todo.push_back({far, e->partner});
        });
    }
    return found;
}

int g_node::collect_redundant_parallels(g_node* node, pointer_stack3& out, pointer_stack3& visited,
                                        std::uint32_t mark, incidence_entry3* arrived)
{
    int count = 0;
    std::vector<step3> todo{{node, arrived}};
    while (!todo.empty()) {
        const step3 s = todo.back();
        todo.pop_back();
        g_node* g = s.first;
        if (g->has_mark(mark))
            continue;
        g->set_mark(mark);
        visited.push(g);
        each_first_entry(g, [&](incidence_entry3* e) {
            if (e == s.second)
                return;
            g_node* far = d_node::far_end(e);
            if (!g->same_label(*far))
                return;
            d_node* d = e->constraint;
            // A parallel can be met from both of its ends; taking it only from its first end keeps
            // it from being pushed, and later destroyed, twice.
            if (d->is_internal() && d->kind() == ZEM3_PARALLEL && d->first_end == e) {
                ++count;
                out.push(d);
            } else if (d->is_same_kind_pair()) {
                todo.push_back({far, e->partner});
            }
        });
    }
    return count;
}

void g_node::refresh_links(g_node* node, int use_proxy)
{
    {
        node_mark3 mark;
        if (!mark.held())
            return;
        pointer_stack3 component;
        if (component_size(node, mark.bit(), component) <= 1)
            return;
    }
    if (!use_proxy) {
        node_mark3 mark;
        if (!mark.held())
            return;
        pointer_stack3 redundant, visited;
        // The parallels are gathered first and destroyed after the walk, because destroying them
        // would change the entry lists being walked. The walk leaves its marks set, and visited is
        // what they are cleared from.
        collect_redundant_parallels(node, redundant, visited, mark.bit(), nullptr);
        void* p = nullptr;
        while (visited.pop(&p))
            static_cast<g_node*>(p)->clear_mark(mark.bit());
        while (redundant.pop(&p))
            static_cast<d_node*>(p)->destroy();
    }
    node_list_holder3* list = current_context3().constraint_list;
    link_component_parallel(node, list);
    if (use_proxy && node->proxy(0))
        link_component_parallel(node->proxy(0), list);
}

void g_node::refresh_if_directed(g_node* node)
{
    // Passing 1 keeps the existing parallels and has the proxy's component linked too.
    if (node->has_kind(directed_kinds3))
        refresh_links(node, 1);
}

int g_node::link_component_parallel(g_node* node, node_list_holder3* list)
{
    node_mark3 mark;
    if (!mark.held() || !list)
        return 0;
    const std::uint32_t bit = mark.bit();
    pointer_stack3 component;
    if (component_size(node, bit, component) <= 1)
        return 0;
    auto at = [&](int i) {
        void* p = nullptr;
        component.get(&p, i);
        return static_cast<g_node*>(p);
    };
    // The bit is free again after component_size and now means reached through parallels from the
    // nodes handled so far.
    at(0)->parallel_cycle(bit, 0, nullptr);
    int made = 0;
    for (int i = 1; i < component.count(); ++i) {
        g_node* g = at(i);
        if (g->has_mark(bit))
            continue;
        // Every node before i is marked by now, so one link to its predecessor joins g's whole
        // group to the rest. With four nodes and a parallel between 0 and 2, node 1 is linked to 0
        // and node 3 to 2, and made is 2.
        d_node_factory3::make(g, at(i - 1), ZEM3_PARALLEL, list, 0, nullptr)->set_solved(1, 0);
        g->parallel_cycle(bit, 0, nullptr);
        ++made;
    }
    // One clearing walk is enough because the parallels now connect the whole component; it relies
    // on the new ones being among the entries counted by degree.
    node->parallel_cycle(bit, 1, nullptr);
    return made;
}

void class_pair3::accept(g_node* n)
{
    // Without a second node nothing changes, so an empty pair stays empty.
    if (second) {
        first = n;
        second = nullptr;
    }
}

int class_pair3::matches(const g_node* n) const
{
    if (!first)
        return 0;
    if (second)
        return n->classes_paired(*first) && n->classes_paired(*second) ? 1 : 0;
    // With a single node the test is for the same class, where matches_either asks for a paired
    // one; the two methods swap tests according to whether second is set.
    return n->same_rigid_class(*first);
}

int class_pair3::matches_either(const g_node* n) const
{
    if (!first)
        return 0;
    if (!second)
        return n->classes_paired(*first);
    return n->same_rigid_class(*first) || n->same_rigid_class(*second) ? 1 : 0;
}

std::int32_t class_pair3::signed_class() const
{
    // Second plays no part here, and an empty pair gives 0.
    return first ? first->geometry.label(4) : 0;
}
