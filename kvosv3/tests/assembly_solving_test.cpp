// Typical assemblies solved through the am classes as a host drives them:
// every mate measured on the parts' geometry with the cases' own vector code,
// the statuses of parts, world and mates, the same result from random starts
// and with the whole assembly moved, the same journal when solved twice, a
// drag of a hinge, and conflicting mates.

#include "assembly_fixture.h"
#include "journal_reader.h"

#include "interface/callbacks3.h"
#include "model/node_mark3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

namespace {

using namespace assembly3;

constexpr double linear_tolerance = 1e-8;
// The engine's default angular resolution (its resolution over its size).
constexpr double angular_tolerance = 1e-11;

class AssemblySolving3 : public ::testing::Test {
protected:
    void SetUp() override { reset_zem3_callbacks(); }
    void TearDown() override { EXPECT_EQ(node_mark3::word(), 0u); }
};

bool holds(const residual& r) { return r.position < linear_tolerance && r.angle < angular_tolerance; }

// The checks every solve must pass, and those of a case that solves.
void expect_solved_as_stated(built_assembly& b, const case_row& row)
{
    const assembly& as = b.description();
    const placement at = b.solved();
    for (std::size_t m = 0; m < as.mates.size(); ++m) {
        SCOPED_TRACE(as.mates[m].name);
        const residual r = measure(as.mates[m], at);
        const ZEM3_d_node_status s = b.mate_status(m);
        // A mate reported solved holds, whatever else the solve did.
        if (s == ZEM3_D_SOLVED) {
            EXPECT_LT(r.position, linear_tolerance);
            EXPECT_LT(r.angle, angular_tolerance);
        }
        if (row.solves) {
            EXPECT_EQ(s, ZEM3_D_SOLVED);
            EXPECT_TRUE(holds(r)) << r.position << " " << r.angle;
        }
    }
    // The world never moves.
    EXPECT_EQ(b.status(0), ZEM3_G_FIXED);
    const pose still = b.motion(0);
    EXPECT_LT(norm(still.t), linear_tolerance);
    EXPECT_LT(std::fabs(still.r[0][0] + still.r[1][1] + still.r[2][2] - 3.0), angular_tolerance);
    if (!row.statuses)
        return;
    for (std::size_t i = 1; i < as.parts.size(); ++i)
        EXPECT_EQ(b.status(i), as.parts[i].free ? ZEM3_G_UNDER_DEFINED : ZEM3_G_WELL_DEFINED) << as.parts[i].name;
}

TEST_F(AssemblySolving3, TypicalAssembliesFromAFixedStart)
{
    for (const case_row& row : typical_cases()) {
        SCOPED_TRACE(row.as.name);
        built_assembly b(row.as, fixed_start(row.as));
        b.sys.evaluate();
        expect_solved_as_stated(b, row);
    }
}

// Random starts (fixed seeds): the same statuses; every mate holds where the
// case solves (either mirror branch where the case has two).
TEST_F(AssemblySolving3, TypicalAssembliesFromRandomStarts)
{
    for (const case_row& row : typical_cases()) {
        SCOPED_TRACE(row.as.name);
        for (std::uint64_t seed : {11u, 12u, 13u}) {
            SCOPED_TRACE(seed);
            built_assembly b(row.as, random_start(row.as, seed));
            b.sys.evaluate();
            expect_solved_as_stated(b, row);
        }
    }
}

// Larger random starts (turns up to 0.6, shifts up to 1.2; fixed seeds):
// where a row solves, the same holds. What the rules pick and in which
// order their elements come depends on where the parts start.
TEST_F(AssemblySolving3, TypicalAssembliesFromLargerRandomStarts)
{
    for (const case_row& row : typical_cases()) {
        if (!row.solves)
            continue;
        SCOPED_TRACE(row.as.name);
        for (std::uint64_t seed = 101; seed <= 108; ++seed) {
            SCOPED_TRACE(seed);
            built_assembly b(row.as, random_start(row.as, seed, 0.6, 1.2));
            b.sys.evaluate();
            expect_solved_as_stated(b, row);
        }
    }
}

// Parts on parts at the table's largest size (ten parts: the world and nine
// plates or links, each on the one before, also closed back onto the world
// by a cover on the last), from larger random starts: every part placed,
// every mate solved and holding, the balance leaving what the parts keep.
TEST_F(AssemblySolving3, LongStacksAndChainsFromRandomStarts)
{
    for (const assembly& as :
         {plate_stack(9), link_chain(9), under_a_cover(plate_stack(9)), under_a_cover(link_chain(9))}) {
        SCOPED_TRACE(as.name);
        const case_row row{as, true, true, ""};
        for (std::uint64_t seed : {31u, 32u, 33u, 34u, 35u}) {
            SCOPED_TRACE(seed);
            built_assembly b(row.as, random_start(row.as, seed, 0.6, 1.0));
            b.sys.evaluate();
            expect_solved_as_stated(b, row);
            EXPECT_EQ(balance_free(b.sys), as.free());
        }
    }
}

// The plates on crossed pins from 240 starts of twice the size (turns up
// to 0.6, shifts up to 1.0) and from 80 twice as large again (1.2, 2.4).
// Each plate turns and slides on its pin and the point on the face can be
// met from either plate. From some starts (29, 42, 88, 126, 185, 191, 208,
// 238 of the first size, more of the second) the queue takes the face
// before the point: the point, positioned first with freedoms to spare,
// stays out of the face's reach; the evaluation then places the face last
// and solves. From every start every mate holds.
TEST_F(AssemblySolving3, CrossedPlatesFromManyLargerRandomStarts)
{
    struct starts {
        double turn, shift;
        std::uint64_t seeds;
    };
    const assembly as = crossed_plates();
    const case_row row{as, true, true, ""};
    for (const starts& size : {starts{0.6, 1.0, 240}, starts{1.2, 2.4, 80}}) {
        SCOPED_TRACE(size.turn);
        for (std::uint64_t seed = 1; seed <= size.seeds; ++seed) {
            SCOPED_TRACE(seed);
            built_assembly b(as, random_start(as, seed, size.turn, size.shift));
            b.sys.evaluate();
            expect_solved_as_stated(b, row);
        }
    }
}

// The leaf's flat at other angles to the knuckle's top (the flat turned about
// the pin from the top by each tilt): the leaf is fully defined up to its
// mirror image, from the fixed and from random starts, and a moved assembly
// moves the solution with it.
TEST_F(AssemblySolving3, HingesAtOtherAnglesAreFullyDefined)
{
    for (double degrees : {10.0, 45.0, 60.0, 90.0, 120.0, 135.0, 170.0}) {
        const assembly as = hinge(true, degrees * pi3 / 180);
        SCOPED_TRACE(as.name);
        const case_row row{as, true, true, ""};
        {
            built_assembly b(as, fixed_start(as));
            b.sys.evaluate();
            expect_solved_as_stated(b, row);
        }
        for (std::uint64_t seed : {41u, 42u, 43u}) {
            SCOPED_TRACE(seed);
            built_assembly b(as, random_start(as, seed));
            b.sys.evaluate();
            expect_solved_as_stated(b, row);
        }
        lcg g(7);
        const pose whole = random_motion(g, 1.0, 3.0);
        built_assembly here(as, fixed_start(as)), there(as, fixed_start(as), whole);
        here.sys.evaluate();
        there.sys.evaluate();
        expect_solved_as_stated(there, row);
        const placement a = here.solved(), b = there.solved();
        for (std::size_t f = 0; f < a[1].size(); ++f) {
            const feature expected = moved(whole, a[1][f]);
            EXPECT_LT(norm(expected.at - b[1][f].at), linear_tolerance) << f;
            EXPECT_LT(angle_between(expected.dir, b[1][f].dir), 1e-9) << f;
        }
    }
}

// Moving everything, the world included, by one rigid motion moves the
// solution of every fully defined part by that motion and changes no status.
// (Where a part keeps freedoms, where it rests within them depends on the
// engine's fixed reference directions, not only on the start.)
TEST_F(AssemblySolving3, AMovedAssemblySolvesToTheMovedSolution)
{
    lcg g(5);
    for (const case_row& row : typical_cases()) {
        SCOPED_TRACE(row.as.name);
        const std::vector<pose> start = fixed_start(row.as);
        built_assembly here(row.as, start);
        here.sys.evaluate();
        const pose whole = random_motion(g, 1.0, 3.0);
        built_assembly there(row.as, start, whole);
        there.sys.evaluate();
        expect_solved_as_stated(there, row);
        // (Where a case does not solve yet, moving it may change what it
        // reports.)
        if (!row.solves)
            continue;
        const placement a = here.solved(), b = there.solved();
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(here.status(i), there.status(i)) << row.as.parts[i].name;
            if (row.as.parts[i].free)
                continue;
            for (std::size_t f = 0; f < a[i].size(); ++f) {
                const feature expected = moved(whole, a[i][f]);
                EXPECT_LT(norm(expected.at - b[i][f].at), linear_tolerance) << row.as.parts[i].name << " " << f;
                EXPECT_LT(angle_between(expected.dir, b[i][f].dir), 1e-9) << row.as.parts[i].name << " " << f;
            }
        }
        for (std::size_t m = 0; m < row.as.mates.size(); ++m)
            EXPECT_EQ(here.mate_status(m), there.mate_status(m)) << row.as.mates[m].name;
    }
}

