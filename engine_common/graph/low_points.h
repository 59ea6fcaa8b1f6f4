#pragma once
// Low points of a depth-first search, as the triconnected-component
// decomposition (SPQR-style, with the published correction of the path search)
// keeps them: low1 is the lowest-numbered vertex reachable from a vertex's
// subtree by at most one frond, low2 the second lowest. Both engines' merge
// passes derive their vertex records from low_point_vertex and call these two
// rules, so the 2D and the 3D decompositions agree on every tie.

class low_point_vertex {
public:
    // Both low points start at the vertex itself; the number is the vertex's
    // depth-first number (0 until it is given one).
    explicit low_point_vertex(int number = 0) : number(number) {}
    low_point_vertex(const low_point_vertex&) = delete;
    low_point_vertex& operator=(const low_point_vertex&) = delete;

    int number;
    low_point_vertex* low1 = this;
    low_point_vertex* low2 = this;
};

// After the tree arc v -> w has been searched: folds the child's low points
// into v's. With a = low1(v), b = low1(w), c = low2(w) (compared by number):
//   b < a:  low2(v) = the lower of low1(v) and c (c on a tie), low1(v) = b;
//   b = a:  low2(v) = the lower of low2(v) and c (c on a tie);
//   b > a:  low2(v) = the lower of low2(v) and b (b on a tie).
void combine_low_points(low_point_vertex& v, const low_point_vertex& w);

// For the frond v -> w: w becomes low1(v) when it is numbered below low1(v)
// (the old low1 moving to low2), or low2(v) when it lies strictly between the
// two. A w numbered like low1(v) or low2(v) changes nothing.
void update_low_points(low_point_vertex& v, low_point_vertex& w);
