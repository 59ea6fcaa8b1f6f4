// The debug transmit file "zemdebug.xmt" through SOLVxmit and debug_xmit:
// header, geometry, dimension, variable and equation records, equation
// texts, repeatability and refused files.

#include "tests/test_d_node.h"
#include "interface/callbacks.h"
#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "gcCurve_w.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/e_node.h"
#include "model/g_node.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "model/v_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits the file at its newlines and keeps trailing blanks, which is why most expected lines in
// the tests end in a blank. A file that cannot be opened gives an empty vector, so a test has to
// check a size or an index before it reads a line.
std::vector<std::string> lines_of(const char* name)
{
    std::vector<std::string> out;
    std::ifstream in(name);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Gives the file as one string, newlines included, so that two runs can be compared whole. A file
// that cannot be opened gives an empty string.
std::string text_of(const char* name)
{
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Compares whole lines: "VALUE 3 " is not found inside a line such as "FVALUE 3 4 ", and the
// trailing blank has to be part of the text searched for.
int count_of(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Stands in for the application's equation record. type() answers whatever kind the test passed
// in, so one class serves linear, non-linear and inequality records.
class test_equation : public equation {
public:
    explicit test_equation(int type_) : equation(nullptr, nullptr), kind(type_) {}
    int type() const override { return kind; }
    int kind;
};

// Gives each test a new system. TearDown deletes whatever system points to at that time, so a test
// that deletes the system itself must put a new one in its place.
class transmit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The output name is the same in every run and TearDown leaves the file behind. Removing
        // it first keeps a test from reading the lines of an earlier one.
        std::remove("zemdebug.xmt");
        system = SOLVnewdimsys();
        core = system->core();
    }
    void TearDown() override
    {
        SOLVdeletedimsys(system);
        // Tests put their own functions into the shared callback table. Without the reset, a
        // constant or a bound from one test would show up in the equation texts of the next.
        reset_zem_callbacks();
    }
    dimension_system* system = nullptr;
    system_core* core = nullptr;
};

TEST_F(transmit, an_empty_system_writes_thirteen_lines)
{
    ASSERT_EQ(SOLVxmit(system), 1);
    std::vector<std::string> lines = lines_of("zemdebug.xmt");
    ASSERT_EQ(lines.size(), 13u);
    // Only the first character is compared, so the rest of the opening comment line is left open.
    // The size check above makes the fixed indices valid.
    EXPECT_EQ(lines[0].substr(0, 1), "#");
    // The header prints 17 significant digits, the records below 16. The same size value therefore
    // reads 9.9999999999999989e+02 here and 999.9999999999999 in the RES_SIZE line.
    EXPECT_EQ(lines[1], "# ZEM version 331 res_linear    1.0000000000000000e-08 res_size    9.9999999999999989e+02 "
                        "sub_version 331r ");
    const std::vector<std::string> rest = {"# ",
                                           "CLASS DISPLAY_LIST 0 ",
                                           "ZEM_VERSION 331r ",
                                           "RES_LINEAR 1e-08 ",
                                           "RES_SIZE 999.9999999999999 ",  // 1e-8 / 1e-11 in doubles
                                           "FCACHEING 1 ",
                                           "FANALYSE_UNSOLVED 1 ",
                                           "FANALYSE_OVERDEFINED 1 ",
                                           "FSOLVE_NON_ALGEBRAIC 0 ",
                                           "# ",
                                           "# end of data "};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), rest);
}

TEST_F(transmit, files_that_cannot_be_written_answer_0)
{
    EXPECT_EQ(system->debug_xmit("no-such-folder/zemdebug.xmt", 10), 0);
    // Every write fails on a full device.
    std::ifstream full("/dev/full");
    // The device does not exist on every platform; where it cannot be opened the check is skipped.
    // It covers a file that opens well but fails on writing, unlike the missing folder above,
    // where the opening itself fails.
    if (full.good()) {
        EXPECT_EQ(system->debug_xmit("/dev/full", 10), 0);
    }
    // No samples: the file keeps its two comment lines.
    EXPECT_EQ(system->debug_xmit("zemdebug.xmt", 0), 0);
    // The answer 0 does not mean that no file was made: a caller has to go by the return value,
    // not by the presence of the file.
    EXPECT_EQ(lines_of("zemdebug.xmt").size(), 2u);
}

