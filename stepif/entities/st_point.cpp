/*
 * Reads and writes coordinate records and the lines built on them. Points and directions share
 * read_xyz and write_xyz_record, and keep the number of values read so that a 2D record is written
 * back as 2D. A line refers to a point and a vector, and the vector to a direction; converting to
 * framework geometry follows that chain down, and the build methods create it in the chart in the
 * same order.
 */
#include "entities/st_point.h"

#include "entities/st_nodechart.h"

ST_ENTITY_DEFINE(ST_PointNode, st_entity_factory(), "CARTESIAN_POINT", "CRTPNT", nullptr)
ST_ENTITY_DEFINE(ST_DirectionNode, st_entity_factory(), "DIRECTION", "DRCTN", nullptr)
ST_ENTITY_DEFINE(ST_VectorNode, st_entity_factory(), "VECTOR", "VECTOR", nullptr)
ST_ENTITY_DEFINE(ST_LineNode, st_entity_factory(), "LINE", "LINE", nullptr)
ST_VIEW_OF(ST_Curve3D, ST_LineNode)

FH_Pt3 read_xyz(ST_StrToken& token, int& count)
{
    token.is_empty();
    if (token.current_char() != '(')
        BL_Error::post("BL_NOT_A_REAL", "coordinates without \"(\"");
    ST_StrToken list = list_group(token);
    // The group keeps its outer parentheses; any other one is a nested list.
    if (list.view().find('(', 1) != std::string_view::npos)
        BL_Error::post("BL_NOT_A_REAL", "nested list of coordinates");
    // Zeros stand in for what the record leaves out: (1.5, 2.0) gives the point (1.5, 2.0, 0.0)
    // with count 2.
    double xyz[3] = {0.0, 0.0, 0.0};
    count = 0;
    while (!list.is_empty()) {
        // Tested before the store, so a third value passes with count 2 and a fourth is refused.
        // The post must not return here, as the store below has no other bound.
        if (count == 3)
            BL_Error::post("BL_NOT_A_REAL", "more than three coordinates");
        xyz[count++] = st_real_value(list.next_view());
    }
    if (count == 0)
        BL_Error::post("BL_NOT_A_REAL", "no coordinates");
    return {xyz[0], xyz[1], xyz[2]};
}

// The count, not the value, decides what is printed, so the 0.0 filled in for a missing z stays
// out of the text: (1.5, 2, 0) with count 2 gives two numbers. x is written whatever the count.
BL_String xyz_text(double x, double y, double z, int count)
{
    BL_StringBuf text;
    text << " " << x;
    if (count > 1)
        text << ", " << y;
    if (count > 2)
        text << ", " << z;
    return text.content();
}

namespace {

void write_xyz_record(ST_RecNode& node, const char* keyword, const FH_Pt3& p, int count, BL_OStream& out,
                      ST_NodeChart& chart)
{
    // The qualified call bypasses virtual dispatch. A plain node.write would run the point's or
    // direction's own write, which calls this function again without end.
    node.ST_RecNode::write(out, chart);
    out << " " << keyword << " (" << st_none_name << "  (" << xyz_text(p.x(), p.y(), p.z(), count) << " ) ) ;\n";
}

// All three values are shown even for a 2D record, to six decimals, so 0.0000004 appears as
// 0.000000.
void debug_xyz(const FH_Object* node, const FH_Pt3& p, BL_OStream& out)
{
    out << node << ":\n\t" << BL_Stream::formstr("| %10.6f %10.6f %10.6f |", p.x(), p.y(), p.z()) << "\n";
}

}  // namespace

int ST_PointNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    // dimension_ is passed by reference, so the count read replaces the default of 3 and decides
    // how many values write gives.
    coords_ = read_xyz(token, dimension_);
    return 1;
}

void ST_PointNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_xyz_record(*this, descriptor().primary_name(), coords_, dimension_, out, chart);
}

void ST_PointNode::debug(BL_OStream& out) const
{
    debug_xyz(this, coords_, out);
}

int ST_DirectionNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    // The ratios stay as the file gives them, so users that need a unit vector must normalise a
    // copy.
    ratios_ = read_xyz(token, dimension_);
    return 1;
}

void ST_DirectionNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_xyz_record(*this, descriptor().primary_name(), ratios_, dimension_, out, chart);
}

void ST_DirectionNode::debug(BL_OStream& out) const
{
    debug_xyz(this, ratios_, out);
}

int ST_VectorNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    orientation = st_node_as<ST_DirectionNode>(st_read_ref(token, chart));
    magnitude = st_read_real(token);
    return 1;
}

void ST_VectorNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name << " ";
    st_write_ref(out, chart, orientation);
    out << " ," << magnitude << " ) ;\n";
}

void ST_VectorNode::debug(BL_OStream& out) const
{
    const FH_Pt3 r = orientation ? orientation->ratios() : FH_Pt3();
    out << this << ":\n\t||V|| =" << magnitude << " V^= "
        << BL_Stream::formstr("| %10.6f %10.6f %10.6f |", r.x(), r.y(), r.z()) << "\n";
}

// The ratios are not normalised, so their length counts too: magnitude 3 with ratios (0, 0, 2)
// gives (0, 0, 6).
FH_Pt3 ST_VectorNode::vector() const
{
    return orientation ? orientation->ratios() * magnitude : FH_Pt3();
}

void ST_VectorNode::build(ST_NodeChart& chart, const FH_Pt3& v)
{
    // Length and direction are split so that vector() joins them again: (0, 3, 4) becomes
    // magnitude 5 and ratios (0, 0.6, 0.8).
    magnitude = v.norm();
    orientation = static_cast<ST_DirectionNode*>(chart.create_node(ST_DirectionNode::descriptor().primary_name()));
    BL_ASSERT(orientation);
    FH_Pt3 unit = v;
    unit.normalize();
    orientation->ratios() = unit;
}

int ST_LineNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    pnt = st_node_as<ST_PointNode>(st_read_ref(token, chart));
    dir = st_node_as<ST_VectorNode>(st_read_ref(token, chart));
    return 1;
}

void ST_LineNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name;
    st_write_ref(out, chart, pnt);
    out << ",";
    st_write_ref(out, chart, dir);
    out << " ) ;\n";
}

void ST_LineNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(pnt) << " "
        << static_cast<const FH_Object*>(dir) << "\n";
}

std::unique_ptr<FH_Curve3D> ST_LineNode::make_fh_curve()
{
    // Both pointers are dereferenced below, so the post must end the call. A vector without
    // orientation passes this test and hands FH_Line a (0, 0, 0) vector.
    if (!pnt || !dir)
        BL_Error::post("BL_MALFORMED_PTR", "LINE #" + std::to_string(instance_number()) + " without point or vector");
    return std::make_unique<FH_Line>(pnt->coords(), dir->vector());
}

void ST_LineNode::build(ST_NodeChart& chart, const FH_Line& line)
{
    pnt = static_cast<ST_PointNode*>(chart.create_node(ST_PointNode::descriptor().primary_name()));
    BL_ASSERT(pnt);
    pnt->coords() = line.point();
    dir = static_cast<ST_VectorNode*>(chart.create_node(ST_VectorNode::descriptor().primary_name()));
    BL_ASSERT(dir);
    // The vector adds a DIRECTION of its own, so one line makes three chart records. The length of
    // the line's vector is kept in the magnitude.
    dir->build(chart, line.vector());
}
