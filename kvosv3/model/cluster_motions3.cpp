// The records of cluster motions of one solve pass: a union-find forest over
// records, geometries attached to records by slot, and the settling that
// applies what a geometry owes before it is read or written.

#include "model/cluster_motions3.h"

#include "model/engine_context3.h"
#include "model/geometry_cache3.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

struct motion_record3 {
    // The record that carried this one (0 for a root): its motion applies
    // after this record's own.
    int up = 0;
    // The root, or a record nearer it (compressed paths, for finding roots).
    int parent = 0;
    int level = 1;
    int has_motion = 0;
    // Some record between this one and its root (this one included) has a
    // motion: the geometries attached here owe something.
    int owes = 0;
    int stale = 0;
    // -1 until closed by its walk.
    int refusals = -1;
    std::int64_t epoch = 0;
    std::int64_t claimed_by = 0;
    // The motion of the fit that carried this record, and its rotation's
    // third column (worked out once, not at every geometry it moves).
    rigid_transform3 motion;
    vector3 third;
    std::vector<cluster_edge3> edge;
    std::vector<const geometry_cache3*> entries;
};

struct attachment3 {
    geometry_cache3* geometry = nullptr;
    int record = 0;
};

struct motion_store3 {
    // Index 0 is unused: record ids and slots start at 1.
    std::vector<motion_record3> records = std::vector<motion_record3>(1);
    std::vector<attachment3> slots = std::vector<attachment3>(1);
    std::vector<int> path;
    std::int64_t moves = 0;
    std::int64_t epoch = 1;
    std::int64_t walks = 0;
    int in_pass = 0;
};

motion_store3& store()
{
    static motion_store3 s;
    return s;
}

int valid(int record)
{
    return record > 0 && static_cast<std::size_t>(record) < store().records.size() ? 1 : 0;
}

// After this every record on the path from r has the root as its parent and
// knows whether it owes a motion. Only the flags are combined: the motions
// stay one per record, applied one after the other as the fits made them, so
// that a geometry ends exactly where moving it at every fit would have left it.
int compress(int r)
{
    motion_store3& s = store();
    s.path.clear();
    while (s.records[r].parent) {
        s.path.push_back(r);
        r = s.records[r].parent;
    }
    const int root = r;
    for (auto it = s.path.rbegin(); it != s.path.rend(); ++it) {
        motion_record3& x = s.records[*it];
        if (x.parent == root)
            continue;
        x.owes = x.owes || s.records[x.parent].owes ? 1 : 0;
        x.parent = root;
    }
    return root;
}

// t := m after t, with the same operations in the same order as
// rigid_transform3::compose_onto (so with the same result to the last bit),
// m's third column given.
void compose_with_third(const rigid_transform3& m, const vector3& c, rigid_transform3& t)
{
    const double x0 = t.r00, y0 = t.r10, z0 = t.r20;
    const double x1 = t.r01, y1 = t.r11, z1 = t.r21;
    const double xt = t.tx, yt = t.ty, zt = t.tz;
    t.r00 = m.r00 * x0 + m.r01 * y0 + c.x * z0;
    t.r10 = m.r10 * x0 + m.r11 * y0 + c.y * z0;
    t.r20 = m.r20 * x0 + m.r21 * y0 + c.z * z0;
    t.r01 = m.r00 * x1 + m.r01 * y1 + c.x * z1;
    t.r11 = m.r10 * x1 + m.r11 * y1 + c.y * z1;
    t.r21 = m.r20 * x1 + m.r21 * y1 + c.z * z1;
    double px = m.r00 * xt + m.r01 * yt + c.x * zt;
    double py = m.r10 * xt + m.r11 * yt + c.y * zt;
    double pz = m.r20 * xt + m.r21 * yt + c.z * zt;
    px += m.tx, py += m.ty, pz += m.tz;
    t.tx = px, t.ty = py, t.tz = pz;
}

