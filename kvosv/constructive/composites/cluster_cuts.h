#pragma once
// Where the cluster merge may cut the geometry a resolving pass left
// unplaced. The waiting graph has one vertex per rigid group (nodes joined by
// rigid links and concentric constraints) and one arc per constraint that
// joins two groups; when the search starts at geometry that is not free, two
// ground vertices joined to each other stand for the fixed frame and every
// group holding fixed or frozen geometry is joined to both. The graph is cut
// into blocks at its articulation vertices and each block into its
// triconnected components at its separation pairs; each piece that is not
// the root piece is a candidate cut, kept when its cut nodes may be merged
// and else folded back into its neighbour. Every walk runs on explicit
// stacks.

#include <cstdint>
#include <memory>
#include <vector>

class g_node;
class g_node_list;
class incidence_entry;

// One piece of a decomposition.
struct cluster_piece {
    enum class_code { single_cut = 0, pair_cut = 1, root = 2 };
    enum type_code { bond = 0, polygon = 1, triconnected = 2 };
    int piece_class = root;
    int type = bond;
    // The cut nodes: the articulation node of a single cut, the separation
    // pair of a pair cut (the nodes the vertices were made for).
    g_node* first = nullptr;
    g_node* second = nullptr;
    // For a pair cut: whether each cut node may be replicated (can_merge).
    int first_mergeable = 0;
    int second_mergeable = 0;
    // The d_type of the pair constraint a pair cut puts between its nodes.
    int pair_code = -1;
    // 1 when the cut stands; 0 when it was folded into its neighbour.
    int accepted = 0;
    // The piece the cut is made against (-1 for the root piece).
    int neighbour = -1;
    // For a cut at a parallel class: the label of the class and the lines
    // of it the cut replicates, two or more (with first, when first is a
    // point, the point the side hangs on as well); 0 and none for every
    // other cut.
    int class_label = 0;
    std::vector<g_node*> class_lines;
    // The constraint entries of the piece, each seen from its source vertex
    // (those of pieces folded into this one included).
    std::vector<incidence_entry*> entries;
};

// The pieces of one decomposition, in making order: deeper pieces first, the
// root piece last.
struct cluster_decomposition {
    g_node* start = nullptr;
    int grounded = 0;
    int vertex_count = 0;
    int arc_count = 0;
    std::vector<cluster_piece> pieces;
};

// The waiting graphs one pass of plan_cluster_cuts built, each with its
// pieces before any was accepted or folded, kept for a pass in the other
// mode. Only the caller knows that the waiting list and every node and
// constraint it reaches stayed as they were; it clears the plans once
// anything changed.
class kept_cluster_plans {
public:
    struct part;
    kept_cluster_plans();
    ~kept_cluster_plans();
    kept_cluster_plans(const kept_cluster_plans&) = delete;
    kept_cluster_plans& operator=(const kept_cluster_plans&) = delete;
    void clear();

    // The mode of the pass that kept the plans; usable is 1 when they hold
    // every part and no directional constraint met in them is still in the
    // analysis (the graphs of both modes are then the same).
    int mode = -1;
    int usable = 0;
    std::vector<std::unique_ptr<part>> parts;
};

// One pass over the waiting list with merge mode 0 (the first pass: every
// constraint with a nonzero status is an arc, lines and sets may be cut) or
// 1 (directional constraints are no arcs, only points and circles are cut).
// The geometry that is not free is visited first, each connected part once.
// Answers the number of pieces accepted as cuts; nothing is changed in the
// graph, and every mark taken is released. With kept, plans kept usable by a
// pass in the other mode are decided again for this mode (and used up);
// else the pass keeps its own plans there.
int plan_cluster_cuts(g_node_list& waiting, int mode, std::vector<cluster_decomposition>& out,
                      kept_cluster_plans* kept = nullptr);

// The pass over the parallel classes (directional constraints are no arcs):
// for each connected part of the waiting list and each parallel label that
// two or more of its lines carry, the part is decomposed once with the lines
// of that label taken as one vertex, and its pieces cut only at articulation
// nodes. Counts the classes examined when asked; answers the number of
// pieces accepted as cuts. Nothing is changed; every mark is released.
int plan_parallel_class_cuts(g_node_list& waiting, std::vector<cluster_decomposition>& out,
                             int* classes_examined = nullptr);

// The cuts at the lines of a parallel class taken together (directional
// constraints are no arcs): with the lines of one label as one vertex, a part
// of the rest that meets the class through two or more of its lines, each of
// them met by the rest of the graph as well and by no other such part, is
// cut at those lines; a part that hangs on one free point or circle of the
// rest and meets the class through two or more lines, each met outside the
// part as well, is cut at the point (or circle) and those lines (pair code
// ZEM_DISTANCE). No cut is planned at a line that is fixed, a replica, or
// may not be merged, nor where the class vertex holds other geometry.
// Answers the number of cuts; nothing is changed and every mark is released.
int plan_class_vertex_cuts(g_node_list& waiting, std::vector<cluster_piece>& out);

// Whether a waiting graph takes n as a vertex by itself: a node with no
// members, joined to no other node in one rigid group.
int is_vertex_by_itself(g_node* n);

// Whether the list holds free geometry to look at (the merge examines no
// graph of fixed geometry only).
int has_free_waiting_geometry(g_node_list& waiting);
