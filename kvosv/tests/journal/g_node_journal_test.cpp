// Geometry nodes through the SOLV exports: numbering, fixing reported in the
// journal, statuses and listing.

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/node_geometry.h"
#include "model/system_core.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs each test in a temporary folder of its own, because the journal has the fixed name
// "zem.jou" and matching() counts lines over the whole file. SetUp changes into the folder before
// the test creates a system, and TearDown returns to the old folder before deleting it.
class g_nodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = fs::current_path();
        char name[] = "g-node-XXXXXX";
        // mkdtemp replaces the X characters in place, so name has to be a writable array;
        // afterwards it holds the real folder name.
        ASSERT_NE(mkdtemp(name), nullptr);
        // Joining with the old current path makes dir_ absolute, so it still names the folder
        // after TearDown has changed back.
        dir_ = home_ / name;
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        fs::current_path(home_);
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Rereads the file from its start at each call, so counts are cumulative: in the fix test the
    // second query gives 2 reports, the old one and the new one. If the file is absent, the result
    // is empty.
    static std::vector<std::string> matching(const std::string& word)
    {
        std::vector<std::string> out;
        std::ifstream in("zem.jou");
        for (std::string l; std::getline(in, l);)
            if (l.find(word) != std::string::npos)
                out.push_back(l);
        return out;
    }
    fs::path home_, dir_;
};

TEST_F(g_nodes, numbered_in_creation_order_and_listed)
{
    dimension_system* system = SOLVnewdimsys();
    point a(0, 0), b(1, 0);
    circle c(0, 0, 1);
    g_node* n1 = SOLVadd_g(system, &a);
    g_node* n2 = SOLVadd_g(system, &b);
    g_node* n3 = SOLVadd_g(system, &c);
    ASSERT_TRUE(n1 && n2 && n3);
    EXPECT_EQ(n1->sort_key(), 1);
    EXPECT_EQ(n2->sort_key(), 2);
    EXPECT_EQ(n3->sort_key(), 3);
    EXPECT_EQ(n3->freedoms, 3);
    // An internal node takes no number.
    g_node internal(nullptr, &system->core()->geometry_list, geometry_type_none);
    EXPECT_EQ(internal.sort_key(), 0);
    // The node lives on the stack and was made on the system's own list, so it is taken out before
    // the listing; the 3 expected below are the added nodes alone.
    internal.unlink();
    g_node* listed[2] = {nullptr, nullptr};
    EXPECT_EQ(SOLVlistG(system, listed, 2), 3);  // counted beyond the capacity
    EXPECT_EQ(listed[0], n3);                    // newest first
    EXPECT_EQ(SOLVlistG(system, nullptr, 0), 0);  // a null array is refused
    EXPECT_EQ(SOLVstatusG(system, n1), G_UNKNOWN);
    SOLVdeletedimsys(system);
}

TEST_F(g_nodes, fix_reports_the_status_change_and_toggles_back)
{
    dimension_system* system = SOLVnewdimsys();
    point a(0, 0);
    g_node* n = SOLVadd_g(system, &a);
    ASSERT_EQ(SOLVjournal(system), 1);
    SOLVfix(system, n);
    EXPECT_EQ(SOLVstatusG(system, n), G_FIXED);
    SOLVfix(system, n);  // already fixed: ignored
    std::vector<std::string> reports = matching("ZEM_g_status(");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("G_UNKNOWN G_FIXED"), std::string::npos) << reports[0];
    system->fix(n);  // the internal API toggles
    EXPECT_EQ(n->fixing, FIXING_FREE);
    // Status 12 is the last step of the scale tabulated in
    // status_scale_precedence_and_members_array, where it reads as G_UNKNOWN.
    EXPECT_EQ(n->status, 12);
    EXPECT_EQ(SOLVstatusG(system, n), G_UNKNOWN);
    reports = matching("ZEM_g_status(");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find("G_FIXED G_UNKNOWN"), std::string::npos) << reports[1];
    EXPECT_TRUE(matching("ZEM_new_underdefined_status(").empty());
    SOLVdeletedimsys(system);
}

