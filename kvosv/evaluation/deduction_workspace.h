#pragma once
// What constraint deduction keeps between runs: the tables of which geometry
// kinds each relation admits, the tolerances of the last run, which classes
// are built, and the lists the geometry is partitioned into during a run.

#include "model/g_node_list.h"

#include <utility>
#include <vector>

class deduction_workspace {
public:
    explicit deduction_workspace(system_core* core);

    // Kinds 0 to 9 of the first geometry, and of the second after the first.
    int admits(int d_type, int kind) const;
    int admits_pair(int d_type, int kind1, int kind2) const;

    // Identical, parallel, concentric, equal radius.
    int built[4] = {0, 0, 0, 0};
    int node_count = 0;
    double linear = 0.0;
    double angular = 0.0;
    g_node_list duplicates;
    g_node_list set_aside;
    int stale = 1;
    int set_count = 0;
    // The set members taken out of their sets for a run, with their sets.
    std::vector<std::pair<g_node*, g_node*>> taken_members;

private:
    int admission[16][10] = {};
    int pairs[16][10][10] = {};
};
