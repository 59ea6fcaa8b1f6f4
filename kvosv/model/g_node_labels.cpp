// Equivalence labels: label access and comparison, the floods that sort the
// geometry into classes, and the small node predicates.

#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/engine_settings.h"
#include "model/entry_buffer.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/label_pair_set.h"
#include "model/node_geometry.h"
#include "model/system_state.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

int is_circle_kind(int k) { return k == 2 || k == geometry_type_circle_variant; }

// Does nothing when there is no current state or the state holds no pair set, so the floods can
// report a clash between labels without checking first.
void add_label_pair(int a, int b)
{
    if (current_system::state && current_system::state->label_pairs)
        current_system::state->label_pairs->add(a, b);
}

int rigid(const d_node* d) { return d->is_rigid_link(); }
// The floods compare this result directly with the pass number (is_protected(d) != f.pass), so it
// has to be exactly 0 or 1. Any other nonzero answer would match neither pass and the constraint
// would be skipped in both.
int is_protected(const d_node* d) { return d->is_protected(); }

// Radii as the geometry reads them now, by the type of the first (circle:
// radius; ellipse: the radius the code selects).
int radius_class_equal(g_node* a, g_node* b, int code)
{
    frustum_geometry* ga = a->frustum();
    frustum_geometry* gb = b->frustum();
    // A node without frustum geometry has no radius to compare, so it joins no class by way of
    // this test.
    if (!ga || !gb)
        return 0;
    double tolerance = active_settings().res_linear;
    double ra = 0.0;
    double rb = 0.0;
    if (code == ZEM_EQUAL_RADIUS) {
        ra = ga->circle_radius(1);
        rb = gb->circle_radius(1);
    } else if (code == 19) {
        ra = ga->ellipse_major_radius(1);
        rb = gb->ellipse_major_radius(1);
    } else {
        ra = ga->ellipse_minor_radius(1);
        rb = gb->ellipse_minor_radius(1);
    }
    // The bound is inclusive: radii that differ by exactly res_linear still count as equal.
    return std::fabs(ra - rb) <= tolerance;
}

// The nodes a radius class looks at besides the constraints: every node of a
// fixed node's list (members of sets included), or the other members of a set.
template <class F>
void for_each_class_peer(g_node* n, F f)
{
    g_node* owner = n->owner_node();
    // A member of a set is compared with its siblings in the set's member list, any other node
    // with the list it stands in. Either list may be null, and then there are no peers.
    node_list* list = owner ? static_cast<node_list*>(owner->member_list()) : n->list();
    if (!list)
        return;
    list->for_each([&](node_link* l) {
        auto* g = static_cast<g_node*>(l);
        if (g != n)
            f(g);
        // Sets are opened up only for a node that is in no set itself. Each set is handed to f
        // first and its members straight after, so f has to cope with nodes of any kind.
        if (!owner)
            if (node_list* members = g->member_list())
                members->for_each([&](node_link* m) {
                    if (m != n)
                        f(static_cast<g_node*>(m));
                });
    });
}

}  // namespace

void handle_redundant_constraint(d_node* d, int pass)
{
    // Pass 1 walks the protected constraints, which only have their ends hidden here. In the other
    // pass the constraint also gets status 10. The walks recheck the hidden flag, so a constraint
    // dropped here is not followed later from an entry list taken earlier.
    if (pass == 1)
        d->hide_ends();
    else
        d->set_status_and_hide(10);
}

void debug_hook(const char*, g_node_list*, g_node_list*) {}
void debug_hook0() {}

int is_derived_type(const node_geometry* g)
{
    // Tests the raw type field of the geometry, not the value of kind() that the rest of the code
    // switches on, so the two sets of numbers must not be mixed.
    int t = g->type;
    return t == 5 || t == 6 || t == 8 || t == 9;
}

void g_node_list::clear_label(int code)
{
    for_each([code](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        switch (code) {
        case 2:
            g->concentric_label = 0;
            break;
        case 4:
        // Codes 4 and 5 share one field: being parallel is an equal parallel_label and being
        // perpendicular the same number with the opposite sign, so clearing either clears both.
        case 5:
            g->parallel_label = 0;
            break;
        case 8:
            g->identical_label = 0;
            break;
        case 12:
            g->equal_radius_label = 0;
            break;
        default:
            break;
        }
    });
}

