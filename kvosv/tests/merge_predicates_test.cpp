// Whether nodes may stand at the cut of a merged cluster node: by kind and
// merge pass, by labels, by equation links and by the drag state of their
// rigid sets.

#include "sketch_builder.h"

#include "model/incidence.h"
#include "model/system_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Points p, q, r (r coincident with q), lines l, m, a circle c, an ellipse e
// and an application set s, each with labels of its own.
struct merge_sketch {
    sketch_builder b;
    g_node *p, *q, *r, *l, *m, *c, *e, *s;
    d_node* qr;
    // Members are destroyed in reverse order of declaration, so the guard goes before b, through
    // whose system its state record is reached. Declared above b, it would outlive the builder.
    std::unique_ptr<system_context_guard> guard;
    merge_sketch()
    {
        p = b.add_point(0, 0);
        q = b.add_point(3, 1);
        // Same coordinates as q, so the coincidence qr already holds in the geometry as built.
        r = b.add_point(3, 1);
        l = b.add_line(0, 0, 1, 0);
        m = b.add_line(0, 2, 0.2, 1);
        c = b.add_circle(5, 5, 1);
        e = b.add_ellipse(9, 0, 1, 0, 3, 1);
        s = b.add_set();
        qr = b.constrain(ZEM_COINCIDENT, q, r);
        guard = std::make_unique<system_context_guard>(b.system->core()->state_record());
        // Labels run from 1 for p to 8 for s, so no two nodes start in a common class, not even
        // the coincident q and r (2 and 3). A case that needs a shared class copies one label over
        // another.
        int label = 1;
        for (g_node* g : {p, q, r, l, m, c, e, s}) {
            g->concentric_label = label;
            g->identical_label = label;
            g->parallel_label = label;
            ++label;
        }
    }
    void drag(g_node* g, int count)
    {
        g->ensure_drag_data(0);
        g->set_drag_count(count);
    }
    // The tests expect zero here after a predicate returns, that is, no mark bits still held in
    // the state record.
    std::uint32_t mark_word() { return b.system->core()->state_record()->mark_word; }
};

TEST(merge_predicates, can_merge_by_kind_and_pass)
{
    struct row {
        const char* what;
        // A member pointer rather than a node, because the sketch that holds the node is built
        // anew for each row, after the table.
        g_node* merge_sketch::*node;
        int first_pass;  // flag 0
        int later_pass;  // flag 1
    };
    const row rows[] = {
        {"point", &merge_sketch::p, 1, 1},   {"circle", &merge_sketch::c, 1, 1},
        {"line", &merge_sketch::l, 1, 0},    {"set", &merge_sketch::s, 1, 0},
        {"ellipse", &merge_sketch::e, 0, 0},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        merge_sketch t;
        g_node* g = t.*w.node;
        EXPECT_EQ(g->can_merge(0), w.first_pass);
        EXPECT_EQ(g->can_merge(1), w.later_pass);
    }
}

// One call of can_merge_with: change adjusts a fresh sketch, then u and w are passed in that
// order.
struct pair_case {
    const char* what;
    std::function<void(merge_sketch&)> change;
    g_node* merge_sketch::*u;
    g_node* merge_sketch::*w;
    int flag;
    // With 1, a drag count on r no longer refuses the pair p, q; with 0, a count of one is enough
    // to refuse it.
    int ignore_drag;
    int answer;
};

