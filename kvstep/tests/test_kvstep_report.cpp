// The add-in's diagnostic entry points, through the deliverable's exports.

#include "kv_stepreport.h"
#include "kv_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Returns a temporary string, so callers use its c_str() only within the call that takes the path.
std::string fixture(const char* name)
{
    return std::string(KVO_PROJECT_TESTDATA) + "/step/" + name;
}

}  // namespace

TEST(KvStepReport, ReadsAFileWithCrLfAndComplexInstances)
{
    std::string report;
    // The entry points answer 1 for success and 0 for a refusal, and put the details into the
    // report, which is streamed here to explain a failure.
    ASSERT_EQ(kvstep_read_report(fixture("two-items.stp").c_str(), report), 1) << report;
    EXPECT_NE(report.find("file type: ISO-10303-21"), std::string::npos) << report;
    EXPECT_NE(report.find("records: 3, with a class: 3, entities without a class: 0 kinds"), std::string::npos)
        << report;
}

TEST(KvStepReport, TruncatedAndMissingFilesAreRefusedWithTheirPlace)
{
    std::string report;
    EXPECT_EQ(kvstep_read_report(fixture("truncated.stp").c_str(), report), 0);
    EXPECT_NE(report.find("error BL_INCOMPLETE_FILE (5) \"Incomplete file\" at line 9"), std::string::npos) << report;
    // Emptied so that the next search can only match what the second call wrote.
    report.clear();
    EXPECT_EQ(kvstep_read_report(fixture("no-such-file.stp").c_str(), report), 0);
    EXPECT_NE(report.find("cannot open"), std::string::npos) << report;
}

// Nothing a shape holds is dropped without a word: a copy that leaves out an
// item of a representation says so, naming the records and their entities;
// a representation that would keep no item at all is refused.
TEST(KvStepReport, ItemsWithoutClassAreReportedOrTheShapeIsRefused)
{
    // One row for each outcome: a copy that succeeds with a warning because other items remain,
    // and a refusal because the only item of the representation would be lost.
    const struct {
        const char* file;
        int answer;
        const char* expected;
    } cases[] = {
        {"curves-in-curve-set.stp", 1,
         "  warning BL_ENTITY_NOT_SUPPORTED (12) \"Encountered unsupportted entity\": #42 GEOMETRIC_CURVE_SET (no "
         "class) is left out of #44 GEOMETRICALLY_BOUNDED_WIREFRAME_SHAPE_REPRESENTATION\n"},
        {"face-in-geometric-sets.stp", 0,
         "  error BL_ENTITY_NOT_SUPPORTED (12) \"Encountered unsupportted entity\" at "
         "GEOMETRICALLY_BOUNDED_SURFACE_SHAPE_REPRESENTATION #42 keeps no item (#40 GEOMETRIC_SET left out): #40 is "
         "of an entity without class, record #42 (line 42)\n"},
    };
    for (const auto& c : cases) {
        // Names the fixture in a failure message, as both rows run through the same checks.
        SCOPED_TRACE(c.file);
        std::string report;
        EXPECT_EQ(kvstep_copy_report(fixture(c.file).c_str(), "copy.stp", report), c.answer) << report;
        // The position is kept so that the search below can start after the first hit and prove
        // there is no second one.
        const std::size_t at = report.find(c.expected);
        EXPECT_NE(at, std::string::npos) << report;
        if (c.answer == 1) {
            // Said of the original and of nothing in the copy, which holds the rest.
            EXPECT_EQ(report.find(c.expected, at + 1), std::string::npos) << report;
            EXPECT_NE(report.find("reading the copy:"), std::string::npos) << report;
            // The warning has to be true of the output as well: the entity it names must not
            // appear in the copy.
            EXPECT_EQ(text_of("copy.stp").find("GEOMETRIC_CURVE_SET"), std::string::npos);
        }
    }
}

