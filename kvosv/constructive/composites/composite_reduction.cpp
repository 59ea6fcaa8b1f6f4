// The end-of-pass reduction: regions that the resolving pass left unplaced
// and that are rigid but for one scaling constraint, or bounded by two
// distances and two directions in a known arrangement, become one composite
// each; the driving constraints go into the composite and the region's
// boundary goes back to the queue, so that the next pass places the region.

#include "constructive/composites/reduction_nodes.h"

#include "constructive/constructions/dispatch.h"
#include "constructive/resolve/resolve_analysis.h"
#include "evaluation/solver_services.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_mark.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "model/traversal_filters.h"

#include <vector>

namespace {

g_node* first_node(g_node_list& list) { return static_cast<g_node*>(list.first()); }

d_node* d_of(incidence_entry* e) { return e && e->constraint ? e->constraint->as_d_node() : nullptr; }

// Takes the constraint into a composite: solved inside it and out of the
// analysis, a bound variable's node requeued.
void absorb(constraint_node* c, g_node_list& main)
{
    c->set_status_and_hide(10);
    c->set_status(7);
    c->retire();
    c->requeue_value_holder(&main);
}

// The traversals of one scan: each start node's region keeps the scan's mark
// until the scan ends. The walks note what they mark, and the marks go from
// the notes (a clearing walk would go over every region again).
struct scan_records {
    explicit scan_records(std::uint32_t bit_) : bit(bit_) {}
    ~scan_records()
    {
        for (node_link* n : marked)
            n->marks &= ~bit;
    }
    scan_records(const scan_records&) = delete;
    scan_records& operator=(const scan_records&) = delete;
    // The region test walks from the node.
    template <class Test>
    void walk(Test& test, g_node* start)
    {
        test.noted = &marked;
        start->traverse(&test, nullptr, 0);
    }
    std::uint32_t bit;
    std::vector<node_link*> marked;
};

// The scale test's walk, running the triangle test on the same steps. The
// two tests cross the same edges and answer every other question alike but
// at a direction constraint (the triangle test crosses it) and a distance
// group (it stops there): until the walk meets one, the triangle test reads
// what a walk of its own would.
class scale_and_triangle_test final : public merge_test_filter {
public:
    explicit scale_and_triangle_test(const node_mark& m) : merge_test_filter(m), triangle(m) {}
    int visit(g_node* node) override
    {
        triangle.merge_test_filter2::visit(node);
        return merge_test_filter::visit(node);
    }
    int follow_entry(incidence_entry* entry) override
    {
        const int follow = merge_test_filter::follow_entry(entry);
        if (triangle.merge_test_filter2::follow_entry(entry) != follow)
            apart = 1;
        return follow;
    }
    int visit_constraint(e_node* e) override
    {
        triangle.merge_test_filter2::visit_constraint(e);
        return merge_test_filter::visit_constraint(e);
    }
    int visit_group(incidence_entry* entry) override
    {
        apart = 1;
        return merge_test_filter::visit_group(entry);
    }