// Label access

int g_node::label(int code) const
{
    // Codes 12 and 19 read the same field, as a node is either a circle or an ellipse and needs
    // only one of them. Code 20 reads fifth_label, which holds the minor radius class of an
    // ellipse but the flood_line_class number of a line. An unknown code answers 0, the same as
    // unlabelled.
    switch (code) {
    case 2:
        return concentric_label;
    case 4:
        return parallel_label;
    case 8:
        return identical_label;
    case 12:
    case 19:
        return equal_radius_label;
    case 20:
        return fifth_label;
    default:
        return 0;
    }
}

void g_node::set_label(int code, int value)
{
    // Has to accept the same codes as label(). The radius floods write with this method and then
    // rely on label() to see that a node is taken. A code stored here but not read back there
    // would leave nodes looking unlabelled, and a walk round a cycle would not end.
    switch (code) {
    case 2:
        concentric_label = value;
        break;
    case 4:
        parallel_label = value;
        break;
    case 8:
        identical_label = value;
        break;
    case 12:
    case 19:
        equal_radius_label = value;
        break;
    case 20:
        fifth_label = value;
        break;
    default:
        break;
    }
}

int g_node::primary_label() const
{
    // An ellipse (kind 3) carries both a parallel and a concentric label, and gets 0 here like the
    // other kinds not named.
    int k = kind();
    if (k == 0 || is_circle_kind(k))
        return concentric_label;
    return k == 1 ? parallel_label : 0;
}

int g_node::same_identical_label(const g_node* o) const
{
    // Only positive labels count. label_identical gives -1 to kinds 7 to 9 and premarks are
    // negative, so two nodes that both hold -1 are not identical. The parallel test below accepts
    // negative values, since there the sign is part of the class.
    return identical_label == o->identical_label && identical_label > 0;
}
int g_node::same_parallel_label(const g_node* o) const
{
    return parallel_label == o->parallel_label && parallel_label != 0;
}
int g_node::same_concentric_label(const g_node* o) const
{
    return concentric_label == o->concentric_label && concentric_label != 0;
}
int g_node::same_equal_radius_label(const g_node* o) const
{
    return equal_radius_label == o->equal_radius_label && equal_radius_label != 0;
}
int g_node::same_fifth_label(const g_node* o) const { return fifth_label == o->fifth_label && fifth_label != 0; }
int g_node::perpendicular_labels(const g_node* o) const
{
    // Perpendicular classes hold the same number with opposite signs: 3 and -3 add up to 0. The
    // nonzero test keeps two unlabelled nodes from passing as perpendicular.
    return parallel_label != 0 && parallel_label + o->parallel_label == 0;
}

int g_node::dispatch_kind() const { return geometry ? geometry->kind() : geometry_type_none; }

int g_node::same_kind_and_label(const g_node* o) const
{
    // Unlike the same_..._label tests, this one has no check for 0: two nodes of the same kind
    // that are both still unlabelled compare as equal. Callers that need a real class must make
    // sure the labels have been assigned.
    if (dispatch_kind() != o->dispatch_kind())
        return 0;
    int k = kind();
    if (k == 0 || is_circle_kind(k))
        return concentric_label == o->concentric_label;
    if (k == 1)
        return parallel_label == o->parallel_label;
    return 0;
}

int g_node::same_kind_and_label2(const g_node* o) const
{
    if (dispatch_kind() != o->dispatch_kind())
        return 0;
    int k = kind();
    if (k == 0 || is_circle_kind(k))
        return concentric_label == o->concentric_label;
    // Here lines and ellipses are matched by their identical label, where same_kind_and_label
    // matches lines by direction and answers 0 for ellipses.
    if (k == 1 || k == 3)
        return identical_label == o->identical_label;
    return 0;
}

int g_node::label_equal(const g_node* o, int selector) const
{
    // The selectors are not label codes, and they differ from those of label_equal2: 1 means
    // concentric here but identical there, and 3 means parallel here but fifth_label there.
    switch (selector) {
    case 1:
        return concentric_label == o->concentric_label;
    case 2:
        return identical_label == o->identical_label;
    case 3:
        return parallel_label == o->parallel_label;
    default:
        return 0;
    }
}

