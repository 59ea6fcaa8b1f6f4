#pragma once
// The cut at two lines of one parallel class: the cut-off side meets the rest
// only through the two lines, so it gets a replica of each, kept parallel to
// each other (the class's direction) and at the offset the rest gives them
// (a pair distance whose twin joins the two lines on the other side). Once
// both sides are placed, the side is moved so that each replica lies on its
// line. The direction constraint belongs to the cut and goes with it.

#include "constructive/composites/merged_cluster_nodes.h"

class merged_class_node : public merged_pair_node {
public:
    merged_class_node(ring_d_node* pair_, g_node* first_, g_node* second_, d_node* direction_, g_node_list* list);

    // Erases the direction constraint, then puts the cut back as a pair
    // node does.
    void undo() override;

    // The parallel constraint between the two replicas.
    d_node* direction;
};

// Cuts a class piece (pair code ZEM_DISTANCE at two lines of one label) off
// at its two lines: both lines are replicated, the replicas joined by the
// direction constraint and by the pair distance whose twin joins the lines;
// the merged node is made in placed. Null when the piece is no accepted
// class cut or a line has no entry of the piece.
merged_class_node* make_class_cut(const cluster_piece& piece, node_list* constraints, g_node_list* placed);
