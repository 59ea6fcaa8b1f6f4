// Composite nodes: the fit of a cluster's proxies onto the nodes they stand
// for, the probing check walk, the moves, and the dissolution that hands the
// cluster back to the graph; the move of a coincidence component into a list.

#include "model/composite_nodes3.h"

#include "analysis/analysis_services3.h"
#include "interface/zem3_codes.h"
#include "model/cluster_motions3.h"
#include "model/constraint_node3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"
#include "model/traversal_filters3.h"
#include "model/incidence_entry3.h"
#include "placement/carriers3.h"
#include "placement/kit_tolerances3.h"
#include "placement/rigid_fits3.h"
#include "placement/rigid_transform3.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace {

grouped_d_node3* as_grouped(d_node* d)
{
    return d && d->is_grouped() ? static_cast<grouped_d_node3*>(d) : nullptr;
}

d_node* next_member(d_node* d)
{
    d_node* n = d ? d->next_in_group() : nullptr;
    return n && n != d ? n : nullptr;
}

// The node a proxy stands for; null for a node that is no proxy.
g_node* target_of(g_node* p)
{
    return p ? p->stood_for() : nullptr;
}

const rigid_transform3* start_motion_of(g_node* g)
{
    return g ? g->geometry.current_transform() : nullptr;
}

// The starting motion of two target nodes (either may be null): the one with
// a direction when only one has it, none when neither has. When both have
// one, the first one's motion even when the second's differs: each target was
// placed on its own from its own start, so they rarely share a motion, and
// without a hint a turn the two pairs leave free (a plane and an axis along
// its normal) would be chosen afresh, losing the turn the targets were placed
// with. The fits use a hint only where it agrees with the pairs.
const rigid_transform3* common_start_motion(g_node* a, g_node* b)
{
    if (!a || !b)
        return start_motion_of(a ? a : b);
    const bool da = a->has_kind(directed_kinds3), db = b->has_kind(directed_kinds3);
    if (da != db)
        return start_motion_of(da ? a : b);
    return da ? start_motion_of(a) : nullptr;
}

// A target's starting motion read from where its source stands: the fit
// carries the source as it stands, so a motion the source already has (its
// set turned by a drag, the set's own geometry with it) is not counted a
// second time. A source that has not moved leaves the motion as it is.
const rigid_transform3* from_source(const rigid_transform3* motion, g_node* source, rigid_transform3& out)
{
    const rigid_transform3* at = start_motion_of(source);
    if (!motion || !at || at->is_identity())
        return motion;
    out.set_inverse(*at);
    motion->compose_onto(out);
    return &out;
}

int one_pair_fit(rigid_transform3& m, g_node* source, g_node* target, int allow)
{
    m.set_identity();
    if (!source || !target)
        return 0;
    rigid_transform3 relative;
    return fit_transform3(m, source->geometry, target->geometry, nullptr, nullptr,
                          from_source(start_motion_of(target), source, relative), allow);
}

int two_pair_fit(rigid_transform3& m, g_node* s1, g_node* t1, g_node* s2, g_node* t2, int allow)
{
    m.set_identity();
    if (!s1 || !t1 || !s2 || !t2)
        return 0;
    const rigid_transform3* common = common_start_motion(t1, t2);
    rigid_transform3 relative;
    const rigid_transform3* hint = from_source(common, common == start_motion_of(t2) ? s2 : s1, relative);
    return fit_transform3(m, s1->geometry, t1->geometry, &s2->geometry, &t2->geometry, hint, allow);
}

// The first tie of a target to geometry outside its set when every such tie
// is angular (an element placed by angles alone, which leave it a turn: its
// direction stands on a cone about its partner's); null otherwise.
d_node* lone_angular_tie(g_node* target)
{
    if (!target || !target->has_kind(directed_kinds3))
        return nullptr;
    set_g_node3* own = target->owning_set();
    d_node* tie = nullptr;
    node_link3* first = target->incidence().first3();
    for (node_link3* l = first; l; l = l->next3() == first ? nullptr : l->next3()) {
        auto* e = static_cast<incidence_entry3*>(l);
        g_node* far = d_node::far_end(e);
        if (!far || (own && far->owning_set() == own) || far->stood_for() == target)
            continue;
        if (!e->constraint->is_angular() || !far->has_kind(directed_kinds3))
            return nullptr;
        if (!tie)
            tie = e->constraint;
    }
    return tie;
}