TEST(KvStepReport, ReadsARealFile)
{
    const std::string path = std::string(KVO_SHARED_TESTDATA) + "/step/assembly-14products.stp";
    // An empty text stands for a file that could not be read, so a checkout without the shared
    // data skips the test and does not fail it.
    if (text_of(path.c_str()).empty())
        GTEST_SKIP() << "shared STEP test data not found under " << KVO_SHARED_TESTDATA;
    std::string report;
    // Two outcomes are accepted. A complete read must give the exact counts; a refusal must be for
    // an entity without a class, and that entity must be a curve or a surface.
    if (kvstep_read_report(path.c_str(), report) == 1) {
        EXPECT_NE(report.find("records: 3156"), std::string::npos) << report;
        EXPECT_NE(report.find("  header: FILE_NAME"), std::string::npos) << report;
        EXPECT_NE(report.find("\n    PRODUCT 14\n"), std::string::npos) << report;
        EXPECT_NE(report.find("\n    NEXT_ASSEMBLY_USAGE_OCCURRENCE 16\n"), std::string::npos) << report;
        EXPECT_NE(report.find("  products: 's1 1', 's1 1.1', 's1 1.1.1', 's1 1.1.2', 's1 1.2',"), std::string::npos)
            << report;
    } else {
        // While the curves and surfaces of the file have no class, a library
        // record that refers to one of them is refused with its place.
        EXPECT_NE(report.find("error BL_ENTITY_NOT_SUPPORTED (12)"), std::string::npos) << report;
        // Takes the number of the record without a class out of the message. The match points into
        // the report, which must not change while it is in use.
        std::smatch refused;
        ASSERT_TRUE(std::regex_search(report, refused, std::regex("#([0-9]+) is of an entity without class, record #")))
            << report;
        std::smatch record;
        // Kept in a named variable because the match found in it refers to its characters.
        const std::string text = text_of(path.c_str());
        // The line break before the number finds the record's own definition and not a reference
        // to it; the equals sign after it keeps #12 from matching #123.
        const std::regex head("\n#" + refused[1].str() + "\\s*=\\s*([A-Z_]+)");
        ASSERT_TRUE(std::regex_search(text, record, head)) << report;
        // The whole name has to match. B_SPLINE_CURVE_WITH_KNOTS passes through the "_CURVE"
        // pattern, while a name such as PRODUCT fails, so a refusal for another kind of entity is
        // not accepted.
        EXPECT_TRUE(std::regex_match(record[1].str(), std::regex("CIRCLE|ELLIPSE|[A-Z_]*_CURVE[A-Z_]*|[A-Z_]+_SURFACE")))
            << record[1].str();
    }
}

TEST(KvStepReport, WritesASampleThatReadsBack)
{
    std::string report;
    ASSERT_EQ(kvstep_write_sample("sample.stp", report), 1) << report;
    const std::string text = text_of("sample.stp");
    // A reverse search limited to position 0 only succeeds if the file begins with this text.
    EXPECT_EQ(text.rfind("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION (( 'STEP AP203' ),\n", 0), 0u) << text;
    // Both records are complex instances, written as entity parts inside one outer pair of
    // parentheses. The apostrophe of "it's" has to come out doubled.
    EXPECT_NE(text.find("\nDATA;\n#1 =( GEOMETRIC_REPRESENTATION_ITEM ( )  REPRESENTATION_ITEM ( 'sample' )  );\n"
                        "#2 =( REPRESENTATION_ITEM ( 'it''s' )  );\nENDSEC;\nEND-ISO-10303-21;"),
              std::string::npos)
        << text;
    // This count is in the report of the write call itself, which reads the sample back.
    EXPECT_NE(report.find("records: 2, with a class: 2"), std::string::npos) << report;
}

TEST(KvStepCopy, CopiesTheBundledPartAndReadsTheCopy)
{
    std::string report;
    ASSERT_EQ(kvstep_copy_report(fixture("box-part.stp").c_str(), "box-copy.stp", report), 1) << report;
    // Every record of the bundled part has a class: the copy holds them all.
    EXPECT_NE(report.find("records: 200, with a class: 200, entities without a class: 0 kinds"), std::string::npos)
        << report;
    // Marks where the report on the copy begins. The second count is searched from here; without
    // the offset it would match the count of the original again.
    const std::size_t copied = report.find("copied to box-copy.stp; reading the copy:\nbox-copy.stp:\n");
    ASSERT_NE(copied, std::string::npos) << report;
    EXPECT_NE(report.find("records: 200, with a class: 200, entities without a class: 0 kinds", copied),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  products: '1'\n"), std::string::npos) << report;
    const std::string copy = text_of("box-copy.stp");
    // The header carries the name of the new file, not that of the source.
    EXPECT_NE(copy.find("FILE_NAME ('box-copy.stp',"), std::string::npos) << copy;
    EXPECT_NE(copy.find(" = APPROVAL_STATUS ( 'approved' ) ;\n"), std::string::npos) << copy;
    // The product structure is copied with its references.
    for (const char* linked : {" = SHAPE_DEFINITION_REPRESENTATION \\( #[0-9]+, #[0-9]+ \\) ;\n",
                               " = PRODUCT_DEFINITION_SHAPE \\( 'NONE', 'NONE', #[0-9]+ \\) ;\n",
                               " = PRODUCT_DEFINITION \\( 'NONE', 'NONE', #[0-9]+, #[0-9]+ \\) ;\n"})
        EXPECT_TRUE(std::regex_search(copy, std::regex(linked))) << linked;
}

TEST(KvStepCopy, ARefusedFileIsNotCopied)
{
    std::string report;
    // A source that cannot be read completely must leave no content under the target name.
    EXPECT_EQ(kvstep_copy_report(fixture("truncated.stp").c_str(), "truncated-copy.stp", report), 0);
    EXPECT_NE(report.find("error BL_INCOMPLETE_FILE (5) \"Incomplete file\""), std::string::npos) << report;
    EXPECT_TRUE(text_of("truncated-copy.stp").empty());
    report.clear();
    // Here the source is good and the target folder is missing, so the failure has to be reported
    // as one of writing.
    EXPECT_EQ(kvstep_copy_report(fixture("box-part.stp").c_str(), "no-such-folder/copy.stp", report), 0);
    EXPECT_NE(report.find("cannot write no-such-folder/copy.stp"), std::string::npos) << report;
}