// The journal without what differs from run to run: pointer values and call
// numbers.
std::string without_run_values(const std::string& r)
{
    std::string out;
    std::size_t i = 0;
    while (i < r.size() && r[i] == ' ')
        out += r[i++];
    while (i < r.size() && std::isdigit(static_cast<unsigned char>(r[i])))
        ++i;
    out += 'N';
    while (i < r.size()) {
        if (r.compare(i, 2, "0x") == 0) {
            i += 2;
            while (i < r.size() && std::isxdigit(static_cast<unsigned char>(r[i])))
                ++i;
            out += 'P';
        } else if (r.compare(i, 5, "(nil)") == 0) {
            i += 5;
            out += 'P';
        } else {
            out += r[i++];
        }
    }
    return out;
}

std::vector<std::string> journal_shape()
{
    std::vector<std::string> out;
    for (const std::string& r : journal_records())
        out.push_back(without_run_values(r));
    return out;
}

TEST_F(AssemblySolving3, SolvingTwiceWritesTheSameJournal)
{
    for (const case_row& row : typical_cases()) {
        SCOPED_TRACE(row.as.name);
        std::vector<std::string> runs[2];
        for (auto& run : runs) {
            fresh_folder here;
            built_assembly b(row.as, fixed_start(row.as));
            ASSERT_EQ(b.sys.journal(), 1);
            b.sys.evaluate();
            EXPECT_EQ(b.sys.journal(), 0);
            run = journal_shape();
        }
        EXPECT_GT(runs[0].size(), 10u);
        ASSERT_EQ(runs[0].size(), runs[1].size());
        for (std::size_t i = 0; i < runs[0].size(); ++i)
            ASSERT_EQ(runs[0][i], runs[1][i]) << "record " << i;
    }
}

