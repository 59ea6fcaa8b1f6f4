// Units, measures with units and representation contexts, with the default
// context an export writes.

#include "entities/st_repcontext.h"
#include "st_entity_test_support.h"

#include <gtest/gtest.h>

namespace {

// TEST_REP ( 'name', #context ): keeps its context as the context node.
class ST_TestRepNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_TestRepNode)
public:
    // The base class takes the name first, as the parameters are read in order from one token
    // stream. context_node_of then gives the context node for the instance referred to, so two
    // records naming the same instance end up with the same pointer.
    int read(ST_StrToken& token, ST_NodeChart& chart) override
    {
        ST_RecNode::read(token, chart);
        context = context_node_of(st_read_ref(token, chart), chart);
        return 1;
    }
    // Writes nothing, which lets a chart that holds a TEST_REP produce the same text as one
    // without it.
    void write(BL_OStream&, ST_NodeChart&) override {}
    ST_RecNode* context = nullptr;
};

}  // namespace

ST_ENTITY_DEFINE(ST_TestRepNode, st_test_entity_line(), "TEST_REP", nullptr, nullptr)

namespace {

class Units : public ::testing::Test {
protected:
    // Declared ahead of the chart, so it is set up before the chart and outlives it.
    st_test_lines lines;
    ST_NodeChart chart;
    void read(const std::string& data) { st_read_text(st_file_around(data), chart); }
    // Takes the file number of a TEST_REP record, so it has to be called before the chart is
    // compacted. The cast is unchecked and relies on the caller to pass such a number.
    ST_UniversalRepContext* context_of(long rep)
    {
        return ST_UniversalRepContext::of(static_cast<ST_TestRepNode*>(chart.rec_node(rep))->context);
    }
};

// Units shared by the cases below: #1 millimetre, #2 radian, #3 steradian,
// #4 a length unit without SI or conversion part.
const char* const unit_records =
    "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
    "#2=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
    "#3=(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT());\n"
    "#4=(LENGTH_UNIT()NAMED_UNIT(*));\n"
    "#5=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(25.4),#1);\n"
    "#6=(CONVERSION_BASED_UNIT('INCH',#5)LENGTH_UNIT()NAMED_UNIT(*));\n"
    "#7=PLANE_ANGLE_MEASURE_WITH_UNIT(PLANE_ANGLE_MEASURE(0.0174532925),#2);\n"
    "#8=(CONVERSION_BASED_UNIT('DEGREE',#7)NAMED_UNIT(*)PLANE_ANGLE_UNIT());\n";

}  // namespace

TEST_F(Units, UnitComplexesAnswerTheirFactors)
{
    // Each unit complex is claimed through a measure that refers to it.
    read(std::string(unit_records) +
         "#11=LENGTH_MEASURE_WITH_UNIT(1.,#1);\n#12=PLANE_ANGLE_MEASURE_WITH_UNIT(1.,#2);\n"
         "#13=AREA_MEASURE_WITH_UNIT(1.,#3);\n#14=LENGTH_MEASURE_WITH_UNIT(1.,#4);\n"
         "#16=LENGTH_MEASURE_WITH_UNIT(1.,#6);\n#18=PLANE_ANGLE_MEASURE_WITH_UNIT(1.,#8);\n");
    struct expected {
        long unit;
        double length, angle;
        int kind;
    };
    // -1.0 says that the unit does not measure that quantity, so an angle unit has no length
    // factor. #6 is defined as 25.4 of #1, which gives 25.4 * 0.001 = 0.0254; #8 is 0.0174532925 *
    // 1.0. #4 has neither an SI nor a conversion part and falls back to 1.0.
    const expected cases[] = {{1, 0.001, -1.0, 10}, {2, -1.0, 1.0, 10},         {4, 1.0, -1.0, 10},
                              {6, 0.0254, -1.0, 10}, {8, -1.0, 0.0174532925, 10}};
    for (const expected& c : cases) {
        SCOPED_TRACE(c.unit);
        ST_UnitView* unit = unit_view_of(chart.rec_node(c.unit), chart);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->kind(), c.kind);
        EXPECT_EQ(unit->unit_record(), chart.rec_node(c.unit));  // the universal unit took the number
        EXPECT_NEAR(unit->length_factor(), c.length, 1e-15);
        EXPECT_NEAR(unit->angle_factor(), c.angle, 1e-15);
    }
    EXPECT_STREQ(chart.rec_node(1)->name().long_name(), "UNIVERSAL_NAMED_UNIT");
    auto* inch = static_cast<ST_MeasureWithUnit*>(chart.rec_node(5));
    // The value is converted to metres with the factor of its unit, 25.4 * 0.001. The same record
    // refuses to answer as an angle, because its unit #1 has no angle factor.
    EXPECT_NEAR(inch->length_value(), 0.0254, 1e-15);
    EXPECT_EQ(st_posted([&] { inch->plane_angle_value(); }), "BL_ASSERTION_FAILURE");
    EXPECT_EQ(si_prefix_factor(0), 1e18);
    EXPECT_EQ(si_prefix_factor(16), 1.0);
    EXPECT_EQ(si_prefix_factor(99), 1.0);
}