int same_bits(const rigid_transform3& a, const rigid_transform3& b)
{
    const double x[9] = {a.r00, a.r01, a.tx, a.r10, a.r11, a.ty, a.r20, a.r21, a.tz};
    const double y[9] = {b.r00, b.r01, b.tx, b.r10, b.r11, b.ty, b.r20, b.r21, b.tz};
    return std::memcmp(x, y, sizeof x) == 0 ? 1 : 0;
}

// The motions of the record and of every record that carried it, in order.
void apply_owed(const attachment3& a)
{
    const motion_store3& s = store();
    const int level = s.records[a.record].level;
    if (level != 1 && level != 2)
        return;
    rigid_transform3& t = a.geometry->set_transforms[level - 1];
    for (int r = a.record; s.records[r].up; r = s.records[r].up) {
        const motion_record3& x = s.records[r];
        if (x.has_motion)
            compose_with_third(x.motion, x.third, t);
    }
}

}  // namespace

void cluster_motions3::detach(const geometry_cache3& g)
{
    store().slots[static_cast<std::size_t>(g.motion_slot_)] = attachment3();
    g.motion_slot_ = 0;
}

int cluster_motions3::open_record()
{
    motion_store3& s = store();
    motion_record3 r;
    r.level = current_context3().set_level;
    r.epoch = s.epoch;
    s.records.push_back(std::move(r));
    return static_cast<int>(s.records.size() - 1);
}

void cluster_motions3::attach(geometry_cache3& g, int record)
{
    if (!valid(record))
        return;
    if (g.motion_slot_)
        settle(g);
    if (g.motion_slot_)
        forget(g);
    motion_store3& s = store();
    s.slots.push_back({&g, record});
    g.motion_slot_ = static_cast<int>(s.slots.size() - 1);
}

void cluster_motions3::carry(int child, int parent, const rigid_transform3& m)
{
    if (!valid(child) || !valid(parent) || child == parent)
        return;
    motion_record3& c = store().records[child];
    c.up = parent;
    c.parent = parent;
    c.motion = m;
    m.third_column(c.third);
    c.has_motion = m.is_identity() ? 0 : 1;
    c.owes = c.has_motion;
}

int cluster_motions3::root_of(int record)
{
    return valid(record) ? compress(record) : 0;
}

int cluster_motions3::record_of(const geometry_cache3& g)
{
    return g.motion_slot_ ? store().slots[static_cast<std::size_t>(g.motion_slot_)].record : 0;
}

void cluster_motions3::settle(const geometry_cache3& g)
{
    if (!g.motion_slot_)
        return;
    const attachment3 a = store().slots[static_cast<std::size_t>(g.motion_slot_)];
    const int root = compress(a.record);
    if (!store().records[a.record].owes)
        return;
    apply_owed(a);
    detach(g);
    store().records[root].stale = 1;
}

void cluster_motions3::forget(const geometry_cache3& g)
{
    if (!g.motion_slot_)
        return;
    const int record = record_of(g);
    detach(g);
    mark_stale(record);
}

int cluster_motions3::is_stale(int record)
{
    return valid(record) ? store().records[compress(record)].stale : 1;
}

void cluster_motions3::mark_stale(int record)
{
    if (valid(record))
        store().records[compress(record)].stale = 1;
}

