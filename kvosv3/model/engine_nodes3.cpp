#include "model/engine_nodes3.h"

#include "model/constraint_node3.h"
#include "model/engine_context3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "model/traversal_filter3.h"

std::int32_t replica_g_node3::counter = 0;

namespace {

// Into n's rigid class (and, with set, its set class) as a new member.
void join_classes_of(g_node* copy, g_node* n, bool with_set_class)
{
    // A node without a class link leaves the copy outside the class too; label 4 is copied in
    // either case.
    if (n->class_link)
        new class_member3(static_cast<class_member3*>(n->class_link)->rigid_class(), copy);
    if (with_set_class && n->set_class_link)
        new class_member3(static_cast<class_member3*>(n->set_class_link)->rigid_class(), copy);
    copy->geometry.set_label(4, n->geometry.label(4));
}

// A suspended member of n's set, when n has one.
void join_set_of(g_node* copy, g_node* n)
{
    if (set_g_node3* s = n->owning_set()) {
        s->join_set(copy);
        if (copy->membership)
            copy->membership->suspended = 1;
    }
}

// Word 0 is left out, since system_core3::place numbers it anew. Status 1 is carried over and no
// other.
void copy_analysis_state(g_node* copy, g_node* n)
{
    for (int i : {3, 1, 2})
        copy->analysis_words[i] = n->analysis_words[i];
    copy->dragged = n->dragged;
    if (n->status() == 1)
        copy->set_status(1);
}

}  // namespace

replica_g_node3::replica_g_node3(g_node* s, node_list_holder3* holder)
    : g_node(s->geometry.geometry(), holder, s->geometry.is_internal()), source(s)
{
    source->replacement = this;
    geometry.set_label(0, ++counter);
    join_classes_of(this, source, false);
    join_set_of(this, source);
    copy_analysis_state(this, source);
}

// The source's pointer is cleared before the base call ends this node. If a later replica has
// taken the slot, it keeps it.
void replica_g_node3::remove_and_delete()
{
    if (source->replacement == this)
        source->replacement = nullptr;
    g_node::remove_and_delete();
}

void replica_g_node3::merge_reported(std::int32_t code)
{
    g_node::merge_reported(code);
    source->merge_reported(code);
}

// The source is visited with the same bit but no arrival entry. Its answer is ignored, so the
// replica counts as visited even when the filter turns the source down.
int replica_g_node3::visit(traversal_filter3* filter, incidence_entry3* arrived, std::uint32_t bit)
{
    if (!g_node::visit(filter, arrived, bit))
        return 0;
    if (!filter || filter->accept_replicated(source))
        source->visit(filter, nullptr, bit);
    return 1;
}

internal_g_node3::internal_g_node3(node_list_holder3* holder) : g_node(nullptr, holder, 0) {}

member_g_node3::member_g_node3(pointer_stack3& stack, node_list_holder3* holder) : internal_g_node3(holder)
{
    const int n = stack.count();
    // One slot more than the entries holds the null that ends the walks in detach_all and
    // evaluate.
    entries = new incidence_entry3*[n + 1];
    for (int i = 0; i < n; ++i) {
        void* e = nullptr;
        stack.get(&e, i);
        entries[i] = static_cast<incidence_entry3*>(e);
    }
    entries[n] = nullptr;
}

member_g_node3::~member_g_node3()
{
    delete[] entries;
}

void member_g_node3::detach_all()
{
    for (incidence_entry3** e = entries; *e; ++e)
        (*e)->detach();
}

void member_g_node3::reset_reported()
{
    g_node::reset_reported();
    detach_all();
}

int member_g_node3::solve(node_list_holder3* solved, node_list_holder3*, int, int*)
{
    if (solved)
        move_to_list(solved, nullptr);
    detach_all();
    return 1;
}

int member_g_node3::evaluate(int, int)
{
    for (incidence_entry3** e = entries; *e; ++e)
        (*e)->attach();
    return 1;
}