int g_node::label_equal2(const g_node* o, int selector) const
{
    switch (selector) {
    case 0:
    case 2:
        return concentric_label == o->concentric_label;
    case 1:
        return identical_label == o->identical_label;
    case 3:
        return fifth_label == o->fifth_label;
    default:
        return 0;
    }
}

int g_node::label_equal_by_type(const g_node* o, int code) const
{
    // Takes codes in the numbering of label(), with 5 added for perpendicular. Codes 2 and 4
    // report two unlabelled nodes as equal, while code 5 does not, because perpendicular_labels
    // rejects 0.
    switch (code) {
    case 2:
        return concentric_label == o->concentric_label;
    case 4:
        return parallel_label == o->parallel_label;
    case 5:
        return perpendicular_labels(o);
    default:
        return 0;
    }
}

// Node predicates

void g_node::set_freedoms() { freedoms = type_freedoms_of(kind()); }

// Only kinds 2 and 3 have radii here; geometry_type_circle_variant, which is_circle_kind also
// accepts, is not listed.
int g_node::radius_count() const { return kind() == 2 ? 1 : kind() == 3 ? 2 : 0; }
int g_node::is_curve() const { return !is_not_geometry() && dispatch_kind() == 3; }
int g_node::has_center_point() const
{
    int k = kind();
    return k == 0 || k == 2 || k == 3 || k == 6;
}
int g_node::is_oriented() { return has_direction() >= 1 && !is_variable_node(); }

int g_node::is_mergeable()
{
    // Status 2 is what flood_parallel sets on a node whose constraint reaches a class with a
    // conflicting label, so such a node is kept out of merging, as are fixed and frozen nodes and
    // members of sets.
    if (is_fixed() || is_frozen() || status == 2 || owner_node())
        return 0;
    int k = kind();
    return (k >= 0 && k <= 3) || (k >= 7 && k <= 9);
}

int g_node::is_mergeable_point_line()
{
    if (is_fixed() || is_frozen() || status == 2 || owner_node())
        return 0;
    int k = kind();
    return k == 0 || k == 1 || k == 7 || k == 9;
}

// Labelling

int g_node::label_identical(int a, int pass)
{
    // Returns the next free label. A flood answers 1 when it used label a and 0 when the node was
    // labelled already, so a number is spent only on a new class: with a = 5, the first node of a
    // class returns 6, and a later node of that same class gets 6 and returns 6 again.
    switch (kind()) {
    case 4:
        identical_label = a;
        return a + 1;
    case 5: {
        // The set takes a label of its own and its members carry on from the next number, each
        // handing the advanced counter to the one after it.
        identical_label = a;
        int counter = a + 1;
        if (::member_list* members = member_list())
            members->for_each(
                [&](node_link* m) { counter = static_cast<g_node*>(m)->label_identical(counter, pass); });
        return counter;
    }
    case 7:
    case 8:
    case 9:
        // The -1 marks these kinds as outside every identical class, and a is returned unchanged
        // because no number was used.
        identical_label = -1;
        return a;
    case 0:
    case 1:
    case 2:
    case 3:
    case 6:
        return a + flood_label(a, pass, nullptr);
    default:
        return a;
    }
}