// Completes a fit that carries two proxies onto their targets and leaves a
// turn about the axis of one of them: the turn under which the third proxy's
// direction makes with the partner of the third target's angular tie the
// angle the target makes with it (the target holds the tie). Of the two
// turns that do, the one whose direction lies nearer the target's. Where a
// turn carries the proxy's direction onto the target's itself, that turn is
// taken: it holds the tie as the target does, and it is found without the
// arc cosine, which near an angle of 0 or 180 degrees (the two turns meet)
// is off by the square root of the rounding, some 1e-8. Answers 0 when no
// turn holds the angle.
int turn_onto_angular_tie(rigid_transform3& m, g_node* axis, g_node* proxy, g_node* target, d_node* tie)
{
    g_node* partner = tie->first_current() == target ? tie->second_current() : tie->first_current();
    if (!partner || !axis->has_kind(axis_kinds3))
        return 0;
    const vector3 u = axis->geometry.direction();
    const vector3 c = axis->geometry.position();
    const vector3 t = partner->geometry.direction();
    const double wanted = dot3(target->geometry.direction(), t);
    vector3 v0 = proxy->geometry.direction();
    m.apply_to_direction(v0);
    const double along = dot3(u, v0);
    const vector3 across = v0 - along * u;
    const double a = dot3(across, t), b = dot3(cross3(u, v0), t), rhs = wanted - along * dot3(u, t);
    const double h = std::hypot(a, b);
    const double ang = res_angular3();
    if (h <= ang)
        return std::fabs(rhs) <= ang ? 1 : 0;
    // The motion m followed by a turn by theta about the axis (the motion's
    // (s, c) pair turns by minus the angle about u), and the proxy's
    // direction under it.
    auto turned = [&](double theta, rigid_transform3& candidate) {
        rigid_transform3 turn;
        turn.set_rotation_about(c, u, -std::sin(theta), std::cos(theta));
        candidate = m;
        turn.compose_onto(candidate);
        unit_vector3 v = proxy->geometry.direction();
        candidate.apply_to_direction(v);
        return v;
    };
    const unit_vector3 w = target->geometry.direction();
    rigid_transform3 chosen;
    if (turned(std::atan2(dot3(cross3(u, v0), w), dot3(across, w)), chosen).equals(w)) {
        m = chosen;
        return 1;
    }
    if (std::fabs(rhs) > h + ang)
        return 0;
    const double phi = std::atan2(b, a), spread = std::acos(std::max(-1.0, std::min(1.0, rhs / h)));
    int found = 0;
    double best = -2.0;
    for (double theta : {phi + spread, phi - spread}) {
        rigid_transform3 candidate;
        const vector3 v = turned(theta, candidate);
        if (std::fabs(dot3(v, t) - wanted) > 10.0 * ang)
            continue;
        const double near = dot3(v, w);
        if (!found || near > best) {
            best = near;
            chosen = candidate;
            found = 1;
        }
    }
    if (found)
        m = chosen;
    return found;
}

// Each end lowered to not consistent, with a not-consistent walk from it.
void mark_pair_not_consistent(g_node* a, g_node* b)
{
    for (g_node* end : {a, b}) {
        if (!end)
            continue;
        end->lower_to_not_consistent();
        not_consistent_filter3 filter;
        if (!filter.mark.held())
            continue;
        end->visit(&filter, nullptr, filter.bit());
        end->visit_marked(&filter);
    }
}

void mark_joint_not_consistent(d_node* joint)
{
    if (!joint)
        return;
    d_node* d = joint;
    if (grouped_d_node3* g = as_grouped(joint))
        if (!g->active && next_member(joint))
            d = next_member(joint);
    mark_pair_not_consistent(d->first_current(), d->second_current());
}

// Whether a proxy lies on the node it stands for: a cluster proxy by its
// direction, any other by its geometry.
int lies_on_target(g_node* p)
{
    g_node* t = target_of(p);
    if (!t)
        return 1;
    if (p->owner_lookup())
        return p->geometry.direction().equals(t->geometry.direction());
    return p->geometry.coincides_with(1, t->geometry, 1);
}

void destroy_with_next(d_node* d)
{
    if (!d)
        return;
    if (d_node* n = next_member(d))
        n->destroy();
    d->destroy();
}

