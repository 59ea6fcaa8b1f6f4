#pragma once
// Whether a constraint measuring a separation along one direction is implied
// by others along that direction: the separations of a chain of such
// constraints from its far end come back to its near end with a zero sum, or
// two chains from its near end reach determined geometry that agrees.

class d_node;
class g_node;

// The direction separations are measured along: the geometry whose
// direction is the reference, and a second one for a pair of axes.
class direction_reference {
public:
    bool empty() const { return first == nullptr; }
    // A plane of the reference's rigid class (or of the second node's).
    bool matches(const g_node* g) const;
    // An axis of the rigid class of either node.
    bool matches_either(const g_node* g) const { return matches(g); }
    void accept(g_node* r)
    {
        if (!first)
            first = r;
    }

    g_node* first = nullptr;
    g_node* second = nullptr;
};

// 1 when a and b can be measured along the reference (with the constraint,
// when one is given), the signed separation in *out when asked; else 0.
int signed_separation(double* out, g_node* a, g_node* b, direction_reference& reference, d_node* d);
// 1 when d is implied along its direction, else 0.
int direction_chain_redundant(d_node* d);