// Holds the geometry and records whose addresses build() hands to the system, so it has to stay
// alive while the system is transmitted. The distance value 2 agrees with the geometry: the point
// (1, 2) lies 2 above the line through the origin along (1, 0).
struct sketch {
    point p{1, 2};
    line l{0, 0, 1, 0};
    circle c{3, 4, 1.5};
    dimension* distance = SOLVnewDimension(ZEM_DISTANCE, 2.0);
    double x = 0.5;
    test_equation inequality{ZEM_INEQUALITY};
    ~sketch() { SOLVdeleteDim(distance); }
};

// The order of the calls fixes the expected file. Lists are written newest first, so adding one
// more geometry here would shift the tags and positions that the sketch test compares.
void build(dimension_system* system, sketch& s)
{
    g_node* point_node = SOLVadd_g(system, &s.p);
    g_node* line_node = SOLVadd_g(system, &s.l);
    SOLVadd_g(system, &s.c);
    make_test_d_node(&system->core()->d_node_list, point_node, line_node, ZEM_DISTANCE, s.distance);
    v_node* v = system->add_v(&s.x);
    // The constant 1 and the coefficient 2 added next make the equation that is written as
    // 2*v1+1=0.
    e_node* e = SOLVadd_e(system, 1.0);
    SOLVadd_v_to_e(system, 2.0, e, v);
    // This equation is made from a record, and its coefficient is passed by pointer, through
    // another overload than the plain equation above uses.
    e_node* q = SOLVadd_e(system, &s.inequality);
    double one = 1.0;
    SOLVadd_v_to_e(system, &one, q, v);
}

