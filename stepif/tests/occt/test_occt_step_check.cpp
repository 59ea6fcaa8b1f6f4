// The OpenCASCADE reference reader against the figures the shared test data's
// MANIFEST.md records for each file.

#include "occt_step_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

const std::string folder = std::string(KVO_SHARED_TESTDATA) + "/step/";

// The key=value fields of every file's "step-check" line in MANIFEST.md.
std::map<std::string, std::map<std::string, std::string>> manifest_figures()
{
    // File name without quotes to its fields; a later line for the same file replaces the earlier
    // one.
    std::map<std::string, std::map<std::string, std::string>> figures;
    std::ifstream manifest(folder + "MANIFEST.md");
    // The quoted alternative is tried first, so a value such as "a b.stp" stays whole; an unquoted
    // value ends at the next space.
    static const std::regex field("([a-z_]+)=(\"[^\"]*\"|[^ ]+)");
    std::string line;
    while (std::getline(manifest, line)) {
        // Only lines that begin with file=" hold figures; the manifest's other text is passed
        // over.
        if (line.rfind("file=\"", 0) != 0)
            continue;
        std::map<std::string, std::string> fields;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), field); it != std::sregex_iterator(); ++it) {
            std::string value = (*it)[2].str();
            if (value.size() >= 2 && value.front() == '"')
                value = value.substr(1, value.size() - 2);
            fields[(*it)[1].str()] = value;
        }
        figures[fields["file"]] = fields;
    }
    return figures;
}

}  // namespace

TEST(OcctStepCheck, AgreesWithTheManifestForEveryFile)
{
    const auto figures = manifest_figures();
    if (figures.empty())
        GTEST_SKIP() << "shared STEP test data not found under " << KVO_SHARED_TESTDATA;
    // Catches figure lines that the parsing missed, which the loop below could not notice.
    EXPECT_EQ(figures.size(), 8u);
    for (const auto& [file, fields] : figures) {
        SCOPED_TRACE(file);
        const occt_step_report report = occt_step_check(folder + file);
        // Ends the whole test at the first unread file, as its counts would mean nothing; the
        // mismatches below let the loop go on.
        ASSERT_TRUE(report.read) << report.error;
        // A field absent from the manifest makes at() throw, which fails the test instead of
        // comparing with a default.
        EXPECT_EQ(report.roots, std::stoi(fields.at("transferred")));
        EXPECT_EQ(report.solids, std::stoi(fields.at("solids")));
        EXPECT_EQ(report.shells, std::stoi(fields.at("shells")));
        EXPECT_EQ(report.faces, std::stoi(fields.at("faces")));
        EXPECT_EQ(report.edges, std::stoi(fields.at("edges")));
        EXPECT_EQ(report.vertices, std::stoi(fields.at("vertices")));
        // Six significant digits in the manifest.
        const double volume = std::stod(fields.at("volume"));
        // Rounding to six digits shifts a value by at most 5e-6 of itself, so 1e-5 leaves room:
        // for 40643.7 the rounding is up to 0.05 and the tolerance about 0.41.
        EXPECT_NEAR(report.volume, volume, std::fabs(volume) * 1e-5);
        EXPECT_EQ(report.valid, fields.at("valid") == "yes");
    }
}

TEST(OcctStepCheck, ReportLineOfAFile)
{
    const occt_step_report report = occt_step_check(folder + "block-planar.stp");
    if (!report.read)
        GTEST_SKIP() << "shared STEP test data not found under " << KVO_SHARED_TESTDATA;
    EXPECT_EQ(occt_report_line(report), "solids=1 shells=2 faces=7 edges=17 vertices=14 volume=40643.7 valid=yes");
}

TEST(OcctStepCheck, AFileThatIsNoStepFileIsNotRead)
{
    const std::string path = "not-a-step-file.stp";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the check opens the file.
    std::ofstream(path) << "this is not ISO-10303-21\n";
    const occt_step_report report = occt_step_check(path);
    EXPECT_FALSE(report.read);
    // rfind from position 0 tests the prefix alone, leaving the rest of the failure line free.
    EXPECT_EQ(occt_report_line(report).rfind("status=failed", 0), 0u);
}

TEST(OcctStepCheck, TheBundledPartIsOneValidCube)
{
    const occt_step_report report = occt_step_check(std::string(KVO_PROJECT_TESTDATA) + "/step/box-part.stp");
    // The part belongs to the project, so its absence is a failure and not a skip as with the
    // shared data.
    ASSERT_TRUE(report.read) << report.error;
    EXPECT_EQ(occt_report_line(report), "solids=1 shells=1 faces=6 edges=12 vertices=8 volume=1000 valid=yes");
}