    merge_test_filter2 triangle;
    int apart = 0;  // the triangle test's own walk would have gone elsewhere
};

// One scan over the waiting list. Test runs the region's filter from a node
// and makes a composite when it passes (1 made).
template <class Try>
int scan_waiting(g_node_list& waiting, const node_mark& mark, Try try_region)
{
    int changed = 0;
    scan_records records(mark.bit());
    g_node* n = first_node(waiting);
    while (n) {
        auto* next = static_cast<g_node*>(n->next());
        if (!n->has_mark(mark.bit(), 1) && !n->is_not_geometry()) {
            if (try_region(n, records)) {
                changed = 1;
                if (waiting.empty())
                    break;
                next = static_cast<g_node*>(waiting.first()->next());
            }
        }
        if (next == first_node(waiting))
            break;
        n = next;
    }
    return changed;
}

// A driver's end goes back to the queue unless it is placed already.
void to_temporary(g_node* g, g_node_list& placed, g_node_list& temporary)
{
    if (g && g->top_node()->list() != &placed)
        g->top_node()->move_to_list(&temporary);
}

void requeue_boundary(g_node_list& temporary, g_node_list& waiting, g_node_list& main)
{
    while (g_node* g = first_node(temporary))
        if (requeue_resolvable(g, &main) != g || g->list() == &temporary)
            g->move_to_list(&waiting);
}

int make_scale_node(merge_test_filter& test, g_node* start, g_node_list& main, g_node_list& placed,
                    g_node_list& temporary, int& counter)
{
    if (test.count == 1) {
        d_node* c = test.last_constraint->as_d_node();
        auto* node = new dimension_scale_node(&placed, c, start);
        construct_for_constraint(c->first_entry, 0);
        node->sequence = counter++;
        absorb(c, main);
        for (g_node* g : {c->first_g_node(), c->second_g_node()})
            to_temporary(g, placed, temporary);
        return 1;
    }
    r_node* r = test.last_second->as_r_node();
    auto* node = new radius_scale_node(&placed, r, start);
    node->sequence = counter++;
    r->set_status_and_hide(7);
    r->requeue_value_holder(&main);
    to_temporary(r->node, placed, temporary);
    return 1;
}

int passes_triangle_test(merge_test_filter2& test, int& code, int& flag)
{
    const int n = test.other_count;
    const int m = test.direction_count;
    if (!test.ok)
        return 0;
    if (!((n <= 2 && m <= 1 && n + m - (test.label_value != 0 ? 1 : 0) >= 1) || (n == 0 && m == 2)))
        return 0;
    code = classify_triangle(test, flag);
    return code >= 0;
}

int make_triangle_node(merge_test_filter2& test, int code, int flag, g_node_list& main, g_node_list& placed,
                       g_node_list& temporary, int& counter)
{
    d_node* plain[2] = {nullptr, nullptr};
    for (int i = 0; i < test.other_count && i < 2; ++i)
        plain[i] = test.others[i]->as_d_node();
    d_node* dir[2] = {test.directions[0], test.directions[1]};
    const int m = test.direction_count;
    if (m == 2 && dir[0]->d_type != ZEM_PERPENDICULAR)
        std::swap(dir[0], dir[1]);
    auto* node = new triangle_node(&placed, plain[0], plain[1], dir[0], dir[1], code, flag, test.label_value);
    node->sequence = counter++;
    auto take = [&](d_node* d) {
        absorb(d, main);
        for (g_node* g : {d->first_g_node(), d->second_g_node()})
            to_temporary(g, placed, temporary);
    };
    for (d_node* d : plain)
        if (d)
            take(d);
    for (int j = 0; j < 2; ++j) {
        if (!dir[j] || (j == 0 && m == 2) || (m == 1 && test.label_value != 0))
            continue;
        take(dir[j]);
    }
    return 1;
}

// The first line joined to a by a coincidence that is itself coincident with
// a node of b's identical class.
g_node* line_through(g_node* a, g_node* b)
{
    if (!a || !b || !a->incidence)
        return nullptr;
    g_node* found = nullptr;
    for_each_active_entry(a->incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_of(e);
        g_node* l = e->other_node();
        if (found || !d || d->d_type != ZEM_COINCIDENT || !l || l->kind() != 1 || !l->incidence)
            return;
        for_each_active_entry(l->incidence.get(), [&](incidence_entry* f) {
            d_node* q = d_of(f);
            g_node* x = f->other_node();
            if (!found && q && q->d_type == ZEM_COINCIDENT && x && x->same_identical_label(b))
                found = l;
        });
    });
    return found;
}

int identical(g_node* x, g_node* y) { return x && y && x->same_identical_label(y); }
int parallel(g_node* x, g_node* y) { return x && y && x->same_parallel_label(y); }
int perpendicular(g_node* x, g_node* y) { return x && y && x->perpendicular_labels(y); }

// Two point-point distances that fix nothing between them: the same pair of
// points, or two pairs on two parallel lines.
int pair_degenerate(g_node* const a[2], g_node* const b[2])
{
    if ((identical(a[0], a[1]) && identical(b[0], b[1])) || (identical(a[0], b[1]) && identical(b[0], a[1])))
        return 1;
    g_node* x = line_through(a[0], b[0]);
    g_node* y = line_through(a[1], b[1]);
    return x && y && parallel(x, y);
}

int perpendicular_conflict(g_node* const a[2], g_node* const b[2])
{
    g_node* t = line_through(a[1], b[1]);
    for (g_node* s : {a[0], b[0]})
        for (int k = 0; k < 2; ++k) {
            g_node* p = k == 0 ? a[1] : b[1];
            g_node* partner = k == 0 ? b[1] : a[1];
            if (identical(s, p))
                continue;
            g_node* y = line_through(s, p);
            if (!y)
                continue;
            std::vector<g_node*> others{partner};
            if (t && t->incidence)
                for_each_active_entry(t->incidence.get(), [&](incidence_entry* e) {
                    d_node* d = d_of(e);
                    if (d && d->d_type == ZEM_COINCIDENT && e->other_node())
                        others.push_back(e->other_node());
                });
            for (g_node* u : others)
                if (!identical(u, p)) {
                    g_node* z = line_through(s, u);
                    if (z && perpendicular(z, y))
                        return 1;
                }
        }
    return 0;
}

}  // namespace