TEST_F(Units, PartialsAndPlainSiUnitsWriteTheirTexts)
{
    read("#1=SI_UNIT(*,.MILLI.,.METRE.);\n"
         "#2=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
         "#3=(CONVERSION_BASED_UNIT('O''INCH',#4)LENGTH_UNIT()NAMED_UNIT(#5));\n"
         "#4=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(25.4),#2);\n"
         "#5=DIMENSIONAL_EXPONENTS(1.,0.,0.,0.,0.,0.,0.);\n"
         "#6=AREA_MEASURE_WITH_UNIT(AREA_MEASURE(2.5),#1);\n"
         "#7=MASS_MEASURE_WITH_UNIT(3.,#1);\n"
         "#8=LENGTH_MEASURE_WITH_UNIT(1.,#3);\n");
    ST_UnitView* plain = unit_view_of(chart.rec_node(1), chart);
    EXPECT_EQ(plain->kind(), 6);
    EXPECT_EQ(plain->length_factor(), 0.001);
    EXPECT_EQ(plain->angle_factor(), -1.0);
    EXPECT_EQ(static_cast<ST_MeasureWithUnit*>(chart.rec_node(7))->value, 3.0);  // untyped value
    chart.compact();
    // From here on rec_node takes positions from 0, so #1 is rec_node(0). The texts are compared
    // to the character, including the uneven spaces and, for this record, the absence of a line
    // break at the end.
    EXPECT_EQ(st_written(chart, chart.rec_node(0)), "#1 = SI_UNIT ( *,.MILLI., .METRE. );");
    EXPECT_EQ(st_written(chart, chart.rec_node(1)), "#2 =( LENGTH_UNIT ( ) NAMED_UNIT ( * ) SI_UNIT (.MILLI., .METRE. ) );\n");
    // A quote inside a string is doubled in the file, so the name O'INCH has to be written as
    // 'O''INCH' again; left single, it would end the string early.
    EXPECT_EQ(st_written(chart, chart.rec_node(2)),
              "#3 =( CONVERSION_BASED_UNIT ( 'O''INCH', #4 ) LENGTH_UNIT ( ) NAMED_UNIT ( #5 ) );\n");
    EXPECT_EQ(st_written(chart, chart.rec_node(3)), "#4 = LENGTH_MEASURE_WITH_UNIT ( LENGTH_MEASURE( 25.4 ), #2);\n");
    EXPECT_EQ(st_written(chart, chart.rec_node(4)), "#5 = DIMENSIONAL_EXPONENTS (1.,0.,0.,0.,0.,0.,0. ) ;\n");
    EXPECT_EQ(st_written(chart, chart.rec_node(5)), "#6 = AREA_MEASURE_WITH_UNIT ( AREA_MEASURE( 2.5 ), #1);\n");
    // The value was read as a bare 3. and gets the type name MASS_MEASURE on writing, so this text
    // differs from the one read.
    EXPECT_EQ(st_written(chart, chart.rec_node(6)), "#7 = MASS_MEASURE_WITH_UNIT ( MASS_MEASURE( 3. ), #1);\n");
}