// The probe of a fit that carries whole the clusters fitted before it in this
// pass. Entering a node of such a cluster claims the cluster instead of
// walking it: its geometries owe this fit's motion through its record, and
// only what the cluster's own walk refused at its edge is examined again (a
// status, a flag or an entry state there may have changed since). A cluster
// is claimed only while nothing inside it changed (not stale) and only by a
// walk that refuses no more than the walk that made it; a walk that takes
// translations apart (it asks the ties) claims nothing.
// Placed, the composite closes its own joints to every later probe (their
// group owner's flag is set), so the cluster it records is what its walk
// reaches without them; what lies beyond them only (the second part of the
// walk) is moved all the same but kept out of the cluster.
class cluster_probe_filter3 : public motion_probe_filter3 {
public:
    cluster_probe_filter3(const rigid_transform3& m, int stop_on_angular, int want_translation,
                          pointer_stack3* nodes, const g_node* owner)
        : motion_probe_filter3(m, stop_on_angular, nullptr, nullptr, want_translation, nodes),
          refusals((stop_on_angular ? 1 : 0) | (translation_ ? 2 : 0)), walk(cluster_motions3::next_walk()),
          owner_(owner)
    {
    }
    int accept_node(g_node* g) override
    {
        if (claims(g)) {
            note_marked(g);
            return 0;
        }
        const int a = motion_probe_filter3::accept_node(g);
        if (!a)
            edge.push_back({cluster_edge3::node, g});
        return a;
    }
    int accept_entry(incidence_entry3* e) override
    {
        if (first_part_ && owns(e)) {
            edge.push_back({cluster_edge3::entry, e});
            own_joints_.push_back(e);
            return 0;
        }
        const int a = motion_probe_filter3::accept_entry(e);
        if (!a)
            edge.push_back({cluster_edge3::entry, e});
        return a;
    }
    // The second part: on through the composite's own joints.
    void beyond_own_joints()
    {
        first_part_ = 0;
        const std::vector<incidence_entry3*> joints = std::move(own_joints_);
        for (incidence_entry3* e : joints) {
            g_node* far = e->partner->current();
            if (!far->has_mark(bit()) && accept_entry(e))
                far->visit(this, e->partner, bit());
        }
    }
    int accept_proxy(g_node* g) override
    {
        const int a = motion_probe_filter3::accept_proxy(g);
        if (!a)
            edge.push_back({cluster_edge3::proxy, g});
        return a;
    }
    int accept_represented(g_node* g) override
    {
        const int a = motion_probe_filter3::accept_represented(g);
        if (!a)
            edge.push_back({cluster_edge3::represented, g});
        return a;
    }

    const int refusals;
    const std::int64_t walk;
    std::vector<int> claimed;
    std::vector<cluster_edge3> edge;

private:
    int owns(incidence_entry3* e) const
    {
        d_node* d = e->constraint;
        return d && d->is_grouped() && static_cast<grouped_d_node3*>(d)->group_owner == owner_ ? 1 : 0;
    }
    const g_node* owner_;
    int first_part_ = 1;
    std::vector<incidence_entry3*> own_joints_;

    // Whether g lies in a cluster this walk holds, claiming it now when it may.
    int claims(g_node* g)
    {
        const int record = cluster_motions3::record_of(g->geometry);
        if (!record || translation_)
            return 0;
        const int root = cluster_motions3::root_of(record);
        const std::int64_t by = cluster_motions3::claimed_by(root);
        if (by == walk)
            return 1;
        // A cluster first met away from its entries is walked like any other
        // nodes: this walk may not reach all of it from there.
        if (by == -walk)
            return 0;
        if (!cluster_motions3::claimable(root, refusals) || !cluster_motions3::is_entry(root, g->geometry)) {
            cluster_motions3::claim(root, -walk);
            return 0;
        }
        cluster_motions3::claim(root, walk);
        claimed.push_back(root);
        const std::vector<cluster_edge3> items = cluster_motions3::edge_of(root);
        for (const cluster_edge3& item : items)
            revisit(item);
        return 1;
    }
    void revisit(const cluster_edge3& item)
    {
        const std::uint32_t b = bit();
        auto* n = static_cast<g_node*>(item.what);
        switch (item.kind) {
        case cluster_edge3::node:
            n->visit(this, nullptr, b);
            break;
        case cluster_edge3::entry: {
            auto* e = static_cast<incidence_entry3*>(item.what);
            g_node* far = e->partner->current();
            if (!far->has_mark(b) && accept_entry(e))
                far->visit(this, e->partner, b);
            break;
        }
        case cluster_edge3::proxy:
            if (!n->has_mark(b) && accept_proxy(n))
                n->visit(this, nullptr, b);
            break;
        default:
            if (!n->has_mark(b) && accept_represented(n))
                n->visit(this, nullptr, b);
            break;
        }
    }
};

// What the last successful check found besides the nodes to move: the
// clusters it claimed and what it refused at its edge, for the fit's record.
struct probe_clusters3 {
    const pointer_stack3* moved = nullptr;
    int refusals = -1;
    // The first part of the walk: nodes moved[0, first_moved) and claims
    // claimed[0, first_claimed) form the cluster.
    int first_moved = 0;
    std::size_t first_claimed = 0;
    std::vector<int> claimed;
    std::vector<cluster_edge3> edge;
    std::vector<g_node*> starts;
    // Every start after the first was reached before the walk began from it.
    int first_reaches_all = 0;
    void clear()
    {
        moved = nullptr;
        refusals = -1;
        claimed.clear();
        edge.clear();
        starts.clear();
        first_reaches_all = 0;
        first_moved = 0;
        first_claimed = 0;
    }
};

probe_clusters3& last_probe()
{
    static probe_clusters3 p;
    return p;
}

int inside(g_node* g, int record)
{
    const int r = g ? cluster_motions3::record_of(g->geometry) : 0;
    return r && cluster_motions3::root_of(r) == record ? 1 : 0;
}

