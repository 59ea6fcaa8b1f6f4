// Dimensions through the SOLV exports: adding, statuses before evaluation,
// listing and erasing, with what the journal shows of the callbacks asked.

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/r_node.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs each test in its own temporary directory, because the journal is read under the relative
// name zem.jou and one test's lines must not reach another's counts. The fixture owns the
// dimension records; tests only borrow the pointers.
class dimensions : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = fs::current_path();
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char name[] = "dimensions-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = home_ / name;
        fs::current_path(dir_);
        system_ = SOLVnewdimsys();
    }
    void TearDown() override
    {
        // The system is deleted before the records, so no record disappears while a node made from
        // it may still exist.
        SOLVdeletedimsys(system_);
        for (dimension* r : records_)
            SOLVdeleteDim(r);
        // Step out of the directory before removing it. The error_code overload keeps a failed
        // removal from throwing out of TearDown.
        fs::current_path(home_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    dimension* value_record(ZEM_d_type type, double value)
    {
        // The record is stored before it is handed out, so one that SOLVadd_d or SOLVadd_r refuses
        // is still freed in TearDown.
        records_.push_back(SOLVnewDimension(type, value));
        return records_.back();
    }
    dimension* logical_record(ZEM_d_type type)
    {
        records_.push_back(SOLVnewLogical(type));
        return records_.back();
    }
    static int count_lines(const std::string& word)
    {
        // Opens the file anew on each call, so a test can count at several stages. A line counts
        // once however often it holds the word, and a missing file gives 0.
        std::ifstream in("zem.jou");
        int n = 0;
        for (std::string l; std::getline(in, l);)
            n += l.find(word) != std::string::npos;
        return n;
    }

    dimension_system* system_ = nullptr;
    std::vector<dimension*> records_;
    fs::path home_, dir_;
};

TEST_F(dimensions, added_nodes_are_unknown_before_evaluation_and_listed)
{
    point a(0, 0), b(3, 4);
    circle c(0, 0, 10);
    g_node* ga = SOLVadd_g(system_, &a);
    g_node* gb = SOLVadd_g(system_, &b);
    g_node* gc = SOLVadd_g(system_, &c);
    d_node* d = SOLVadd_d(system_, value_record(ZEM_DISTANCE, -5.0), ga, gb);
    d_node* coincident = SOLVadd_d(system_, logical_record(ZEM_COINCIDENT), ga, gc);
    r_node* r = SOLVadd_r(system_, value_record(ZEM_RADIUS, -10.0), gc);
    ASSERT_TRUE(d && coincident && r);
    EXPECT_EQ(SOLVstatusD(system_, d), D_UNKNOWN);
    EXPECT_EQ(SOLVstatusD(system_, coincident), D_UNKNOWN);
    EXPECT_EQ(SOLVstatusR(system_, r), D_UNKNOWN);
    // Both checks hold although the values are negative: the points lie 5 apart (3, 4, 5) against
    // -5.0, and the circle's radius is 10 against -10.0.
    EXPECT_EQ(d->check_satisfied(0, 0), 1);
    EXPECT_EQ(r->check_satisfied(0, 0), 1);
    // ga carries the distance and the coincidence, gc only the coincidence. The radius is counted
    // apart, in gc's second_incidence.
    EXPECT_EQ(ga->incidence->active_count, 2);
    EXPECT_EQ(gc->incidence->active_count, 1);
    EXPECT_EQ(gc->second_incidence->active_count, 1);

    d_node* listed[3] = {nullptr, nullptr, nullptr};
    EXPECT_EQ(SOLVlistD(system_, listed, 3), 2);
    EXPECT_EQ(listed[0], coincident);  // newest first
    EXPECT_EQ(listed[1], d);
    // The return value is the total, not the number written, so a caller can compare it with the
    // capacity to see whether the list was cut short.
    EXPECT_EQ(SOLVlistD(system_, listed, 1), 2);  // counted beyond the capacity
    r_node* radii[1] = {nullptr};
    EXPECT_EQ(SOLVlistR(system_, radii, 1), 1);
    EXPECT_EQ(radii[0], r);

    // Erasing the distance takes ga from 2 to 1, leaving the coincidence, and gb from 1 to 0 with
    // an empty list.
    SOLVeraseD(system_, d);
    EXPECT_EQ(SOLVlistD(system_, listed, 3), 1);
    EXPECT_EQ(ga->incidence->active_count, 1);
    EXPECT_EQ(gb->incidence->active_count, 0);
    EXPECT_EQ(gb->incidence->first(), nullptr);
    SOLVeraseR(system_, r);
    EXPECT_EQ(SOLVlistR(system_, radii, 1), 0);
    EXPECT_EQ(gc->second_incidence->first(), nullptr);
}

TEST_F(dimensions, refused_additions_answer_null)
{
    point a(0, 0), b(1, 0);
    g_node* ga = SOLVadd_g(system_, &a);
    g_node* gb = SOLVadd_g(system_, &b);
    // Refused in turn: the same node at both ends, no record, and a missing second node.
    EXPECT_EQ(SOLVadd_d(system_, value_record(ZEM_DISTANCE, 1.0), ga, ga), nullptr);
    EXPECT_EQ(SOLVadd_d(system_, nullptr, ga, gb), nullptr);
    EXPECT_EQ(SOLVadd_d(system_, value_record(ZEM_DISTANCE, 1.0), ga, nullptr), nullptr);
    // A radius on a point and a parallel between points do not apply.
    EXPECT_EQ(SOLVadd_r(system_, value_record(ZEM_RADIUS, 1.0), ga), nullptr);
    EXPECT_EQ(SOLVadd_d(system_, logical_record(ZEM_PARALLEL), ga, gb), nullptr);
    // A null array with capacity 0 asks for the count alone; zero shows that the refusals left no
    // node behind.
    EXPECT_EQ(SOLVlistD(system_, nullptr, 0), 0);
    EXPECT_EQ(SOLVlistR(system_, nullptr, 0), 0);
}

TEST_F(dimensions, a_logical_constraint_does_not_ask_for_a_value)
{
    line l1(0, 0, 1, 0), l2(0, 1, 1, 0);
    circle c1(0, 0, 1), c2(5, 0, 1);
    g_node* g1 = SOLVadd_g(system_, &l1);
    g_node* g2 = SOLVadd_g(system_, &l2);
    g_node* g3 = SOLVadd_g(system_, &c1);
    g_node* g4 = SOLVadd_g(system_, &c2);
    // Journalling starts after the geometries are added, so the counts below cover only what the
    // constraints ask.
    ASSERT_EQ(SOLVjournal(system_), 1);
    d_node* parallel = SOLVadd_d(system_, logical_record(ZEM_PARALLEL), g1, g2);
    ASSERT_NE(parallel, nullptr);
    // Both lines have direction (1, 0), so the constraint holds. The check runs before the
    // counting, which therefore shows that neither adding nor checking a parallel reads a value.
    EXPECT_EQ(parallel->check_satisfied(0, 0), 1);
    EXPECT_EQ(count_lines("ZEM_dimension_type("), 1);
    EXPECT_EQ(count_lines("ZEM_dimension_value("), 0);
    // A distance between circles reads its value for its configuration.
    ASSERT_NE(SOLVadd_d(system_, value_record(ZEM_DISTANCE, 3.0), g3, g4), nullptr);
    // The count was 0 just before, so every value line found here stems from this second addition.
    // Only a minimum is required, not a fixed number of readings.
    EXPECT_GE(count_lines("ZEM_dimension_value("), 1);
}

TEST_F(dimensions, erasing_a_geometry_erases_its_dimensions)
{
    point a(0, 0), b(1, 0), c(2, 0);
    g_node* ga = SOLVadd_g(system_, &a);
    g_node* gb = SOLVadd_g(system_, &b);
    g_node* gc = SOLVadd_g(system_, &c);
    ASSERT_NE(SOLVadd_d(system_, value_record(ZEM_DISTANCE, 1.0), ga, gb), nullptr);
    ASSERT_NE(SOLVadd_d(system_, value_record(ZEM_DISTANCE, 1.0), gb, gc), nullptr);
    // gb is the shared end of both distances, so erasing it must take the list from 2 to 0 and
    // also unhook each distance from the surviving neighbour, ga or gc.
    SOLVeraseG(system_, gb);
    EXPECT_EQ(SOLVlistD(system_, nullptr, 0), 0);
    EXPECT_EQ(ga->incidence->active_count, 0);
    EXPECT_EQ(gc->incidence->active_count, 0);
}

}  // namespace
