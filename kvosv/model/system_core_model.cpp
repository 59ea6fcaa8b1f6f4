// The system core's model operations: adding, erasing, fixing and changing
// nodes, statuses, values and lists.

#include "model/system_core.h"

#include "interface/frustum.h"
#include "interface/xmit_writer.h"
#include "model/chirality.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/equation_term.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/set_g_node.h"
#include "model/v_node.h"

// Wraps the record in a set_g_node or a g_node according to its type and reads its geometry in at
// once. Unlike most additions it does not reset the system, so a running analysis has to be told
// about the new node separately.
g_node* system_core::add_g(void* record)
{
    int type = identify_geometry(record);
    g_node* g = type == ZEM_SET ? new set_g_node(record, &geometry_list) : new g_node(record, &geometry_list, type);
    deduction_stale = 1;
    balance_valid = 0;
    g->refresh_geometry();
    // In these two states the node is brought into the existing analysis by itself. It is reset
    // for evaluation first and then forms its composites, with the shared work list and the
    // running node number passed along.
    if (analysis_state == 1 || analysis_state == 2) {
        g->reset_for_evaluation();
        g->form_composites(&work_lists[0], &geometry_list, &internal_d_node_list, &next_node_number);
    }
    return g;
}

void system_core::erase_g(g_node* g)
{
    if (!g)
        return;
    reset_system(1, 1, 1);
    // This takes g itself, so it has to run before destroy ends the node.
    forget_masks_of(g);
    g->destroy();
    deduction_stale = 1;
}

// A v_node is a g_node held in geometry_list, so the same removal serves both.
void system_core::erase_v(v_node* v) { erase_g(v); }

void system_core::fix(g_node* g)
{
    if (!g)
        return;
    reset(0);
    g->toggle_fixed();
}

void system_core::freeze(g_node* g)
{
    if (!g)
        return;
    reset(0);
    g->toggle_frozen();
}

int system_core::status_g(g_node* g) { return g ? g->reported_status : G_UNKNOWN; }

int system_core::status_v(v_node* v) { return status_g(v); }

int system_core::underdefined_status(g_node* g) { return g ? g->underdefined_status() : 0; }

// Lists the geometries in two passes: first the entries of geometry_list that are geometry, then
// the members of each node that has a member list. The answer is the full count even when nodes is
// null or too small, so a caller can ask for the size first and fetch afterwards.
int system_core::list_g_nodes(g_node** nodes, int capacity)
{
    reset(0);
    int count = 0;
    // With capacity 2 and three geometries, two are stored and 3 is answered.
    auto put = [&](g_node* g) {
        if (nodes && count < capacity)
            nodes[count] = g;
        ++count;
    };
    geometry_list.for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        if (!g->is_not_geometry())
            put(g);
    });
    geometry_list.for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        if (::member_list* members = g->member_list())
            members->for_each([&](node_link* m) { put(static_cast<g_node*>(m)); });
    });
    return count;
}

v_node* system_core::add_v(void* variable)
{
    reset(0);
    return new v_node(variable, &geometry_list);
}

v_node* system_core::add_vd(void* variable, d_node* d)
{
    if (!d)
        return nullptr;
    // A dimension keeps one variable: a repeated call answers the existing v_node, ignores the new
    // variable pointer and resets nothing. add_vr does the same for radii.
    if (v_node* v = d->variable())
        return v;
    reset(0);
    return new v_node(variable, &geometry_list, d);
}

v_node* system_core::add_vr(void* variable, r_node* r)
{
    if (!r)
        return nullptr;
    if (v_node* v = r->variable())
        return v;
    reset(0);
    return new v_node(variable, &geometry_list, r);
}

// No reset is made here; add_v_to_e and add_v_to_e_value do that when a variable is tied to the
// equation.
e_node* system_core::add_e(void* record)
{
    // Without a record there is nothing to ask the type of.
    if (!record)
        return nullptr;
    if (frustum::equation_type(record) == ZEM_INEQUALITY)
        return new inequality_e_node(&e_node_list, record);
    return new e_node(&e_node_list, record);
}

e_node* system_core::add_e_value(double value) { return new e_node(&e_node_list, value); }

e_node* system_core::add_e_pointer(void* record, double value) { return new e_node(&e_node_list, value, record); }

namespace {

// A second addition of the same variable takes its term out again.
int remove_existing_term(e_node* e, v_node* v)
{
    equation_term* t = v->term_in(e);
    if (!t)
        return 0;
    // The equation lets go of the term before it is deleted, or it would be left with a dangling
    // pointer.
    e->unbind_variable(t);
    t->remove_and_delete();
    return 1;
}

}  // namespace

