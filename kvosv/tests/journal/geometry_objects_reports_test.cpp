// What the reports and queries on geometry objects write to the journal: the
// callbacks each makes, in order, and none it should not.

#include "geometry/geometry_reports.h"
#include "gcCurve_w.h"
#include "interface/callbacks.h"
#include "model/internal_dimension.h"
#include "tests/geometry_objects_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Checks the journal text of reports and queries in a temporary folder. A test builds its
// geometry, calls mark() to remember the journal's length, makes the calls under test and reads
// back through lines_since_mark() what they wrote. Callbacks made while adding geometry therefore
// stay out of the counts. The current folder must change before the journal is opened, because
// "zem.jou" is opened relative to it.
class geometry_reports : public geometry_objects_test {
protected:
    void SetUp() override
    {
        home_ = fs::current_path();
        char name[] = "geometry-reports-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = home_ / name;
        fs::current_path(dir_);
        geometry_objects_test::SetUp();
        // Comes after the base set-up because it needs system_. The call toggles, and 1 means the
        // journal is now on.
        ASSERT_EQ(SOLVjournal(system_), 1);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the base fixture finishes while the temporary folder is still
        // the current one, and only then is the folder left and deleted.
        geometry_objects_test::TearDown();
        fs::current_path(home_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The journal's callback lines (not their folded continuations) written
    // since mark().
    std::vector<std::string> lines_since_mark() const
    {
        std::vector<std::string> out;
        std::ifstream in("zem.jou");
        int n = 0;
        // The counter is raised before the text is tested, so n stays the physical line number
        // that mark_ is measured in. A folded continuation may hold a ZEM_ word too; requiring the
        // "( " that opens an argument list keeps it out.
        for (std::string l; std::getline(in, l);)
            if (++n > mark_ && l.find("ZEM_") != std::string::npos && l.find("( ") != std::string::npos)
                out.push_back(l);
        return out;
    }
    // Counts physical lines, folded parts included, so it must be called between journal entries
    // and after the geometry is set up.
    void mark()
    {
        std::ifstream in("zem.jou");
        mark_ = 0;
        for (std::string l; std::getline(in, l);)
            ++mark_;
    }
    // Counts lines that contain the word, not occurrences: a line holding it twice adds 1.
    static int count(const std::vector<std::string>& lines, const char* word)
    {
        int n = 0;
        for (const std::string& l : lines)
            n += l.find(word) != std::string::npos;
        return n;
    }

    fs::path home_, dir_;
    int mark_ = 0;
};

TEST_F(geometry_reports, a_circle_that_only_scales_reports_only_its_radius)
{
    circle& r = record<circle>(1, 1, 2);
    frustum_geometry& g = add(r);
    // 2 * 2.5 gives the radius 5. With no translation or rotation there is no ZEM_transform line,
    // and the centre stays at 1.
    g.first_transform.scale1 = 2.5;
    mark();
    EXPECT_EQ(report_geometry_result(&g), 1);
    const auto lines = lines_since_mark();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ZEM_set_radius( 5 "), std::string::npos) << lines[0];
    EXPECT_EQ(r.radius, 5);
    EXPECT_EQ(r.x, 1);
}

TEST_F(geometry_reports, a_moved_ellipse_reports_its_placement_then_both_radii)
{
    ellipse& r = record<ellipse>(0, 0, 1, 0, 2, 1);
    frustum_geometry& g = add(r);
    g.first_transform.set_translation({3, 4});
    // scale1 acts on the major radius, 2 * 1.5 = 3, and scale2 on the minor one, 1 * 2 = 2. The
    // two results differ, so exchanged scales would show.
    g.first_transform.scale1 = 1.5;
    g.first_transform.scale2 = 2;
    mark();
    EXPECT_EQ(report_geometry_result(&g), 1);
    const auto lines = lines_since_mark();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("ZEM_transform("), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("ZEM_set_major_radius( 3 "), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("ZEM_set_minor_radius( 2 "), std::string::npos) << lines[2];
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, 4);
    EXPECT_EQ(r.major_radius, 3);
    EXPECT_EQ(r.minor_radius, 2);
}

TEST_F(geometry_reports, a_refused_radius_is_answered_as_not_applied)
{
    circle& r = record<circle>(0, 0, 500);
    frustum_geometry& g = add(r);
    g.first_transform.set_translation({1, 0});
    g.first_transform.scale1 = 3;  // 1500: more than the application accepts
    mark();
    // The placement goes out first and is not taken back when the radius is refused, so the answer
    // 0 can come with a record that has already moved.
    EXPECT_EQ(report_geometry_result(&g), 0);
    const auto lines = lines_since_mark();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("ZEM_set_radius( 1500 "), std::string::npos) << lines[1];
    EXPECT_EQ(r.radius, 500);  // the record keeps its radius, as the answer says
    EXPECT_EQ(r.x, 1);         // the placement was applied
    // The scale applies to the radius still held, 500 * 2 = 1000, not to the refused 1500; this
    // one is accepted and the answer returns to 1.
    g.first_transform.scale1 = 2;
    EXPECT_EQ(report_geometry_result(&g), 1);
    EXPECT_EQ(r.radius, 1000);
}