TEST_F(transmit, a_small_sketch_writes_its_records)
{
    sketch s;
    build(system, s);
    ASSERT_EQ(SOLVxmit(system), 1);
    std::vector<std::string> lines = lines_of("zemdebug.xmt");
    // The geometry list holds the newest node first: variable, circle, line, point.
    auto at = [&](const std::string& line) {
        // Answers the index of the first line equal to the text, or -1. The ASSERT_GE after each
        // search is needed, because the offsets added to -1 would read the wrong lines.
        auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
    };
    int v = at("CLASS POINT 1 ");
    ASSERT_GE(v, 0);
    // The variable's point is at height 128, and the equation texts below are expected at 122 and
    // 116, so each text stands 6 lower than the one before.
    EXPECT_EQ(lines[v + 1], "FVALUE 100 128 ");
    EXPECT_EQ(lines[v + 3], "CLASS VARIABLE 2 ");
    EXPECT_EQ(lines[v + 4], "POSITION 1 ");
    EXPECT_EQ(lines[v + 7], "FNAME v1 ");
    EXPECT_EQ(lines[v + 8], "FPOINT TAG 1 ");
    EXPECT_EQ(lines[v + 9], "FVALUE 0.5 ");
    EXPECT_EQ(lines[v + 10], "FDEBUG_INT 1 ");
    int c = at("CLASS CIRCLE 3 ");
    ASSERT_GE(c, 0);
    EXPECT_EQ(lines[c + 1], "FCENTRE 3 4 ");
    EXPECT_EQ(lines[c + 2], "FDIRECTION 1 0 ");
    EXPECT_EQ(lines[c + 3], "FRADIUS 1.5 ");
    EXPECT_EQ(lines[c + 5], "CLASS ARC 4 ");
    EXPECT_EQ(lines[c + 9], "FIXED 0 ");
    EXPECT_EQ(lines[c + 10], "FCIRCLE TAG 3 ");
    int l = at("CLASS LINE 5 ");
    ASSERT_GE(l, 0);
    EXPECT_EQ(lines[l + 1], "FBASE_POINT 0 0 ");
    EXPECT_EQ(lines[l + 2], "FDIRECTION 1 0 ");
    EXPECT_EQ(lines[l + 4], "CLASS BOUNDED_LINE 6 ");
    int p = at("CLASS POINT 7 ");
    ASSERT_GE(p, 0);
    EXPECT_EQ(lines[p + 1], "FVALUE 1 2 ");
    EXPECT_EQ(lines[p + 3], "CLASS VERTEX 8 ");
    EXPECT_EQ(lines[p + 4], "POSITION 4 ");
    EXPECT_EQ(lines[p + 8], "FMY_POINT TAG 7 ");
    // POSITION runs on across the lists while FDEBUG_INT starts again in each: the point is fourth
    // in both, but the distance has position 5 and number 1, and the equation position 8 and
    // number 2.
    EXPECT_EQ(lines[p + 9], "FDEBUG_INT 4 ");
    // The distance: centre point between the feet (1, 2) and (1, 0), then its records.
    int centre = at("CLASS POINT 9 ");
    ASSERT_GE(centre, 0);
    EXPECT_EQ(lines[centre + 1], "FVALUE 1 1 ");
    // The tags named here belong to records already written: 8 is the point's vertex, 6 the
    // bounded line, 10 and 11 the two records just before, and 9 the centre point.
    const std::vector<std::string> dimension = {
        "CLASS ZEM_IDIMENSION 10 ", "TYPE 0 ", "VALUE 2 ", "# ", "CLASS DIMENSION_INFO 11 ", "FZEM_IDIM TAG 10 ",
        "# ", "CLASS DIMENSION 12 ", "POSITION 5 ", "VISIBLE 2 ", "PICKING_TAG 5 ", "FEND_1 TAG 8 ",
        "FEND_2 TAG 6 ", "FDIMENSION TAG 10 ", "FDIMENSION_INFO TAG 11 ", "FDEBUG_INT 1 ", "FDEBUG_H_INT1 1 ",
        "FDEBUG_H_INT2 1 ", "FCENTRE TAG 9 ", "N_ROOT 0 "};
    // Stops the test before the iterators below could run past the end. The offset 3 steps over
    // the centre point's class line, its value and the closing separator.
    ASSERT_LE(centre + 3 + dimension.size(), lines.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + centre + 3, lines.begin() + centre + 3 + dimension.size()),
              dimension);
    // The equations, newest first: the inequality without bounds, then 2*v1+1=0.
    int q = at("CLASS INEQUALITY 13 ");
    ASSERT_GE(q, 0);
    EXPECT_EQ(lines[q + 1], "POSITION 7 ");
    EXPECT_EQ(lines[q + 4], "FPOSITION 100 122 ");
    // No bound callbacks are set in this test, so the text is the bare variable, without "<=" on
    // either side.
    EXPECT_EQ(lines[q + 5], "FSTRING v1 ");
    int e = at("CLASS EQUATION 14 ");
    ASSERT_GE(e, 0);
    EXPECT_EQ(lines[e + 1], "POSITION 8 ");
    EXPECT_EQ(lines[e + 4], "FPOSITION 100 116 ");
    // A term is a coefficient followed by a tag. Here the first 2 is the coefficient and the
    // second is the tag of the variable's display record, CLASS VARIABLE 2.
    EXPECT_EQ(lines[e + 5], "TERMS 2 2 ");
    EXPECT_EQ(lines[e + 6], "FCONST 1 ");
    EXPECT_EQ(lines[e + 7], "FSTRING 2*v1+1=0 ");
    EXPECT_EQ(lines[e + 8], "FGIVEN 1 ");
    EXPECT_EQ(lines[e + 9], "FDEBUG_INT 2 ");
    EXPECT_EQ(lines.back(), "# end of data ");
    // The run resets the system and clears the ordinals it gave.
    EXPECT_EQ(core->analysis_state, 0);
    EXPECT_EQ(core->geometry_list.first()->ordinal, 0);
}

TEST_F(transmit, writing_twice_gives_the_same_file)
{
    sketch s;
    build(system, s);
    ASSERT_EQ(SOLVxmit(system), 1);
    // The text has to be read before the second call, which writes to the same name. Tags or
    // ordinals left over from the first run would show up as a difference, and the opening comment
    // line, which the empty-system test leaves open, is compared too.
    std::string first = text_of("zemdebug.xmt");
    ASSERT_EQ(SOLVxmit(system), 1);
    EXPECT_EQ(text_of("zemdebug.xmt"), first);
}

// The callback lambda captures nothing, so the value it answers has to live outside the test body.
// This also lets the test change the constant between two transmits without building the equation
// again.
double application_constant = 0.0;

