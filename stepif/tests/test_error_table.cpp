// The error table: every code name gives its number and exact message, and a
// posted code reaches whoever runs the transfer.

#include "st_test_support.h"

#include <gtest/gtest.h>

// Holds the whole error table to a second copy written out by hand, so changing a number or a text
// in the library fails here until this table is changed too.
TEST(ErrorTable, EveryCodeHasItsNumberAndMessage)
{
    struct entry {
        const char* code;
        unsigned number;
        const char* message;
    };
    // The numbers run from 1 without gaps. Texts are compared character by character, including
    // double blanks and the blank that ends the interval message.
    const entry table[] = {
        {"BL_ASSERTION_FAILURE", 1, "Assertion Failure"},
        {"BL_INDEX_OUT_OF_BOUNDS", 2, "Index Out of Bounds"},
        {"BL_PARSE_ERROR", 3, "Error During parsing"},
        {"BL_FILE_NOT_FOUND", 4, "File Not Found"},
        {"BL_INCOMPLETE_FILE", 5, "Incomplete file"},
        {"BL_MALINDEXED_RECORDS", 6, "Encountered malformed record index"},
        {"BL_NOT_AN_UINT", 7, "Encountered malformed unsigned integer"},
        {"BL_NOT_AN_INT", 8, "Encountered malformed integer"},
        {"BL_NOT_A_REAL", 9, "Encountered malformed real"},
        {"BL_MALFORMED_INTERVAL", 10, "Encountered malformed interval "},
        {"BL_MALFORMED_PTR", 11, "Encountered malformed entity index"},
        {"BL_ENTITY_NOT_SUPPORTED", 12, "Encountered unsupportted entity"},
        {"KV_LOOP_CREATE_FAILURE", 13, "Loop creation failure"},
        {"KV_SURFACE_CREATE_FAILURE", 14, "Surface creation  failure"},
        {"KV_SURFACE_KNIT_FAILURE", 15, "Knitting failure"},
        {"KV_TRIMSURF_CREATE_FAILURE", 16, "Surface trimming failure"},
        {"KV_SURFACE_TYPE_NOT_SUPPORTED", 17, "Unsupportted surface type"},
        {"KV_CURVE_TYPE_NOT_SUPPORTED", 18, "Unsupportted, curve type"},
        {"KV_NON_CONE_SINGULARITY", 19, "Singular spline surface"},
        {"KV_INCONS_SPLINE_CURVE", 20, "Inconsistent spline curve"},
        {"KV_PERIODIC_SURFACE_SEAM", 21, "Periodic surface with seam"},
        {"ST_UNSUPPORTED_CURVE_TYPE", 22, "Unsupportted STEP curve type"},
        {"ST_UNSUPPORTED_SURFACE_TYPE", 23, "Unsupportted STEP surface type"},
        {"ST_INCONS_REPRESENTATION_CNTXT", 24, "Inconsistent Representation context"},
        {"ST_INCONS_UNIT_CNTXT", 25, "Inconsistent Unit Assigned context"},
        {"ST_INCONS_SPLINE_CURVE_DATA", 26, "Encountered inconsistent spline curve data"},
        {"ST_INCONS_SPLINE_SURFACE_DATA", 27, "Encountered inconsistent spline surface data"},
        {"ST_NON_SOLID_DATA", 28, "No solid data in file"},
    };
    // The loop finds missing or changed codes but would not notice an added one. The count does.
    EXPECT_EQ(KV_ErrorEntry::count(), 28);
    for (const entry& e : table) {
        const KV_ErrorEntry* found = KV_ErrorEntry::find(e.code);
        // ASSERT ends the test here, because the next lines dereference the entry.
        ASSERT_NE(found, nullptr) << e.code;
        EXPECT_EQ(found->number(), e.number) << e.code;
        EXPECT_STREQ(found->message(), e.message) << e.code;
    }
    EXPECT_EQ(KV_ErrorEntry::find("NO_SUCH_CODE"), nullptr);
}

namespace {

// What a transfer driver does: run the read, catch the framework's error,
// answer its number.
unsigned run_transfer(const std::string& text)
{
    // Declared before the chart, so the lines are popped only after the chart and its nodes are
    // gone.
    st_test_lines lines;
    ST_NodeChart chart;
    try {
        st_read_text(text, chart);
    } catch (const BL_Error& error) {
        return error.number();
    }
    // Zero stands for success, which is free because the codes start at 1.
    return 0;
}

}  // namespace

TEST(ErrorTable, APostedCodeReachesTheTransfersCatch)
{
    // Record 2 is referred to but never defined, which gives 12. In the next cases x is neither a
    // reference nor $, giving 6, and a text that stops inside the header gives 5. Two unset
    // references are accepted.
    EXPECT_EQ(run_transfer(st_file_around("#1=TEST_MAP(#2,$);\n")), 12u);
    EXPECT_EQ(run_transfer(st_file_around("#1=TEST_MAP(x,$);\n")), 6u);
    EXPECT_EQ(run_transfer("ISO-10303-21;\nHEADER;"), 5u);
    EXPECT_EQ(run_transfer(st_file_around("#1=TEST_MAP($,$);\n")), 0u);
    // what() is put together from the code, its number in parentheses, the table's message and the
    // place given as second argument.
    BL_Error error("ST_UNSUPPORTED_SURFACE_TYPE", "record #4");
    EXPECT_STREQ(error.what(), "ST_UNSUPPORTED_SURFACE_TYPE (23) Unsupportted STEP surface type at record #4");
}