// The floods below are depth-first walks along the constraints: a node takes
// its label and the walk goes on to each far node in turn, the far node's
// test made when the walk reaches it. They run on an explicit stack of
// frames, one frame a call (its node, label value, pass, the constraint it
// came by, its phase and the entries or nodes of the phase, taken when the
// phase begins), so that a chain of any length is flooded without deep
// recursion and in the order the recursive form takes.
namespace {

struct flood_frame {
    g_node* node = nullptr;
    int a = 0;
    int pass = 0;
    d_node* from = nullptr;
    int phase = 0;
    // A snapshot, not a live view: the walks hide constraints as they go, and the frame has to
    // resume at the same place after a far node's whole walk has run.
    entry_buffer entries;
    std::vector<g_node*> peers;
    // One index serves both entries and peers. It starts at 0 for the peers, and begin_entries
    // sets it back to 0 before the entries are walked.
    std::size_t at = 0;
};

flood_frame call_frame(g_node* node, int a, int pass = 0, d_node* from = nullptr)
{
    flood_frame f;
    f.node = node;
    f.a = a;
    f.pass = pass;
    f.from = from;
    return f;
}

// Starts a phase that walks the node's active entries as they are now.
void begin_entries(flood_frame& f, int phase)
{
    f.phase = phase;
    f.entries.clear();
    for_each_active_entry(f.node->incidence.get(), [&](incidence_entry* e) { f.entries.push_back(e); });
    f.at = 0;
}

// The next entry of the phase: not hidden by now (the walks hide entries as
// they go), two-ended, a d_node other than the one the call came by.
int next_entry(flood_frame& f, d_node*& d, g_node*& far)
{
    while (f.at < f.entries.size()) {
        incidence_entry* e = f.entries[f.at++];
        // The snapshot may be older than the last call of handle_redundant_constraint, so an entry
        // that was active when the phase began can be hidden by now.
        if (e->hidden || !e->partner)
            continue;
        d = e->constraint->as_d_node();
        // The constraint the call came by leads back to a node that already holds the label, and
        // without this test it would be taken for redundant and hidden. A second constraint
        // between the same two nodes is a different d_node and does get that check.
        if (!d || d == f.from)
            continue;
        // The far end's own node: a set member, not its set (a set's
        // constraints hang on its members, which carry the labels).
        far = e->partner->owner_list()->owner;
        if (far)
            return 1;
    }
    return 0;
}

// The first test of a class flood at the frame's node, whose label of the
// class is label: the frame stops (phase -1, answer 0) when the node is
// taken already; else the node is premarked when unlabelled, takes the
// flood's label and the walk begins, at anchored geometry with the walk
// that joins the premarked class.
int take_class_label(flood_frame& f, int& label, int m, void (g_node::*premark)(int))
{
    g_node* n = f.node;
    // Pass 1 stops at any label. Pass 0 lets a node through that holds the premark m, since it is
    // claimed for this class but has not taken its final label yet.
    if (f.pass == 1 ? label != 0 : label != 0 && label != m) {
        f.phase = -1;
        return 0;
    }
    // The premark must run before the label is written: it starts from this node and stops at once
    // if the node is labelled. It marks in advance the nodes that protected constraints or rigid
    // links tie to this one, so the walk can tell that they belong here.
    if (f.pass == 0 && label == 0)
        (n->*premark)(m);
    label = f.a;
    begin_entries(f, f.pass == 0 && (n->is_fixed() || n->is_frozen() || n->owner_node()) ? 1 : 2);
    return 1;
}

// Runs a flood from its first call. step(frame, child) answers 1 when the
// frame calls on (child filled), 0 when the frame is done; a frame that stops
// at its first test sets its phase to -1. Answers 0 when the first call
// stopped there, else 1.
template <class Step>
int run_flood(flood_frame first, Step step)
{
    std::vector<flood_frame> stack;
    stack.push_back(std::move(first));
    int answer = 1;
    while (!stack.empty()) {
        // The child is built outside the stack and pushed after the step returns. Pushing may move
        // the frames, and the step still holds a reference to the top one while it runs.
        flood_frame child;
        if (step(stack.back(), child)) {
            stack.push_back(std::move(child));
            continue;
        }
        // Only the first frame decides the answer. A deeper frame that stops at its first test
        // just hands control back to its caller, which goes on with its next entry.
        if (stack.size() == 1)
            answer = stack.back().phase == -1 ? 0 : 1;
        stack.pop_back();
    }
    return answer;
}

}  // namespace

void g_node::premark_identical(int m)
{
    run_flood(call_frame(this, m), [](flood_frame& f, flood_frame& child) {
        g_node* n = f.node;
        if (f.phase == 0) {
            // Stops only at its own mark, so it replaces any other identical label it meets,
            // unlike premark_parallel and premark_concentric. It still ends, as a node that holds
            // the mark is not walked again.
            if (n->identical_label == f.a) {
                f.phase = -1;
                return 0;
            }
            n->identical_label = f.a;
            begin_entries(f, 1);
        }
        d_node* d = nullptr;
        g_node* far = nullptr;
        while (next_entry(f, d, far))
            if (rigid(d) && is_protected(d)) {
                child = call_frame(far, f.a);
                return 1;
            }
        return 0;
    });
}

