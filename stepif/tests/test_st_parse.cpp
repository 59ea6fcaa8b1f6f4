// Part 21 token values, word tables, list groups and comments.

#include "st_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns one piece of text into a token object, on which a test calls the reader it wants. The
// first half checks these readers value by value: each either returns a result or raises an error,
// whose code st_posted hands back for comparison. The second half works on ST_StrToken, a cursor
// over longer text: next, list_group and skip_comment take something from the front and leave the
// cursor behind it, so the order of the calls in those tests matters.
ST_StepParse parse(const char* text)
{
    return ST_StepParse(BL_String(text));
}

}  // namespace

// The outer quotes must be present at both ends and of the same kind. A missing one gives a null
// string, a mixed pair raises an error. Inside, each doubled quote becomes one: '''' loses its
// outer pair and the remaining '' reads as a single quote.
TEST(ST_StepParse, Strings)
{
    struct string_case {
        const char* token;
        const char* value;  // null: a null string
    };
    const string_case cases[] = {
        {"''", ""},           {"'NONE'", "NONE"},     {"'it''s'", "it's"}, {"''''", "'"},
        {"'a,(b)'", "a,(b)"}, {"'abc", nullptr},      {"abc'", nullptr},   {"$", nullptr},
        {"'", nullptr},       {"\"bin\"", "bin"},     {"", nullptr},       {"'a''''b'", "a''b"},
    };
    for (const string_case& c : cases) {
        BL_String value = parse(c.token).string();
        // Null and empty are different results: '' is an empty string that is not null, while $
        // and an unquoted token give null. The null state is therefore checked as well as the
        // text.
        if (c.value) {
            EXPECT_FALSE(value.is_null()) << c.token;
            EXPECT_EQ(value.str(), c.value) << c.token;
        } else {
            EXPECT_TRUE(value.is_null()) << c.token;
        }
    }
    EXPECT_EQ(st_posted([] { parse("'mixed\"").string(); }), "BL_PARSE_ERROR");
    // The opposite direction: quotes are put round the text and an inner quote is doubled.
    EXPECT_EQ(st_string_text("it's"), "'it''s'");
}

TEST(ST_StepParse, ReferencesLogicalsAndNulls)
{
    EXPECT_EQ(parse("#12").reference(), 12);
    EXPECT_EQ(parse("#0").reference(), 0);
    // Both null markers give -2, which cannot be mistaken for a record number, since 0 is a valid
    // one.
    EXPECT_EQ(parse("$").reference(), -2);
    EXPECT_EQ(parse("*").reference(), -2);
    // Covers a missing #, a # without digits, trailing characters, a quoted reference, and a
    // number too large for a 64-bit integer, which must be refused and not wrapped.
    for (const char* bad : {"", "12", "#", "#x", "#1.5", "'#1'", "#99999999999999999999"})
        EXPECT_EQ(st_posted([bad] { parse(bad).reference(); }), "BL_MALINDEXED_RECORDS") << bad;
    EXPECT_EQ(parse(".T.").logical(), 1);
    EXPECT_EQ(parse(".F.").logical(), 0);
    // Unknown reads as 0, so a caller cannot tell .U. from .F. by the result.
    EXPECT_EQ(parse(".U.").logical(), 0);
    // An unrecognised word and an empty token raise different codes here, unlike in the word
    // tables below.
    EXPECT_EQ(st_posted([] { parse(".X.").logical(); }), "BL_MALFORMED_PTR");
    EXPECT_EQ(st_posted([] { parse("").logical(); }), "BL_PARSE_ERROR");
    EXPECT_EQ(parse("$").is_null(), 1);
    EXPECT_EQ(parse("#3").is_null(), 0);
    // A leading $ is not enough: with anything after it the token is an error, whereas #3 is
    // simply not null.
    EXPECT_EQ(st_posted([] { parse("$x").is_null(); }), "BL_PARSE_ERROR");
    EXPECT_EQ(st_posted([] { parse("").is_null(); }), "BL_PARSE_ERROR");
    EXPECT_EQ(parse(".CURVE_3D.").is_curve_3d(), 1);
    EXPECT_EQ(parse(".PCURVE_S1.").is_curve_3d(), 0);
    EXPECT_EQ(st_posted([] { parse("").is_curve_3d(); }), "BL_PARSE_ERROR");
}

namespace {

// One reader of ST_StepParse with the words it accepts and the number expected for each. The
// reader is held as a pointer to a const member function, so a single loop can run all the tables.
struct word_table {
    const char* name;
    int (ST_StepParse::*read)() const;
    std::vector<std::pair<const char*, int>> words;
};

}  // namespace