// The starts from which a walk alone reaches the whole cluster: every start
// when all are active members of one set inside it (each reaches the set,
// the set every member); else the first when it reached the others; else none.
std::vector<const geometry_cache3*> entries_of(const probe_clusters3& probe, int record)
{
    std::vector<const geometry_cache3*> out;
    if (probe.starts.empty())
        return out;
    set_g_node3* common = nullptr;
    int one_set = 1;
    for (g_node* s : probe.starts) {
        if (!inside(s, record) || !s->is_active_member() || !s->membership || s->membership->suspended) {
            one_set = 0;
            break;
        }
        if (!common)
            common = s->owning_set();
        else if (s->owning_set() != common)
            one_set = 0;
    }
    if (one_set && common && inside(common, record)) {
        for (g_node* s : probe.starts)
            out.push_back(&s->geometry);
    } else if (probe.first_reaches_all && inside(probe.starts[0], record)) {
        out.push_back(&probe.starts[0]->geometry);
    }
    return out;
}

g_node* edge_target(const cluster_edge3& item)
{
    if (item.kind == cluster_edge3::entry)
        return static_cast<incidence_entry3*>(item.what)->partner->current();
    return static_cast<g_node*>(item.what);
}

#ifndef NDEBUG
// The walk without claims (and reading no geometry): every node it would move
// and the fixed nodes it reaches, to check a walk that claimed clusters.
class full_probe_check3 : public motion_probe_filter3 {
public:
    full_probe_check3(const rigid_transform3& m, int stop_on_angular, pointer_stack3* nodes)
        : motion_probe_filter3(m, stop_on_angular, nullptr, nullptr, 0, nodes)
    {
    }
    int accept_node(g_node* g) override
    {
        note_marked(g);
        if (g->status() == 7)
            return 0;
        if (g->is_fixed() && g->kind() != ZEM3_SET)
            return 0;
        nodes_->push(g);
        return 1;
    }
};

void check_claims(const rigid_transform3& m, int stop_on_angular, g_node* const* starts, int count,
                  const pointer_stack3& moved, const std::vector<int>& claimed)
{
    std::vector<const void*> walked, carried;
    pointer_stack3 full;
    full_probe_check3 filter(m, stop_on_angular, &full);
    if (!filter.mark.held())
        return;
    pointer_stack3 marked;
    filter.marked = &marked;
    for (int i = 0; i < count; ++i)
        if (starts[i])
            starts[i]->visit(&filter, nullptr, filter.bit());
    void* p = nullptr;
    while (marked.pop(&p))
        static_cast<g_node*>(p)->clear_mark(filter.bit());
    filter.mark.release();
    while (full.pop(&p))
        walked.push_back(&static_cast<g_node*>(p)->geometry);
    for (int i = 0; i < moved.count(); ++i) {
        moved.get(&p, i);
        carried.push_back(&static_cast<g_node*>(p)->geometry);
    }
    for (int root : claimed)
        for (const geometry_cache3* g : cluster_motions3::geometries_under(root))
            carried.push_back(g);
    std::sort(walked.begin(), walked.end());
    std::sort(carried.begin(), carried.end());
    if (walked != carried) {
        std::fprintf(stderr, "composite fit: the clusters claimed (%zu geometries) differ from a full walk (%zu)\n",
                     carried.size(), walked.size());
        std::abort();
    }
}
#endif

}  // namespace

composite_node3::composite_node3(node_list_holder3* holder, int kind, g_node* ref, int count, int extra,
                                 pointer_stack3& stack, set_g_node3* s)
    : internal_g_node3(holder), kind_word(kind), reference(ref), count_word(count), extra_word(extra), set(s)
{
    const int n = stack.count();
    proxies = new g_node*[n + 1];
    for (int i = 0; i < n; ++i) {
        void* p = nullptr;
        stack.get(&p, i);
        proxies[i] = static_cast<g_node*>(p);
    }
    proxies[n] = nullptr;
}

composite_node3::~composite_node3()
{
    delete[] proxies;
}

void composite_node3::remove_and_delete()
{
    for (grouped_d_node3* g : owned_)
        if (g->group_owner == this)
            g->group_owner = nullptr;
    owned_.clear();
    internal_g_node3::remove_and_delete();
}

void composite_node3::own_joint(d_node* joint)
{
    for (grouped_d_node3* g : {as_grouped(joint), as_grouped(next_member(joint))})
        if (g) {
            g->group_owner = this;
            owned_.push_back(g);
        }
}