TEST_F(transmit, linear_equation_texts)
{
    zem_callbacks().equation_constant_value = [](void*) { return application_constant; };
    double a = 0, b = 0, c = 0;
    // Names count from the newest variable, so the one added first ends up as v3.
    v_node* v3 = system->add_v(&a);
    v_node* v2 = system->add_v(&b);
    v_node* v1 = system->add_v(&c);  // newest: v1
    test_equation record(ZEM_LINEAR_EQUATION);
    e_node* with_record = SOLVadd_e(system, &record);
    e_node* own_zero = SOLVadd_e(system, 0.0);
    // Both equations get the same terms, so their texts can differ only in the constant. The terms
    // are written in reverse order of adding, which puts v3 first, and the coefficients 1 and -1
    // shrink to a bare sign.
    for (e_node* e : {with_record, own_zero}) {
        SOLVadd_v_to_e(system, 1.0, e, v1);
        SOLVadd_v_to_e(system, -1.0, e, v2);
        SOLVadd_v_to_e(system, 2.5, e, v3);
    }
    application_constant = -4.0;
    ASSERT_EQ(SOLVxmit(system), 1);
    std::vector<std::string> lines = lines_of("zemdebug.xmt");
    EXPECT_EQ(count_of(lines, "FSTRING 2.5*v3-v2+v1-4=0 "), 1);
    // The equation's own constant 0 is left out of the text, while the -4 from the callback brings
    // its own sign and needs no plus.
    EXPECT_EQ(count_of(lines, "FSTRING 2.5*v3-v2+v1=0 "), 1);
    application_constant = 0.0;
    ASSERT_EQ(SOLVxmit(system), 1);
    lines = lines_of("zemdebug.xmt");
    // A constant that comes from the application's record is written even when it is 0, as "+0",
    // unlike the equation's own zero. Dropping zeros in both cases would break this line.
    EXPECT_EQ(count_of(lines, "FSTRING 2.5*v3-v2+v1+0=0 "), 1);
    EXPECT_EQ(count_of(lines, "FGIVEN 2 "), 1);
    // Terms refer to the variables' display records (tags 2, 4 and 6 by array place).
    EXPECT_EQ(count_of(lines, "TERMS 2.5 6 -1 4 1 2 "), 2);
}

TEST_F(transmit, coefficients_near_one_and_long_term_lists)
{
    std::vector<double> values(6, 0.0);
    std::vector<v_node*> v;
    // The system is given the addresses of the vector's elements. The vector has its full size
    // from the start and must not grow afterwards, since that could move the values.
    for (double& x : values)
        v.push_back(system->add_v(&x));
    e_node* e = SOLVadd_e(system, 0.0);
    // Coefficients within 1e-12 of 1 or -1 are written as a bare sign in the text, but 1e-6 away
    // is too far and prints as 1.000001. The TERMS line keeps the full value, 1.000000000001, in
    // both places.
    SOLVadd_v_to_e(system, 1.0 + 1e-12, e, v[5]);   // v1
    SOLVadd_v_to_e(system, -1.0 - 1e-12, e, v[4]);  // v2
    SOLVadd_v_to_e(system, 1.0 + 1e-6, e, v[3]);    // v3
    SOLVadd_v_to_e(system, 3.0, e, v[2]);
    SOLVadd_v_to_e(system, 3.0, e, v[1]);
    SOLVadd_v_to_e(system, 3.0, e, v[0]);
    ASSERT_EQ(SOLVxmit(system), 1);
    std::vector<std::string> lines = lines_of("zemdebug.xmt");
    EXPECT_EQ(count_of(lines, "FSTRING 3*v6+3*v5+3*v4+1.000001*v3-v2+v1=0 "), 1);
    // Ten items to a line: the sixth term's pair goes on a line of its own.
    EXPECT_EQ(count_of(lines, "TERMS 3 12 3 10 3 8 1.000001 6 -1.000000000001 4"), 1);
    // The blank is written before an item, not after it. The full line above therefore ends
    // without one, and the continued line starts with one.
    EXPECT_EQ(count_of(lines, " 1.000000000001 2 "), 1);
}

double minimum_bound = 0.0, maximum_bound = 0.0;
// Bit 1 switches the minimum on and bit 2 the maximum: 3 gives both bounds, 2 only the maximum.
int bound_bits = 0;

