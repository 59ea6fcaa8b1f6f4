/*
 * Keeps the model a caller edits and queries: geometry nodes, sets, constraints and variables,
 * addressed by pointers that are checked against the live tables before use. Edits that go through
 * call reset_evaluation first, which brings nodes spread over the working lists back into the
 * geometry list and returns phase to 0; status and value queries leave the evaluation alone. The
 * constructor publishes this core's lists, class registry and random source in the current engine
 * context, and the destructor withdraws them. Non-set geometry added here goes into a default set,
 * which also takes over the members of an erased set.
 */
#include "model/system_core3.h"

#include "model/constraint_node3.h"
#include "model/engine_context3.h"
#include "model/g_node.h"
#include "model/geometry_cache3.h"
#include "model/lcg_random3.h"
#include "model/r_node3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "placement/derived_geometry3.h"
#include "placement/rigid_transform3.h"

#include <vector>

// Shared by all cores, so a reset in one core zeroes both values for the others too.
int system_core3::minimum_move = 0;
int system_core3::closing_placement = 0;

namespace {

// The bare address is the key in the live tables, so a constraint added as a d_node and later
// dropped through an incidence entry matches only if both pointers hold the same address.
const void* handle(const void* p)
{
    return p;
}


// Moves every element of `from` to the end of `to`, in order.
void move_all(node_list3& from, node_list3& to)
{
    // Ends only because move takes the node out of `from`, so first3 gives the next one each time.
    while (node_link3* n = from.first3())
        n->move(&to, to.first3());
}

}  // namespace

// The context pointers and phase must be set before make_default_set, which builds a node and
// calls reset_evaluation; with phase at 0 that call returns at once.
system_core3::system_core3(double resolution, double size)
{
    first_list = &geometry;
    apply_resolutions(resolution, size);
    dof = std::make_unique<dof_count3>();
    engine_context3& context = current_context3();
    context.core = this;
    context.constraint_list = &constraints;
    context.second_constraint_list = &radii;
    context.pairs = nullptr;
    classes_ = std::make_unique<class_registry3>();
    context.classes = classes_.get();
    set_transform_level(1);
    mode = 0;
    drag = nullptr;
    phase = 0;
    make_default_set();
    change_counter = 0;
    random_ = std::make_unique<lcg_random3>(lcg_random3::seed_word);
    context.random = random_.get();
}

system_core3::~system_core3()
{
    reset_evaluation();
    // The sets are gathered before any is destroyed, so the iterator never walks a list that is
    // changing. The stack then gives them back last first.
    pointer_stack3 sets;
    set_iterator3 it(geometry);
    for (set_g_node3* s = it.first(); s; s = it.next())
        sets.push(s);
    void* s = nullptr;
    while (sets.pop(&s))
        static_cast<set_g_node3*>(s)->destroy();
    default_set = nullptr;
    for (node_list3* list : {static_cast<node_list3*>(&geometry), static_cast<node_list3*>(&unplaced),
                             static_cast<node_list3*>(&placed), static_cast<node_list3*>(&constraints),
                             static_cast<node_list3*>(&radii), static_cast<node_list3*>(&analysis)})
        list->delete_all();
    live_.clear();
    live_variables_.clear();
    delete drag;
    drag = nullptr;
    dof.reset();
    engine_context3& context = current_context3();
    if (context.pairs) {
        delete context.pairs;
        context.pairs = nullptr;
    }
    // The context is shared, and a core built later overwrites these pointers, so each is cleared
    // only if it still names this core's object.
    if (context.classes == classes_.get())
        context.classes = nullptr;
    if (context.random == random_.get())
        context.random = nullptr;
    if (context.core == this) {
        context.core = nullptr;
        context.constraint_list = nullptr;
        context.second_constraint_list = nullptr;
    }
    classes_.reset();
    random_.reset();
}

void system_core3::apply_resolutions(double resolution, double size)
{
    engine_context3& context = current_context3();
    // The angular resolution is the linear one divided by the size: 1e-8 with size 1000 gives
    // 1e-11, the same pair as the fallback. If either value is out of range, or is NaN, both are
    // replaced.
    if (resolution > 1e-20 && resolution < 1e20 && size > 1e-10 && size < 1e10) {
        context.res_linear = resolution;
        context.res_angular = resolution / size;
    } else {
        context.res_linear = 1e-8;
        context.res_angular = 1e-11;
    }
}

void system_core3::get_resolution(double* resolution, double* size) const
{
    const engine_context3& context = current_context3();
    if (resolution)
        *resolution = context.res_linear;
    // The size is not stored but recovered from the quotient, so after a rejected input this
    // reports about 1000, not what the caller passed.
    if (size)
        *size = context.res_linear / context.res_angular;
}