TEST_F(g_nodes, freeze_and_effective_fixing_of_members)
{
    dimension_system* system = SOLVnewdimsys();
    point a(0, 0);
    g_node* n = SOLVadd_g(system, &a);
    system->freeze(n);
    EXPECT_EQ(SOLVstatusG(system, n), G_FROZEN);
    g_node_list& top = system->core()->geometry_list;
    g_node set(nullptr, &top, 5);
    // A list built on a node makes that node the owner of its members: the member finds set as its
    // owner and reaches the system core through it.
    member_list members(&set);
    g_node member(nullptr, &members, 0);
    EXPECT_EQ(member.owner_node(), &set);
    EXPECT_EQ(member.system(), system->core());
    // The owner's fixing can override the member's. A frozen member of a free owner counts as free
    // and a free member of a frozen owner as frozen, while a fixed member stays fixed under a free
    // owner.
    struct {
        int own, owner, expected;
    } cases[] = {{FIXING_FROZEN, FIXING_FREE, FIXING_FREE}, {FIXING_FREE, FIXING_FROZEN, FIXING_FROZEN},
                 {FIXING_FIXED, FIXING_FREE, FIXING_FIXED}, {FIXING_FROZEN, FIXING_FIXED, FIXING_FROZEN}};
    for (auto c : cases) {
        member.fixing = c.own;
        set.fixing = c.owner;
        EXPECT_EQ(member.effective_fixing(), c.expected) << c.own << " " << c.owner;
    }
    // Both nodes are stack objects, so they leave their lists, member before owner, while the
    // system still exists.
    member.unlink();
    set.unlink();
    SOLVdeletedimsys(system);
}

TEST_F(g_nodes, status_scale_precedence_and_members_array)
{
    dimension_system* system = SOLVnewdimsys();
    point a(0, 0);
    g_node* n = SOLVadd_g(system, &a);
    // The index is the internal status, the entry what g_status() answers: 5 gives
    // G_NOT_CONSISTENT, while its neighbours 4 and 6 both give G_NOT_CHANGED.
    const int expected[13] = {G_NON_ALGEBRAIC, G_OVER_DEFINED, G_OVER_DEFINED, G_OVER_DEFINED, G_NOT_CHANGED,
                              G_NOT_CONSISTENT, G_NOT_CHANGED, G_WELL_DEFINED, G_WELL_DEFINED, G_UNDER_DEFINED,
                              G_UNKNOWN, G_UNKNOWN, G_UNKNOWN};
    for (int s = 0; s < 13; ++s) {
        n->status = s;
        EXPECT_EQ(n->g_status(), expected[s]) << s;
    }
    // combine_status merges by precedence, not by last call: G_WELL_DEFINED leaves G_UNDER_DEFINED
    // standing, but G_OVER_DEFINED replaces it.
    n->reported_status = G_UNDER_DEFINED;
    n->combine_status(G_WELL_DEFINED);
    EXPECT_EQ(n->reported_status, G_UNDER_DEFINED);
    n->combine_status(G_OVER_DEFINED);
    EXPECT_EQ(n->reported_status, G_OVER_DEFINED);
    // The answer tells whether the offered value lies below the present one: from 7, 9 answers 0
    // and 5 answers 1.
    n->status = 7;
    EXPECT_EQ(n->lower_status(9), 0);
    EXPECT_EQ(n->lower_status(5), 1);
    EXPECT_EQ(n->flip_solve_mark(), -1);  // 0 and -1 exchange
    n->solve_mark = 1;
    EXPECT_EQ(n->flip_solve_mark(), 2);
    EXPECT_EQ(n->flip_solve_mark(), 1);
    g_node* other = SOLVadd_g(system, &a);
    // A new member goes to the front, hence n at index 0 after being added second. A node may be
    // its own member, and removing the last member leaves a null array.
    n->add_member(other);
    n->add_member(n);
    EXPECT_EQ(n->member_count(), 2);
    EXPECT_EQ(n->members[0], n);
    n->remove_member(n);
    n->remove_member(other);
    EXPECT_EQ(n->members, nullptr);
    SOLVdeletedimsys(system);
}

}  // namespace

namespace {

TEST_F(g_nodes, caching_decides_when_the_application_is_asked)
{
    for (int caching = 0; caching < 2; ++caching) {
        dimension_system* system = SOLVnewdimsys();
        // The option is set before the circle is added, since the cached read happens while the
        // node is being made.
        system->set_option(caching ? ZEM_OP_CACHE_FRUSTUM_ON : ZEM_OP_CACHE_FRUSTUM_OFF);
        circle c(0, 0, 1);
        ASSERT_EQ(SOLVjournal(system), 1);
        g_node* n = SOLVadd_g(system, &c);
        ASSERT_NE(n, nullptr);
        // Cached: the circle is read once when the node is made; not cached: it is
        // asked at every read, and adding asks nothing but the type.
        EXPECT_EQ(matching("ZEM_circle_center(").size(), caching ? 1u : 0u);
        EXPECT_EQ(matching("ZEM_circle_radius(").size(), caching ? 1u : 0u);
        EXPECT_EQ(matching("ZEM_g_identify(").size(), 1u);
        // SOLVjournal toggles, so this second call switches the journal off; with the file removed
        // below, the next round counts only its own lines.
        SOLVjournal(system);
        SOLVdeletedimsys(system);
        std::remove("zem.jou");
    }
}

}  // namespace
