#pragma once
// Rigid sets on hand-built graphs for the set rules' tests: sets and their
// members, geometry grounded outside them, and the rule element stacks.

#include "graph_fixture.h"

#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"
#include "placement/element_reduction3.h"
#include "placement/rule_elements3.h"

#include <vector>

class set_rules_test : public graph_test {
public:
    set_rules_test() { counters.first_list = &geometries; }
    set_g_node3* set()
    {
        records.emplace_back(ZEM3_SET);
        return new set_g_node3(&records.back(), &geometries, 0);
    }
    template <class G>
    G in(set_g_node3* s, G g)
    {
        s->join_set(g);
        return g;
    }
    g_node* grounded(g_node* g)
    {
        g->toggle_fixed();
        return g;
    }
    // The four element stacks and the outs of one classification.
    struct elements {
        elements()
        {
            e.positional = &positional;
            e.angular = &angular;
            e.redundant_positional = &redundant_positional;
            e.redundant_angular = &redundant_angular;
        }
        std::vector<g_node*> of(const pointer_stack3& s) const { return nodes_from_top(&s); }
        pointer_stack3 positional, angular, redundant_positional, redundant_angular;
        rule_elements3 e;
    };
};