int ends_already_related(d_node* d)
{
    g_node* a = d->first_g_node();
    g_node* b = d->second_g_node();
    if (!a || !b || !a->incidence)
        return 0;
    const int circles = a->kind() == 2 || a->kind() == 6 || b->kind() == 2 || b->kind() == 6;
    if (!circles && a->same_identical_label(b))
        return 1;
    int related = 0;
    for_each_active_entry(a->incidence.get(), [&](incidence_entry* e) {
        d_node* o = d_of(e);
        if (related || !o || o == d || e->other_node() != b)
            return;
        if (o->d_type == ZEM_COINCIDENT)
            related = 1;
        else if (a->kind() == 1 && b->kind() == 1 && is_directional(o) && o->d_type != ZEM_PARALLEL)
            related = 1;
    });
    return related;
}

int passes_scale_test(merge_test_filter& test)
{
    if (!test.ok || test.count + test.total != 1)
        return 0;
    if (test.count == 1) {
        d_node* d = test.last_constraint ? test.last_constraint->as_d_node() : nullptr;
        return d && d->is_nontrivial() && !ends_already_related(d);
    }
    return test.last_second && test.last_second->as_r_node();
}

int classify_triangle(const merge_test_filter2& test, int& flag)
{
    flag = 0;
    const int n = test.other_count;
    // A region with one plain constraint has no second one to pair it with.
    if (n == 1 || n > 2)
        return -1;
    g_node* a[2] = {nullptr, nullptr};
    g_node* b[2] = {nullptr, nullptr};
    g_node* l[2] = {nullptr, nullptr};
    int k[2] = {0, 0};
    for (int i = 0; i < n; ++i) {
        d_node* c = test.others[i] ? test.others[i]->as_d_node() : nullptr;
        if (!c || !c->is_nontrivial() || ends_already_related(c))
            return -1;
        a[i] = c->first_end_node();
        b[i] = c->second_end_node();
        if (!a[i] || !b[i])
            return -1;
        k[i] = a[i]->dispatch_kind() + b[i]->dispatch_kind();
        l[i] = a[i]->kind() == 1 ? a[i] : b[i];
    }
    g_node* d1[2] = {nullptr, nullptr};
    g_node* d2[2] = {nullptr, nullptr};
    int md = 0;
    for (int j = 0; j < 2; ++j)
        if (d_node* d = test.directions[j]) {
            d1[j] = d->first_end_node();
            d2[j] = d->second_end_node();
            ++md;
        }
    const int code = n > 0 ? k[0] + 4 * k[1] + 16 * md : 32 + 16 * md;
    // The point-point constraint of a mixed pair and the line X through its ends.
    auto pp = [&](int i) { return line_through(a[i], b[i]); };
    switch (code) {
    case 0:
        return pair_degenerate(a, b) ? -1 : code;
    case 16:
        return perpendicular_conflict(a, b) || pair_degenerate(a, b) ? -1 : code;
    case 1:
    case 4:
    case 2:
    case 8: {
        const int q = code == 1 || code == 2 ? 1 : 0;  // the point-point constraint
        g_node* x = pp(q);
        if (!x)
            return code;
        return perpendicular(x, l[1 - q]) ? -1 : code;
    }
    case 5:
    case 6:
    case 9:
        return parallel(l[0], l[1]) ? -1 : code;
    case 10:
        return parallel(a[0], a[1]) ? -1 : code;
    case 17:
    case 20: {
        const int q = code == 17 ? 1 : 0;
        g_node* lp = l[1 - q];
        g_node* x = pp(q);
        if (parallel(lp, d1[0]))
            return x && parallel(x, d2[0]) ? -1 : code;
        if (parallel(lp, d2[0]))
            return x && parallel(x, d1[0]) ? -1 : code;
        if (x && identical(x, lp)) {
            flag = 1;
            return code;
        }
        return -1;
    }
    case 18:
    case 24: {
        const int q = code == 18 ? 1 : 0;
        g_node* line = a[1 - q];
        if (!parallel(line, d1[0]) && !parallel(line, d2[0]))
            return -1;
        g_node* x = pp(q);
        if (!x)
            return code;
        return perpendicular(x, line) || parallel(x, d1[0]) || parallel(x, d2[0]) ? -1 : code;
    }
    case 21:
        if (!((parallel(l[0], d1[0]) && parallel(l[1], d2[0])) || (parallel(l[0], d2[0]) && parallel(l[1], d1[0]))))
            return -1;
        return parallel(l[0], l[1]) ? -1 : code;
    case 25:
        return (parallel(l[0], d1[0]) && parallel(a[1], d2[0])) || (parallel(l[0], d2[0]) && parallel(a[1], d1[0]))
                   ? code
                   : -1;
    case 26:
        return (parallel(a[0], d1[0]) && parallel(a[1], d2[0])) || (parallel(a[0], d2[0]) && parallel(a[1], d1[0]))
                   ? code
                   : -1;
    case 48:
        return parallel(d1[0], d2[0]) ? -1 : code;
    case 64: {
        d_node* x = test.directions[0];
        d_node* y = test.directions[1];
        if (x->d_type != ZEM_PERPENDICULAR && y->d_type != ZEM_PERPENDICULAR)
            return -1;
        if ((parallel(d1[0], d1[1]) && parallel(d2[0], d2[1])) ||
            (perpendicular(d1[0], d1[1]) && perpendicular(d2[0], d2[1])))
            return -1;
        return code;
    }
    default:
        return -1;
    }
}