// Answers 1 only when a term was added. A 0 can mean a null argument, a failed add_term or the
// removal of an existing term, so calling twice with the same pair ends without the term.
int system_core::add_v_to_e(double* coefficient, e_node* e, v_node* v)
{
    if (!e || !v)
        return 0;
    reset(0);
    if (remove_existing_term(e, v))
        return 0;
    equation_term* t = v->add_term(e, coefficient);
    if (!t)
        return 0;
    e->push_term(t);
    changed_e(e, CHANGED_UNTIL_RE_EVALUATE);
    return 1;
}

int system_core::add_v_to_e_value(double coefficient, e_node* e, v_node* v)
{
    if (!e || !v)
        return 0;
    reset(0);
    // This test stands before remove_existing_term, so an equation that is refused as non-linear
    // or as an inequality keeps the term it has.
    if (!e->is_linear() || e->is_inequality())
        return 0;
    if (remove_existing_term(e, v))
        return 0;
    equation_term* t = v->add_term_value(e, coefficient);
    if (!t)
        return 0;
    e->push_term(t);
    changed_e(e, CHANGED_UNTIL_RE_EVALUATE);
    return 1;
}

// Moves a geometry into a set, or with a null set back to the system's own geometry_list. Either
// way it lands at the front of its new list. The answer is 1 when it moved and 0 when it was
// refused, but only a null member is refused before the reset.
int system_core::move_to_set(g_node* member, g_node* set)
{
    if (!member)
        return 0;
    reset(0);
    if (!set) {
        member->move_to_list(&geometry_list);
        member->move_to_front();
        return 1;
    }
    // The target must be of kind 5 and the member must not be, so sets do not nest. Variables
    // cannot be members either.
    if (member->kind() == 5 || member->is_variable_node() || set->kind() != 5)
        return 0;
    ::member_list* members = set->member_list();
    if (!members)
        return 0;
    member->move_to_list(members);
    member->move_to_front();
    return 1;
}

void system_core::erase_d(d_node* d)
{
    if (!d)
        return;
    reset_system(1, 0, 1);
    d->erase();
}

void system_core::erase_r(r_node* r)
{
    if (!r)
        return;
    reset(0);
    r->erase();
}

void system_core::erase_e(e_node* e)
{
    if (!e)
        return;
    reset(0);
    e->erase();
}

namespace {

// Notes a change on a constraint and folds it into the system's own state. Nothing is recorded
// while evaluation_state is 5. A repeat at the level the node already holds is dropped, except at
// level 2, which is passed on again each time.
void record_change(system_core& core, constraint_node* node, int longevity)
{
    if (!node || core.evaluation_state == 5)
        return;
    if (node->change_level != 2 && node->change_level == longevity)
        return;
    node->note_change(longevity);
    node->change_level = longevity;
    if (core.incremental_state == 1 || core.incremental_state == 3)
        core.incremental_state = 2;
    // The state gathers the two longevities like bits: 1 for until-evaluate, 2 for
    // until-re-evaluate, 3 for both. Starting from 0, one change of each sort gives 3 in either
    // order, and nothing here lowers it again.
    int& saved = core.saved_values_state;
    if (longevity == CHANGED_UNTIL_EVALUATE) {
        if (saved == 0)
            saved = 1;
        else if (saved == 2)
            saved = 3;
    } else if (longevity == CHANGED_UNTIL_RE_EVALUATE) {
        if (saved == 0)
            saved = 2;
        else if (saved == 1)
            saved = 3;
    }
}

// Does nothing when the node has no geometry or when that geometry is not an application one.
void store_application(g_node* g, void* record)
{
    if (g && g->geometry)
        if (app_geometry* a = g->geometry->as_app())
            a->application = record;
}

void store_dimension(constraint_node* c, void* record)
{
    if (c && c->end_object)
        c->end_object->application_dimension = record;
}

}  // namespace

void system_core::changed_d(d_node* d, int longevity) { record_change(*this, d, longevity); }
void system_core::changed_r(r_node* r, int longevity) { record_change(*this, r, longevity); }
void system_core::changed_e(e_node* e, int longevity) { record_change(*this, e, longevity); }

// The pointer changes neither reset the system nor record a change, so swapping a host record
// leaves the solved state alone. A new value has to be reported through changed_d, changed_r or
// changed_e.
void system_core::change_g_pointer(g_node* g, void* record) { store_application(g, record); }
void system_core::change_v_pointer(v_node* v, void* variable) { store_application(v, variable); }
void system_core::change_d_pointer(d_node* d, void* record) { store_dimension(d, record); }
void system_core::change_r_pointer(r_node* r, void* record) { store_dimension(r, record); }

void system_core::change_e_pointer(e_node* e, void* record)
{
    if (e && e->equation)
        e->equation->application_equation = record;
}

