// Assemblies built through the am classes that the placement rules and the
// numeric solving of one cluster do not settle and the cluster merge does:
// two parts on one hinge, one standing on the floor and the other leaning on
// a wall, solved from several starts with every mate holding, the world left
// where it is; with the cluster merge turned off the numeric road reports no
// mate solved that does not hold; stopped where the placement loop is stuck,
// a pass whose composites all fail their keep test leaves the graph as it was.

#include "analysis/evaluation_pass3.h"
#include "analysis/merge_pass3.h"
#include "interface/amDimSys.h"
#include "interface/am_layer3.h"
#include "interface/callbacks3.h"
#include "interface/dimension_system3.h"
#include "interface/system_context3.h"
#include "model/constraint_node3.h"
#include "model/incidence_entry3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/system_core3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const mgUnitVector_c y_axis(0, 1, 0), z_axis(0, 0, 1);

// Where a part starts: turned about the vertical by k * 0.03 * (part + 1)
// and shifted by k * (0.05, -0.04, 0.02) * (part + 1) from its assembled
// place.
struct hinge_start {
    const char* name;
    double k;
};

// A base standing on the floor on three feet (a3, a4, a5), with a hinge pin
// through a1 and a2 along the vertical; a door on the pin (its point b1 at
// a1, its axis line through a2) leaning with its corner b3 on a wall. The
// world's two planes are loose (outside every part) or a set held by amFixed.
class hinged_door {
public:
    hinged_door(const hinge_start& from, bool held) : k_(from.k)
    {
        floor.addToZem(&sys);
        wall.addToZem(&sys);
        if (held) {
            world = std::make_unique<amCSet>(&sys);
            world->add(&floor);
            world->add(&wall);
            hold = std::make_unique<amFixed>(world.get(), &sys);
        }
        a1 = point(0, 0, 0, 1, base);
        a2 = point(0, 0, 0, 2, base);
        a3 = point(0, 1, 0, 0, base);
        a4 = point(0, -1, 1, 0, base);
        a5 = point(0, 0, -1, 0, base);
        b1 = point(1, 0, 0, 1, door);
        b3 = point(1, 0, 3, 1.5, door);
        axis = std::make_unique<amCLine>(at(1, 0, 0, 1), turned(1, z_axis));
        axis->addToZem(&sys);
        door.add(axis.get());
        mate(a1, b1);
        mate(a2, axis.get());
        for (amCPoint* p : {a3, a4, a5})
            mate(p, &floor);
        mate(b3, &wall);
    }

    // How far each mate's two geometries lie apart, as they stand now.
    std::vector<double> gaps() const
    {
        const mgLine_c& l = *axis->line();
        const mgVector_c along = l.direction().vector();
        std::vector<double> out;
        out.push_back((*a1->point() - *b1->point()).length());
        out.push_back((*a2->point() - l.rootPoint()).cross(along).length());
        for (amCPoint* p : {a3, a4, a5})
            out.push_back(std::fabs((*p->point() - floor.plane()->rootPoint()).dot(floor.plane()->normal().vector())));
        out.push_back(std::fabs((*b3->point() - wall.plane()->rootPoint()).dot(wall.plane()->normal().vector())));
        return out;
    }

    // Declared first: the am objects below go before the system.
    amDimSys sys;
    amCPlane floor{mgPoint_c(0, 0, 0), z_axis}, wall{mgPoint_c(0, 3, 0), y_axis};
    std::unique_ptr<amCSet> world;
    std::unique_ptr<amFixed> hold;
    amCSet base{&sys}, door{&sys};
    std::vector<std::unique_ptr<amCPoint>> points;
    std::unique_ptr<amCLine> axis;
    amCPoint *a1, *a2, *a3, *a4, *a5, *b1, *b3;
    std::vector<std::unique_ptr<amConstraint>> mates;

private:
    mgPoint_c at(int part, double x, double y, double z) const
    {
        const double t = k_ * 0.03 * (part + 1), c = std::cos(t), s = std::sin(t), m = k_ * (part + 1);
        return mgPoint_c(0.05 * m + c * x - s * y, -0.04 * m + s * x + c * y, 0.02 * m + z);
    }
    mgUnitVector_c turned(int part, const mgUnitVector_c& n) const
    {
        const double t = k_ * 0.03 * (part + 1), c = std::cos(t), s = std::sin(t);
        return mgUnitVector_c(c * n.x() - s * n.y(), s * n.x() + c * n.y(), n.z());
    }
    amCPoint* point(int part, double x, double y, double z, amCSet& set)
    {
        points.push_back(std::make_unique<amCPoint>(at(part, x, y, z)));
        points.back()->addToZem(&sys);
        set.add(points.back().get());
        return points.back().get();
    }
    void mate(amCGeometry* a, amCGeometry* b) { mates.push_back(std::make_unique<amCoincident>(a, b, &sys)); }

    double k_;
};

system_core3& core_of(amDimSys& sys)
{
    return *sys.zemSystem()->state()->values.core;
}

const hinge_start starts[] = {
    {"in place", 0.0},
    {"a little off", 0.3},
    {"off", 1.0},
    {"turned and shifted", 3.0},
    {"turned the other way a little", -0.3},
    {"turned the other way", -1.0},
    {"turned the other way and shifted", -3.0},
};

