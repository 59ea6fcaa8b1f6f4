#include "bend_table_fixture.h"
#include "moBendAllowData_c.h"

#include <gtest/gtest.h>

#include <random>

namespace {
constexpr double K = 0.42;

// Kind 0 over a table file written in the work folder.
struct table_data {
    CString name;
    moBendAllowData_c data;
    explicit table_data(const std::string& file) : name(file.c_str()), data(0, K, 0.0, &name, nullptr) {}
    double lookup(double T, double A_deg, double R, utStatus_c& status)
    {
        return data.getBendAllowance(T, A_deg * deg, R, status);
    }
};

double kfactor_rule(double T, double A_deg, double R)
{
    return (K * T + R) * A_deg * deg;
}

TEST(BendTable, InteriorPointsAgreeWithAnIndependentTrilinearInterpolation)
{
    const bend_grid g = sample_grid();
    write_text("interior.btl", bend_table_text(g));
    table_data t("interior.btl");
    std::mt19937 random(72);
    std::uniform_real_distribution<double> T(1.0, 2.0), A(30.0, 135.0), R(0.5, 4.0);
    for (int i = 0; i < 200; ++i) {
        double x = T(random), a = A(random), r = R(random);
        utStatus_c status;
        EXPECT_NEAR(t.lookup(x, a, r, status), reference_trilinear(g, x, a, r), 1e-9) << x << " " << a << " " << r;
        EXPECT_EQ(status, utStatus_c());
    }
    EXPECT_TRUE(t.data.hasTable());
    EXPECT_EQ(t.data.getThicknessAxis(), g.thicknesses);
    EXPECT_EQ(t.data.getRadiusAxis(), g.radii);
    ASSERT_EQ(t.data.getAngleAxis().size(), 3u);
    EXPECT_DOUBLE_EQ(t.data.getAngleAxis()[1], 90.0 * 0.017453292519943334);
    EXPECT_EQ(t.data.tableValue(1, 2, 0), sample_value(1, 2, 0));
}

// The edges of the table: the grid points themselves, the last entry of each
// axis (inside), below the first thickness (linear extrapolation), and above
// the last entry of any axis (the K-factor rule with warning 20006).
TEST(BendTable, EdgesOfTheTable)
{
    const bend_grid g = sample_grid();
    write_text("edges.btl", bend_table_text(g, "\r\n"));  // as written on the host's platform
    table_data t("edges.btl");
    struct row {
        double T, A, R;
        bool inside;
    } rows[] = {
        {1.0, 30.0, 0.5, true},  {2.0, 135.0, 4.0, true}, {2.0, 60.0, 1.0, true}, {1.5, 135.0, 2.0, true},
        {1.2, 40.0, 4.0, true},  {0.5, 90.0, 1.5, true},  {0.0, 50.0, 0.7, true}, {1.5, 20.0, 0.2, true},
        {2.01, 90.0, 1.5, false}, {1.5, 136.0, 1.5, false}, {1.5, 90.0, 4.5, false}, {9.0, 170.0, 9.0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.T << " " << r.A << " " << r.R);
        utStatus_c status;
        double v = t.lookup(r.T, r.A, r.R, status);
        if (r.inside) {
            EXPECT_NEAR(v, reference_trilinear(g, r.T, r.A, r.R), 1e-9);
            EXPECT_EQ(status, utStatus_c());
        } else {
            EXPECT_DOUBLE_EQ(v, kfactor_rule(r.T, r.A, r.R));
            EXPECT_EQ(status, utStatus_c(20006, 1));
        }
    }
    // At a grid point the value is the table's own.
    utStatus_c status;
    EXPECT_NEAR(t.lookup(2.0, 90.0, 1.5, status), sample_value(1, 1, 1), 1e-12);
    // Below the first thickness: the line through the first two thicknesses.
    double v1 = t.lookup(1.0, 90.0, 1.5, status), v2 = t.lookup(2.0, 90.0, 1.5, status);
    EXPECT_NEAR(t.lookup(0.25, 90.0, 1.5, status), v1 - 0.75 * (v2 - v1), 1e-9);
}

struct failure_case {
    const char* name;
    std::string text;  // empty: no file at all
    int message;
};

void PrintTo(const failure_case& c, std::ostream* os)
{
    *os << c.name;
}

std::string with_lines(std::string text, int total)
{
    for (int n = line_count(text); n < total; ++n)
        text += "remark\n";
    return text;
}

// The text with its first line that starts with `start` put in place of `line`.
std::string replace_line(std::string text, const std::string& start, const std::string& line)
{
    size_t at = text.find("\n" + start) + 1;
    text.replace(at, text.find('\n', at) - at, line);
    return text;
}

std::string replace(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

class BendTableRefusal : public ::testing::TestWithParam<failure_case> {};

// A table that cannot be read gives its error, no table stays, the K-factor
// rule answers, and the name stays so that the next lookup tries again.
TEST_P(BendTableRefusal, GivesItsErrorAndTheKfactorRule)
{
    const failure_case& c = GetParam();
    std::string file = std::string(c.name) + ".btl";
    if (!c.text.empty())
        write_text(file, c.text);
    table_data t(file);
    utStatus_c status;
    EXPECT_DOUBLE_EQ(t.lookup(1.5, 60.0, 1.0, status), kfactor_rule(1.5, 60.0, 1.0));
    EXPECT_EQ(status, utStatus_c(c.message, 2));
    EXPECT_FALSE(t.data.hasTable());
    EXPECT_TRUE(t.data.getThicknessAxis().empty());
    EXPECT_TRUE(t.data.getRadiusAxis().empty());
    EXPECT_TRUE(t.data.getAngleAxis().empty());
    CString name;
    EXPECT_EQ(t.data.getTableName(name), 1);
    EXPECT_EQ(name, file.c_str());

    // The mended file is read by the next lookup.
    const bend_grid g = sample_grid();
    write_text(file, bend_table_text(g));
    utStatus_c again;
    EXPECT_NEAR(t.lookup(1.5, 60.0, 1.0, again), reference_trilinear(g, 1.5, 60.0, 1.0), 1e-9);
    EXPECT_EQ(again, utStatus_c());
}

const bend_grid grid = sample_grid();
const std::string good = bend_table_text(grid);
const std::string T1 = keyword(11460) + " 1\n", T2 = keyword(11460) + " 2\n";
const std::string RH = keyword(11461) + "\t0.5\t1.5\t4\n";

INSTANTIATE_TEST_SUITE_P(
    Files, BendTableRefusal,
    ::testing::Values(
        failure_case{"missing", "", 20005},
        failure_case{"lines_10001", with_lines(good, 10001), 20016},
        failure_case{"no_thickness_line", replace(replace(good, T1, "\n"), T2, "\n"), 20016},
        failure_case{"no_radius_header", replace(replace(good, RH, "\n"), RH, "\n"), 20016},
        failure_case{"single_radius", replace(good, RH, keyword(11461) + "\t0.5\tsteel\n"), 20016},
        failure_case{"missing_value", replace_line(good, "90\t", "90\t1\t\t3"), 20016},
        failure_case{"short_row", replace(good, "\n" + keyword(11460) + " 2", "\n90\t1\n" + keyword(11460) + " 2"),
                     20016},
        // Mended faults: a thickness that does not read, and two equal entries.
        failure_case{"thickness_not_a_number", replace(good, T2, keyword(11460) + " thick\n"), 20016},
        failure_case{"thickness_nan", replace(good, T2, keyword(11460) + " nan\n"), 20016},
        failure_case{"equal_thicknesses", replace(good, T2, T1), 20016},
        failure_case{"equal_radii", replace(good, RH, keyword(11461) + "\t0.5\t0.5\t4\n"), 20016},
        failure_case{"equal_angles", replace(good, "\n90\t", "\n30\t"), 20016}),
    [](const ::testing::TestParamInfo<failure_case>& info) { return std::string(info.param.name); });

TEST(BendTable, TenThousandLinesAreAccepted)
{
    write_text("lines_10000.btl", with_lines(good, 10000));
    table_data t("lines_10000.btl");
    utStatus_c status;
    t.lookup(1.5, 60.0, 1.0, status);
    EXPECT_EQ(status, utStatus_c());
    EXPECT_TRUE(t.data.hasTable());
}

// A first block without angle rows reads; every lookup is then beyond the table.
TEST(BendTable, NoAngleRowsReadsAndEveryLookupFallsBack)
{
    std::string text = T1 + RH + keyword(11462) + "\n" + T2 + RH + keyword(11462) + "\n";
    write_text("no_rows.btl", text);
    table_data t("no_rows.btl");
    for (double a : {30.0, 90.0}) {
        utStatus_c status;
        EXPECT_DOUBLE_EQ(t.lookup(1.0, a, 0.5, status), kfactor_rule(1.0, a, 0.5));
        EXPECT_EQ(status, utStatus_c(20006, 1));
        EXPECT_TRUE(t.data.hasTable());
    }
}

// One thickness block, or one angle row: the single entry answers exactly at
// its own value, any other value falls back with warning 20006.
TEST(BendTable, ASingleEntryAxisAnswersOnlyForItsOwnValue)
{
    bend_grid one_t{{1.5}, {30.0, 90.0, 135.0}, {0.5, 1.5, 4.0}, sample_value};
    bend_grid one_a{{1.0, 2.0}, {90.0}, {0.5, 1.5, 4.0}, sample_value};
    write_text("one_thickness.btl", bend_table_text(one_t));
    write_text("one_angle.btl", bend_table_text(one_a));
    struct row {
        const char* file;
        double T, A, R;
        double expected;  // < 0: the K-factor rule
    } rows[] = {
        {"one_thickness.btl", 1.5, 90.0, 1.5, sample_value(0, 1, 1)},
        {"one_thickness.btl", 1.5, 60.0, 1.0, -1},  // interpolated below, checked apart
        {"one_thickness.btl", 1.4, 90.0, 1.5, -1},
        {"one_thickness.btl", 1.6, 90.0, 1.5, -1},
        {"one_angle.btl", 2.0, 90.0, 4.0, sample_value(1, 0, 2)},
        {"one_angle.btl", 1.5, 89.0, 1.5, -1},
        {"one_angle.btl", 1.5, 91.0, 1.5, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.file << " " << r.T << " " << r.A << " " << r.R);
        table_data t(r.file);
        utStatus_c status;
        double v = t.lookup(r.T, r.A, r.R, status);
        if (r.expected >= 0) {
            EXPECT_NEAR(v, r.expected, 1e-12);
            EXPECT_EQ(status, utStatus_c());
        } else if (r.T == 1.5 && r.A == 60.0) {
            // On the single thickness, the other two axes still interpolate.
            double a = (90.0 - 60.0) / 60.0, r0 = (1.5 - 1.0) / 1.0;
            double expected = a * (r0 * sample_value(0, 0, 0) + (1 - r0) * sample_value(0, 0, 1)) +
                              (1 - a) * (r0 * sample_value(0, 1, 0) + (1 - r0) * sample_value(0, 1, 1));
            EXPECT_NEAR(v, expected, 1e-12);
            EXPECT_EQ(status, utStatus_c());
        } else {
            EXPECT_DOUBLE_EQ(v, kfactor_rule(r.T, r.A, r.R));
            EXPECT_EQ(status, utStatus_c(20006, 1));
        }
    }
}

// The same name keeps the loaded table (the file may even be gone); another
// name reads the other file at the next lookup.
TEST(BendTable, SetTableNameKeepsTheTableOnlyForTheSameName)
{
    const bend_grid g = sample_grid();
    bend_grid h = g;
    h.value = [](int t, int a, int r) { return 10.0 + sample_value(t, a, r); };
    write_text("first.btl", bend_table_text(g));
    write_text("second.btl", bend_table_text(h));
    table_data t("first.btl");
    utStatus_c status;
    const double first = t.lookup(1.5, 60.0, 1.0, status);
    ASSERT_EQ(std::remove("first.btl"), 0);
    t.data.setTableName("first.btl");
    EXPECT_TRUE(t.data.hasTable());
    EXPECT_EQ(t.lookup(1.5, 60.0, 1.0, status), first);
    // Changing the kind or the K-factor keeps the table too.
    t.data.setKfactor(0.1);
    t.data.setKind(1);
    t.data.setKind(0);
    EXPECT_EQ(t.lookup(1.5, 60.0, 1.0, status), first);
    t.data.setTableName("second.btl");
    EXPECT_FALSE(t.data.hasTable());
    EXPECT_NEAR(t.lookup(1.5, 60.0, 1.0, status), first + 10.0, 1e-9);
    EXPECT_EQ(status, utStatus_c());
}

// A lookup keeps a warning the caller already held; the table still answers.
TEST(BendTable, APendingWarningOfTheCallerStays)
{
    write_text("pending.btl", good);
    table_data t("pending.btl");
    utStatus_c status(20054, 1);
    EXPECT_NEAR(t.lookup(1.5, 60.0, 1.0, status), reference_trilinear(grid, 1.5, 60.0, 1.0), 1e-9);
    EXPECT_EQ(status, utStatus_c(20054, 1));
}
}  // namespace