proxy_g_node3::proxy_g_node3(g_node* n, node_list_holder3* holder, g_node* option)
    : g_node(n->geometry.geometry(), holder, n->geometry.is_internal()), stood_for_(n)
{
    // The option node is only tested for presence: what becomes the cluster is n itself.
    cluster = n->owner_lookup();
    if (!cluster && option)
        cluster = n;
    join_set_of(this, n);
    // Runs before the classes, labels and analysis words are written, so whatever it clears, those
    // stay.
    reset_for_evaluation();
    if (n->has_kind(directed_kinds3))
        join_classes_of(this, n, n->is_active_member() != 0);
    if (cluster) {
        geometry.set_label(0, ++replica_g_node3::counter);
    } else {
        geometry.set_label(0, n->geometry.label(0));
        geometry.set_label(2, n->geometry.label(2));
    }
    copy_analysis_state(this, n);
}

void proxy_g_node3::merge_reported(std::int32_t code)
{
    stood_for_->merge_reported(code);
}

namespace {

// The last node reached through the stood-for lookups.
g_node* top_of(g_node* n)
{
    while (g_node* s = n->stood_for())
        n = s;
    return n;
}

// The coincidence component of n into the stack (its marks taken off again).
void collect_component(g_node* n, std::uint32_t bit, pointer_stack3& out)
{
    n->mark_and_spread_active(bit, &out);
    n->mark_and_spread_active(bit, nullptr);
}

}  // namespace

void proxy_g_node3::merge_with(g_node* other, g_node*)
{
    if (!other || other == this)
        return;
    // Two proxies merge only if this one stands for the other directly or both lead up to the same
    // last node.
    if (other != stood_for() && top_of(this) != top_of(other))
        return;
    node_mark3 mark;
    if (!mark.held())
        return;
    pointer_stack3 mine, theirs;
    collect_component(this, mark.bit(), mine);
    collect_component(other, mark.bit(), theirs);
    g_node* last = nullptr;
    void* px = nullptr;
    while (mine.pop(&px)) {
        auto* x = static_cast<g_node*>(px);
        void* py = nullptr;
        if (!theirs.pop(&py))
            continue;
        auto* y = static_cast<g_node*>(py);
        if (void* stored = x->stored_word())
            static_cast<node_link3*>(stored)->destroy();
        // The two stacks need not pop matching nodes together. The popped one goes back and the
        // whole stack is searched for a node with the same represented node.
        if (x->represented_node() != y->represented_node()) {
            theirs.push(y);
            for (int i = 0; i < theirs.count(); ++i) {
                void* candidate = nullptr;
                theirs.get(&candidate, i);
                y = static_cast<g_node*>(candidate);
                if (y->represented_node() == x->represented_node())
                    break;
            }
        }
        // Each turn must take the first entry off x, by destroying its constraint or moving it to
        // y, or the loop would not end. Constraints that would only tie the merged nodes to each
        // other are destroyed.
        while (auto* e = static_cast<incidence_entry3*>(x->incidence().first3())) {
            d_node* d = e->constraint;
            const bool joins = e->state == entry_attached && d->is_same_kind_pair();
            const bool tie = d->kind() == ZEM3_PARALLEL && d->is_internal() &&
                             d->first_current()->same_label(*d->second_current());
            if (joins || tie)
                d->destroy();
            else
                e->move_to(y);
        }
        if (g_node* s = x->stood_for())
            s->remove_proxy(x);
        // Proxies hanging on x are rehung on y before x is destroyed, so none is left pointing at
        // a dead node.
        while (g_node* p = x->proxy(0)) {
            x->remove_proxy(p);
            p->set_stood_for(y);
            y->add_proxy(p);
        }
        if (x->membership && !x->membership->suspended && y->membership)
            y->membership->suspended = 0;
        x->destroy();
        last = y;
    }
    // From here on only locals are used, because this proxy may itself be among the nodes just
    // destroyed.
    if (last && last->parallel_cycle(mark.bit(), 0, nullptr)) {
        last->parallel_cycle(mark.bit(), 1, nullptr);
        g_node::refresh_links(last, 0);
    } else if (last) {
        last->parallel_cycle(mark.bit(), 1, nullptr);
    }
}
