// The translator-framework stand-in: catalogue, factory stack, attachments,
// tokens, numbers and real output.

#include "bl_containers.h"
#include "bl_error.h"
#include "bl_free_store.h"
#include "bl_ostream.h"
#include "fh_factory.h"
#include "fh_token.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

TEST(BL_Catalogue, AddsUnderIndexesAndCompactsWithoutGaps)
{
    int a = 0, b = 0, c = 0;
    BL_Catalogue<int> catalogue;
    EXPECT_EQ(catalogue.add(&a, 4), 4);
    EXPECT_EQ(catalogue.add(nullptr, 7), 7);
    EXPECT_EQ(catalogue.add(&b, 9), 9);
    EXPECT_EQ(catalogue.add(&c), 10);  // next free
    EXPECT_EQ(catalogue.index(&b), 9);
    EXPECT_EQ(catalogue.index(nullptr), -1);
    EXPECT_EQ(catalogue.object(7), nullptr);
    EXPECT_EQ(catalogue.obj_list(), (std::vector<int*>{&a, &b, &c}));
    catalogue.compact();
    EXPECT_EQ(catalogue.index(&a), 0);
    EXPECT_EQ(catalogue.index(&b), 1);
    EXPECT_EQ(catalogue.index(&c), 2);
    EXPECT_EQ(catalogue.n_entries(), 3u);
    catalogue.remove(&b);
    EXPECT_EQ(catalogue.index(&b), -1);
    EXPECT_EQ(catalogue.obj_list(), (std::vector<int*>{&a, &c}));
}