TEST_F(transmit, inequality_and_non_linear_texts)
{
    zem_callbacks().inequality_minimum = [](double* out, void*) {
        *out = minimum_bound;
        // The bound is stored even when the answer is 0. The text has to go by the answer: with
        // bound_bits at 2 the stored minimum 0 must not appear as "0<=".
        return bound_bits & 1;
    };
    zem_callbacks().inequality_maximum = [](double* out, void*) {
        *out = maximum_bound;
        return (bound_bits & 2) >> 1;
    };
    double a = 0, b = 0;
    v_node* w = system->add_v(&a);
    v_node* v = system->add_v(&b);  // v1
    minimum_bound = 0.0;
    maximum_bound = 5.0;
    bound_bits = 3;
    test_equation both(ZEM_INEQUALITY), nonlinear(ZEM_NON_LINEAR_EQUATION);
    double one = 1.0;
    SOLVadd_v_to_e(system, &one, SOLVadd_e(system, &both), v);
    e_node* n = SOLVadd_e(system, &nonlinear);
    SOLVadd_v_to_e(system, &one, n, v);
    SOLVadd_v_to_e(system, &one, n, w);
    ASSERT_EQ(SOLVxmit(system), 1);
    std::vector<std::string> lines = lines_of("zemdebug.xmt");
    EXPECT_EQ(count_of(lines, "FSTRING 0<=v1<=5 "), 1);
    // The variable terms again come newest first: w was added to the equation last and, being the
    // older variable, is called v2.
    EXPECT_EQ(count_of(lines, "FSTRING f(v2,v1)=0 "), 1);
    // The two variables use up tags 1 to 4, and the non-linear equation, as the newest, is the
    // first to be written after them.
    EXPECT_EQ(count_of(lines, "CLASS NL_EQUATION 5 "), 1);

    // Only a maximum, on a variable bound to an angle: written in degrees.
    bound_bits = 2;
    // The bound is in radians: 0.5 * 180 / pi = 28.64788975654116, the number expected in the
    // text.
    maximum_bound = 0.5;
    line l1(0, 0, 1, 0), l2(0, 0, 0, 1);
    dimension* angle = SOLVnewDimension(ZEM_ANGLE, 1.0);
    d_node* d = make_test_d_node(&core->d_node_list, SOLVadd_g(system, &l1), SOLVadd_g(system, &l2), ZEM_ANGLE, angle);
    double holder = 0.0;
    // A new variable shifts the names of the older ones: this one becomes v1 and the former v1
    // becomes v2.
    v_node* bound = SOLVadd_v(system, &holder, d);  // v1 now
    test_equation upper(ZEM_INEQUALITY);
    SOLVadd_v_to_e(system, &one, SOLVadd_e(system, &upper), bound);
    ASSERT_EQ(SOLVxmit(system), 1);
    lines = lines_of("zemdebug.xmt");
    EXPECT_EQ(count_of(lines, "FSTRING v1<=28.64788975654116 "), 1);
    // Both inequalities ask the same callbacks, so the older one on v2 now has the maximum 0.5 as
    // well. Its variable is not bound to an angle, so the text in degrees must not appear for it.
    EXPECT_EQ(count_of(lines, "FSTRING 0<=v2<=28.64788975654116 "), 0);
    // A bound variable has no group of its own; the angle writes its own lines.
    EXPECT_EQ(count_of(lines, "FNAME v1 "), 0);
    EXPECT_EQ(count_of(lines, "FSECTOR 100 "), 1);
    EXPECT_EQ(count_of(lines, "FZEM_ANGLE 1 "), 1);
    EXPECT_EQ(count_of(lines, "EXPRESSION v1 "), 1);
    SOLVdeleteDim(angle);
}

