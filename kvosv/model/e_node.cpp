#include "model/e_node.h"

#include "model/engine_settings.h"

e_node::e_node(node_list* list, std::unique_ptr<node_equation> equation_)
    : constraint_node(list), equation(std::move(equation_))
{
}

inequality_e_node::inequality_e_node(node_list* list, std::unique_ptr<node_equation> equation_)
    : e_node(list, std::move(equation_)), tolerance(active_settings().res_angular)
{
}