TEST_F(Units, BadUnitsAreRefused)
{
    struct bad {
        const char* data;
        const char* code;
    };
    // The code is what reading alone posts. A name that is not an SI name, .METER. for .METRE.,
    // stops the read. The other two texts pass, hence their empty code, and fail only when a value
    // or factor is asked for below.
    const bad cases[] = {
        {"#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METER.));\n#2=LENGTH_MEASURE_WITH_UNIT(1.,#1);\n",
         "BL_PARSE_ERROR"},
        {"#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=LENGTH_MEASURE_WITH_UNIT(1.,#1);\n", ""},
        {"#1=LENGTH_MEASURE_WITH_UNIT(1.,#2);\n#2=(CONVERSION_BASED_UNIT('LOOP',#1)LENGTH_UNIT()NAMED_UNIT(*));\n"
         "#3=TEST_REP('',#4);\n#4=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#2))"
         "REPRESENTATION_CONTEXT('',''));\n",
         ""},
    };
    for (const bad& c : cases) {
        SCOPED_TRACE(c.data);
        ST_NodeChart other;
        EXPECT_EQ(st_posted([&] { st_read_text(st_file_around(c.data), other); }), c.code);
    }
    // A measure whose unit is no unit record: no unit, an assertion when its value is asked.
    ST_NodeChart no_unit;
    st_read_text(st_file_around(cases[1].data), no_unit);
    auto* measure = static_cast<ST_MeasureWithUnit*>(no_unit.rec_node(2));
    // A point under the unit's number leaves the pointer null instead of refusing the file, so
    // users of a measure have to expect a null unit.
    EXPECT_EQ(measure->unit, nullptr);
    EXPECT_EQ(st_posted([&] { measure->length_value(); }), "BL_ASSERTION_FAILURE");
    // A unit defined through itself is refused when its factor is asked.
    read(cases[2].data);
    // Unit #2 is defined by measure #1, whose unit is #2 again. Following that ring for a factor
    // would never end, so it is refused; reading alone computes no factor and passes.
    EXPECT_EQ(st_posted([&] { context_of(3)->length_factor(); }), "BL_MALFORMED_PTR");
    // A length unit part whose SI name is no length.
    ST_NodeChart wrong;
    st_read_text(st_file_around("#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT($,.RADIAN.));\n"
                                "#2=LENGTH_MEASURE_WITH_UNIT(1.,#1);\n"),
                 wrong);
    EXPECT_EQ(st_posted([&] { static_cast<ST_MeasureWithUnit*>(wrong.rec_node(2))->length_value(); }),
              "BL_ASSERTION_FAILURE");
}