// Indexes far apart: the paged ones and the mapped ones keep index order,
// and a page made later takes over the mapped entries it covers.
TEST(BL_Catalogue, SparseAndDenseIndexesKeepTheirOrder)
{
    std::vector<int> values(40000);
    BL_Catalogue<int> catalogue;
    catalogue.add(&values[0], 100000);
    catalogue.add(&values[1], 5);
    catalogue.add(nullptr, 70000);
    catalogue.add(&values[2], 70001);
    EXPECT_EQ(catalogue.obj_list(), (std::vector<int*>{&values[1], &values[2], &values[0]}));
    EXPECT_TRUE(catalogue.holds(70000));
    EXPECT_FALSE(catalogue.holds(70002));
    EXPECT_EQ(catalogue.object(70000), nullptr);
    EXPECT_EQ(catalogue.index(&values[2], 70001), 70001);
    EXPECT_EQ(catalogue.index(&values[2], 3), 70001);  // a wrong hint still finds it
    // Enough entries to page the high indexes too.
    for (int i = 10; i < 30000; ++i)
        catalogue.add(&values[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(catalogue.object(100000), &values[0]);
    EXPECT_TRUE(catalogue.holds(70000));
    EXPECT_EQ(catalogue.object(70000), nullptr);
    const std::vector<int*> list = catalogue.obj_list();
    ASSERT_EQ(list.size(), 29993u);
    EXPECT_EQ(list.front(), &values[1]);
    EXPECT_EQ(list[list.size() - 2], &values[2]);
    EXPECT_EQ(list.back(), &values[0]);
    // A page made now for 70002 takes over 70000 (a null entry) and 70001.
    catalogue.add(&values[30001], 70002);
    EXPECT_TRUE(catalogue.holds(70000));
    EXPECT_EQ(catalogue.object(70001), &values[2]);
    EXPECT_EQ(catalogue.index(&values[2]), 70001);
    EXPECT_EQ(catalogue.obj_list().back(), &values[0]);
    EXPECT_EQ(catalogue.add(&values[30000]), 100001);  // one above the highest
    catalogue.remove(&values[0], 100000);
    EXPECT_FALSE(catalogue.holds(100000));
    EXPECT_EQ(catalogue.index(&values[0]), -1);
    catalogue.compact();
    EXPECT_EQ(catalogue.index(&values[30000]), 29993);
    EXPECT_EQ(catalogue.n_entries(), 29994u);
}

namespace {
struct tag_a {};
FH_Object* make_first() { return nullptr; }
FH_Object* make_second() { return reinterpret_cast<FH_Object*>(1); }
}  // namespace

TEST(FH_Factory, LooksUpFromTheTopLineAndFallsThroughAfterPop)
{
    FH_Factory& factory = FH_ObjResolver<tag_a>::factory();
    FH_CatDesc point("CARTESIAN_POINT", "CRTPNT", nullptr);
    FH_CatDesc line("LINE", nullptr, "STRAIGHT");
    FH_ObjRslv point_reg(factory, point, make_first);
    FH_ObjRslv line_reg(factory, line, make_first);
    EXPECT_EQ(factory.lookup("CRTPNT"), &point_reg);
    EXPECT_EQ(factory.lookup("STRAIGHT"), &line_reg);
    EXPECT_EQ(factory.lookup("CIRCLE"), nullptr);

    FH_AssemLine export_line;
    FH_CatDesc export_point("CARTESIAN_POINT", "CRTPNT", nullptr);
    FH_ObjRslv export_reg(export_line, export_point, make_second);
    factory.push(&export_line);
    EXPECT_EQ(factory.lookup("CARTESIAN_POINT"), &export_reg);
    EXPECT_EQ(factory.lookup("LINE"), &line_reg);
    factory.set_primary_index(1);
    EXPECT_STREQ(export_point.primary_name(), "CRTPNT");
    EXPECT_STREQ(line.primary_name(), "LINE");  // no short name: the long one
    factory.set_primary_index(0);
    factory.pop();
    EXPECT_EQ(factory.lookup("CARTESIAN_POINT"), &point_reg);
}

TEST(FH_CatDesc, NamesByIndexAndMatchesAny)
{
    FH_CatDesc desc("ADVANCED_BREP_SHAPE_REPRESENTATION", "ABSR", "ADVANCED_BREP_REPRESENTATION");
    EXPECT_STREQ(desc.name(0), "ADVANCED_BREP_SHAPE_REPRESENTATION");
    EXPECT_STREQ(desc.name(1), "ABSR");
    EXPECT_STREQ(desc.name(2), "ADVANCED_BREP_REPRESENTATION");
    EXPECT_TRUE(desc.match("ABSR"));
    EXPECT_TRUE(desc.match("ADVANCED_BREP_REPRESENTATION"));
    EXPECT_FALSE(desc.match("absr"));
}

TEST(FH_InfoBase, AttachesInOrderAndDiscards)
{
    FH_CatDesc a("A"), b("B");
    FH_RecNode x, y;
    x.info().mark(FH_Marker(a), &y);
    x.info().mark(FH_Marker(FH_CatDesc("B")), &x);
    EXPECT_EQ(x.info().object(FH_Marker(a)), &y);
    EXPECT_EQ(x.info().object(FH_Marker(b)), &x);  // markers compare by name
    EXPECT_EQ(x.info().entries().n_entry(), 2);
    x.exchange_info(y);
    EXPECT_EQ(x.info().entries().n_entry(), 0);
    EXPECT_TRUE(y.info().test(FH_Marker(a)));
    y.info().discard(FH_Marker(a));
    EXPECT_FALSE(y.info().test(FH_Marker(a)));
    // A null object attached: held, though no object tests present.
    y.info().mark(FH_Marker(a), nullptr);
    EXPECT_FALSE(y.info().test(FH_Marker(a)));
    EXPECT_TRUE(y.info().holds(FH_Marker(a)));
    EXPECT_FALSE(y.info().holds(FH_Marker(FH_CatDesc("C"))));
}

TEST(FH_StrToken, SeparatorSwapReturnsThePreviousSet)
{
    FH_StrToken token(BL_String("a, b ;c"), " ");
    EXPECT_EQ(token.set_ws(","), " ");
    EXPECT_EQ(token.next(), "a");
    EXPECT_EQ(token.set_ws(" ;"), ",");
    EXPECT_EQ(token.peek(), ",");
    EXPECT_EQ(token.rest(), ", b ;c");
    EXPECT_EQ(token.next_char(), ',');
    EXPECT_EQ(token.next(), "b");
    EXPECT_EQ(token.next(), "c");
    EXPECT_TRUE(token.is_empty());
    EXPECT_EQ(token.next_char(), '\0');
    EXPECT_EQ(token.next(), "");
}

TEST(FH_StrToken, QuotedTextIsOneToken)
{
    FH_StrToken token(BL_String("'a,(b)', 'it''s, ok' ,\"x y\""), " ,()");
    EXPECT_EQ(token.next(), "'a,(b)'");
    EXPECT_EQ(token.next(), "'it''s, ok'");
    EXPECT_EQ(token.next(), "\"x y\"");
    FH_StrToken open(BL_String("'never closed, (x"), " ,");
    EXPECT_EQ(open.next(), "'never closed, (x");
    EXPECT_TRUE(open.is_empty());
}

TEST(FH_StrParse, IntegersAndReals)
{
    struct number_case {
        const char* text;
        bool integer;
        bool real;
        double value;
    };
    const number_case cases[] = {
        {"12", true, true, 12},       {"-3", true, true, -3},       {"+4", true, true, 4},
        {"1.", false, true, 1},       {"-0.5", false, true, -0.5},  {"1.E-6", false, true, 1e-6},
        {"2.5E+03", false, true, 2500}, {"25.4e1", false, true, 254}, {"", false, false, 0},
        {"1.2.3", false, false, 0},   {"E5", false, false, 0},      {"1.E", false, false, 0},
        {"#5", false, false, 0},      {"1 ", false, false, 0},
    };
    for (const number_case& c : cases) {
        FH_StrParse p{BL_String(c.text)};
        EXPECT_EQ(p.is_integer(), c.integer) << c.text;
        EXPECT_EQ(p.is_real(), c.real) << c.text;
        if (c.real)
            EXPECT_DOUBLE_EQ(p.real(), c.value) << c.text;
        else
            EXPECT_THROW(p.real(), BL_Error) << c.text;
        if (c.integer)
            EXPECT_EQ(p.integer(), static_cast<long>(c.value)) << c.text;
        else
            EXPECT_THROW(p.integer(), BL_Error) << c.text;
    }
    EXPECT_THROW(FH_StrParse(BL_String("99999999999999999999999")).integer(), BL_Error);
}

TEST(BL_RealText, ShortestRoundTripWithDecimalPoint)
{
    EXPECT_EQ(bl_real_text(20.0), "20.");
    EXPECT_EQ(bl_real_text(25.4), "25.4");
    EXPECT_EQ(bl_real_text(0.5), "0.5");
    EXPECT_EQ(bl_real_text(1.0e-6), "1.0E-6");
    EXPECT_EQ(bl_real_text(-1.5e20), "-1.5E20");
    EXPECT_EQ(bl_real_text(0.0), "0.");
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int i = 0; i < 2000; ++i) {
        double value = std::ldexp(mantissa(random), exponent(random));
        std::string text = bl_real_text(value);
        ASSERT_NE(text.find('.'), std::string::npos) << text;
        ASSERT_EQ(FH_StrParse(BL_String(text)).real(), value) << text;
    }
    const double extremes[] = {std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::denorm_min(), 0.1, 1.0 / 3.0};
    for (double value : extremes)
        EXPECT_EQ(FH_StrParse(BL_String(bl_real_text(value))).real(), value);
}

TEST(BL_Error, PostCarriesTheCodeAndAssertionsReachTheManager)
{
    try {
        BL_Error::post("BL_PARSE_ERROR", "line 3");
        FAIL();
    } catch (const BL_Error& error) {
        EXPECT_EQ(error.code(), "BL_PARSE_ERROR");
        EXPECT_EQ(error.where(), "line 3");
    }
    struct recorder : BL_Error::Manager {
        int line = 0;
        void report(const char*, int at, const char*) override { line = at; }
    } manager;
    BL_Error::Manager* previous = BL_Error::install(&manager);
    EXPECT_THROW(BL_ASSERT(1 == 2), BL_Error);
    EXPECT_GT(manager.line, 0);
    BL_Error::install(previous);
    const int traps = BL_Error::trap_count();
    try {
        BL_ASSERT(false);
    } catch (const BL_Error& error) {
        EXPECT_EQ(error.code(), "BL_ASSERTION_FAILURE");
        EXPECT_NE(error.where().find("test_framework.cpp"), std::string::npos);
    }
    EXPECT_EQ(BL_Error::trap_count(), traps + 1);
}

TEST(BL_Free_Store, NamedStoresAndInjectedExhaustion)
{
    BL_Free_Store store("ST_TestNode", 24);
    EXPECT_EQ(BL_Free_Store::find("ST_TestNode"), &store);
    void* object = store.allocate();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(store.live_objects(), 1);
    store.fail_next(1);
    EXPECT_EQ(store.allocate(), nullptr);
    store.discard(object);
    EXPECT_EQ(store.live_objects(), 0);
}

// The pages of a pooled list, whatever the build (sanitizer builds take plain
// heap objects by default): slots are aligned for their size, distinct while
// live, reused once returned, and the pages go back when asked.
TEST(BL_Free_PageList, PooledSlotsAreAlignedDistinctAndReused)
{
    for (std::size_t size : {std::size_t{4}, std::size_t{24}, std::size_t{72}, std::size_t{96}, std::size_t{5000}}) {
        SCOPED_TRACE(size);
        BL_Free_PageList pages(size, true);
        ASSERT_TRUE(pages.pooled());
        std::vector<char*> objects;
        for (int i = 0; i < 700; ++i) {
            auto* object = static_cast<char*>(pages.allocate());
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object) % (size % 16 == 0 ? 16 : size % 8 == 0 ? 8 : 4), 0u);
            std::memset(object, i & 0xff, size);
            objects.push_back(object);
        }
        for (std::size_t i = 0; i < objects.size(); ++i)
            EXPECT_EQ(static_cast<unsigned char>(objects[i][size - 1]), i & 0xff);  // no two overlap
        const std::size_t pages_used = pages.pages();
        for (std::size_t i = 0; i < objects.size(); i += 2)
            pages.discard(objects[i]);
        for (std::size_t i = 0; i < objects.size(); i += 2)
            objects[i] = static_cast<char*>(pages.allocate());
        EXPECT_EQ(pages.pages(), pages_used);  // the returned slots were taken again
        for (char* object : objects)
            pages.discard(object);
        pages.release();
        EXPECT_EQ(pages.pages(), 0u);
    }
}

TEST(BL_OStream, WritesIntoText)
{
    std::string text;
    BL_OStream out(text);
    out << "#" << 12 << " =" << 4294967295UL << ' ' << 2.5 << BL_String("x");
    EXPECT_EQ(text, "#12 =4294967295 2.5x");
    EXPECT_EQ(BL_Stream::formstr("| %10.6f |", 1.0), "|   1.000000 |");
}