TEST_F(transmit, logical_constraints_and_radii)
{
    point a(0, 0), b(2, 0);
    circle c(5, 5, 2);
    g_node* p = SOLVadd_g(system, &a);
    g_node* q = SOLVadd_g(system, &b);
    g_node* k = SOLVadd_g(system, &c);
    dimension* coincident = SOLVnewLogical(ZEM_COINCIDENT);
    make_test_d_node(&core->d_node_list, p, q, ZEM_COINCIDENT, coincident);
    dimension* minor = SOLVnewDimension(ZEM_MINOR_RADIUS, 1.0);
    dimension* major = SOLVnewDimension(ZEM_MAJOR_RADIUS, 1.0);
    // The pointer is not kept: the node is reached through the list given to the constructor,
    // which is where the transmit finds it.
    new r_node(&core->r_node_list, k, ZEM_MINOR_RADIUS, minor);
    new r_node(&core->r_node_list, k, ZEM_MAJOR_RADIUS, major);
    ASSERT_EQ(SOLVxmit(system), 1);
    std::vector<std::string> lines = lines_of("zemdebug.xmt");
    EXPECT_EQ(count_of(lines, "VISIBLE 0 "), 1);
    EXPECT_EQ(count_of(lines, "N_ROOT 0 "), 0);
    // One quarter turn (pi / 2) and one 0 keep the two radii of the same circle apart. Only the
    // counts are checked, not which value belongs to which radius.
    EXPECT_EQ(count_of(lines, "DISTANCE 1.570796326794897 "), 1);
    EXPECT_EQ(count_of(lines, "DISTANCE 0 "), 1);
    // The circle's own centre is written in an FCENTRE line, so the whole-line count finds only
    // the two points made for the radii.
    EXPECT_EQ(count_of(lines, "FVALUE 5 5 "), 2);  // each radius' centre point
    SOLVdeleteDim(coincident);
    SOLVdeleteDim(minor);
    SOLVdeleteDim(major);
}

TEST_F(transmit, dimensions_write_their_help_points_directions_and_kind_nodes)
{
    circle a(0, 0, 1), b(5, 0, 1);
    point p(0, 3), q(4, 3), m(2, 3), r(0, 6), t(1, 6);
    g_node* ga = SOLVadd_g(system, &a);
    g_node* gb = SOLVadd_g(system, &b);
    g_node* gp = SOLVadd_g(system, &p);
    g_node* gq = SOLVadd_g(system, &q);
    g_node* gm = SOLVadd_g(system, &m);
    g_node* gr = SOLVadd_g(system, &r);
    g_node* gt = SOLVadd_g(system, &t);
    // A horizontal distance with a help point on the first circle only.
    dimension* distance = SOLVnewDimension(ZEM_DISTANCE, 3.0);
    distance->first_geometry = &a;
    distance->second_geometry = &b;
    // Only the first side is marked as having a help point. It has to lie on its circle, and it
    // does: 0.6 * 0.6 + 0.8 * 0.8 = 1, the radius of a.
    distance->first_help_valid = 1;
    distance->first_help_point[0] = 0.6;
    distance->first_help_point[1] = 0.8;
    distance->directed_kind = 1;
    ASSERT_NE(SOLVadd_d(system, distance, ga, gb), nullptr);
    dimension* centred = SOLVnewLogical(ZEM_MIDPOINT);
    (new midpoint_d_node(nullptr, gp, gq, gm, &core->d_node_list, centred))->reset();
    dimension* equal = SOLVnewLogical(ZEM_EQUAL_DISTANCE);
    (new equal_distance_d_node(gp, gq, gr, gt, &core->d_node_list, equal))->reset();
    ASSERT_EQ(SOLVxmit(system), 1);
    std::vector<std::string> lines = lines_of("zemdebug.xmt");
    auto at = [&](const std::string& line) {
        auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
    };
    // Finds the last line that begins with the class text and answers what follows: the tag with
    // its trailing blank. Callers can therefore append it directly to form a whole line. With no
    // match the answer is empty.
    auto tag_of = [&](const char* cls) {
        int i = -1;
        for (int j = 0; j < static_cast<int>(lines.size()); ++j)
            if (lines[j].rfind(cls, 0) == 0)
                i = j;
        return i < 0 ? std::string() : lines[i].substr(std::string(cls).size());
    };
    int help = at("FVALUE 0.6 0.8 ");
    ASSERT_GE(help, 1);
    EXPECT_EQ(lines[help + 2].rfind("CLASS HELP_POINT_DATA ", 0), 0u);
    int directed = at("FDIRECTED 1 ");
    ASSERT_GE(directed, 1);
    EXPECT_EQ(lines[directed - 1], "FDIRECTION 1 0 ");
    EXPECT_EQ(count_of(lines, "FDIRECTED 1 "), 1);
    EXPECT_EQ(count_of(lines, "VALUE 3 "), 1);
    // The first foot is the help point, the second the nearest point of the
    // second circle to the first: the centre point lies halfway.
    EXPECT_GE(at("FVALUE 2.3 0.4 "), 0);
    EXPECT_EQ(count_of(lines, "HP_DATA1 TAG " + tag_of("CLASS HELP_POINT_DATA ")), 1);
    // The kind nodes are the vertices of m, r and t.
    int centred_at = at("CLASS CENTERED_CONSTRAINT " + tag_of("CLASS CENTERED_CONSTRAINT "));
    int equal_at = at("CLASS EQUAL_DIST_CONSTRAINT " + tag_of("CLASS EQUAL_DIST_CONSTRAINT "));
    ASSERT_GE(centred_at, 0);
    ASSERT_GE(equal_at, 0);
    // Geometries are written newest first with two tags each, t 1 and 2, r 3 and 4, m 5 and 6, so
    // the display records of m, r and t have the tags 6, 4 and 2.
    EXPECT_EQ(lines[centred_at + 8], "FMID_G TAG 6 ");
    EXPECT_EQ(lines[equal_at + 8], "FEND3 TAG 4 ");
    EXPECT_EQ(lines[equal_at + 9], "FEND4 TAG 2 ");
    SOLVdeletedimsys(system);
    // TearDown deletes the system once more, so a new one takes the place of the one just deleted.
    system = SOLVnewdimsys();
    SOLVdeleteDim(distance);
    SOLVdeleteDim(centred);
    SOLVdeleteDim(equal);
}