void composite_node3::forget_joint(const d_node* d)
{
    for (std::size_t i = 0; i < owned_.size();)
        if (owned_[i] == d)
            owned_.erase(owned_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    forget_field(d);
}

int composite_node3::evaluate(int seed, int option)
{
    if (!fit(seed, option))
        return -2;
    for (g_node** p = proxies; *p; ++p)
        if (!lies_on_target(*p))
            return -2;
    return 1;
}

void composite_node3::spread_not_changed(int argument)
{
    for (g_node** p = proxies; *p; ++p) {
        (*p)->spread_not_changed(argument);
        if (g_node* t = target_of(*p))
            t->spread_not_changed(argument);
    }
    mark_not_changed();
}

void composite_node3::mark_not_consistent()
{
    lower_to_not_consistent();
}

void composite_node3::mark_placed()
{
    for (g_node** p = proxies; *p; ++p)
        (*p)->set_flag();
    mark_own_placed();
    // Placed, the composite's flag closes its joints to the probing walks:
    // a cluster holding their ends may not be carried unwalked.
    for (grouped_d_node3* g : owned_)
        if (g->group_owner == this)
            for (g_node* end : {g->first_current(), g->second_current()})
                if (end)
                    cluster_motions3::touch(end->geometry);
    if (status() == 7)
        set_status(9);
}

int composite_node3::fit(int, int)
{
    mark_placed();
    return 0;
}

g_node* composite_node3::main_node(d_node** out)
{
    if (out)
        *out = nullptr;
    return nullptr;
}

int composite_node3::check_motion(const rigid_transform3& m, g_node* const* starts, int count, int allow,
                                  pointer_stack3& moved)
{
    probe_clusters3& probe = last_probe();
    probe.clear();
    int ok = 1;
    if (mode1() && !m.is_translation(nullptr))
        ok = 0;
    if (ok && kind_word == 3 && reference && m.changes_direction(reference->geometry.direction()))
        ok = 0;
    // The probe's marks are cleared from the list of the nodes it marked: a
    // second walk to clear them would cost as much as the probe.
    int first_reaches_all = 1;
    auto walk = [&](motion_probe_filter3& filter, auto&& then) {
        if (!filter.mark.held())
            return 0;
        pointer_stack3 marked;
        filter.marked = &marked;
        int first = 1;
        for (int i = 0; i < count; ++i)
            if (starts[i]) {
                if (!first && !starts[i]->has_mark(filter.bit()))
                    first_reaches_all = 0;
                first = 0;
                starts[i]->visit(&filter, nullptr, filter.bit());
            }
        then();
        void* p = nullptr;
        while (marked.pop(&p))
            static_cast<g_node*>(p)->clear_mark(filter.bit());
        filter.mark.release();
        return filter.ok;
    };
    if (ok) {
        // The axis rules leave what lies along or on their reference alone.
        if ((kind_word == 2 || kind_word == 4) && reference) {
            motion_probe2_filter3 filter(m, mode1(), reference, reference, reference, !allow, &moved);
            ok = walk(filter, []() {});
        } else if (reference) {
            motion_probe_filter3 filter(m, mode1(), reference, nullptr, !allow, &moved);
            ok = walk(filter, []() {});
        } else {
            // Without a reference nothing the walk decides reads geometry
            // inside the clusters it meets, so it may carry them whole.
            cluster_probe_filter3 filter(m, mode1(), !allow, &moved, this);
            int first_moved = 0;
            std::size_t first_claimed = 0;
            ok = walk(filter, [&]() {
                first_moved = moved.count();
                first_claimed = filter.claimed.size();
                filter.beyond_own_joints();
            });
            if (ok) {
#ifndef NDEBUG
                if (!filter.claimed.empty())
                    check_claims(m, mode1(), starts, count, moved, filter.claimed);
#endif
                probe.moved = &moved;
                probe.refusals = filter.refusals;
                probe.first_reaches_all = first_reaches_all;
                probe.first_moved = first_moved;
                probe.first_claimed = first_claimed;
                for (int i = 0; i < count; ++i)
                    if (starts[i])
                        probe.starts.push_back(starts[i]);
                probe.claimed = std::move(filter.claimed);
                probe.edge = std::move(filter.edge);
            }
        }
    }
    if (!ok)
        while (moved.pop(nullptr)) {
        }
    return ok;
}

int composite_node3::finish_fit(int ok, const rigid_transform3& m, pointer_stack3& moved)
{
    probe_clusters3& probe = last_probe();
    if (ok && !cluster_motions3::in_pass()) {
        if (!m.is_identity()) {
            cluster_motions3::count_moves(moved.count());
            void* p = nullptr;
            while (moved.pop(&p))
                static_cast<g_node*>(p)->apply_transform(m);
        }
    } else if (ok) {
        // What the first part of the walk met becomes one cluster, which a
        // later fit can carry whole; the clusters it claimed are carried now.
        // Placed first, so that the joints it closes leave other clusters
        // stale but not this one.
        mark_placed();
        const int own = probe.moved == &moved;
        const int record = cluster_motions3::open_record();
        const int beyond = own && (probe.first_moved < moved.count() || probe.first_claimed < probe.claimed.size())
                               ? cluster_motions3::open_record()
                               : record;
        const int identity = m.is_identity();
        if (!identity)
            cluster_motions3::count_moves(moved.count() + (own ? static_cast<int>(probe.claimed.size()) : 0));
        for (int i = 0; i < moved.count(); ++i) {
            void* p = nullptr;
            moved.get(&p, i);
            auto* g = static_cast<g_node*>(p);
            if (!identity)
                g->apply_transform(m);
            cluster_motions3::attach(g->geometry, own && i >= probe.first_moved ? beyond : record);
        }
        while (moved.pop(nullptr)) {
        }
        if (own) {
            std::vector<cluster_edge3> edge = std::move(probe.edge);
            for (std::size_t i = 0; i < probe.claimed.size(); ++i) {
                const int root = probe.claimed[i];
                if (i < probe.first_claimed) {
                    const std::vector<cluster_edge3>& more = cluster_motions3::edge_of(root);
                    edge.insert(edge.end(), more.begin(), more.end());
                }
                cluster_motions3::carry(root, i < probe.first_claimed ? record : beyond, m);
            }
            // What lies inside the new cluster is no edge of it any more; the
            // rest is kept once, in the order met (later walks examine it in
            // that order, whatever the addresses).
            std::vector<cluster_edge3> kept;
            std::set<cluster_edge3> seen;
            for (const cluster_edge3& item : edge)
                if (!inside(edge_target(item), record) && seen.insert(item).second)
                    kept.push_back(item);
            cluster_motions3::close_record(record, probe.refusals, std::move(kept), entries_of(probe, record));
        }
        probe.clear();
        return ok;
    }
    probe.clear();
    mark_placed();
    return ok;
}

void composite_node3::move_cluster_to(node_list_holder3* list, g_node* start)
{
    if (!list || !start)
        return;
    node_mark3::set_busy();
    {
        node_mark3 mark;
        if (mark.held()) {
            pointer_stack3 component;
            start->mark_and_spread_active(mark.bit(), &component);
            void* p = nullptr;
            while (component.pop(&p)) {
                auto* g = static_cast<g_node*>(p);
                g->clear_mark(mark.bit());
                g->move_to_list(list, nullptr);
                set_g_node3* s = g->owning_set();
                if (s && !s->is_settled() && s->list3() != list)
                    s->move_to_list(list, nullptr);
            }
        }
    }
    node_mark3::clear_busy();
}

// One node.

composite_node3::with_node::with_node(g_node* n, node_list_holder3* holder, int kind, g_node* ref, int extra,
                                      pointer_stack3& stack, set_g_node3* s)
    : composite_node3(holder, kind, ref, 1, extra, stack, s), node(n)
{
}

void composite_node3::with_node::mark_not_consistent()
{
    if (node) {
        node->mark_not_consistent();
        if (g_node* t = target_of(node))
            t->mark_not_consistent();
    }
    composite_node3::mark_not_consistent();
}

void composite_node3::with_node::mark_own_placed()
{
    if (node)
        node->set_flag();
}

int composite_node3::with_node::fit(int, int flag)
{
    rigid_transform3 m;
    pointer_stack3 moved;
    const int allow = allows_hint(flag);
    g_node* target = target_of(node);
    int ok = one_pair_fit(m, node, target, allow);
    if (ok)
        ok = check_motion(m, &node, 1, allow, moved);
    return finish_fit(ok, m, moved);
}

void composite_node3::with_node::move_into_list(node_list_holder3* list)
{
    move_cluster_to(list, node);
    move_cluster_to(list, target_of(node));
}

int composite_node3::with_node::needs_placement()
{
    if (node && placement_rule_applies(node))
        return 1;
    g_node* t = target_of(node);
    return t && placement_rule_applies(t) ? 1 : 0;
}

void composite_node3::with_node::dissolve(g_node* argument)
{
    g_node* n = node;
    node = nullptr;
    if (n)
        n->merge_with(target_of(n), argument);
    destroy();
}

g_node* composite_node3::with_node::main_node(d_node** out)
{
    if (out)
        *out = nullptr;
    return node;
}

// Three parts.

composite_node3::with_three::with_three(d_node* j1, d_node* j2, d_node* j3, d_node* h, g_node* p1, g_node* p2,
                                        node_list_holder3* holder, int kind, g_node* ref, int count, int extra,
                                        pointer_stack3& stack, set_g_node3* s)
    : composite_node3(holder, kind, ref, count, extra, stack, s), first_joint(j1), second_joint(j2),
      third_joint(j3), held(h), first_proxy(p1), second_proxy(p2), first_present(target_of(p1) ? 1 : 0),
      second_present(target_of(p2) ? 1 : 0)
{
    for (d_node* j : {first_joint, second_joint, third_joint})
        own_joint(j);
}

void composite_node3::with_three::forget_field(const d_node* d)
{
    for (d_node** j : {&first_joint, &second_joint, &third_joint, &held})
        if (*j == d)
            *j = nullptr;
}

void composite_node3::with_three::mark_not_consistent()
{
    mark_joint_not_consistent(first_joint);
    composite_node3::mark_not_consistent();
}

int composite_node3::with_three::read_flag() const
{
    if (first_present)
        return first_proxy->read_flag();
    return second_present ? second_proxy->read_flag() : 0;
}

void composite_node3::with_three::mark_own_placed()
{
    if (first_present)
        first_proxy->set_flag();
    if (second_present)
        second_proxy->set_flag();
}

int composite_node3::with_three::fit(int, int flag)
{
    rigid_transform3 m;
    pointer_stack3 moved;
    const int allow = allows_hint(flag) && kind_word != 4 ? 1 : 0;
    g_node* s1 = first_present ? first_proxy : reference;
    g_node* t1 = first_present ? target_of(first_proxy) : reference;
    g_node* s2 = second_present ? second_proxy : reference;
    g_node* t2 = second_present ? target_of(second_proxy) : reference;
    g_node* starts[2] = {first_present ? first_proxy : nullptr, second_present ? second_proxy : nullptr};
    int ok = two_pair_fit(m, s1, t1, s2, t2, allow);
    if (ok)
        ok = check_motion(m, starts, 2, allow, moved);
    if (!ok && first_joint) {
        d_node* j = next_member(first_joint) ? next_member(first_joint) : first_joint;
        const int a = j->first_current()->is_placed();
        const int b = j->second_current()->is_placed();
        if (a != b) {
            ok = a ? one_pair_fit(m, s1, t1, allow) : one_pair_fit(m, s2, t2, allow);
            if (ok)
                ok = check_motion(m, starts, 2, allow, moved);
        }
    }
    return finish_fit(ok, m, moved);
}

void composite_node3::with_three::move_into_list(node_list_holder3* list)
{
    if (first_present) {
        move_cluster_to(list, first_proxy);
        move_cluster_to(list, target_of(first_proxy));
    }
    if (second_present) {
        move_cluster_to(list, second_proxy);
        move_cluster_to(list, target_of(second_proxy));
    }
}

int composite_node3::with_three::needs_placement()
{
    if (!first_joint)
        return 1;
    if (count_word)
        return 1;
    if (grouped_d_node3* g = as_grouped(first_joint)) {
        d_node* active = g->active_member();
        const std::pair<g_node*, g_node*> ends[2] = {{first_joint->first_current(), active->first_current()},
                                                     {first_joint->second_current(), active->second_current()}};
        for (const auto& e : ends)
            if (e.first != e.second && (placement_rule_applies(e.first) || placement_rule_applies(e.second)))
                return 1;
    }
    for (g_node* p : {first_present ? first_proxy : nullptr, second_present ? second_proxy : nullptr})
        if (p && p != first_joint->first_current() && p != first_joint->second_current())
            return 1;
    return 0;
}

int composite_node3::with_three::first_joint_test()
{
    if (!first_joint || first_joint->compute_freedoms_removed() != 3)
        return 0;
    return placement_rule_applies(first_joint->first_current()) ||
                   placement_rule_applies(first_joint->second_current())
               ? 1
               : 2;
}

void composite_node3::with_three::dissolve(g_node* argument)
{
    destroy_with_next(second_joint);
    second_joint = nullptr;
    destroy_with_next(third_joint);
    third_joint = nullptr;
    bool ends_out = false;
    if (first_joint) {
        ends_out = first_joint->ends_suspended() != 0;
        if (d_node* n = next_member(first_joint))
            ends_out = ends_out || n->ends_suspended();
        // The walk of the ring asks this composite whether it owns the joint.
        first_joint->dissolve_joint(argument);
        first_joint = nullptr;
    }
    if (ends_out && held && !held->ends_suspended())
        held->suspend_ends();
    destroy();
}

g_node* composite_node3::with_three::main_node(d_node** out)
{
    if (out)
        *out = first_joint;
    if (first_present)
        return first_proxy;
    return second_present ? second_proxy : nullptr;
}

// Three pairs.

composite_node3::with_pairs::with_pairs(g_node* const p[3], d_node* const j1[3], d_node* const j2[3],
                                        node_list_holder3* holder, int kind, g_node* ref, int extra,
                                        pointer_stack3& stack, set_g_node3* s)
    : composite_node3(holder, kind, ref, 1, extra, stack, s)
{
    for (int i = 0; i < 3; ++i) {
        pair_proxy[i] = p[i];
        first_joints[i] = j1[i];
        second_joints[i] = j2[i];
        own_joint(j1[i]);
        own_joint(j2[i]);
    }
}

void composite_node3::with_pairs::forget_field(const d_node* d)
{
    for (int i = 0; i < 3; ++i) {
        if (first_joints[i] == d)
            first_joints[i] = nullptr;
        if (second_joints[i] == d)
            second_joints[i] = nullptr;
    }
}

void composite_node3::with_pairs::mark_not_consistent()
{
    for (d_node* j : first_joints)
        mark_joint_not_consistent(j);
    composite_node3::mark_not_consistent();
}

int composite_node3::with_pairs::read_flag() const
{
    return pair_proxy[0] ? pair_proxy[0]->read_flag() : 0;
}

void composite_node3::with_pairs::mark_own_placed()
{
    for (g_node* p : pair_proxy)
        if (p)
            p->set_flag();
}

int composite_node3::with_pairs::owns_first_joint(const d_node* d) const
{
    return d && (d == first_joints[0] || d == first_joints[1] || d == first_joints[2]) ? 1 : 0;
}

int composite_node3::with_pairs::owns_second_joint(const d_node* d) const
{
    return d && (d == second_joints[0] || d == second_joints[1] || d == second_joints[2]) ? 1 : 0;
}

int composite_node3::with_pairs::fit(int, int flag)
{
    rigid_transform3 m;
    pointer_stack3 moved;
    const int allow = allows_hint(flag);
    g_node* element = nullptr;
    line3 image;
    g_node* target[3];
    bool complete = true;
    for (int i = 0; i < 3; ++i) {
        target[i] = target_of(pair_proxy[i]);
        complete = complete && target[i];
    }
    int ok = complete ? fit_three_element_pairs(m, pair_proxy[0]->geometry, target[0]->geometry,
                                                pair_proxy[1]->geometry, target[1]->geometry,
                                                pair_proxy[2]->geometry, target[2]->geometry)
                      : 0;
    if (ok)
        ok = check_motion(m, pair_proxy, 3, allow, moved);
    if (!ok && complete) {
        auto settled = [](d_node* j) { return !j || j->is_settled() || j->ends_set_aside(); };
        int done[3];
        int count = 0;
        for (int i = 0; i < 3; ++i) {
            done[i] = settled(first_joints[i]) && settled(second_joints[i]) ? 1 : 0;
            count += done[i];
        }
        int pair = -1, other = -1;
        if (count == 2) {
            pair = !done[2] ? 1 : !done[0] ? 2 : 0;
        } else if (count == 3) {
            int listed[3], n = 0;
            for (int i = 0; i < 3; ++i)
                if (target[i]->is_placed())
                    listed[n++] = i;
            if (n == 1) {
                pair = listed[0];
            } else if (n == 2) {
                pair = listed[0];
                other = listed[1];
            } else if (n == 3) {
                ok = fit_with_angular_target(m, target, allow, moved, &element, &image);
            }
        }
        if (pair >= 0) {
            ok = other >= 0 ? two_pair_fit(m, pair_proxy[pair], target[pair], pair_proxy[other], target[other], allow)
                            : one_pair_fit(m, pair_proxy[pair], target[pair], allow);
            if (ok)
                ok = check_motion(m, pair_proxy, 3, allow, moved);
        }
    }
    ok = finish_fit(ok, m, moved);
    // The target placed by angles alone stood anywhere on its cone; it goes
    // where the set puts its proxy (its angles hold there too).
    if (ok && element) {
        rigid_transform3 onto;
        onto.move_line_onto(element->geometry.position(), element->geometry.direction(), image.point, image.direction,
                            nullptr);
        element->apply_transform(onto);
    }
    return ok;
}

int composite_node3::with_pairs::fit_with_angular_target(rigid_transform3& m, g_node* const target[3], int allow,
                                                         pointer_stack3& moved, g_node** element, line3* image)
{
    int k = -1;
    d_node* tie = nullptr;
    for (int i = 0; i < 3; ++i)
        if (d_node* d = lone_angular_tie(target[i])) {
            if (k >= 0)
                return 0;
            k = i;
            tie = d;
        }
    if (k < 0)
        return 0;
    const int a = (k + 1) % 3, b = (k + 2) % 3;
    if (!two_pair_fit(m, pair_proxy[a], target[a], pair_proxy[b], target[b], allow))
        return 0;
    g_node* axis = target[a]->has_kind(axis_kinds3) ? target[a] : target[b];
    if (!turn_onto_angular_tie(m, axis, pair_proxy[k], target[k], tie))
        return 0;
    if (!check_motion(m, pair_proxy, 3, allow, moved))
        return 0;
    vector3 p = pair_proxy[k]->geometry.position();
    vector3 v = pair_proxy[k]->geometry.direction();
    m.apply_to_point(p);
    m.apply_to_direction(v);
    image->point = p;
    image->direction.set_normalised(v);
    *element = target[k];
    return 1;
}

// The dissolution of a grouped joint: the first ring member p some composite
// names as its joint and the member q after it are destroyed, once the end
// nodes of p have been merged into those of q. p's ends are detached first,
// so that the merges move them instead of destroying p under the walk.
void d_node::dissolve_joint(g_node* argument)
{
    d_node* p = this;
    for (;;) {
        auto* g = as_grouped(p);
        auto* owner = g ? dynamic_cast<composite_node3*>(g->group_owner) : nullptr;
        if (owner && (owner->owns_first_joint(p) || owner->owns_second_joint(p) || owner->owns_third_joint(p)))
            break;
        p = p->next_in_group();
        if (!p || p == this)
            return;
    }
    d_node* q = next_member(p);
    if (!q)
        return;
    g_node* ends[4] = {p->first_current(), q->first_current(), p->second_current(), q->second_current()};
    p->detach_ends();
    if (ends[0] != ends[1])
        ends[0]->merge_with(ends[1], argument);
    if (ends[2] != ends[3])
        ends[2]->merge_with(ends[3], argument);
    q->destroy();
    p->destroy();
}