int g_node::flood_label(int a, int pass, d_node* from)
{
    return run_flood(call_frame(this, a, pass, from), [](flood_frame& f, flood_frame& child) {
        g_node* n = f.node;
        const int a = f.a;
        // The premark is the label with a minus sign, so label 5 has premark -5. It can't collide
        // with the label of another class, as those are positive.
        const int m = -std::abs(a);
        d_node* d = nullptr;
        g_node* far = nullptr;
        if (f.phase == 0) {
            // The first call, which has no constraint, stops at any label, so a node of an earlier
            // class costs no number. A call that came by a constraint stops only at label a and
            // takes over a premarked node.
            if (f.from ? n->identical_label == a : n->identical_label != 0) {
                f.phase = -1;
                return 0;
            }
            if (f.pass == 0)
                n->premark_identical(m);
            n->identical_label = a;
            // Anchored nodes first pull in the premarked nodes across protected constraints (phase
            // 1). Other nodes go straight to the constraints of the current pass.
            if (f.pass == 0 && (n->is_fixed() || n->is_frozen() || n->owner_node()))
                begin_entries(f, 1);
            else
                begin_entries(f, 2);
        }
        if (f.phase == 1) {
            while (next_entry(f, d, far))
                if (is_protected(d) && far->identical_label == m) {
                    child = call_frame(far, a, 0, d);
                    return 1;
                }
            begin_entries(f, 2);
        }
        while (next_entry(f, d, far)) {
            // Pass 0 follows unprotected rigid links and pass 1 protected ones.
            if (is_protected(d) != f.pass || !rigid(d))
                continue;
            // The far node is in the class already, so this link closes a loop and adds nothing.
            // With three unlabelled free nodes A, B and C joined in a ring by unprotected rigid
            // links and a = 5, the walk goes A, B, C; the link from C to A then finds 5 at A and
            // is dropped.
            if (far->identical_label == a || far->identical_label == m) {
                handle_redundant_constraint(d, f.pass);
                continue;
            }
            child = call_frame(far, a, f.pass, d);
            return 1;
        }
        return 0;
    });
}

void g_node::premark_parallel(int m)
{
    // A premark only claims unlabelled nodes: it never overwrites a class, so
    // an odd cycle of perpendiculars cannot flip a node back and forth.
    run_flood(call_frame(this, m), [](flood_frame& f, flood_frame& child) {
        g_node* n = f.node;
        if (f.phase == 0) {
            // Any label stops the walk, whichever sign it has.
            if (n->parallel_label != 0) {
                f.phase = -1;
                return 0;
            }
            n->parallel_label = f.a;
            begin_entries(f, 1);
        }
        // A rigid link leaves a line without passing on its direction; from a line only parallel
        // and perpendicular constraints carry the label further.
        const int line = n->kind() == 1;
        d_node* d = nullptr;
        g_node* far = nullptr;
        while (next_entry(f, d, far)) {
            if ((rigid(d) && !line) || (is_protected(d) && d->d_type == ZEM_PARALLEL))
                child = call_frame(far, f.a);
            else if (is_protected(d) && d->d_type == ZEM_PERPENDICULAR)
                child = call_frame(far, -f.a);
            else
                continue;
            return 1;
        }
        return 0;
    });
}