TEST_F(transmit, parametric_curves_write_eleven_samples)
{
    gcSegment_w segment(mgPoint_c(0, 0, 0), mgPoint_c(10, 0, 0));
    parametric_record record(&segment);
    record.first_limit = 0.0;
    record.second_limit = 1.0;
    // An open curve is expected to be written as FIS_PERIODIC 0.
    record.open = 1;
    ASSERT_NE(SOLVadd_g(system, &record), nullptr);
    ASSERT_EQ(SOLVxmit(system), 1);
    std::vector<std::string> lines = lines_of("zemdebug.xmt");
    auto it = std::find(lines.begin(), lines.end(), "CLASS DEBUG_PAR_GEOM 1 ");
    ASSERT_NE(it, lines.end());
    EXPECT_EQ(it[1], "FIS_PERIODIC 0 ");
    EXPECT_EQ(it[2], "MAX PARAMETER 1 ");
    EXPECT_EQ(it[3], "MIN PARAMETER 0 ");
    EXPECT_EQ(it[5], "NO OF POINTS 11 ");
    // The first parameter stands on the list line; each sample is then its
    // point and two derivatives, closed by a blank line.
    EXPECT_EQ(it[6], "SAMPLE POINTS 0");
    EXPECT_EQ(it[7], " 0 0");
    EXPECT_EQ(it[10], " ");
    EXPECT_EQ(it[11], " 0.1");
    EXPECT_EQ(it[12], " 1 0");
    // Adding up 0.1 ten times in doubles gives 0.9999999999999999, which would be visible in 16
    // digits, so the upper limit itself has to be used for the last sample.
    EXPECT_EQ(it[6 + 10 * 5], " 1");  // the last sample at the upper limit exactly
    EXPECT_EQ(it[6 + 10 * 5 + 1], " 10 0");
    EXPECT_EQ(it[6 + 11 * 5], "# ");
    EXPECT_EQ(it[6 + 11 * 5 + 1], "CLASS DEBUG_PARAMETRIC 2 ");
    EXPECT_EQ(it[6 + 11 * 5 + 6], "FPARAMETRIC TAG 1 ");
    EXPECT_EQ(it[6 + 11 * 5 + 7], "FDEBUG_INT 1 ");
}