namespace {

// A merge test of one start that stops expanding once its answer can only be
// a failure, and that stops where it meets geometry an earlier start's walk
// reached (that start's region was tested already).
template <class Base>
class bounded_merge_test : public Base {
public:
    bounded_merge_test(const node_mark& m, std::uint32_t earlier_, int (*failed_)(const Base&))
        : Base(m), earlier(earlier_), failed(failed_)
    {
    }
    int visit(g_node* node) override
    {
        const int expand = Base::visit(node);
        return expand && !met_earlier && !failed(*this);
    }
    int follow_entry(incidence_entry* entry) override
    {
        if (met_earlier || failed(*this))
            return 0;
        g_node* far = entry->partner ? entry->partner->node() : nullptr;
        if (far && (far->marks & earlier)) {
            met_earlier = 1;
            return 0;
        }
        return Base::follow_entry(entry);
    }

    std::uint32_t earlier;
    int (*failed)(const Base&);
    int met_earlier = 0;
};

// No scale composite: more than one counted constraint, or geometry that
// may not be merged.
int scale_test_failed(const merge_test_filter& t) { return !t.ok || t.count + t.total > 1; }
// No triangle composite: more than two plain constraints.
int triangle_test_failed(const merge_test_filter2& t) { return !t.ok || t.other_count > 2; }

// Runs the test from each start that no earlier start's walk reached (each
// start under a mark of its own); 1 when one start's region passes.
template <class Filter, class Base, class Passes>
int any_start_passes(g_node* const (&nodes)[4], int (*failed)(const Base&), Passes passes)
{
    std::vector<std::pair<g_node*, std::uint32_t>> starts;
    std::vector<node_mark> marks;
    marks.reserve(4);
    std::uint32_t earlier = 0;
    int passed = 0;
    for (g_node* g : nodes) {
        if (!g || g->has_mark(earlier, 1))
            continue;
        marks.emplace_back();
        if (!marks.back().held())
            break;
        Filter test(marks.back(), earlier, failed);
        g->traverse(&test, nullptr, 0);
        starts.emplace_back(g, marks.back().bit());
        earlier |= marks.back().bit();
        if (!test.met_earlier && passes(test)) {
            passed = 1;
            break;
        }
    }
    for (auto& [g, bit] : starts)
        g->clear_mark_region(bit);
    for (node_mark& m : marks)
        m.release();
    return passed;
}

}  // namespace

int region_reducible(g_node* a, g_node* b, g_node* c, g_node* d)
{
    g_node* const nodes[4] = {a, b, c, d};
    if (any_start_passes<bounded_merge_test<merge_test_filter>>(
            nodes, scale_test_failed, [](merge_test_filter& t) { return passes_scale_test(t); }))
        return 1;
    return any_start_passes<bounded_merge_test<merge_test_filter2>>(nodes, triangle_test_failed,
                                                                     [](merge_test_filter2& t) {
                                                                         int code = 0, flag = 0;
                                                                         return passes_triangle_test(t, code, flag);
                                                                     });
}

namespace solver_services {

int reduce_to_composites(g_node_list& waiting, g_node_list& main, g_node_list& placed, int& counter)
{
    if (waiting.empty())
        return 0;
    node_mark mark;
    if (!mark.held())
        return 0;
    g_node_list temporary(waiting.owner_core());
    // The triangle scan walks the regions the scale scan did, from the same
    // starts in the same order, when the scale scan made nothing: it is run
    // only when one of them may pass it or its walk would go elsewhere.
    int triangle_scan = 0;
    int changed = scan_waiting(waiting, mark, [&](g_node* n, scan_records& records) {
        scale_and_triangle_test test(mark);
        records.walk(test, n);
        int code = 0, flag = 0;
        if (!triangle_scan && (test.apart || passes_triangle_test(test.triangle, code, flag)))
            triangle_scan = 1;
        return passes_scale_test(test) && make_scale_node(test, n, main, placed, temporary, counter);
    });
    if (!changed && triangle_scan)
        changed = scan_waiting(waiting, mark, [&](g_node* n, scan_records& records) {
            merge_test_filter2 test(mark);
            records.walk(test, n);
            int code = 0, flag = 0;
            return passes_triangle_test(test, code, flag) &&
                   make_triangle_node(test, code, flag, main, placed, temporary, counter);
        });
    mark.release();
    requeue_boundary(temporary, waiting, main);
    return changed;
}

}  // namespace solver_services
