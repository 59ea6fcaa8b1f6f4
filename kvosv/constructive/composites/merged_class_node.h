#pragma once
// The cuts at a parallel class. A side that meets the rest only through two
// or more lines of one class is cut off at those lines: it gets a replica of
// each, kept parallel to the first (the class's direction) and at the offsets
// the rest gives them (pair distances whose twins join the lines on the other
// side: the first two lines' pair, then one ring from the first line to each
// further one). A side that meets the rest through one point and two or more
// lines of a class is cut off at all of them: the replica of the point also
// takes its distance to the first line from the rest (the pair's ring). A
// side that meets the rest through a circle instead of a point is cut the
// same way: the circle's replica takes its centre's distance to the first
// line from the rest, and its radius from the circle through a help point
// and a help r_node (whether a radius dimension or the rest's geometry holds
// it). Once both sides are
// placed, the side is moved so that each replica lies on its source. The
// constraints the cut made belong to it and go with it.

#include "constructive/composites/merged_cluster_nodes.h"

#include <vector>

class r_node;

class merged_class_node : public merged_pair_node {
public:
    // first and second: the replicas the pair distance joins (two lines, or
    // the point and the first line); third and offset, for a cut at a
    // point: the second line's replica and the cut-off side's member of the
    // ring that carries the two lines' offset.
    merged_class_node(ring_d_node* pair_, g_node* first_, g_node* second_, d_node* direction_, g_node* third_,
                      ring_d_node* offset_, g_node_list* list);

    // A cut at two lines commits as a pair node whose ends are two lines; a
    // cut at more lines, or at a point and lines, lets its side take every
    // ring's value and requeues every replica with its source.
    int commit(g_node_list* main) override;
    // Erases the constraints the cut made and folds every replica back.
    void undo() override;
    // Makes this node the owner of both members of ring r.
    void own_ring(ring_d_node* r);

    // The parallel constraint between the first two line replicas.
    d_node* direction;
    // For a cut at a point: the second line's replica, and the side's member
    // of the ring of the first two lines' offset.
    g_node* third;
    ring_d_node* offset;
    // Each class line after the second: its replica, the parallel from the
    // first line's replica to it, and the side's member of the ring that
    // carries its offset from the first line.
    struct further_line {
        g_node* replica;
        d_node* direction;
        ring_d_node* offset;
    };
    std::vector<further_line> further;
    // For a cut at a circle: the help r_node of its replica (the circle's
    // radius), which goes with the cut.
    r_node* radius = nullptr;
};

// Cuts a class piece (pair code ZEM_DISTANCE, class_lines two or more lines;
// first the first line, the point or the circle) off at its cut nodes:
// every cut node is replicated, the line replicas joined by the direction
// constraints, the rings made as above (in constraints; a circle replica's
// help r_node in radii); the merged node is made in placed. Null when the
// piece is no accepted class cut, a cut node has no entry of the piece, the
// piece holds a pair constraint of an earlier cut, or its circle has a
// radius link other than one radius dimension (a radius group, an equal
// radius, a variable).
merged_class_node* make_class_cut(const cluster_piece& piece, node_list* constraints, g_node_list* placed,
                                  node_list* radii = nullptr);

// The equations the cut-off side of a class cut takes from the rest.
int taken_equations(merged_class_node* m);