// The numbers are codes that the rest of the program sees, so reordering a word list in a reader
// shows up here. Codes need not be unique: sense maps eight words to two values, with "1" giving 0
// and "0" giving 1. For the SI prefix, $ is a word of its own with code 16.
TEST(ST_StepParse, EveryWordTableMapsItsWordsAndRefusesOthers)
{
    const word_table tables[] = {
        {"transition", &ST_StepParse::transition,
         {{".DISCONTINUOUS.", 0}, {".CONT_SAME_GRADIENT_SAME_CURVATURE.", 1}, {".CONT_SAME_GRADIENT.", 2},
          {".CONTINUOUS.", 3}}},
        {"curve form", &ST_StepParse::curve_form,
         {{".ELLIPTIC_ARC.", 0}, {".POLYLINE_FORM.", 1}, {".PARABOLIC_ARC.", 2}, {".CIRCULAR_ARC.", 3},
          {".UNSPECIFIED.", 4}, {".HYPERBOLIC_ARC.", 5}}},
        {"surface form", &ST_StepParse::surface_form,
         {{".SURF_OF_LINEAR_EXTRUSION.", 0}, {".PLANE_SURF.", 1}, {".GENERALISED_CONE.", 2},
          {".TOROIDAL_SURF.", 3}, {".CONICAL_SURF.", 4}, {".SPHERICAL_SURF.", 5}, {".UNSPECIFIED.", 6},
          {".RULED_SURF.", 7}, {".SURF_OF_REVOLUTION.", 8}, {".CYLINDRICAL_SURF.", 9}, {".QUADRATIC_SURF.", 10}}},
        {"knot type", &ST_StepParse::knot_type,
         {{".UNIFORM_KNOTS.", 0}, {".QUASI_UNIFORM_KNOTS.", 1}, {".PIECEWISE_BEZIER_KNOTS.", 2},
          {".UNSPECIFIED.", 3}}},
        {"SI unit", &ST_StepParse::si_unit,
         {{".HERTZ.", 0},   {".DEGREE_CELSIUS.", 1}, {".SIEMENS.", 2},    {".SIEVERT.", 3}, {".LUX.", 4},
          {".WATT.", 5},    {".OHM.", 6},            {".SECOND.", 7},     {".BECQUEREL.", 8}, {".PASCAL.", 9},
          {".HENRY.", 10},  {".TESLA.", 11},         {".VOLT.", 12},      {".JOULE.", 13},  {".KELVIN.", 14},
          {".AMPERE.", 15}, {".GRAM.", 16},          {".STERADIAN.", 17}, {".MOLE.", 18},   {".LUMEN.", 19},
          {".GRAY.", 20},   {".CANDELA.", 21},       {".FARAD.", 22},     {".RADIAN.", 23}, {".NEWTON.", 24},
          {".METRE.", 25},  {".WEBER.", 26},         {".COULOMB.", 27}}},
        {"SI prefix", &ST_StepParse::si_prefix,
         {{".EXA.", 0},   {".PICO.", 1},  {".MEGA.", 2},   {".FEMTO.", 3}, {".ATTO.", 4},  {".CENTI.", 5},
          {".NANO.", 6},  {".HECTO.", 7}, {".MICRO.", 8},  {".TERA.", 9},  {".GIGA.", 10}, {".MILLI.", 11},
          {".PETA.", 12}, {".DECI.", 13}, {".KILO.", 14},  {".DECA.", 15}, {"$", 16}}},
        {"sense", &ST_StepParse::sense,
         {{"reversed", 0}, {"reverse_v", 0}, {"1", 0}, {"angled", 0}, {"forward", 1}, {"forward_v", 1},
          {"0", 1}, {"normal", 1}}},
        {"precision", &ST_StepParse::precision, {{"single", 1}, {"double", 0}}},
        {"side", &ST_StepParse::side, {{"in", 1}, {"out", 0}}},
        {"closure", &ST_StepParse::closure, {{"open", 1}, {"closed", 2}, {"periodic", 3}, {"unknown", 4}}},
        {"bounds", &ST_StepParse::bounds, {{"none", 1}, {"low", 2}, {"high", 3}, {"both", 4}}},
    };
    for (const word_table& table : tables) {
        for (const auto& word : table.words)
            EXPECT_EQ((parse(word.first).*table.read)(), word.second) << table.name << " " << word.first;
        // Matching is exact: case, the enclosing dots and a trailing blank all count. UNSPECIFIED
        // without dots is refused even by the tables that accept .UNSPECIFIED. with them.
        for (const char* other : {"", ".NOT_A_WORD.", ".metre.", "UNSPECIFIED", ".UNSPECIFIED. "}) {
            auto read = table.read;
            EXPECT_EQ(st_posted([&] { (parse(other).*read)(); }), "BL_PARSE_ERROR") << table.name << " '" << other << "'";
        }
    }
    // The reverse lookup must agree with the tables above. A code outside the table, such as 9 for
    // the four knot types, gives null.
    EXPECT_STREQ(st_surface_form_word(10), ".QUADRATIC_SURF.");
    EXPECT_STREQ(st_si_prefix_word(16), "$");
    EXPECT_EQ(st_knot_type_word(9), nullptr);
}

