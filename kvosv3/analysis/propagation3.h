#pragma once
// Inferences the analysis draws from the constraints already present and
// writes back into the graph: directions that must be parallel get their
// rigid classes joined. Every step answers 0 when it found nothing new, 1
// when it added constraints, 2 when labels or classes changed.

#include <array>
#include <vector>

class d_node;
class g_node;
class incidence_entry3;
class node_list3;
class node_list_holder3;
class set_g_node3;

// What one propagation works on: the system's geometry list and the list
// that receives the internal constraints it makes.
struct propagation_context {
    node_list3* geometries = nullptr;
    node_list_holder3* constraints = nullptr;
};

// Finds 4-cycles centre - neighbour - centre - neighbour of accepted nodes
// and constraints. A found quad keeps its four incidence entries: centre 1
// to neighbour 1, neighbour 1 to centre 2, centre 2 to neighbour 2 and
// neighbour 2 to centre 1.
class quad_walker {
public:
    virtual ~quad_walker() = default;
    virtual int accept_centre(g_node*) { return 1; }
    virtual int accept_neighbour(g_node*) { return 1; }
    virtual int accept_constraint(d_node*) { return 1; }
    virtual int accept_triple(g_node*, g_node*, g_node*) { return 1; }
    // The four representatives pairwise different.
    virtual int accept_quad(g_node* a, g_node* r, g_node* c, g_node* q);
    virtual int representative(g_node*) { return 0; }
    virtual int include_set_members() { return 0; }

    // Answers the number of quads found over the g_nodes of the list.
    int run(const node_list3& list);
    int count() const { return static_cast<int>(quads_.size()); }
    incidence_entry3* entry(int quad, int corner) const { return quads_[quad][corner]; }
    // The corners A, r, C, q of a quad (0 to 3) as the graph holds them now.
    g_node* corner(int quad, int i) const;
    // The four corners as the graph holds them now; 1 when they still pass
    // the quad test.
    int retest(int quad, g_node* out[4]);

private:
    struct pair_entry {
        incidence_entry3* first;
        incidence_entry3* second;
    };
    std::vector<g_node*> centres(const node_list3& list);
    std::vector<incidence_entry3*> neighbour_entries(g_node* centre);

    std::vector<std::array<incidence_entry3*, 4>> quads_;
};

// Four directed geometries in a cycle of perpendiculars, four different rigid
// classes, centre 1's class number below both neighbours'.
class perpendicular_quad_walker : public quad_walker {
public:
    int accept_centre(g_node* g) override;
    int accept_neighbour(g_node* g) override;
    int accept_constraint(d_node* d) override;
    int accept_quad(g_node* a, g_node* r, g_node* c, g_node* q) override;
    int representative(g_node* g) override;
    int include_set_members() override { return 1; }
};

// Both determined with directions not parallel, or the first has an angle or
// a perpendicular to the second.
int known_non_parallel(g_node* a, g_node* b);
// 0 when the two share a rigid class; else their classes are joined with the
// perpendiculars handed over (option as the join's alignment): 2.
int join_direction_classes(g_node* a, g_node* b, int hand_over, int option);
// The g_node preference: 1 when y is preferred to x (determined before
// undetermined, then the geometry order).
int prefers_second(g_node* x, g_node* y);

// Each cycle A-r-C-q of perpendiculars makes one opposite pair parallel: the
// other pair when one is known to be apart, else the pair whose current
// directions are nearer parallel.
int join_perpendicular_quads(propagation_context& context);

// A geometry incident with two carriers of one rigid class and one axis class
// merges the carriers; two point-like joins that imply an incidence between
// their far ends join them (a coincident, with a perpendicular between the
// direction anchors for a plane incidence of unpaired classes).
int merge_shared_carriers(propagation_context& context);
// 1 when the two point-like joins from one geometry imply an incidence
// between their far ends.
int implies_incidence(incidence_entry3* e1, incidence_entry3* e2);
// 0 when the two share a connection label; else they are merged (2 for a
// directed first node, 1 otherwise).
int merge_nodes(propagation_context& context, g_node* a, g_node* b);
// Merged when of one axis class, else joined by an internal concentric.
int merge_or_join_concentric(propagation_context& context, g_node* a, g_node* b);
// 1 when the two geometries can never coincide (determined apart, held apart
// by a constraint, or held apart through their directions).
int cannot_coincide(g_node* x, g_node* y);

// Centres (any kind but a circle) and neighbours (point-like or planes) in
// 4-cycles of axis-like joins, four different connection labels.
class incidence_quad_walker : public quad_walker {
public:
    int accept_centre(g_node* g) override;
    int accept_neighbour(g_node* g) override;
    int accept_constraint(d_node* d) override;
    int accept_triple(g_node* r, g_node* centre, g_node* q) override;
    int accept_quad(g_node* a, g_node* r, g_node* c, g_node* q) override;
    int representative(g_node* g) override;
};

// Each incidence quad merges its neighbours when its centres cannot
// coincide, its centres when its neighbours cannot; when neither is known,
// the pair the closed form places better (a measure below -0.5 merges
// nothing).
int merge_incidence_quads(propagation_context& context);

// Finds, over the rigid sets of a list, two lines each set holds that are the
// same two lines in another set, with a direction perpendicular to them: each
// set gives triples (line, line, direction) and two triples of different sets
// on the same two lines form a 6-tuple (L1, Q1, L2, L1', Q2, L2').
class set_pair_walker {
public:
    virtual ~set_pair_walker() = default;
    // Whether the triples i and j (of equal lines) make a 6-tuple.
    virtual int accept_tuple(g_node* l1, g_node* q1, g_node* l1b, g_node* q2) = 0;
    // The triples one set gives.
    virtual void collect(set_g_node3* set) = 0;
    // 0: the line's connection label; 1: the direction's rigid class number.
    virtual int representative(g_node* g, int which) = 0;

    // Answers the number of 6-tuples found over the sets of the list.
    int run(const node_list3& list);
    int count() const { return static_cast<int>(tuples_.size()); }
    const std::array<g_node*, 6>& tuple(int i) const { return tuples_[i]; }

protected:
    void record(g_node* s, g_node* t, g_node* direction);

private:
    std::vector<std::array<g_node*, 3>> triples_;
    std::vector<std::array<g_node*, 6>> tuples_;
};

// Per set: for each relation between two of its direction classes, in both
// orders, every two lines of the first class with different connection
// labels (neither one of the set's own derived nodes) with the first member
// of the second class. Two triples make a 6-tuple when their directions lie
// in different sets.
class parallel_line_pair_walker : public set_pair_walker {
public:
    int accept_tuple(g_node* l1, g_node* q1, g_node* l1b, g_node* q2) override;
    void collect(set_g_node3* set) override;
    int representative(g_node* g, int which) override;
};

// The alignment along a path from x to y through identity joins and
// parallels that carry an alignment: ZEM3_ALIGNMENT_ALIGN or
// ZEM3_ALIGNMENT_ANTI_ALIGN, 0 when there is no such path.
int alignment_path(g_node* x, g_node* y);
// How the direction q1 stands to the lines l1, l2 against q2 to l1b, l2b
// (l1b's direction reversed when alignment is anti-aligned): 1 the same, 2
// opposite, 0 neither or lines closer than the linear resolution.
int relative_orientation(g_node* l1, g_node* l2, g_node* q1, g_node* l1b, g_node* l2b, g_node* q2, int alignment);