void system_core3::set_resolution(double resolution, double size)
{
    reset_evaluation();
    apply_resolutions(resolution, size);
}

void system_core3::set_transform_level(int n)
{
    // Only the upper end is limited: 5 becomes 2, while a negative level passes unchanged.
    current_context3().set_level = n <= 2 ? n : 2;
}

void system_core3::reset_evaluation()
{
    // Makes repeated calls cheap, so editing methods can call this without checking the phase
    // themselves.
    if (phase == 0)
        return;
    if (class_registry3* registry = current_context3().classes)
        registry->clear();
    // Walks a snapshot because destroying an internal constraint must not disturb the loop.
    for (node_list3* list : {static_cast<node_list3*>(&constraints), static_cast<node_list3*>(&radii)})
        for (node_link3* n : list->snapshot()) {
            auto* c = static_cast<constraint_node3*>(n);
            if (c->is_internal())
                c->destroy();
        }
    // Nodes are parked here while the constraints get their ends back, and return to geometry
    // afterwards in the order unplaced, placed, then those already in geometry.
    node_list_holder3 held(this, this);
    move_all(unplaced, held);
    move_all(placed, held);
    move_all(geometry, held);
    for (node_link3* n : constraints.snapshot()) {
        d_node* d = static_cast<constraint_node3*>(n)->as_d_node();
        if (!d || d->set_aside)
            continue;
        if (d->ends_set_aside())
            d->restore_ends();
        else
            d->attach_ends();
        d->rebind_ends();
    }
    while (node_link3* n = held.first3()) {
        n->move(&geometry, geometry.first3());
        static_cast<node_base3*>(n)->discard();
    }
    delete drag;
    drag = nullptr;
    minimum_move = 0;
    closing_placement = 0;
    change_counter = 0;
    phase = 0;
}

void system_core3::make_default_set()
{
    if (default_set)
        return;
    reset_evaluation();
    // Never entered in live_, so callers name this set by passing null to move_to_set, and erase_g
    // ignores a pointer to it.
    default_set = new set_g_node3(new derived_set, &geometry, 1);
    // The fix operation (the default set is no handle of the application).
    reset_evaluation();
    default_set->toggle_fixed();
    default_set->output_results();
    geometry_iterator3 it(geometry);
    std::vector<g_node*> loose;
    for (g_node* g = it.first(); g; g = it.next())
        if (!g->owning_set())
            loose.push_back(g);
    for (g_node* g : loose)
        default_set->join_set(g);
}

g_node* system_core3::add_g(void* application_geometry)
{
    if (!application_geometry)
        return nullptr;
    reset_evaluation();
    const int kind = geometry_cache3(application_geometry, 0).kind();
    if (kind < ZEM3_POINT || kind > ZEM3_SET)
        return nullptr;
    g_node* g = kind == ZEM3_SET ? new set_g_node3(application_geometry, &geometry, 0)
                                 : new g_node(application_geometry, &geometry, 0);
    // Must come before move_to_set, which refuses a node that is not live and would leave the new
    // one outside the default set.
    live_.insert(handle(g));
    if (kind != ZEM3_SET)
        move_to_set(g, nullptr);
    g->merge_reported(g->public_status());
    return g;
}

d_node* system_core3::add_d(void* application_dimension, g_node* g1, g_node* g2)
{
    if (!application_dimension || !is_live(g1) || !is_live(g2))
        return nullptr;
    if (g1 == g2 || g1->as_set() || g2->as_set())
        return nullptr;
    reset_evaluation();
    auto* d = new d_node(nullptr, g1, g2, &constraints, application_dimension);
    live_.insert(handle(d));
    d->refresh_rigid_status();
    return d;
}

// Returns 1 when g ends up where asked, including when it was already there, and 0 when refused. A
// null `set` means the default set. Sets do not nest: a set given as g yields 0 for a real target
// and 1, with nothing done, for null. The checks precede the reset, so a move that changes nothing
// keeps the evaluation.
int system_core3::move_to_set(g_node* g, g_node* set)
{
    if (!is_live(g))
        return 0;
    set_g_node3* target = nullptr;
    if (set) {
        if (!is_live(set) || !set->as_set())
            return 0;
        target = set->as_set();
    } else {
        target = default_set;
    }
    if (g->as_set())
        return set ? 0 : 1;
    if (g->owning_set() == target)
        return 1;
    reset_evaluation();
    if (set_g_node3* from = g->owning_set())
        from->remove_member(g);
    const int done = target ? target->join_set(g) : 1;
    g->output_results();
    return done;
}