TEST_F(geometry_reports, other_types_report_their_placement_only)
{
    gcSegment_w segment(mgPoint_c(0, 0, 0), mgPoint_c(1, 0, 0));
    parametric_record& r = record<parametric_record>(&segment);
    frustum_geometry& curve = add(r);
    curve.first_transform.rotate(0.5);
    curve.first_transform.scale1 = 2;
    frustum_geometry& p = add_new<point>(0, 0);
    p.first_transform.scale1 = 2;  // a scale moves nothing of a point
    mark();
    report_geometry_result(&curve);
    report_geometry_result(&p);
    const auto lines = lines_since_mark();
    // The single line belongs to the rotated curve, whose scale of 2 adds no radius report. The
    // point has a scale but no motion, so it writes nothing at all.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ZEM_transform("), std::string::npos) << lines[0];
}

TEST_F(geometry_reports, nothing_without_application_motion_or_transform)
{
    circle_geometry value({0, 0}, 1);  // engine-made: no application record
    value.first_transform.set_translation({1, 0});
    value.first_transform.scale1 = 2;
    frustum_geometry& still = add_new<circle>(0, 0, 1);
    frustum_geometry& moved = add_new<circle>(0, 0, 1);
    moved.first_transform.scale1 = 3;
    mark();
    // Having nothing to report answers 1, like a success; 0 is what a refused radius gives. The
    // cases are a geometry without a record, one without motion and a null pointer.
    EXPECT_EQ(report_geometry_result(&value), 1);
    EXPECT_EQ(report_geometry_result(&still), 1);
    EXPECT_EQ(report_geometry_result(nullptr), 1);
    // Stands last because it takes away the active transform; set earlier, it would hide why the
    // cases above are silent.
    mode(0);  // no active transform
    EXPECT_EQ(report_geometry_result(&moved), 1);
    EXPECT_TRUE(lines_since_mark().empty());
}

TEST_F(geometry_reports, with_caching_off_the_new_radius_is_asked_first)
{
    // Must precede the adding of the circle. With nothing cached the radius is read from the
    // application when it is needed, which puts a query line before the report of 2 * 0.5 = 1.
    caching_off();
    frustum_geometry& g = add_new<circle>(0, 0, 2);
    g.first_transform.scale1 = 0.5;
    mark();
    report_geometry_result(&g);
    const auto lines = lines_since_mark();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("ZEM_circle_radius("), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("ZEM_set_radius( 1 "), std::string::npos) << lines[1];
}

