#pragma once
// The set tree: when a problem holds only rigid sets joined to each other,
// sets whose mutual constraints fix their relative position are fitted and
// merged, so that each such group is placed as one rigid body. The sets are
// numbered depth first over their joins into blocks (groups closed under
// cycles hanging from one set); each block is fitted set by set.

#include <map>
#include <memory>
#include <vector>

class group_fit3;
class incidence_entry3;
class node_list3;
class node_list_holder3;
class set_g_node3;
class set_join3;

struct set_tree_block {
    int depth = 0;
    int low = 0;
    std::vector<set_join3*> joins;
    // The block's sets, without the set of the record that holds it.
    std::vector<set_g_node3*> sets;
};

struct set_tree_record {
    set_g_node3* set = nullptr;
    std::vector<std::unique_ptr<set_tree_block>> blocks;
};

// Numbers the sets reachable from the root over their active join ends (the
// root at depth 1, depths written into the map) and answers the records that
// keep blocks, in the order they were made. An explicit stack: a chain of any
// length numbers without deep recursion.
std::vector<set_tree_record> number_set_tree(set_g_node3* root, std::map<const set_g_node3*, int>& depth);

// Fits set b onto the reference set a over the constraints whose entries on
// a's side are given: 1 fitted (the record linked into the list and applied),
// 2 a leftover constraint does not hold after the move, 3 a dimension served
// as a reference while constraints were left over or a leftover is not
// logical, 0 no fit. On an answer other than 1 nothing stays moved.
int join_fit3(set_g_node3* b, set_g_node3* a, const std::vector<incidence_entry3*>& entries, node_list3* list,
              group_fit3** out);

// The pass over the system's geometry list (where merged sets are made) and
// its constraints is build_set_tree (analysis/evaluation_pass3.h).