TEST_F(Units, ContextFactorsInAnyUnitOrderComputedOnce)
{
    // The contexts differ in their units: #20 has the millimetre first, #22 has the angle first
    // and an empty entry, #23 has no unit part, #24 uses inch and degree through conversions, and
    // #25 lists an angle unit alone.
    read(std::string(unit_records) +
         "#20=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#21))"
         "GLOBAL_UNIT_ASSIGNED_CONTEXT((#1,#2,#3))REPRESENTATION_CONTEXT('ctx','3D'));\n"
         "#21=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-05),#1,'distance_accuracy_value','confusion');\n"
         "#22=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#2,$,#3,#1))"
         "REPRESENTATION_CONTEXT('',''));\n"
         "#23=(GEOMETRIC_REPRESENTATION_CONTEXT(3)REPRESENTATION_CONTEXT('',''));\n"
         "#24=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#6,#8))"
         "REPRESENTATION_CONTEXT('',''));\n"
         "#25=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNIT_ASSIGNED_CONTEXT((#2))"
         "REPRESENTATION_CONTEXT('',''));\n"
         "#30=TEST_REP('a',#20);\n#31=TEST_REP('b',#20);\n#32=TEST_REP('c',#22);\n"
         "#33=TEST_REP('d',#23);\n#34=TEST_REP('e',#24);\n#35=TEST_REP('f',#25);\n");
    ST_UniversalRepContext* mm = context_of(30);
    ASSERT_NE(mm, nullptr);
    EXPECT_EQ(context_of(31), mm);  // one node for a context referenced twice
    EXPECT_EQ(chart.rec_index(mm), 20);
    // -1.0 marks a factor not yet computed and cannot be mistaken for a real one, which is
    // positive. The first call to length_factor() fills the cache, so this check has to come
    // before it.
    EXPECT_EQ(mm->length_factor_cache, -1.0);
    EXPECT_EQ(mm->length_factor(), 0.001);
    EXPECT_EQ(mm->length_factor_cache, 0.001);
    EXPECT_EQ(mm->angle_factor(), 1.0);
    EXPECT_EQ(context_of(32)->length_factor(), 0.001);  // angle first, an empty entry
    EXPECT_EQ(context_of(32)->angle_factor(), 1.0);
    // A context with no unit part at all is an error, while #25 below has one that lacks a length
    // unit and gets 1.0.
    EXPECT_EQ(st_posted([&] { context_of(33)->length_factor(); }), "ST_INCONS_UNIT_CNTXT");
    EXPECT_EQ(st_posted([&] { context_of(33)->angle_factor(); }), "ST_INCONS_UNIT_CNTXT");
    EXPECT_NEAR(context_of(34)->length_factor(), 0.0254, 1e-15);
    EXPECT_NEAR(context_of(34)->angle_factor(), 0.0174532925, 1e-15);
    EXPECT_EQ(context_of(35)->length_factor(), 1.0);  // no length unit at all
    // The same unit complex used by the context and by the uncertainty: one unit node.
    const auto* units = mm->unit_context();
    auto* uncertainty = static_cast<ST_UncertaintyMeasureWithUnit*>(chart.rec_node(21));
    EXPECT_EQ(uncertainty->unit, units->units[0]);
    EXPECT_EQ(uncertainty->description_name, "distance_accuracy_value");
    chart.compact();
    // File numbers #9 to #19 are not used, and compacting closes that gap, so the context and the
    // uncertainty can get new numbers. These are worked out as position plus one, while #1 to #3
    // keep theirs and are spelled out in the text.
    const long n = chart.rec_index(mm) + 1;
    const std::string u1 = "#" + std::to_string(chart.rec_index(chart.rec_node(0)) + 1);
    EXPECT_EQ(st_written(chart, mm), "#" + std::to_string(n) +
                                      " =( GEOMETRIC_REPRESENTATION_CONTEXT ( 3 ) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT ( ( #" +
                                      std::to_string(chart.rec_index(uncertainty) + 1) +
                                      " ) ) GLOBAL_UNIT_ASSIGNED_CONTEXT ( ( #1, #2, #3 ) ) "
                                      "REPRESENTATION_CONTEXT ( 'ctx', '3D' ) );\n");
}

