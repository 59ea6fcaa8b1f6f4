/*
 * Relinks intrusive list elements, and destroys or copies out a whole list; delete_all rereads the
 * first element each round because destroying one unlinks it.
 */
#include "model/node_list3.h"

node_link3::node_link3(node_list3* list, node_link3* before) : node_link(list, before) {}

void node_link3::move(node_list3* list, node_link3* before)
{
    move_to_list(list, before);
}

void node_list3::delete_all()
{
    while (node_link3* element = first3())
        element->destroy();
}

std::vector<node_link3*> node_list3::snapshot() const
{
    std::vector<node_link3*> out;
    for (node_list3_iterator it(*this); it.current(); it.next())
        out.push_back(it.current());
    return out;
}
