#include "model/e_node.h"

e_node::e_node(node_list* list, void* record_, double value_) : constraint_node(list), record(record_), value(value_)
{
}