int g_node::flood_parallel(int a, int& perpendicular, int pass, d_node* from)
{
    // Set to 1 when the flood meets a perpendicular constraint of the current pass, and not reset
    // here, so the caller has to clear it first as label_by_kind does.
    int* found = &perpendicular;
    return run_flood(call_frame(this, a, pass, from), [found](flood_frame& f, flood_frame& child) {
        g_node* n = f.node;
        const int a = f.a;
        // Moves one step away from zero and keeps the sign, so that the premark of -a is -m: 5
        // gives 6 and -5 gives -6. This relies on a not being 0, which has no sign and also means
        // unlabelled.
        const int m = a <= 0 ? a - 1 : a + 1;
        const int line = n->kind() == 1;
        d_node* d = nullptr;
        g_node* far = nullptr;
        if (f.phase == 0 && !take_class_label(f, n->parallel_label, m, &g_node::premark_parallel))
            return 0;
        if (f.phase == 1) {
            while (next_entry(f, d, far)) {
                const int joins = (rigid(d) && !line) ||
                                  (is_protected(d) && (d->d_type == ZEM_PARALLEL || d->d_type == ZEM_PERPENDICULAR));
                if (!joins)
                    continue;
                // The sign of the premark decides the sign of the label: with a = 5 a far node
                // marked 6 takes 5 and one marked -6 takes -5.
                if (far->parallel_label == m)
                    child = call_frame(far, a, 0, d);
                else if (far->parallel_label == -m)
                    child = call_frame(far, -a, 0, d);
                else
                    continue;
                return 1;
            }
            begin_entries(f, 2);
        }
        while (next_entry(f, d, far)) {
            if (is_protected(d) != f.pass)
                continue;
            const int g = far->parallel_label;
            if (d->d_type == ZEM_PARALLEL) {
                if (g == a || g == m) {
                    handle_redundant_constraint(d, f.pass);
                } else if (g != 0) {
                    // The far node belongs to another class, so the walk does not enter it. The
                    // node gets status 2 and the two labels are recorded as a pair: with a = 5 and
                    // a far label of 3 that is (5, 3).
                    n->status = 2;
                    add_label_pair(a, g);
                } else {
                    child = call_frame(far, a, f.pass, d);
                    return 1;
                }
            } else if (d->d_type == ZEM_PERPENDICULAR) {
                *found = 1;
                // A perpendicular neighbour should hold the opposite sign, so the tests mirror
                // those for parallel: with a = 5, a far label of -5 or -6 makes the constraint
                // redundant, and any other nonzero label is recorded as a pair with -5.
                if (g == -a || g == -m) {
                    handle_redundant_constraint(d, f.pass);
                } else if (g != 0) {
                    n->status = 2;
                    add_label_pair(-a, g);
                } else {
                    child = call_frame(far, -a, f.pass, d);
                    return 1;
                }
            } else if (rigid(d) && !line) {
                // The far label is not tested here. If the node is taken, the child frame stops at
                // its own first test and this walk goes on.
                child = call_frame(far, a, f.pass, d);
                return 1;
            }
        }
        return 0;
    });
}

void g_node::premark_concentric(int m)
{
    run_flood(call_frame(this, m), [](flood_frame& f, flood_frame& child) {
        g_node* n = f.node;
        if (f.phase == 0) {
            if (n->concentric_label != 0) {
                f.phase = -1;
                return 0;
            }
            n->concentric_label = f.a;
            begin_entries(f, 1);
        }
        d_node* d = nullptr;
        g_node* far = nullptr;
        while (next_entry(f, d, far))
            if (rigid(d) || (is_protected(d) && d->accepts(1))) {
                child = call_frame(far, f.a);
                return 1;
            }
        return 0;
    });
}

int g_node::flood_concentric(int a, int pass, d_node* from)
{
    return run_flood(call_frame(this, a, pass, from), [](flood_frame& f, flood_frame& child) {
        g_node* n = f.node;
        const int a = f.a;
        // Concentric labels have no opposite sign, so the premark is simply the next number: 6 for
        // class 5.
        const int m = a + 1;
        d_node* d = nullptr;
        g_node* far = nullptr;
        if (f.phase == 0 && !take_class_label(f, n->concentric_label, m, &g_node::premark_concentric))
            return 0;
        if (f.phase == 1) {
            while (next_entry(f, d, far))
                if ((rigid(d) || (is_protected(d) && d->accepts(1))) && far->concentric_label == m) {
                    child = call_frame(far, a, 0, d);
                    return 1;
                }
            begin_entries(f, 2);
        }
        while (next_entry(f, d, far)) {
            if (is_protected(d) != f.pass)
                continue;
            // Only a concentric constraint can be redundant for this class. A rigid link is
            // followed but left active, even when its far node is in the class already.
            if (d->d_type == ZEM_CONCENTRIC) {
                if (far->concentric_label == a || far->concentric_label == m) {
                    handle_redundant_constraint(d, f.pass);
                    continue;
                }
            } else if (!rigid(d)) {
                continue;
            }
            child = call_frame(far, a, f.pass, d);
            return 1;
        }
        return 0;
    });
}

int g_node::flood_equal_radius(int a, int pass, d_node* from) { return flood_radius_class(ZEM_EQUAL_RADIUS, a, pass, from); }

int g_node::flood_ellipse_class(int code, int a, int pass, d_node* from) { return flood_radius_class(code, a, pass, from); }

namespace {

// The class peers of a node (for_each_class_peer) in their order.
std::vector<g_node*> class_peers(g_node* n)
{
    // Copied into a vector so that a frame can stop at a peer, let that peer's walk run and then
    // resume, which a for_each callback could not do.
    std::vector<g_node*> out;
    for_each_class_peer(n, [&](g_node* g) { out.push_back(g); });
    return out;
}

}  // namespace