// The hinge keeps exactly its turn about the pin: a group drag of the leaf by
// a turn about the pin succeeds and leaves every mate solved and holding, and
// the leaf has turned by exactly that angle. The same for a link on a pin of
// the world, the plate on three points and a pin, and the first link of a
// chain of three (the others turn with it), from the fixed and from random
// starts, in both drag modes, three drags in a row (the later ones reuse the
// first one's analysis and rebuild the sets' derived geometry). A drag places
// in the evaluation's order, so a part's own faces come before or after the
// part itself, as the start has it. In the minimum-move mode the plate (solved
// numerically) and the chain do not turn (the chain's link turns, the links
// after it stay, their pins off the bores): there each call still returns
// cleanly, answers failed, and every mate it reports solved holds. In every
// row and mode a drag that answers succeeded leaves every mate solved and
// holding.
TEST_F(AssemblySolving3, AGroupDragTurnsTheHingeAboutItsPin)
{
    struct row {
        assembly as;
        int pin;  // the world's feature the part turns about
        bool turns_by_least_move;
    };
    const row rows[] = {{hinge(false), 0, true},
                        {link_chain(1), 0, true},
                        {plate_on_three_points_and_a_pin(), 1, false},
                        {link_chain(3), 0, false}};
    for (const row& r : rows) {
        for (std::uint64_t seed = 0; seed <= 4; ++seed) {
            for (ZEM3_solving_mode mode : {ZEM3_MAXIMUM_MOVE_MODE, ZEM3_MINIMUM_MOVE_MODE}) {
                SCOPED_TRACE(r.as.name + (seed ? ", seed " + std::to_string(seed) : std::string(", fixed start")) +
                             (mode == ZEM3_MINIMUM_MOVE_MODE ? ", minimum move" : ", maximum move"));
                const bool turns = mode == ZEM3_MAXIMUM_MOVE_MODE || r.turns_by_least_move;
                built_assembly b(r.as, seed ? random_start(r.as, seed) : fixed_start(r.as));
                b.sys.evaluate();
                for (double angle : {0.4, -1.1, 2.5}) {
                    SCOPED_TRACE(angle);
                    // The pin's axis as it stands.
                    const feature pin = b.solved()[0][static_cast<std::size_t>(r.pin)];
                    const pose turn = turn_about(pin.at, pin.dir, angle);
                    double m[4][4] = {};
                    for (int i = 0; i < 3; ++i) {
                        for (int j = 0; j < 3; ++j)
                            m[i][j] = turn.r[i][j];
                    }
                    m[0][3] = turn.t.x, m[1][3] = turn.t.y, m[2][3] = turn.t.z, m[3][3] = 1.0;
                    const pose before = b.motion(1);
                    g_node* part[1] = {b.set(1)->zemGeometry()};
                    ZEM3_dragging_result result = ZEM3_DRAG_FAILED;
                    b.sys.transform_and_evaluate(1, part, m, mode, &result, nullptr);
                    EXPECT_EQ(result, turns ? ZEM3_DRAG_SUCCEEDED : ZEM3_DRAG_FAILED);
                    const placement at = b.solved();
                    for (std::size_t k = 0; k < r.as.mates.size(); ++k) {
                        SCOPED_TRACE(r.as.mates[k].name);
                        const ZEM3_d_node_status status = b.mate_status(k);
                        const residual gap = measure(r.as.mates[k], at);
                        if (turns || result == ZEM3_DRAG_SUCCEEDED) {
                            EXPECT_EQ(status, ZEM3_D_SOLVED);
                        }
                        if (turns || status == ZEM3_D_SOLVED) {
                            EXPECT_TRUE(holds(gap)) << gap.position << " " << gap.angle;
                        }
                    }
                    EXPECT_EQ(b.status(0), ZEM3_G_FIXED);
                    if (!turns)
                        continue;
                    // The part moved by the turn: points off the pin went round it.
                    for (const v3& probe : {v3{3, 4, 5}, v3{-2, 1, 0.5}}) {
                        const v3 expected = turn.apply(before.apply(probe));
                        EXPECT_LT(norm(b.motion(1).apply(probe) - expected), linear_tolerance);
                    }
                }
            }
        }
    }
}

// An offset that cannot hold beside a coincidence of the same faces: the
// call returns, the two are not both reported solved, and whatever is
// reported solved holds.
TEST_F(AssemblySolving3, ConflictingMatesAreNotAllReportedSolved)
{
    for (double offset : {1.5, 0.25}) {
        SCOPED_TRACE(offset);
        assembly as = plate_stack(1);
        as.mates.push_back({"offset from the table", mate_kind::distance, 0, 0, 1, 0, offset});
        built_assembly b(as, fixed_start(as));
        b.sys.evaluate();
        const placement at = b.solved();
        int solved = 0;
        for (std::size_t m = 0; m < as.mates.size(); ++m) {
            if (b.mate_status(m) != ZEM3_D_SOLVED)
                continue;
            ++solved;
            EXPECT_TRUE(holds(measure(as.mates[m], at))) << as.mates[m].name;
        }
        EXPECT_LT(solved, 2);
        EXPECT_EQ(b.status(0), ZEM3_G_FIXED);
    }
}

}  // namespace