void cluster_motions3::settle_all()
{
    motion_store3& s = store();
    // The geometries of one record mostly stand at one and the same set
    // transform (the members of a part, its proxies): the motions they owe
    // are applied once for each distinct transform, with the same bits out.
    std::vector<std::size_t> first(s.records.size(), 0), next(s.slots.size(), 0);
    for (std::size_t i = s.slots.size() - 1; i >= 1; --i) {
        if (!s.slots[i].geometry)
            continue;
        const auto r = static_cast<std::size_t>(s.slots[i].record);
        next[i] = first[r];
        first[r] = i;
    }
    std::vector<std::pair<rigid_transform3, rigid_transform3>> done;
    for (std::size_t r = 1; r < s.records.size(); ++r) {
        if (!first[r])
            continue;
        compress(static_cast<int>(r));
        const int owes = s.records[r].owes;
        const int level = s.records[r].level;
        done.clear();
        for (std::size_t i = first[r]; i; i = next[i]) {
            const attachment3 a = s.slots[i];
            a.geometry->motion_slot_ = 0;
            if (!owes || (level != 1 && level != 2))
                continue;
            rigid_transform3& t = a.geometry->set_transforms[level - 1];
            // The last few distinct transforms are enough to find the shared one.
            const std::size_t from = done.size() > 4 ? done.size() - 4 : 0;
            auto same = std::find_if(done.begin() + static_cast<std::ptrdiff_t>(from), done.end(),
                                     [&](const auto& d) { return same_bits(d.first, t); });
            if (same != done.end()) {
                t = same->second;
                continue;
            }
            const rigid_transform3 before = t;
            apply_owed(a);
            done.emplace_back(before, t);
        }
    }
    s.slots.resize(1);
    s.records.resize(1);
}

int cluster_motions3::open_records()
{
    return static_cast<int>(store().records.size() - 1);
}

std::int64_t cluster_motions3::moves()
{
    return store().moves;
}

void cluster_motions3::reset_moves()
{
    store().moves = 0;
}

void cluster_motions3::count_moves(std::int64_t n)
{
    store().moves += n;
}

void cluster_motions3::close_record(int record, int refusals, std::vector<cluster_edge3> edge,
                                    std::vector<const geometry_cache3*> entries)
{
    if (!valid(record))
        return;
    motion_record3& r = store().records[record];
    r.refusals = entries.empty() ? -1 : refusals;
    r.edge = std::move(edge);
    r.entries = std::move(entries);
}

int cluster_motions3::is_entry(int root, const geometry_cache3& g)
{
    if (!valid(root))
        return 0;
    for (const geometry_cache3* e : store().records[root].entries)
        if (e == &g)
            return 1;
    return 0;
}

int cluster_motions3::claimable(int root, int refusals)
{
    if (!valid(root))
        return 0;
    const motion_store3& s = store();
    const motion_record3& r = s.records[root];
    return !r.parent && !r.stale && r.refusals >= 0 && r.epoch == s.epoch &&
                   r.level == current_context3().set_level && (refusals & ~r.refusals) == 0
               ? 1
               : 0;
}

const std::vector<cluster_edge3>& cluster_motions3::edge_of(int record)
{
    static const std::vector<cluster_edge3> none;
    return valid(record) ? store().records[record].edge : none;
}

std::int64_t cluster_motions3::next_walk()
{
    return ++store().walks;
}

std::int64_t cluster_motions3::claimed_by(int record)
{
    return valid(record) ? store().records[record].claimed_by : 0;
}

void cluster_motions3::claim(int record, std::int64_t walk)
{
    if (valid(record))
        store().records[record].claimed_by = walk;
}

void cluster_motions3::touch(const geometry_cache3& g)
{
    if (g.motion_slot_)
        mark_stale(record_of(g));
}

void cluster_motions3::structure_changed()
{
    ++store().epoch;
}

std::vector<const geometry_cache3*> cluster_motions3::geometries_under(int root)
{
    std::vector<const geometry_cache3*> out;
    const motion_store3& s = store();
    for (std::size_t i = 1; i < s.slots.size(); ++i)
        if (s.slots[i].geometry && compress(s.slots[i].record) == root)
            out.push_back(s.slots[i].geometry);
    return out;
}

void cluster_motions3::begin_pass()
{
    settle_all();
    store().in_pass = 1;
}

void cluster_motions3::end_pass()
{
    settle_all();
    store().in_pass = 0;
}

int cluster_motions3::in_pass()
{
    return store().in_pass;
}