// The radius classes: equal radius of circles (code 12), and the major (19)
// and minor (20) radius classes of ellipses.
void g_node::premark_radius_class(int code, int m)
{
    run_flood(call_frame(this, m), [code](flood_frame& f, flood_frame& child) {
        g_node* n = f.node;
        // Peers come unfiltered from a list or set, so the kind has to be tested before a radius
        // is read: circles for code 12, ellipses for 19 and 20.
        auto of_class = [code](g_node* g) { return code == ZEM_EQUAL_RADIUS ? is_circle_kind(g->kind()) : g->kind() == 3; };
        if (f.phase == 0) {
            if (n->label(code) != 0) {
                f.phase = -1;
                return 0;
            }
            n->set_label(code, f.a);
            if (n->is_fixed() || n->owner_node())
                f.peers = class_peers(n);
            f.phase = 1;
        }
        if (f.phase == 1) {
            while (f.at < f.peers.size()) {
                g_node* g = f.peers[f.at++];
                if (!of_class(g) || g->label(code) != 0)
                    continue;
                // Inside a set a peer counts only when it has active constraints; outside one it
                // has to be fixed. Either way its present radius must match that of this node.
                if ((n->owner_node() ? g->incidence->active_count > 0 : g->is_fixed()) && radius_class_equal(n, g, code)) {
                    child = call_frame(g, f.a);
                    return 1;
                }
            }
            begin_entries(f, 2);
        }
        d_node* d = nullptr;
        g_node* far = nullptr;
        while (next_entry(f, d, far))
            if (rigid(d)) {
                child = call_frame(far, f.a);
                return 1;
            }
        return 0;
    });
}

int g_node::flood_radius_class(int code, int a, int pass, d_node* from)
{
    return run_flood(call_frame(this, a, pass, from), [code](flood_frame& f, flood_frame& child) {
        g_node* n = f.node;
        const int a = f.a;
        const int m = a <= 0 ? a - 1 : a + 1;
        d_node* d = nullptr;
        g_node* far = nullptr;
        if (f.phase == 0) {
            // The same first test as take_class_label, written out because the label is reached
            // through its code, and because phase 1 walks the class peers here instead of the
            // constraints.
            const int held = n->label(code);
            if (f.pass == 1 ? held != 0 : held != 0 && held != m) {
                f.phase = -1;
                return 0;
            }
            if (f.pass == 0 && held == 0)
                n->premark_radius_class(code, m);
            n->set_label(code, a);
            if (f.pass == 0 && (n->is_fixed() || n->owner_node()))
                f.peers = class_peers(n);
            f.phase = 1;
        }
        if (f.phase == 1) {
            while (f.at < f.peers.size()) {
                g_node* g = f.peers[f.at++];
                // The radii are not compared again: a peer that holds m was accepted by
                // premark_radius_class. It is called without a constraint, so all its own active
                // constraints are walked.
                if (g->label(code) == m) {
                    child = call_frame(g, a, 0, nullptr);
                    return 1;
                }
            }
            begin_entries(f, 2);
        }
        while (next_entry(f, d, far)) {
            if (is_protected(d) != f.pass)
                continue;
            if (d->d_type == code) {
                const int g = far->label(code);
                if (g == a || g == m) {
                    handle_redundant_constraint(d, f.pass);
                    // Has to come after handle_redundant_constraint, which in pass 0 sets status
                    // 10; for two fixed nodes status 2 replaces it.
                    if (n->is_fixed() && far->is_fixed())
                        d->status = 2;
                    continue;
                }
                // Two set members whose radii agree already make the constraint redundant, but
                // there is no continue: the walk still goes on to the far node so that it takes
                // the class label.
                if (n->owner_node() && far->owner_node() && radius_class_equal(n, far, code))
                    handle_redundant_constraint(d, f.pass);
            } else if (!rigid(d)) {
                continue;
            }
            child = call_frame(far, a, f.pass, d);
            return 1;
        }
        return 0;
    });
}

