#include "analysis/analysis_services3.h"

#include "model/set_g_node3.h"

group_fit3::group_fit3(set_g_node3* set, node_list3* list) : node_link3(list, nullptr)
{
    if (set && !set->as_merged_set())
        owner = set;
}

group_fit3::~group_fit3()
{
    delete[] members;
}