int system_core::change_chirality(d_node* d, g_node* g)
{
    if (!d)
        return ZEM_CHIRALITY_NO_CHANGE;
    // The request is made before the state is tested, so it exists even when analysis_state 0
    // allows no better answer than unknown. It is not deleted here.
    auto* request = new chirality_record(d, g, &chirality_list);
    if (analysis_state == 0)
        return ZEM_CHIRALITY_UNKNOWN;
    return request->applies() ? ZEM_CHIRALITY_CHANGE : ZEM_CHIRALITY_NO_CHANGE;
}

int system_core::status_d(d_node* d) { return d ? d->reported_status : D_UNKNOWN; }
int system_core::status_r(r_node* r) { return r ? r->reported_status : D_UNKNOWN; }
int system_core::status_e(e_node* e) { return e ? e->reported_status : D_UNKNOWN; }

double system_core::value(v_node* v) { return v ? v->value() : 0.0; }

// Reads the placement of g into m and the scales and answers the change mask of to_matrix. A node
// without a transform, or a null g, gives the identity and mask 0.
int system_core::enquire_transform(g_node* g, double (*m)[3], double* scale1, double* scale2)
{
    engine_settings& s = *settings();
    int restore = 0;
    // With mode 0 the saved mode is moved in before the transform is fetched and moved back at the
    // end. An early return between the two would leave the settings changed.
    if (s.node_transform_mode == 0) {
        s.node_transform_mode = s.saved_transform_mode;
        s.saved_transform_mode = 0;
        restore = 1;
    }
    frustum_geometry* f = g ? g->frustum() : nullptr;
    transform2* t = f ? f->active_transform() : nullptr;
    // Before the first evaluation there is no transform to read: identity.
    transform2 identity;
    double matrix[9];
    int mask = (t ? *t : identity).to_matrix(matrix, scale1, scale2);
    if (!t)
        mask = 0;
    // m is optional. The matrix is row by row, so m[1][2] receives matrix[5], the y translation.
    if (m)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = matrix[3 * i + j];
    if (restore) {
        s.saved_transform_mode = s.node_transform_mode;
        s.node_transform_mode = 0;
    }
    return mask;
}

namespace {

// A node past the capacity is dropped silently, which lets the listing methods keep counting
// beyond the end of the array.
template <class T>
void put(T** array, int capacity, int index, T* node)
{
    if (array && index < capacity)
        array[index] = node;
}

// The constraints of list with their variables; answers their number.
template <class T>
int list_constraints(const node_list& list, T** nodes, int capacity, v_node** variables, int variable_capacity)
{
    // One index serves both arrays, so variables[i] belongs to nodes[i] and is null where
    // variable() answers null. With capacities 5 and 2, the third constraint is stored in nodes
    // alone.
    int i = 0;
    list.for_each([&](node_link* n) {
        auto* c = static_cast<T*>(n);
        put(nodes, capacity, i, c);
        put(variables, variable_capacity, i, c->variable());
        ++i;
    });
    return i;
}

}  // namespace

int system_core::list_d_nodes(d_node** nodes, int capacity, v_node** variables, int variable_capacity)
{
    reset(0);
    return list_constraints(d_node_list, nodes, capacity, variables, variable_capacity);
}

int system_core::list_r_nodes(r_node** nodes, int capacity, v_node** variables, int variable_capacity)
{
    reset(0);
    return list_constraints(r_node_list, nodes, capacity, variables, variable_capacity);
}

int system_core::list_e_nodes(e_node** nodes, int capacity)
{
    reset(0);
    int i = 0;
    // i advances even when put stores nothing, so the answer is the full number of equations.
    e_node_list.for_each([&](node_link* n) { put(nodes, capacity, i++, static_cast<e_node*>(n)); });
    return i;
}

int system_core::list_v_nodes(v_node** nodes, int capacity)
{
    reset(0);
    int i = 0;
    geometry_list.for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        // Variables share geometry_list with the geometries, so they are picked out here and the
        // index counts matches only.
        if (g->is_variable_node())
            put(nodes, capacity, i++, static_cast<v_node*>(g));
    });
    return i;
}

int system_core::debug_xmit(const char* file_name, int number)
{
    reset(0);
    engine_settings& s = *settings();
    // The geometry is refreshed before it is added to the box, so the box covers current
    // positions. Without a box only the refresh is done.
    auto extend = [&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        g->refresh_geometry();
        if (s.box)
            g->add_to_bounding_box(*s.box);
    };
    geometry_list.for_each(extend);
    work_lists[0].for_each(extend);
    work_lists[1].for_each(extend);
    xmit_writer writer;
    int written = writer.write(file_name, geometry_list, d_node_list, r_node_list, e_node_list, cache_frustum,
                               analyse_unsolved, analyse_overdefined, solve_non_algebraic, number);
    // With the geometries read again, the earlier analysis is not kept: state 0 is the one in
    // which change_chirality answers unknown.
    analysis_state = 0;
    balance_valid = 0;
    return written;
}
