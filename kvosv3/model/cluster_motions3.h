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
// The records of one pass form a forest kept as a union-find with path
// compression: the motion of a record applies after the motions below it, so
// what a geometry of record r still owes is the product of the motions from r
// up to its root (the root itself owes nothing).

#include "placement/rigid_transform3.h"

#include <cstdint>
#include <vector>

class geometry_cache3;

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
    static int open_records();

    // Geometries moved by composite fits since the count was last reset: one
    // per geometry a fit moves itself, one per cluster it carries whole.
    static std::int64_t moves();
    static void reset_moves();
    static void count_moves(std::int64_t n);

private:
    static void detach(const geometry_cache3& g);
};