TEST_F(transmit, sets_come_after_the_other_geometry)
{
    // The set has no members, which is why the MEMBER TAGS line expected below carries no tags.
    set_record set;
    point a(1, 1);
    g_node* s_node = SOLVadd_g(system, &set);
    ASSERT_NE(s_node, nullptr);
    SOLVadd_g(system, &a);
    ASSERT_EQ(SOLVxmit(system), 1);
    std::vector<std::string> lines = lines_of("zemdebug.xmt");
    // The point (newest, yet not a set) first: tags 1 and 2; the set: 3 and 4.
    EXPECT_EQ(count_of(lines, "CLASS POINT 1 "), 1);
    auto it = std::find(lines.begin(), lines.end(), "CLASS SET_GEOM 3 ");
    ASSERT_NE(it, lines.end());
    const std::vector<std::string> expected = {"CLASS SET_GEOM 3 ", "POS 0 0 ", "DIR 0 1 ", "# ", "CLASS SET 4 ",
                                               "POSITION 2 ", "VISIBLE 2 ", "FIXED 0 ", "PICKING_TAG 2 ",
                                               "FSET_GEOM TAG 3 ", "MEMBER TAGS ", "FDEBUG_INT 2 ", "# "};
    // Makes sure that enough lines follow before it + expected.size() is formed.
    ASSERT_GE(static_cast<std::size_t>(lines.end() - it), expected.size());
    EXPECT_EQ(std::vector<std::string>(it, it + expected.size()), expected);
}

}  // namespace

namespace {

TEST_F(transmit, constraints_of_three_and_four_geometries_added_through_solv_write_their_kind_nodes)
{
    point p(0, 3), q(4, 3), m(2, 3), r(0, 6), t(1, 6);
    line axis(0, 0, 1, 0);
    g_node* gp = SOLVadd_g(system, &p);
    g_node* gq = SOLVadd_g(system, &q);
    g_node* gm = SOLVadd_g(system, &m);
    g_node* gr = SOLVadd_g(system, &r);
    g_node* gt = SOLVadd_g(system, &t);
    g_node* ga = SOLVadd_g(system, &axis);
    dimension* centred = SOLVnewLogical(ZEM_MIDPOINT);
    dimension* mirrored = SOLVnewLogical(ZEM_SYMMETRIC);
    dimension* equal = SOLVnewLogical(ZEM_EQUAL_DISTANCE);
    ASSERT_NE(SOLVadd_d3(system, centred, gp, gq, gm), nullptr);
    ASSERT_NE(SOLVadd_d3(system, mirrored, gr, gt, ga), nullptr);
    ASSERT_NE(SOLVadd_d4(system, equal, gp, gq, gr, gt), nullptr);
    // Refused: a geometry twice, a pair twice, the wrong type for three.
    EXPECT_EQ(SOLVadd_d3(system, centred, gp, gp, gm), nullptr);
    EXPECT_EQ(SOLVadd_d4(system, equal, gp, gp, gr, gt), nullptr);
    EXPECT_EQ(SOLVadd_d3(system, equal, gp, gq, gm), nullptr);
    ASSERT_EQ(SOLVxmit(system), 1);
    std::vector<std::string> lines = lines_of("zemdebug.xmt");
    // Searches by the beginning of the line, because the tag after the class name is not known
    // here, and answers the first match or -1.
    auto record_at = [&](const std::string& cls) {
        for (int j = 0; j < static_cast<int>(lines.size()); ++j)
            if (lines[j].rfind(cls, 0) == 0)
                return j;
        return -1;
    };
    const int centred_at = record_at("CLASS CENTERED_CONSTRAINT ");
    const int mirrored_at = record_at("CLASS SYMMETRY_CONSTRAINT ");
    const int equal_at = record_at("CLASS EQUAL_DIST_CONSTRAINT ");
    ASSERT_GE(centred_at, 0);
    ASSERT_GE(mirrored_at, 0);
    ASSERT_GE(equal_at, 0);
    // The midpoint m, the axis and the second pair (r, t) by their tags (the
    // geometries are written last added first: axis 2, t 4, r 6, m 8).
    EXPECT_EQ(lines[centred_at + 8], "FMID_G TAG 8 ");
    EXPECT_EQ(lines[mirrored_at + 8], "FMID_G TAG 2 ");
    EXPECT_EQ(lines[equal_at + 8], "FEND3 TAG 6 ");
    EXPECT_EQ(lines[equal_at + 9], "FEND4 TAG 4 ");
    SOLVdeletedimsys(system);
    system = SOLVnewdimsys();
    SOLVdeleteDim(centred);
    SOLVdeleteDim(mirrored);
    SOLVdeleteDim(equal);
}

}  // namespace
