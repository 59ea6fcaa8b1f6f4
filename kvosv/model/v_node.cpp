#include "model/v_node.h"

#include "model/constraint_node.h"
#include "model/engine_settings.h"
#include "model/node_geometry.h"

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
}