TEST_F(geometry_reports, status_reports_only_on_change_with_an_application_record)
{
    frustum_geometry& g = add_new<point>(0, 0);
    point_geometry engine_made(vector2(0, 0));
    mark();
    // Six calls leave two lines. An unchanged status (G_UNKNOWN twice, 3 and 3), an engine-made
    // point and a null geometry are each dropped without a journal entry.
    report_g_status(G_UNKNOWN, G_UNKNOWN, &g);
    report_g_status(G_UNKNOWN, G_WELL_DEFINED, &engine_made);
    report_g_status(G_UNKNOWN, G_WELL_DEFINED, &g);
    report_underdefined_status(3, 3, &g);
    report_underdefined_status(0, 3, nullptr);
    report_underdefined_status(0, 3, &g);
    const auto lines = lines_since_mark();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("ZEM_g_status( G_UNKNOWN G_WELL_DEFINED"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("ZEM_new_underdefined_status( 0 3"), std::string::npos) << lines[1];
}

TEST_F(geometry_reports, dimension_points_asked_only_of_application_curve_ends)
{
    gcSegment_w segment(mgPoint_c(0, 0, 0), mgPoint_c(1, 0, 0));
    parametric_record& curve_record = record<parametric_record>(&segment);
    frustum_geometry& l = add_new<line>(0, 0, 1, 0);
    frustum_geometry& curve = add(curve_record);
    circle& circle_record = record<circle>(0, 0, 1);
    frustum_geometry& c = add(circle_record);
    frustum_geometry& e = add_new<ellipse>(5, 0, 1, 0, 2, 1);
    frustum_geometry& p = add_new<point>(3, 0);
    dimension tangent;
    tangent.d_type = ZEM_TANGENT;
    // Names the circle's record as its first geometry and marks the help point of that end valid;
    // without_help leaves both unset, so the same question gets no point there.
    dimension with_help;
    with_help.d_type = ZEM_DISTANCE;
    with_help.first_geometry = &circle_record;
    with_help.first_help_valid = 1;
    dimension without_help;
    without_help.d_type = ZEM_DISTANCE;
    mark();
    // A parametric end has a help point without asking.
    EXPECT_EQ(ask_dimension_points(&tangent, nullptr, ZEM_TANGENT, &l, &curve), 2);
    EXPECT_EQ(count(lines_since_mark(), "ZEM_dimension_point("), 0);
    // A null dimension yields 0 even with a parametric end. The type passed as an argument counts
    // as well: the same pair and record give 2 as ZEM_TANGENT but 0 as ZEM_ANGLE.
    EXPECT_EQ(ask_dimension_points(nullptr, nullptr, ZEM_TANGENT, &l, &curve), 0);
    EXPECT_EQ(ask_dimension_points(&tangent, nullptr, ZEM_ANGLE, &l, &curve), 0);
    EXPECT_EQ(ask_dimension_points(&tangent, nullptr, ZEM_COINCIDENT, &c, &e), 0);
    EXPECT_EQ(ask_dimension_points(&tangent, nullptr, ZEM_DISTANCE, &l, &p), 0);
    EXPECT_EQ(count(lines_since_mark(), "ZEM_dimension_point("), 0);
    // A curve-shaped end of an application dimension: a help point when the
    // application has one (ZEM_dimension_point answers ZEM_DONE).
    EXPECT_EQ(ask_dimension_points(&with_help, nullptr, ZEM_DISTANCE, &c, &p), 1);
    EXPECT_EQ(ask_dimension_points(&without_help, nullptr, ZEM_DISTANCE, &p, &c), 0);
    EXPECT_EQ(ask_dimension_points(&with_help, nullptr, ZEM_DISTANCE, &c, &curve), 3);
    // The mark was set once, so this covers the whole test: the three ZEM_DISTANCE calls with the
    // circle ask once each. The parametric end of the last call adds no question, though it
    // contributes the bit 2.
    EXPECT_EQ(count(lines_since_mark(), "ZEM_dimension_point("), 3);
}