TEST_F(Units, DefaultContextIsBuiltOncePerChartAndReadsBack)
{
    ST_NodeChart exported;
    ST_RecNode* made = exported.current_context();
    ASSERT_NE(made, nullptr);
    // The second call hands back the first node; a new one each time would put several contexts
    // into one export.
    EXPECT_EQ(exported.current_context(), made);
    ST_UniversalRepContext* context = ST_UniversalRepContext::of(made);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->length_factor_cache, -1.0);
    EXPECT_EQ(context->length_factor(), 1.0);
    EXPECT_EQ(context->angle_factor(), 1.0);
    ST_FileHeader header;
    header.set_file_name("default.stp");
    header.set_schema("CONFIG_CONTROL_DESIGN");
    const std::string text = st_write_text(exported, header);
    // 6 is the length of the marker with its line break, so the data starts at the first record.
    const std::string data = text.substr(text.find("DATA;\n") + 6);
    EXPECT_EQ(data.substr(0, data.find("ENDSEC;")),
              "#1 = DIMENSIONAL_EXPONENTS (1.,0.,0.,0.,0.,0.,0. ) ;\n"
              "#2 = DIMENSIONAL_EXPONENTS (0.,0.,0.,0.,0.,0.,0. ) ;\n"
              "#3 =( LENGTH_UNIT ( ) NAMED_UNIT ( #1 ) SI_UNIT ($, .METRE. ) );\n"
              "#4 =( NAMED_UNIT ( #2 ) PLANE_ANGLE_UNIT ( ) SI_UNIT ($, .RADIAN. ) );\n"
              "#5 =( NAMED_UNIT ( #2 ) SI_UNIT ($, .STERADIAN. ) SOLID_ANGLE_UNIT ( ) );\n"
              "#6 = UNCERTAINTY_MEASURE_WITH_UNIT ( LENGTH_MEASURE( 1.0E-6 ), #3, 'NONE', 'NONE');\n"
              "#7 =( GEOMETRIC_REPRESENTATION_CONTEXT ( 3 ) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT ( ( #6 ) ) "
              "GLOBAL_UNIT_ASSIGNED_CONTEXT ( ( #3, #4, #5 ) ) REPRESENTATION_CONTEXT ( 'NONE', 'WORKASPACE' ) );\n");

    // Read back through a representation: same factors, same text.
    ST_NodeChart again;
    // The search for ENDSEC; starts at DATA; because the header section ends with one too. The cut
    // drops the end of the file, so the closing lines are added again after #8, whose reference is
    // what makes a context node of #7.
    st_read_text(text.substr(0, text.find("ENDSEC;", text.find("DATA;"))) + "#8=TEST_REP('r',#7);\nENDSEC;\nEND-ISO-10303-21;\n",
                 again);
    ST_UniversalRepContext* read_back = ST_UniversalRepContext::of(static_cast<ST_TestRepNode*>(again.rec_node(8))->context);
    ASSERT_NE(read_back, nullptr);
    EXPECT_EQ(read_back->length_factor(), 1.0);
    EXPECT_EQ(read_back->angle_factor(), 1.0);
    EXPECT_EQ(static_cast<ST_UncertaintyMeasureWithUnit*>(again.rec_node(6))->value, 1e-6);
    again.compact();
    const std::string second = st_write_text(again, header);
    // TEST_REP writes no text and comes after the other records, so it neither shows here nor
    // shifts their numbers.
    EXPECT_EQ(second, text);
}

TEST_F(Units, ReferencesReadBeforeTheExpansionWriteTheClaimedRecordsNumber)
{
    // TEST_ITEM keeps the complex instance it refers to as read; the measure
    // claims it as a UNIVERSAL_NAMED_UNIT.
    read("#1=TEST_ITEM('',#5,(),0.);\n"
         "#5=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
         "#6=LENGTH_MEASURE_WITH_UNIT(1.,#5);\n");
    auto* item = static_cast<ST_TestItemNode*>(chart.rec_node(1));
    ST_RecNode* unit = chart.rec_node(5);
    ASSERT_NE(item->ref, unit);  // the instance left the catalogue
    EXPECT_STREQ(unit->name().long_name(), "UNIVERSAL_NAMED_UNIT");
    // The old instance has given up its place, yet rec_index answers with the number of the record
    // that claimed it. Without that, a reference stored before the claim could not be written.
    EXPECT_EQ(chart.rec_index(item->ref), 5);
    chart.compact();
    EXPECT_EQ(chart.rec_index(item->ref), chart.rec_index(unit));
    // Only #1, #5 and #6 were read, so after compacting #5 is the second record and the reference
    // is written as #2.
    EXPECT_EQ(st_written(chart, item), "#1 = TEST_ITEM ( '', #2, ( ), 0. ) ;\n");
}
