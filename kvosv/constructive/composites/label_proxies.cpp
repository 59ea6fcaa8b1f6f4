// The four label proxies: construction with their labels, and the parallel
// proxy's status assignment.

#include "constructive/composites/composite_nodes.h"
#include "geometry/geometry_object_predicates.h"
#include "interface/zem_codes.h"
#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/engine_settings.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/system_core.h"

namespace {

// Shared by both counters below as the fallback for a node without a system, so that they can
// still return a reference.
int label_counter_scratch = 0;

int& identical_counter(g_node* g)
{
    system_core* core = g->system();
    return core ? core->identical_label_count : label_counter_scratch;
}

int& second_counter(g_node* g)
{
    system_core* core = g->system();
    return core ? core->label_count : label_counter_scratch;
}

void* proxy_source_geometry(g_node* source)
{
    return source && !source->is_not_geometry() ? source->frustum() : nullptr;
}

}  // namespace

// source_ must not be null, since its kind() is read whatever proxy_source_geometry answers. The
// last argument is 1 only when there is a geometry to stand for.
label_proxy_node::label_proxy_node(g_node* source_, g_node_list* list)
    : g_node(proxy_source_geometry(source_), list, source_->kind(), 0, proxy_source_geometry(source_) ? 1 : 0),
      source(source_)
{
    if (auto* proxy = dynamic_cast<geometry_proxy*>(geometry.get()))
        proxy->set_fixed(source->geometry_is_fixed());
    reset_for_evaluation();
}

void label_proxy_node::copy_level(const g_node* from)
{
    level = from->level;
    resolve_weight = from->resolve_weight;
}

// Sharing the parallel label while taking a fresh identical one keeps the proxy in its source's
// parallel class without making the two identical.
parallel_proxy_node::parallel_proxy_node(g_node* source_, g_node_list* list) : label_proxy_node(source_, list)
{
    identical_label = fresh(identical_counter(source));
    parallel_label = source->parallel_label;
    copy_level(source);
}

void parallel_proxy_node::force_status(int code)
{
    if (!first_entry)
        return;
    g_node* q = first_entry->other_node();
    if (!q || q->kind() != ZEM_LINE)
        return;
    // Lines are compared by representative, so a parallel constraint to another node with the same
    // representative as q also counts as tied.
    g_node* r = q->representative();
    int tied = 0;
    for_each_active_entry(incidence.get(), [&](incidence_entry* e) {
        g_node* far = e->other_node();
        if (!tied && far && far->representative() == r && e->constraint && e->constraint->d_type == ZEM_PARALLEL)
            tied = 1;
    });
    // Without such a parallel constraint, the code is passed on only if q already has it.
    if (!tied && q->status != code)
        return;
    constraint_node* c = first_entry->constraint;
    if (!c || c->variable())
        return;
    const engine_settings& s = active_settings();
    // Lines already parallel within the tolerances leave source, constraint and tie untouched.
    if (frustum() && q->frustum() && are_parallel(*frustum(), *q->frustum(), s.res_linear, s.res_angular))
        return;
    // The status goes to the source and to the joining constraint; the proxy's own status is not
    // set here.
    source->force_status(code);
    c->lower_status(code);
    if (tie)
        tie->lower_status(6);
}

// Keeps the source's equal radius label but takes a fresh concentric one; concentric_proxy_node
// does the reverse.
equal_radius_proxy_node::equal_radius_proxy_node(g_node* source_, g_node_list* list)
    : label_proxy_node(source_, list)
{
    identical_label = fresh(identical_counter(source));
    concentric_label = fresh(second_counter(source));
    equal_radius_label = source->equal_radius_label;
    copy_level(source);
}

// Unlike the other three proxies, this one does not call copy_level, so level and resolve_weight
// stay as the base construction leaves them.
concentric_proxy_node::concentric_proxy_node(g_node* source_, g_node_list* list) : label_proxy_node(source_, list)
{
    identical_label = fresh(identical_counter(source));
    concentric_label = source->concentric_label;
    equal_radius_label = fresh(second_counter(source));
}

identical_proxy_node::identical_proxy_node(g_node* source_, g_node_list* list) : label_proxy_node(source_, list)
{
    identical_label = source->identical_label;
    parallel_label = source->parallel_label;
    copy_level(source);
    g_node* owner = source->owner_node();
    ::member_list* members = owner ? owner->member_list() : nullptr;
    if (!members)
        return;
    // The two trade places: the source goes to the list the proxy was made in, and the proxy joins
    // the owner's members. Both moves come before prepare_members, which has to see the final
    // membership.
    source->move_to_list(list);
    move_to_list(members);
    // The set's fixed-member flag follows its new members.
    owner->prepare_members();
}