// Must run while g still exists, since it reads both of g's incidence lists. Afterwards the
// handles of constraints on g are no longer accepted.
void system_core3::forget_constraints_of(g_node* g)
{
    auto forget = [&](node_link* l) { live_.erase(handle(static_cast<incidence_entry3*>(l)->constraint)); };
    g->incidence().for_each(forget);
    g->second_holder().for_each(forget);
}

void system_core3::erase_g(g_node* g)
{
    if (!is_live(g))
        return;
    reset_evaluation();
    if (set_g_node3* s = g->as_set()) {
        if (default_set) {
            // Members are copied out first because each move takes one out of the list being read.
            std::vector<g_node*> members;
            for (node_list3_iterator it(s->members); it.current(); it.next())
                members.push_back(static_cast<set_membership3*>(it.current())->member);
            for (g_node* m : members)
                move_to_set(m, nullptr);
        }
    }
    forget_constraints_of(g);
    live_.erase(handle(g));
    g->destroy();
}

void system_core3::erase_d(d_node* d)
{
    if (!is_live(d))
        return;
    reset_evaluation();
    live_.erase(handle(d));
    d->destroy();
}

void system_core3::fix(g_node* g)
{
    if (!is_live(g))
        return;
    reset_evaluation();
    g->toggle_fixed();
    g->output_results();
}

int system_core3::status_g(g_node* g) const
{
    return is_live(g) ? g->reported() : ZEM3_G_UNKNOWN;
}

int system_core3::status_d(d_node* d) const
{
    return is_live(d) ? d->public_status() : ZEM3_D_UNKNOWN;
}

int system_core3::underdefined_status_g(g_node* g) const
{
    return is_live(g) ? g->underdefined_value : 0;
}

int system_core3::enquire_transform(g_node* g, double* out) const
{
    if (!is_live(g) || !out)
        return 0;
    // Without a transform the caller still gets a usable identity matrix. Otherwise bit 1 means
    // the transform is not the identity and bit 2 that the scale is not one, so a moved and scaled
    // node returns 3. For a dead handle `out` is left untouched.
    const rigid_transform3* t = g->geometry.current_transform();
    if (!t) {
        rigid_transform3().get_matrix(out);
        return 0;
    }
    t->get_matrix(out);
    int bits = t->is_identity() ? 0 : 1;
    if (!g->geometry.scale_is_one())
        bits |= 2;
    return bits;
}

// Returns the full count even when the array is too small: with five nodes and size 3, three are
// written and 5 is returned. A null `out` just counts. Sets follow the other geometry, without the
// default set.
int system_core3::list_g_nodes(g_node** out, int size)
{
    reset_evaluation();
    int found = 0;
    auto write = [&](g_node* g) {
        ++found;
        if (out && found <= size)
            out[found - 1] = g;
    };
    geometry_iterator3 geometries(geometry);
    for (g_node* g = geometries.first(); g; g = geometries.next())
        write(g);
    set_iterator3 sets(geometry);
    for (set_g_node3* s = sets.first(); s; s = sets.next())
        if (s != default_set)
            write(s);
    return found;
}

int system_core3::list_d_nodes(d_node** out, int size)
{
    reset_evaluation();
    int found = 0;
    for (node_list3_iterator it(constraints); it.current(); it.next()) {
        d_node* d = static_cast<constraint_node3*>(it.current())->as_d_node();
        if (!d)
            continue;
        ++found;
        if (out && found <= size)
            out[found - 1] = d;
    }
    return found;
}

v_node* system_core3::add_vd(void* application_variable, d_node* d)
{
    if (!is_live(d))
        return nullptr;
    // A dimension has at most one variable through this call: a second call returns the existing
    // node, ignores application_variable and does not reset the evaluation.
    v_node* v = variable_node_of3(d);
    if (v)
        return v;
    reset_evaluation();
    v = new_variable_node3(*this, application_variable, d);
    if (!v)
        return nullptr;
    live_variables_.insert(handle(v));
    d->refresh_rigid_status();
    return v;
}

void system_core3::erase_v(v_node* v)
{
    if (!is_live_variable(v))
        return;
    reset_evaluation();
    live_variables_.erase(handle(v));
    destroy_variable_node3(v);
}

int system_core3::status_v(v_node* v) const
{
    return is_live_variable(v) ? variable_node_status3(v) : ZEM3_G_UNKNOWN;
}

double system_core3::enquire_value(v_node* v) const
{
    // A dead handle gives 0.0, which may also be a real value; status_v reports ZEM3_G_UNKNOWN for
    // such a handle.
    return is_live_variable(v) ? variable_node_value3(v) : 0.0;
}
