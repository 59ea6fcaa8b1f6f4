#pragma once
// Graphs for the merge passes' tests: a reference body for the label pass (a
// line of connection label 1 and rigid class 1 with a plane of its class),
// points hung on it, and the label and class passes with their body set by
// hand.

#include "graph_fixture.h"

#include "analysis/merge_pass3.h"

// The label pass with its body set by hand, for the decomposition alone.
class label_probe : public merge_pass3_e {
public:
    using merge_pass3_e::merge_pass3_e;
    void with_body(g_node* reference) { reference_ = reference; }
};

// The class pass with its reference class set by hand.
class class_probe : public merge_pass3_c {
public:
    using merge_pass3_c::merge_pass3_c;
    void with_body(g_node* reference) { reference_ = reference; }
};

struct label_body {
    g_node* line;
    g_node* plane;
    g_node* s;
    g_node* a;
    g_node* b;
    g_node* c;
    d_node* ab = nullptr;
    d_node* bc = nullptr;
    d_node* cl = nullptr;
    d_node* bp = nullptr;
};

// The body and four points: S tied to the body's line and to A, A to B, B and
// C to each other, C to the line and B to the plane (C only made when asked).
inline label_body make_label_body(graph_test& t, bool with_c)
{
    label_body g{t.line({0, 0, 0}, {1, 0, 0}), t.plane({0, 0, 3}, {0, 0, 1}), t.point({0, 2, 0}),
                 t.point({1, 2, 0}), t.point({2, 2, 1}), nullptr};
    g.line->geometry.set_label(0, 1);
    g.line->geometry.set_label(1, 1);
    g.plane->geometry.set_label(1, 1);
    t.tie(g.s, g.line, ZEM3_DISTANCE, 2.0);
    t.tie(g.s, g.a, ZEM3_DISTANCE, 1.0);
    g.ab = t.tie(g.a, g.b, ZEM3_DISTANCE, 1.0);
    if (with_c) {
        g.c = t.point({2, 1, 2});
        g.bc = t.tie(g.b, g.c, ZEM3_DISTANCE, 1.0);
        g.cl = t.tie(g.c, g.line, ZEM3_DISTANCE, 1.0);
        g.bp = t.tie(g.b, g.plane, ZEM3_DISTANCE, 1.0);
    }
    return g;
}