int g_node::flood_line_class(int a, d_node* from)
{
    return run_flood(call_frame(this, a, 0, from), [](flood_frame& f, flood_frame& child) {
        g_node* n = f.node;
        const int a = f.a;
        if (f.phase == 0) {
            // The first call and calls to peers have no constraint and stop at any label. A call
            // by a constraint stops only at label a, so it also takes over a node labelled by an
            // earlier line class.
            if (f.from ? n->fifth_label == a : n->fifth_label != 0) {
                f.phase = -1;
                return 0;
            }
            n->fifth_label = a;
            // The fixed lines of the node's class in its list (members of
            // sets included), then the other members of its own set.
            if (n->is_fixed())
                if (node_list* list = n->list())
                    list->for_each([&](node_link* l) {
                        auto* g = static_cast<g_node*>(l);
                        // Peers are chosen by parallel_label, so flood_parallel has to run first,
                        // as it does in label_by_kind.
                        if (g != n && g->is_fixed() && g->parallel_label == n->parallel_label)
                            f.peers.push_back(g);
                        if (::member_list* members = g->member_list())
                            members->for_each([&](node_link* mn) {
                                auto* member = static_cast<g_node*>(mn);
                                // The member qualifies if it is fixed itself or if the set that
                                // holds it is.
                                if (member->parallel_label == n->parallel_label && (member->is_fixed() || g->is_fixed()))
                                    f.peers.push_back(member);
                            });
                    });
            if (g_node* owner = n->owner_node())
                if (::member_list* members = owner->member_list())
                    members->for_each([&](node_link* mn) {
                        auto* member = static_cast<g_node*>(mn);
                        if (member != n && member->parallel_label == n->parallel_label)
                            f.peers.push_back(member);
                    });
            f.phase = 1;
        }
        if (f.phase == 1) {
            if (f.at < f.peers.size()) {
                // Peers are not checked here. One that is listed twice, or was labelled in the
                // meantime, stops at its first test.
                child = call_frame(f.peers[f.at++], a);
                return 1;
            }
            begin_entries(f, 2);
        }
        d_node* d = nullptr;
        g_node* far = nullptr;
        while (next_entry(f, d, far))
            if (d->both_ends_lines() && !d->variable_link) {
                child = call_frame(far, a, 0, d);
                return 1;
            }
        return 0;
    });
}

int g_node::label_by_kind(int a, int& s, int& perpendicular, int pass, int all_members)
{
    // Returns the next free number for direction and centre labels, while s is a separate counter
    // for the radius and line classes. Both move on only when a flood really starts a class.
    perpendicular = 0;
    switch (kind()) {
    case 0:
        return a + flood_concentric(a, pass, nullptr);
    case 1: {
        int c = flood_parallel(a, perpendicular, pass, nullptr);
        s += flood_line_class(s);
        return a + c;
    }
    case 2:
    case 6: {
        int c = flood_concentric(a, pass, nullptr);
        s += flood_equal_radius(s, pass);
        return a + c;
    }
    case 3: {
        int c = flood_parallel(a, perpendicular, pass, nullptr);
        // Starts at a + c, as the parallel flood may have used a. For an ellipse in no class yet,
        // with a = 5 and s = 2, the labels are parallel 5, concentric 6, major radius 2 and minor
        // radius 3; the result is 7 and s ends at 4. If it had a direction class already,
        // concentric would take 5.
        int d = flood_concentric(a + c, pass, nullptr);
        s += flood_ellipse_class(19, s, pass);
        s += flood_ellipse_class(20, s, pass);
        return a + c + d;
    }
    case 4:
        return a + flood_parallel(a, perpendicular, pass, nullptr);
    case 5: {
        // The set gets two labels directly, without a flood. With a = 5 it holds parallel 5 and
        // concentric 6, and its members start from 7.
        parallel_label = a;
        concentric_label = a + 1;
        int counter = a + 2;
        if (::member_list* members = member_list())
            members->for_each([&](node_link* mn) {
                auto* member = static_cast<g_node*>(mn);
                // Members without active constraints are left unlabelled unless all_members is
                // set. Nested sets are called with 0, so the exception covers only the direct
                // members.
                if (!all_members && member->incidence->active_count == 0)
                    return;
                // Each call clears the flag it is given, so passing perpendicular itself would
                // lose what earlier members found. For a set the result is therefore a sum over
                // the members and can exceed 1.
                int flag = 0;
                counter = member->label_by_kind(counter, s, flag, pass, 0);
                perpendicular += flag;
            });
        return counter;
    }
    default:
        return a;
    }
}
