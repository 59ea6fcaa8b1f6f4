// Cluster motions: geometries moving with the records of their clusters read
// exactly what moving each of them one motion at a time would have left,
// whatever the order of reads, copies and carries; a geometry that settles a
// motion leaves its cluster and the cluster goes stale; settling everything
// closes every record.

#include "assembly_fixture.h"
#include "kit_fixture.h"

#include "interface/callbacks3.h"
#include "model/cluster_motions3.h"
#include "model/engine_context3.h"
#include "model/geometry_cache3.h"
#include "placement/rigid_transform3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace {

class ClusterMotions3 : public kit_test {
protected:
    void TearDown() override { cluster_motions3::settle_all(); }

    rigid_transform3 random_motion()
    {
        rigid_transform3 m;
        const double a = uniform(-2.0, 2.0);
        m.set_rotation_about(random_vector(), random_direction(), std::sin(a), std::cos(a));
        rigid_transform3 t;
        t.set_translation(random_vector());
        t.compose_onto(m);
        return m;
    }
    static void expect_same(const rigid_transform3& a, const rigid_transform3& b)
    {
        double ma[16], mb[16];
        a.get_matrix(ma);
        b.get_matrix(mb);
        // The carried products are associated differently: equal to rounding.
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(ma[k], mb[k], 1e-13 * (1.0 + std::fabs(mb[k]))) << k;
    }
};

// A chain of clusters, each carried by the next fit with its own motion (or
// moved geometry by geometry once stale), the geometries of the first read
// before and after the later carries, against geometries moved one motion at
// a time.
TEST_F(ClusterMotions3, CarriedClustersReadAsGeometriesMovedOneAtATime)
{
    struct row {
        int clusters;
        int read_every;  // 0: read only at the end
        bool copy_midway;
    };
    for (const row r : {row{1, 0, false}, row{2, 0, false}, row{5, 1, false}, row{8, 3, true}, row{40, 0, false}}) {
        SCOPED_TRACE(r.clusters);
        std::vector<geometry_cache3> lazy(static_cast<std::size_t>(2 * r.clusters));
        std::vector<rigid_transform3> eager(lazy.size());
        std::vector<int> records;
        for (int c = 0; c < r.clusters; ++c) {
            // Fit c moves its own two geometries, then carries the clusters before it.
            const rigid_transform3 m = random_motion();
            const int record = cluster_motions3::open_record();
            for (int k = 0; k < 2; ++k) {
                geometry_cache3& g = lazy[static_cast<std::size_t>(2 * c + k)];
                g.transform(m);
                cluster_motions3::attach(g, record);
            }
            // A stale cluster no longer holds every geometry it stood for: the
            // fit moves its geometries one by one, as the probing walk does.
            if (!records.empty() && cluster_motions3::is_stale(records.back())) {
                for (int i = 0; i < 2 * c; ++i) {
                    lazy[static_cast<std::size_t>(i)].transform(m);
                    cluster_motions3::attach(lazy[static_cast<std::size_t>(i)], record);
                }
            } else if (!records.empty()) {
                cluster_motions3::carry(cluster_motions3::root_of(records.back()), record, m);
            }
            records.push_back(record);
            for (int i = 0; i <= 2 * c + 1; ++i)
                m.compose_onto(eager[static_cast<std::size_t>(i)]);
            if (r.read_every && c % r.read_every == 0)
                expect_same(*lazy[0].current_transform(), eager[0]);
            if (r.copy_midway && c == r.clusters / 2) {
                const geometry_cache3 copy = lazy[1];
                expect_same(*copy.current_transform(), eager[1]);
                EXPECT_EQ(cluster_motions3::record_of(copy), 0);
            }
        }
        for (std::size_t i = 0; i < lazy.size(); ++i)
            expect_same(*lazy[i].current_transform(), eager[i]);
    }
}

TEST_F(ClusterMotions3, ARecordThatSettlesAMotionLeavesItsClusterStale)
{
    geometry_cache3 a, b, c;
    const int first = cluster_motions3::open_record();
    cluster_motions3::attach(a, first);
    cluster_motions3::attach(b, first);
    const int second = cluster_motions3::open_record();
    cluster_motions3::attach(c, second);
    // Reading a geometry that owes nothing keeps it in its cluster.
    a.current_transform();
    EXPECT_EQ(cluster_motions3::record_of(a), first);
    EXPECT_FALSE(cluster_motions3::is_stale(first));
    const rigid_transform3 m = random_motion();
    cluster_motions3::carry(first, second, m);
    EXPECT_EQ(cluster_motions3::root_of(first), second);
    a.current_transform();
    EXPECT_EQ(cluster_motions3::record_of(a), 0);
    EXPECT_TRUE(cluster_motions3::is_stale(second));
    expect_same(*a.current_transform(), m);
    // b still owes the motion until the pass settles everything.
    EXPECT_EQ(cluster_motions3::record_of(b), first);
    cluster_motions3::settle_all();
    EXPECT_EQ(cluster_motions3::record_of(b), 0);
    EXPECT_EQ(cluster_motions3::open_records(), 0);
    expect_same(b.set_transforms[current_context3().set_level - 1], m);
}

TEST_F(ClusterMotions3, AGeometryGoingAwayLeavesNothingBehind)
{
    const int record = cluster_motions3::open_record();
    {
        geometry_cache3 gone;
        cluster_motions3::attach(gone, record);
    }
    EXPECT_TRUE(cluster_motions3::is_stale(record));
    geometry_cache3 kept;
    cluster_motions3::attach(kept, record);
    geometry_cache3 over;
    over = kept;
    kept = geometry_cache3();
    EXPECT_EQ(cluster_motions3::record_of(kept), 0);
    cluster_motions3::settle_all();
}

// A chain of links is placed from its far end, so the fit of each link
// carries every link fitted before it. Moving them one by one cost N^2/2
// moves a pass; carried as one cluster, each fit moves its own link and one
// cluster, and the count grows as N. Every mate holds as the cases measure it.
TEST(ClusterChains3, EachFitOfAChainMovesItsOwnLinkAndOneCluster)
{
    reset_zem3_callbacks();
    std::map<int, std::int64_t> moves;
    for (int n : {25, 50}) {
        SCOPED_TRACE(n);
        const assembly3::assembly as = assembly3::link_chain(n);
        assembly3::built_assembly b(as, assembly3::random_start(as, 3, 0.05, 0.1));
        cluster_motions3::reset_moves();
        b.sys.evaluate();
        moves[n] = cluster_motions3::moves();
        EXPECT_EQ(cluster_motions3::open_records(), 0);
        const assembly3::placement at = b.solved();
        for (std::size_t m = 0; m < as.mates.size(); ++m) {
            EXPECT_EQ(b.mate_status(m), ZEM3_D_SOLVED) << as.mates[m].name;
            const assembly3::residual r = assembly3::measure(as.mates[m], at);
            EXPECT_LT(r.position, 1e-8) << as.mates[m].name;
            EXPECT_LT(r.angle, 1e-11) << as.mates[m].name;
        }
    }
    // Two solve passes, each fit its own link's nodes (about a dozen) and one
    // cluster: linear, where the walk of every link fitted before would give
    // some 2 x 9 x 50^2 / 2 = 22500 at 50 links.
    EXPECT_GT(moves[25], 2 * 25);
    EXPECT_LE(moves[50], 2 * moves[25] + 50);
    EXPECT_LE(moves[50], 2 * 50 * 15);
}

}  // namespace