TEST(ST_StrToken, NestedListsReadFlatOrAsGroups)
{
    ST_StrToken token(BL_String("x ( #1, ( #2, #3 ), #4 ) rest"), st_ws::attributes);
    // Skips the leading x, cuts out the whole outer group including its parentheses, and leaves
    // the cursor behind it, so the next token is "rest".
    ST_StrToken group = list_group(token);
    EXPECT_EQ(group.view(), "( #1, ( #2, #3 ), #4 )");
    EXPECT_EQ(token.next(), "rest");
    std::vector<std::string> flat;
    // Walks a copy, because next moves the cursor and the group is read again from its start
    // below.
    ST_StrToken walk = group;
    while (!walk.is_empty())
        flat.push_back(walk.next().str());
    EXPECT_EQ(flat, (std::vector<std::string>{"#1", "#2", "#3", "#4"}));
    EXPECT_EQ(group.next(), "#1");
    // Plain next calls drop the inner parentheses and flatten the list. Calling list_group at this
    // point, after #1 is taken, keeps the inner list together, and group then continues with #4.
    ST_StrToken inner = list_group(group);
    EXPECT_EQ(inner.view(), "( #2, #3 )");
    EXPECT_EQ(group.next(), "#4");
}

TEST(ST_StrToken, QuotedParenthesesDoNotSplitAList)
{
    // Commas, parentheses and a doubled quote inside a string are text. If the ) in 'it''s )'
    // counted, the group would end there and lose #7.
    ST_StrToken token(BL_String("('a,(b)', 'it''s )', #7)"), st_ws::attributes);
    ST_StrToken group = list_group(token);
    EXPECT_EQ(group.next(), "'a,(b)'");
    EXPECT_EQ(group.next(), "'it''s )'");
    EXPECT_EQ(group.next(), "#7");
    EXPECT_TRUE(group.is_empty());
    ST_StrToken none(BL_String("  #3"), st_ws::attributes);
    // No parenthesis at all gives an empty group, not an error; only a group that is opened and
    // never closed raises one.
    EXPECT_TRUE(list_group(none).is_empty());
    ST_StrToken open(BL_String("( #1, ( #2 )"), st_ws::attributes);
    EXPECT_EQ(st_posted([&] { list_group(open); }), "BL_PARSE_ERROR");
    // The string never ends, so the ) belongs to it and the group has no closing parenthesis.
    ST_StrToken open_string(BL_String("( 'abc )"), st_ws::attributes);
    EXPECT_EQ(st_posted([&] { list_group(open_string); }), "BL_PARSE_ERROR");
}

TEST(ST_StrToken, CommentsAreSkipped)
{
    ST_StrToken token(BL_String("  /* a/b */ #5"), st_ws::blank);
    // The slash inside a/b must not end the comment. The cursor moves past the comment but keeps
    // the separators it was made with.
    EXPECT_EQ(skip_comment(token), 1);
    EXPECT_EQ(token.next(), "#5");
    EXPECT_EQ(token.separators(), st_ws::blank);
    ST_StrToken none(BL_String("#5 /* later */"), st_ws::blank);
    // Only a comment at the front is skipped. Here one follows later, so the result is 0 and #5 is
    // still the next token.
    EXPECT_EQ(skip_comment(none), 0);
    EXPECT_EQ(none.next(), "#5");
    ST_StrToken shortest(BL_String("/**/x"), st_ws::blank);
    EXPECT_EQ(skip_comment(shortest), 1);
    EXPECT_EQ(shortest.next(), "x");
    for (const char* bad : {"/* x", "/*", "/*/", "/* never closed *"}) {
        ST_StrToken t{BL_String(bad), st_ws::blank};
        EXPECT_EQ(st_posted([&] { skip_comment(t); }), "BL_PARSE_ERROR") << bad;
    }
}
