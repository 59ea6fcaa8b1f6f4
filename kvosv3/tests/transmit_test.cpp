// The debug transmit file, written through amDimSys::debug_xmit: its exact
// header lines, the records of geometries, constraints and sets, the tags
// they cite, and files that cannot be written.

#include "test_application.h"

#include "interface/amDimSys.h"
#include "interface/callbacks3.h"
#include "interface/dimension_system3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(const char* file)
{
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

std::string text_of(const char* file)
{
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The records of a file: each "CLASS" line starts one and holds its lines up
// to the next separator.
struct xmit_record {
    std::string kind;
    int tag;
    std::vector<std::string> lines;
    std::string value(const std::string& key) const
    {
        for (const std::string& l : lines)
            if (l.rfind(key + " ", 0) == 0)
                return l.substr(key.size() + 1);
        return "";
    }
    bool has(const std::string& key) const { return !value(key).empty(); }
};

std::vector<xmit_record> records_of(const std::vector<std::string>& lines)
{
    std::vector<xmit_record> out;
    for (const std::string& l : lines) {
        if (l.rfind("CLASS ", 0) == 0) {
            std::istringstream s(l.substr(6));
            xmit_record r;
            s >> r.kind >> r.tag;
            if (r.kind != "DISPLAY_LIST")
                out.push_back(r);
            continue;
        }
        if (l == "# ")
            continue;
        if (!out.empty())
            out.back().lines.push_back(l);
    }
    return out;
}

// Every tag a record cites ("... TAG n" and the member tags) with the line.
std::vector<std::pair<int, std::string>> cited_tags(const std::vector<std::string>& lines)
{
    std::vector<std::pair<int, std::string>> out;
    bool members = false;
    for (const std::string& l : lines) {
        const auto at = l.find(" TAG ");
        if (at != std::string::npos && l.rfind("MEMBER TAGS", 0) != 0) {
            out.push_back({std::stoi(l.substr(at + 5)), l});
            members = false;
            continue;
        }
        if (l.rfind("MEMBER TAGS ", 0) == 0) {
            members = true;
            std::istringstream s(l.substr(12));
            for (int t; s >> t;)
                out.push_back({t, l});
            continue;
        }
        if (members && !l.empty() && std::isdigit(static_cast<unsigned char>(l[0]))) {
            std::istringstream s(l);
            for (int t; s >> t;)
                out.push_back({t, l});
            continue;
        }
        members = false;
    }
    return out;
}

class Transmit3 : public ::testing::Test {
protected:
    void SetUp() override { reset_zem3_callbacks(); }
    void TearDown() override { std::remove("t.xmt"); }
};

TEST_F(Transmit3, TheHeaderAndAPointLineAndDistance)
{
    amDimSys sys;
    amCLine l(mgPoint_c(1, 2, 3), mgUnitVector_c(0, 0, 1));
    amCPoint p(mgPoint_c(4, 5, 6));
    l.addToZem(&sys);  // the list is newest first: the point comes first
    p.addToZem(&sys);
    amDistanceDim d(2.5, &p, &l, &sys);
    d.setHalfSpace(1);
    amParallel par(&l, &l, &sys);  // refused: the same geometry twice
    ASSERT_EQ(sys.debug_xmit("t.xmt"), 1);
    const std::vector<std::string> lines = lines_of("t.xmt");
    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(lines[0].rfind("# ", 0), 0u);
    const std::vector<std::string> head = {
        "# 3D ZEM-P3.  For version and resolution see below. ", "# ", "CLASS DISPLAY_LIST 0 ", "3D_DATA 1 ",
        "P3_DATA 1 ", "ZEM3_VERSION 175 ", "RES_LINEAR 1e-08 ", "RES_SIZE 999.9999999999999 ",
        "SUB_VERSION 175j ", "DEBUG_XMIT 200 ", "# "};
    for (size_t i = 0; i < head.size(); ++i)
        EXPECT_EQ(lines[i + 1], head[i]) << i;
    for (const std::string& l2 : lines)
        EXPECT_EQ(l2.back(), ' ') << l2;
    EXPECT_EQ(lines.back(), "# end of data ");

    // Members of the default set (out of the list while the file is written)
    // carry no set list number.
    const std::vector<std::string> point = {"CLASS POINT 1 ", "FVALUE 4 5 6 ", "# ", "CLASS VERTEX 2 ",
                                            "POSITION 1 ", "VISIBLE 2 ", "FIXED 0 ", "FDEBUG_INT 1 ",
                                            "FDEBUG_CREATION_NUMBER 3 ", "FMY_POINT TAG 1 ", "# "};
    for (size_t i = 0; i < point.size(); ++i)
        EXPECT_EQ(lines[12 + i], point[i]) << i;
    const std::vector<xmit_record> records = records_of(lines);
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[1].value("FMY_POINT TAG"), "1 ");
    EXPECT_EQ(records[2].kind, "LINE");
    EXPECT_EQ(records[2].tag, 3);
    EXPECT_EQ(records[2].value("FBASE_POINT"), "1 2 3 ");
    EXPECT_EQ(records[2].value("FDIRECTION"), "0 0 1 ");
    EXPECT_EQ(records[3].kind, "BOUNDED_LINE");
    EXPECT_EQ(records[3].value("FMY_LINE TAG"), "3 ");
    // The distance: a help-point-free dimension between two grounded ends.
    EXPECT_EQ(records[4].kind, "POINT");  // its centre point
    EXPECT_EQ(records[4].tag, 5);
    EXPECT_EQ(records[5].kind, "ZEM_IDIMENSION");
    EXPECT_EQ(records[5].value("TYPE"), "0 ");
    EXPECT_EQ(records[5].value("VALUE"), "2.5 ");
    const xmit_record& dim = records[6];
    EXPECT_EQ(dim.kind, "DIMENSION");
    EXPECT_EQ(dim.value("FEND_1 TAG"), "2 ");
    EXPECT_EQ(dim.value("FEND_2 TAG"), "4 ");
    EXPECT_EQ(dim.value("VISIBLE"), "-2 ");
    EXPECT_EQ(dim.value("FHALF_SPACE"), "0 ");  // half spaces belong to planes
    EXPECT_EQ(dim.value("FCENTRE TAG"), "5 ");
    EXPECT_EQ(dim.value("CIR_CENTRE"), "-1 ");
    EXPECT_FALSE(dim.has("FOOT1 TAG"));
    EXPECT_FALSE(dim.has("FOOT2 TAG"));
    EXPECT_EQ(dim.value("DISPLAY_VEC"), "0 0 1 ");
    EXPECT_EQ(dim.value("FDEBUG_INT"), "1 ");
    // The centre: the means of the nearest points in the frame about (0, 0, 1).
    // The line runs along the frame's normal, so both nearest points are the
    // point's image: its distance from the axis, 0 as third value.
    std::istringstream centre(records[4].value("FVALUE"));
    double cx = 0, cy = 0, cz = 1;
    centre >> cx >> cy >> cz;
    EXPECT_NEAR(std::hypot(cx, cy), std::hypot(4.0, 5.0), 1e-12);
    EXPECT_EQ(cz, 0.0);
}

TEST_F(Transmit3, TheHalfSpaceCodeOfTwoEnds)
{
    amDimSys sys;
    amCPlane a(mgPoint_c(0, 0, 0), mgUnitVector_c(0, 0, 1)), b(mgPoint_c(0, 0, 5), mgUnitVector_c(0, 0, 1));
    amCPoint p(mgPoint_c(0, 0, 2));
    for (amCGeometry* g : std::vector<amCGeometry*>{&a, &b, &p})
        g->addToZem(&sys);
    struct row {
        const char* name;
        amCGeometry* first;
        amCGeometry* second;
        int half;
        const char* code;
    };
    // The wrapper answers a constraint's half space for its first geometry,
    // and for its second when the first is no plane; only planes ask.
    const row rows[] = {
        {"plane, plane positive", &a, &b, 1, "1 "},
        {"plane, plane negative", &a, &b, 0, "2 "},
        {"plane, plane not specified", &a, &b, 2, "0 "},
        {"point, plane positive", &p, &b, 1, "3 "},
        {"point, plane negative", &p, &b, 0, "4 "},
        {"plane, point negative", &b, &p, 0, "2 "},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        amDistanceDim d(1.0, r.first, r.second, &sys);
        d.setHalfSpace(r.half);
        ASSERT_EQ(sys.debug_xmit("t.xmt"), 1);
        const xmit_record* dim = nullptr;
        const std::vector<xmit_record> records = records_of(lines_of("t.xmt"));
        for (const xmit_record& x : records)
            if (x.kind == "DIMENSION")
                dim = &x;
        ASSERT_NE(dim, nullptr);
        EXPECT_EQ(dim->value("FHALF_SPACE"), r.code);
    }
}

TEST_F(Transmit3, LogicalConstraintsSetsAndWritingTwice)
{
    amDimSys sys;
    amCPlane a(mgPoint_c(0, 0, 0), mgUnitVector_c(0, 0, 1)), b(mgPoint_c(0, 0, 5), mgUnitVector_c(0, 0, 1));
    a.addToZem(&sys);
    b.addToZem(&sys);
    amCSet set(&sys);
    std::vector<std::unique_ptr<amCPoint>> members;
    for (int i = 0; i < 9; ++i) {
        members.push_back(std::make_unique<amCPoint>(mgPoint_c(i, 0, 0)));
        members.back()->addToZem(&sys);
        ASSERT_EQ(set.add(members.back().get()), 1);
    }
    amParallel parallel(&a, &b, &sys);
    ASSERT_NE(parallel.zemDim(), nullptr);
    ASSERT_EQ(sys.debug_xmit("t.xmt"), 1);
    const std::string first = text_of("t.xmt");
    ASSERT_EQ(sys.debug_xmit("t.xmt"), 1);
    EXPECT_EQ(text_of("t.xmt"), first);

    const std::vector<std::string> lines = lines_of("t.xmt");
    const std::vector<xmit_record> records = records_of(lines);
    const xmit_record* constraint = nullptr;
    const xmit_record* set_record = nullptr;
    for (const xmit_record& r : records) {
        if (r.kind == "CONSTRAINT")
            constraint = &r;
        if (r.kind == "SET")
            set_record = &r;
    }
    ASSERT_TRUE(constraint && set_record);
    EXPECT_EQ(constraint->value("VISIBLE"), "0 ");
    EXPECT_FALSE(constraint->has("FHALF_SPACE"));
    EXPECT_FALSE(constraint->has("CIR_CENTRE"));
    // Nine members: a line of eight tags after the prefix, then one of one.
    size_t at = 0;
    while (at < lines.size() && lines[at].rfind("MEMBER TAGS ", 0) != 0)
        ++at;
    ASSERT_LT(at + 1, lines.size());
    std::istringstream first_line(lines[at].substr(12)), second_line(lines[at + 1]);
    std::vector<int> tags;
    for (int t; first_line >> t;)
        tags.push_back(t);
    EXPECT_EQ(tags.size(), 8u);
    int ninth = 0;
    EXPECT_TRUE(bool(second_line >> ninth));
    EXPECT_GT(ninth, 0);
    EXPECT_EQ(lines[at].substr(lines[at].size() - 2), "  ");  // "%d " then the text form's blank
    EXPECT_EQ(lines[at + 2], "FDOF 1 ");
    EXPECT_EQ(set_record->value("FIXED"), "0 ");
}

TEST_F(Transmit3, EveryCitedTagIsAWrittenRecord)
{
    // A sphere (which writes no records) ahead of the point and line it is
    // joined to, and members of a set behind it.
    test_application app;
    test_geometry point{ZEM3_POINT, {1, 0, 0}}, sphere{ZEM3_SPHERE, {0, 0, 0}}, line{ZEM3_LINE, {0, 1, 0}},
        set_record{ZEM3_SET};
    test_dimension d1{ZEM3_DISTANCE, 2.0}, d2{ZEM3_DISTANCE, 1.0}, d3{ZEM3_COINCIDENT};
    ZEM3_dimension_system s;
    s.ZEM3_new_dimension_system2(nullptr, 1e-8, 1000);
    g_node* set = s.ZEM3_add_g(&set_record);
    g_node* gp = s.ZEM3_add_g(&point);
    g_node* gl = s.ZEM3_add_g(&line);
    g_node* gs = s.ZEM3_add_g(&sphere);  // newest: first in the list
    s.ZEM3_move_to_set(gp, set);
    s.ZEM3_move_to_set(gs, set);
    ASSERT_NE(s.ZEM3_add_d(&d1, gs, gp), nullptr);
    ASSERT_NE(s.ZEM3_add_d(&d2, gp, gl), nullptr);
    ASSERT_NE(s.ZEM3_add_d(&d3, gl, gs), nullptr);
    ASSERT_EQ(s.ZEM3_debug_xmit("t.xmt"), 1);
    const std::vector<std::string> lines = lines_of("t.xmt");
    std::set<int> written;
    for (const xmit_record& r : records_of(lines))
        written.insert(r.tag);
    const auto cited = cited_tags(lines);
    EXPECT_GE(cited.size(), 8u);
    for (const auto& c : cited)
        if (c.first != 0) {
            EXPECT_EQ(written.count(c.first), 1u) << c.second;
        }
    // The sphere (newest, first in the list) writes only a separator: the
    // line takes tags 1 and 2, the point 3 and 4, and the point is cited by
    // the tag of its second record.
    const std::vector<xmit_record> records = records_of(lines);
    ASSERT_GE(records.size(), 4u);
    EXPECT_EQ(records[0].kind, "LINE");
    EXPECT_EQ(records[0].tag, 1);
    EXPECT_EQ(records[2].kind, "POINT");
    EXPECT_EQ(records[2].tag, 3);
    EXPECT_EQ(records[3].value("FMY_POINT TAG"), "3 ");
    bool point_cited = false;
    for (const xmit_record& r : records)
        if (r.kind == "DIMENSION" && (r.value("FEND_1 TAG") == "4 " || r.value("FEND_2 TAG") == "4 "))
            point_cited = true;
    EXPECT_TRUE(point_cited);
    s.ZEM3_delete_dimension_system();
}

TEST_F(Transmit3, FilesThatCannotBeWrittenAnswerZero)
{
    amDimSys sys;
    amCPoint p(mgPoint_c(0, 0, 0));
    p.addToZem(&sys);
    EXPECT_EQ(sys.debug_xmit(nullptr), 0);
    EXPECT_EQ(sys.debug_xmit("no-such-folder/t.xmt"), 0);
    if (std::FILE* probe = std::fopen("/dev/full", "w"))
        std::fclose(probe);
    else
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(sys.debug_xmit("/dev/full"), 0);
    // The system is as it was: its default set is back in its list.
    EXPECT_EQ(sys.zemSystem()->ZEM3_list_g_nodes(nullptr, 0), 1);
    ASSERT_EQ(sys.debug_xmit("t.xmt"), 1);
}

}  // namespace
