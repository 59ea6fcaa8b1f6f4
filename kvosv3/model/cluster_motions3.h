#pragma once
// Motions carried to whole clusters of geometries at once. A composite's fit
// moves its own cluster and, with it, clusters fitted before it that hang on
// it (a chain of links placed from its far end moves every link already
// placed at each fit). A record stands for the geometries one fit moved
// (attached to it); a record fitted again as part of a larger cluster gets
// that motion and the larger cluster's record as parent, so one fit costs one
// step per cluster it carries, not one move per geometry. A geometry settles
// what is pending over it the next time it is read or written
// (geometry_cache3 asks before every access to its set transforms), and every
// record is settled and closed at the end of a solve pass.
//
// The records of one pass form a forest: the motion of a record applies after
// the motions below it, so what a geometry of record r still owes is the
// motions from r up to its root, one after the other (the root owes
// nothing). Roots are found through compressed paths; the motions are never
// multiplied together, so a geometry ends exactly where moving it at every
// fit would have left it.

#include "placement/rigid_transform3.h"

#include <cstdint>
#include <functional>
#include <vector>

class geometry_cache3;

// What the walk that made a cluster refused at its edge: a node it did not go
// on from (settled at 7, fixed, off its label reference), an entry, a proxy or
// a represented node it did not follow. A later walk that claims the cluster
// examines these again instead of walking the cluster.
struct cluster_edge3 {
    enum kinds { node, entry, proxy, represented };
    int kind;
    void* what;
    bool operator<(const cluster_edge3& o) const
    {
        return kind != o.kind ? kind < o.kind : std::less<const void*>()(what, o.what);
    }
};

class cluster_motions3 {
public:
    // A new root record at the current set-transform level; ids start at 1.
    static int open_record();
    // g moves with the record from now on (whatever it owed before is settled).
    static void attach(geometry_cache3& g, int record);
    // The root `child` is carried by m under the root `parent`: every
    // geometry under child owes m after what it owes already.
    static void carry(int child, int parent, const rigid_transform3& m);
    static int root_of(int record);
    // The record of g's cluster, 0 when g is attached to none.
    static int record_of(const geometry_cache3& g);
    // What is pending over g is applied to it. A geometry that owed a motion
    // leaves its cluster (it is up to date on its own now) and the cluster's
    // root is marked stale: it no longer holds every geometry it stood for.
    static void settle(const geometry_cache3& g);
    // A geometry going away leaves its cluster without a motion.
    static void forget(const geometry_cache3& g);
    static int is_stale(int record);
    static void mark_stale(int record);
    // Every pending motion applied, every record closed.
    static void settle_all();
    // Records are made only between these two, around the evaluations of
    // one solve pass (the graph's structure stays as it is there); the end
    // settles everything.
    static void begin_pass();
    static void end_pass();
    static int in_pass();
    static int open_records();

    // A record a walk may claim: made by a walk that refused the given kinds
    // of link (bits: 1 angular ties, 2 ties a translation keeps), with what
    // it refused at its edge.
    // The entries are the geometries from which that walk alone reaches the
    // whole cluster: a later walk may claim it only on entering it there.
    static void close_record(int record, int refusals, std::vector<cluster_edge3> edge,
                             std::vector<const geometry_cache3*> entries);
    static int is_entry(int root, const geometry_cache3& g);
    // A root a walk that refuses `refusals` may carry whole: closed, not
    // stale, made at the current set-transform level since the last change
    // of the graph's structure, and refusing at least what the walk refuses.
    static int claimable(int root, int refusals);
    static const std::vector<cluster_edge3>& edge_of(int record);
    static std::int64_t next_walk();
    static std::int64_t claimed_by(int record);
    static void claim(int record, std::int64_t walk);
    // Something inside g's cluster changed (a link, a status, a flag): the
    // cluster can no longer be carried without being walked.
    static void touch(const geometry_cache3& g);
    // A node or an entry went away: no record made so far can be claimed.
    static void structure_changed();
    // The geometries attached under a root (a check of the claims).
    static std::vector<const geometry_cache3*> geometries_under(int root);

    // Geometries moved by composite fits since the count was last reset: one
    // per geometry a fit moves itself, one per cluster it carries whole.
    static std::int64_t moves();
    static void reset_moves();
    static void count_moves(std::int64_t n);

private:
    static void detach(const geometry_cache3& g);
};
