#include "model/v_node.h"

#include "model/constraint_node.h"
#include "model/engine_settings.h"
#include "model/node_geometry.h"
#include "model/system_state.h"

v_node::v_node(void* variable, g_node_list* list) : g_node(variable, list, geometry_type_variable)
{
    terms = std::make_unique<incidence_list>(this);
    freedoms = 1;
    if (app_geometry* g = geometry->as_app())
        static_cast<variable_geometry*>(g)->is_application_variable = 1;
}

v_node::v_node(void* variable, g_node_list* list, constraint_node* constraint)
    : g_node(variable, list, geometry_type_variable)
{
    terms = std::make_unique<incidence_list>(this);
    freedoms = 1;
    tolerance = active_settings().res_angular;
    binding = new incidence_entry(terms.get(), constraint);
    constraint->variable_link = binding;
}

constraint_node* v_node::bound_constraint() const { return binding ? binding->constraint : nullptr; }

void v_node::destroy()
{
    while (incidence_entry* e = terms->first_entry()) {
        e->constraint->unbind_variable(e);
        e->remove_and_delete();
    }
    binding = nullptr;
    terms.reset();
    g_node::destroy();
}

radius_group_node::radius_group_node(g_node_list* list, g_node* circle_)
    : g_node(nullptr, list, geometry_type_none), circle(circle_)
{
    group_members = std::make_unique<incidence_list>(this);
    status = 1;
}

namespace {

variable_geometry* variable_of(const g_node* n)
{
    app_geometry* a = n->geometry ? n->geometry->as_app() : nullptr;
    return a && n->geometry->type == geometry_type_variable ? static_cast<variable_geometry*>(a) : nullptr;
}

// Erases the constraint of the first member entry until the list is empty.
void erase_members(incidence_list& members)
{
    while (incidence_entry* e = members.first_entry())
        e->constraint->erase();
}

}  // namespace

double v_node::value() const
{
    variable_geometry* g = variable_of(this);
    return g ? g->value(1) : 0.0;
}

void v_node::set_value(double v)
{
    // The bound constraint's value holder takes the value with the dimension ends.
    if (variable_geometry* g = variable_of(this))
        g->set_value(v);
}

void v_node::mark_not_changed()
{
    lower_status(6);
    if (constraint_node* c = bound_constraint())
        c->lower_status(6);
    reset_geometry_transform();
}

void v_node::mark_not_consistent()
{
    lower_status(5);
    if (binding && !binding->hidden)
        binding->constraint->lower_status(5);
}

int v_node::compare_order(g_node* other)
{
    if (!other->is_variable_node())
        return 1;
    return static_cast<v_node*>(other)->value() < value() ? -1 : 1;
}

int v_node::mark_solved()
{
    status = 7;
    solve_mark = -1;
    return 0;
}

void v_node::mark_under_defined()
{
    if (status == 7)
        status = 9;
}

void v_node::count_statistics()
{
    if (current_system::state)
        ++current_system::state->variables;
}

void radius_group_node::destroy()
{
    erase_members(*group_members);
    group_members.reset();
    g_node::destroy();
}

void radius_group_node::mark_under_defined()
{
    if (status == 7)
        status = 9;
}

distance_group_node::distance_group_node(g_node_list* list, int number)
    : g_node(nullptr, list, geometry_type_variable), group_number(number)
{
    group_members = std::make_unique<incidence_list>(this);
    status = 1;
}

void distance_group_node::destroy()
{
    erase_members(*group_members);
    group_members.reset();
    g_node::destroy();
}
