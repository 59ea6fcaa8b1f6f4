#pragma once
// The merge pass over the nodes no single placement settles: the part the
// placement rules use, the relation of a node pair by their kinds (from the
// current geometry when both are known, else from their labels).

class d_node;
class g_node;

class merge_pass3 {
public:
    // A position-only pass (the second kind) relates positions alone.
    explicit merge_pass3(int position_only_pass = 0) : position_only(position_only_pass) {}
    virtual ~merge_pass3() = default;

    // The primary relation of a and b as a constraint kind (or the internal
    // kind 10), the orientation relation in *count and *orientation (written
    // only where there is one), a freedom hint in *hint.
    int classify_pair(int* hint, d_node* g, g_node* a, g_node* b, int* count, int* orientation, int force);
    // G's kind; for concentric, coincident and intersect only when G joins a
    // and b (or nodes of their labels); 0 without G.
    static int pair_constraint_kind(d_node* g, g_node* a, g_node* b);

    int position_only;
};