TEST(merge_predicates, can_merge_with)
{
    // The answer is not simply can_merge asked of both nodes. A point and a set each pass alone
    // with flag 0 yet are refused together, while a line fails alone with flag 1 yet is accepted
    // with a point.
    const pair_case cases[] = {
        {"two points of different classes", [](merge_sketch&) {}, &merge_sketch::p, &merge_sketch::q, 0, 0, 1},
        {"two points of one concentric class", [](merge_sketch& t) { t.q->concentric_label = t.p->concentric_label; },
         &merge_sketch::p, &merge_sketch::q, 0, 0, 0},
        {"a point and a circle", [](merge_sketch&) {}, &merge_sketch::p, &merge_sketch::c, 1, 0, 1},
        {"a point and an ellipse", [](merge_sketch&) {}, &merge_sketch::p, &merge_sketch::e, 0, 0, 0},
        {"a point and a set", [](merge_sketch&) {}, &merge_sketch::p, &merge_sketch::s, 0, 0, 0},
        {"two crossing lines in the first pass", [](merge_sketch&) {}, &merge_sketch::l, &merge_sketch::m, 0, 0, 1},
        {"two crossing lines in a later pass", [](merge_sketch&) {}, &merge_sketch::l, &merge_sketch::m, 1, 0, 0},
        {"two parallel-labelled lines", [](merge_sketch& t) { t.m->parallel_label = t.l->parallel_label; },
         &merge_sketch::l, &merge_sketch::m, 0, 0, 0},
        {"two lines of one identical class", [](merge_sketch& t) { t.m->identical_label = t.l->identical_label; },
         &merge_sketch::l, &merge_sketch::m, 0, 0, 0},
        {"a line and a point", [](merge_sketch&) {}, &merge_sketch::l, &merge_sketch::p, 1, 0, 1},
        {"an ellipse first", [](merge_sketch&) {}, &merge_sketch::e, &merge_sketch::p, 0, 0, 0},
        {"an equation link on the second", [](merge_sketch& t) { t.qr->solver_flag = 1; }, &merge_sketch::p,
         &merge_sketch::q, 0, 0, 0},
        {"a rigid partner dragged once", [](merge_sketch& t) { t.drag(t.r, 1); }, &merge_sketch::p, &merge_sketch::q,
         0, 0, 0},
        {"a rigid partner dragged once, the drag ignored", [](merge_sketch& t) { t.drag(t.r, 1); },
         &merge_sketch::p, &merge_sketch::q, 0, 1, 1},
        {"a rigid partner dragged twice, the drag ignored", [](merge_sketch& t) { t.drag(t.r, 2); },
         &merge_sketch::p, &merge_sketch::q, 0, 1, 1},
    };
    for (const pair_case& c : cases) {
        SCOPED_TRACE(c.what);
        merge_sketch t;
        c.change(t);
        EXPECT_EQ(g_node::can_merge_with(t.*c.u, t.*c.w, c.flag, c.ignore_drag), c.answer);
        // Checked for refusals as well as acceptances, so an early return must also give its marks
        // back.
        EXPECT_EQ(t.mark_word(), 0u);
    }
}

// The question is put to q, while most changes touch r or the constraint between them, so the
// answer depends on what q is tied to. The limit differs from can_merge_with: r dragged once is
// still accepted here, and only the count of two refuses.
TEST(merge_predicates, can_merge_single_refuses_links_and_dragged_rigid_sets)
{
    struct row {
        const char* what;
        std::function<void(merge_sketch&)> change;
        int answer;
    };
    const row rows[] = {
        {"a plain point", [](merge_sketch&) {}, 1},
        {"a rigid partner dragged twice", [](merge_sketch& t) { t.drag(t.r, 2); }, 0},
        {"a rigid partner dragged once", [](merge_sketch& t) { t.drag(t.r, 1); }, 1},
        {"dragged twice itself", [](merge_sketch& t) { t.drag(t.q, 2); }, 0},
        {"an equation link", [](merge_sketch& t) { t.qr->solver_flag = 1; }, 0},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        merge_sketch t;
        w.change(t);
        EXPECT_EQ(t.q->can_merge_single(0), w.answer);
        EXPECT_EQ(t.mark_word(), 0u);
        // The two words are joined by OR, so a bit left on either node fails the check.
        EXPECT_EQ(t.q->marks | t.r->marks, 0u);
    }
    // An unchanged sketch for the refusals by kind: the ellipse already with flag 0, the line with
    // flag 1, as in the can_merge table.
    merge_sketch t;
    EXPECT_EQ(t.e->can_merge_single(0), 0);
    EXPECT_EQ(t.l->can_merge_single(1), 0);
}

}  // namespace