TEST_F(geometry_reports, queries_of_type_and_regeneration)
{
    dimension d;
    d.d_type = ZEM_PARALLEL;
    gcArc_w arc(mgPoint_c(0, 0, 0), 1, 0.5, 2.5);
    parametric_record& r = record<parametric_record>(&arc);
    frustum_geometry& curve = add(r);
    point_geometry engine_made(vector2(0, 0));
    mark();
    EXPECT_EQ(ask_dimension_type(&d), ZEM_PARALLEL);
    ask_parametric_regenerate(&curve);
    ask_parametric_regenerate(&engine_made);  // no application curve: nothing asked
    const auto lines = lines_since_mark();
    // Two lines for three calls, in call order: the engine-made point has no application curve to
    // regenerate.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("ZEM_dimension_type("), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("ZEM_parametric_regenerate("), std::string::npos) << lines[1];
    EXPECT_EQ(r.first_limit, 0.5);
    EXPECT_EQ(r.second_limit, 2.5);
}

}  // namespace

namespace {

// A third has no exact binary or decimal form, so a weight printed with too few digits would show
// in the journal line. The parameters have to match the autodim_weight callback pointer.
double third_weight(int, double, void*, void*, vector2*, vector2*, double, double) { return 1.0 / 3.0; }

// An engine-made dimension asks its weight and hands itself over through
// the callback journal wrappers: one line each, with the argument kinds of
// the callback and the weight printed to 16 digits.
TEST_F(geometry_reports, an_internal_dimension_weighs_and_reports_through_the_journal)
{
    zem_callbacks().autodim_weight = third_weight;
    circle& cr = record<circle>(0, 0, 2);
    frustum_geometry& c = add(cr);
    node_geometry* no_second = nullptr;
    internal_dimension radius(ZEM_RADIUS, 2.0);
    mark();
    // Exact comparison is right here: the weight must come back from the callback unchanged, not
    // recomputed or rounded by the journal.
    EXPECT_EQ(radius.weight(&c, no_second), 1.0 / 3.0);
    radius.report(nullptr, nullptr, &c, no_second);
    // The callback table is shared by the whole process, so the replacement is taken out as soon
    // as both calls are made and before an assertion can end the test.
    reset_zem_callbacks();
    // The lines since the mark, each folded line joined again.
    std::vector<std::string> lines;
    std::ifstream in("zem.jou");
    int n = 0;
    std::string pending;
    for (std::string l; std::getline(in, l);) {
        if (++n <= mark_)
            continue;
        // A trailing backslash marks a folded line. The fold took the place of a blank, so the
        // parts are joined with one blank again; otherwise the expected texts could not be found
        // across a fold.
        const bool more = !l.empty() && l.back() == '\\';
        if (more)
            l.pop_back();
        pending += pending.empty() ? l : " " + l;
        if (!more) {
            lines.push_back(pending);
            pending.clear();
        }
    }
    char host[40];
    // The first two percent signs print one, the rest the address: the form in which the journal
    // writes a pointer.
    std::snprintf(host, sizeof host, "%%%p", static_cast<void*>(&cr));
    ASSERT_EQ(lines.size(), 2u);
    // The arguments follow the parameters of third_weight: type, value, two geometries, two
    // points, two numbers. Only the first geometry is given, so three NULL follow its record.
    EXPECT_NE(lines[0].find(std::string("ZEM_autodim_weight( ZEM_RADIUS 2 ") + host + " NULL NULL NULL 0 0 )"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("0.3333333333333333"), std::string::npos) << lines[0];
    // Here two more NULL stand before the record, matching the two null pointers handed to
    // report().
    EXPECT_NE(lines[1].find(std::string("ZEM_automatic_dimension( ZEM_RADIUS 2 NULL NULL ") + host +
                            " NULL NULL NULL 0 0 )"),
              std::string::npos)
        << lines[1];
}

}  // namespace
