// The records of cluster motions of one solve pass: a union-find forest over
// records, geometries attached to records by slot, and the settling that
// applies what a geometry owes before it is read or written.

#include "model/cluster_motions3.h"

#include "model/engine_context3.h"
#include "model/geometry_cache3.h"

#include <utility>

namespace {

struct motion_record3 {
    int parent = 0;
    int level = 1;
    int has_motion = 0;
    int stale = 0;
    // Owed after everything below, up to (not including) the parent.
    rigid_transform3 motion;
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
// owes the product of the motions that were on its way there.
int compress(int r)
{
    motion_store3& s = store();
    s.path.clear();
    while (s.records[r].parent) {
        s.path.push_back(r);
        r = s.records[r].parent;
    }
    const int root = r;
    // From the record nearest the root down, each takes its parent's debt
    // (already relative to the root) after its own.
    for (auto it = s.path.rbegin(); it != s.path.rend(); ++it) {
        motion_record3& x = s.records[*it];
        if (x.parent == root)
            continue;
        const motion_record3& up = s.records[x.parent];
        if (up.has_motion) {
            if (x.has_motion)
                up.motion.compose_onto(x.motion);
            else
                x.motion = up.motion;
            x.has_motion = 1;
        }
        x.parent = root;
    }
    return root;
}

void apply_owed(const attachment3& a)
{
    const motion_record3& r = store().records[a.record];
    if (r.has_motion && (r.level == 1 || r.level == 2))
        r.motion.compose_onto(a.geometry->set_transforms[r.level - 1]);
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
    s.records.push_back(r);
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
    c.parent = parent;
    c.motion = m;
    c.has_motion = m.is_identity() ? 0 : 1;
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
    if (!store().records[a.record].has_motion || a.record == root)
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
    for (std::size_t i = 1; i < s.slots.size(); ++i) {
        const attachment3 a = s.slots[i];
        if (!a.geometry)
            continue;
        compress(a.record);
        apply_owed(a);
        a.geometry->motion_slot_ = 0;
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