// The door's hinge and the base's feet tie the two parts into one cluster
// that no single placement settles; the merge cuts it at the separation pairs
// it has and every mate is solved and holds, the world where it was, both
// parts under defined (the base slides and turns on the floor, the door
// follows it along the wall).
TEST(MergeAssemblies3, AHingedDoorOnTheFloorAndAWallHoldsEveryMate)
{
    for (const hinge_start& from : starts)
    for (bool held : {false, true}) {
        SCOPED_TRACE(std::string(from.name) + (held ? ", held world" : ", loose world"));
        reset_zem3_callbacks();
        hinged_door row(from, held);
        row.sys.evaluate();
        const std::vector<double> gaps = row.gaps();
        for (std::size_t i = 0; i < row.mates.size(); ++i) {
            EXPECT_EQ(row.sys.getConstrStatus(row.mates[i].get()), ZEM3_D_SOLVED) << i;
            EXPECT_LT(gaps[i], 1e-9) << i;
        }
        EXPECT_EQ(row.sys.getGeomStatus(&row.floor), ZEM3_G_FIXED);
        EXPECT_EQ(row.sys.getGeomStatus(&row.wall), ZEM3_G_FIXED);
        EXPECT_LT((row.floor.plane()->rootPoint() - mgPoint_c(0, 0, 0)).length(), 1e-12);
        EXPECT_LT((row.wall.plane()->rootPoint() - mgPoint_c(0, 3, 0)).length(), 1e-12);
        EXPECT_EQ(row.sys.getGeomStatus(&row.base), ZEM3_G_UNDER_DEFINED);
        EXPECT_EQ(row.sys.getGeomStatus(&row.door), ZEM3_G_UNDER_DEFINED);
        for (auto& m : row.mates)
            m.reset();
        row.hold.reset();
    }
}

// The same evaluation with the cluster merge turned off: whatever the
// numeric road leaves open, a mate it reports solved holds.
TEST(MergeAssemblies3, WithoutTheMergeNoMateReadsSolvedThatDoesNotHold)
{
    for (const hinge_start& from : starts) {
        SCOPED_TRACE(from.name);
        reset_zem3_callbacks();
        hinged_door row(from, false);
        core_of(row.sys).cluster_merge = 0;
        row.sys.evaluate();
        const std::vector<double> gaps = row.gaps();
        for (std::size_t i = 0; i < row.mates.size(); ++i)
            if (row.sys.getConstrStatus(row.mates[i].get()) == ZEM3_D_SOLVED) {
                EXPECT_LT(gaps[i], 1e-9) << i;
            }
        for (auto& m : row.mates)
            m.reset();
    }
}

// Stopped where the placement loop is stuck (the analysis, then the loop with
// the cluster merge off), the position-only pass cuts a piece of the door's
// graph that leaves the loop nothing to place: it is undone, and every node
// list, the constraint list and each constraint end's node and state are as
// before; no mark stays behind.
TEST(MergeAssemblies3, APieceThatFailsItsKeepTestIsUndoneLeavingTheGraphAsBefore)
{
    struct graph_state {
        int nodes;
        int ties;
        std::map<const incidence_entry3*, std::pair<g_node*, int>> ends;
        bool operator==(const graph_state& o) const { return nodes == o.nodes && ties == o.ties && ends == o.ends; }
    };
    auto count = [](const node_list3& list) {
        int n = 0;
        list.for_each([&](node_link*) { ++n; });
        return n;
    };
    auto state_of = [&](system_core3& c) {
        graph_state out{count(c.geometry) + count(c.unplaced) + count(c.placed), count(c.constraints), {}};
        c.constraints.for_each([&](node_link* l) {
            auto* k = static_cast<constraint_node3*>(static_cast<node_link3*>(l));
            if (d_node* d = k->as_d_node())
                for (incidence_entry3* e : {d->first_end, d->second_end()})
                    out.ends[e] = {e->current(), e->state};
        });
        return out;
    };
    // Off its assembled place (in place the rules place everything).
    for (const hinge_start& from : starts) {
        if (from.k == 0.0)
            continue;
        SCOPED_TRACE(from.name);
        reset_zem3_callbacks();
        hinged_door row(from, false);
        {
            system_context_guard3 guard(row.sys.zemSystem()->state());
            system_core3& c = core_of(row.sys);
            c.reset_evaluation();
            c.analysis_preparation();
            {
                evaluation_pass pass(&c);
                pass.run();
            }
            c.phase = 1;
            c.cluster_merge = 0;
            c.place_all();
            ASSERT_GT(count(c.unplaced), 0);
            const graph_state before = state_of(c);
            pointer_stack3 created, result;
            {
                node_mark3 mark;
                merge_pass3_b pass(&c.constraints, &c.unplaced, &c.geometry, &c.placed, &created, &result,
                                   mark.bit());
                pass.run();
                EXPECT_GE(pass.composites_made(), 1);
                EXPECT_EQ(pass.composites_undone(), pass.composites_made());
            }
            EXPECT_EQ(result.count(), 0);
            EXPECT_EQ(created.count(), 0);
            EXPECT_TRUE(state_of(c) == before);
            EXPECT_EQ(node_mark3::word(), 0u);
        }
        for (auto& m : row.mates)
            m.reset();
    }
}

}  // namespace
