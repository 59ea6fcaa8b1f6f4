/*
 * Reads, writes and converts curves lying on surfaces, in two ways. The surface-curve family
 * resolves its references while reading and converts through its 3D curve. The pcurve family keeps
 * its attributes as text with a mark for each reference; linking later turns the numbers into
 * records, and writing puts the current record numbers in place of the marks. The text and the
 * reference list must therefore stay in step: the n-th mark outside quotes belongs to the n-th
 * reference.
 */
#include "entities/st_curve_on_surface.h"

#include "entities/st_nodechart.h"
#include "entities/st_point.h"
#include "entities/st_surface.h"

#include <cctype>
#include <climits>

// The last four classes have no ST_VIEW_OF line, so view lookup gives null for them.
// ST_SurfCrvBase::read() depends on this to tell a pcurve from a surface.
ST_ENTITY_DEFINE(ST_SurfCrvNode, st_entity_factory(), "SURFACE_CURVE", "SRFCRV", nullptr)
ST_ENTITY_DEFINE(ST_SeamCrvNode, st_entity_factory(), "SEAM_CURVE", "SMCRV", nullptr)
ST_ENTITY_DEFINE(ST_IntersectionCurveNode, st_entity_factory(), "INTERSECTION_CURVE", "INTCRV", nullptr)
ST_ENTITY_DEFINE(ST_PCurveNode, st_entity_factory(), "PCURVE", "PCURVE", nullptr)
ST_ENTITY_DEFINE(ST_DefinitionalRepNode, st_entity_factory(), "DEFINITIONAL_REPRESENTATION", "DFNRPR", nullptr)
ST_ENTITY_DEFINE(ST_DegeneratePCurveNode, st_entity_factory(), "DEGENERATE_PCURVE", "DGNPCR", nullptr)
ST_ENTITY_DEFINE(ST_EvaluatedDegeneratePCurveNode, st_entity_factory(), "EVALUATED_DEGENERATE_PCURVE", "EVDGPC",
                 nullptr)
ST_VIEW_OF(ST_Curve3D, ST_SurfCrvNode)
ST_VIEW_OF(ST_Curve3D, ST_SeamCrvNode)
ST_VIEW_OF(ST_Curve3D, ST_IntersectionCurveNode)

int ST_SurfCrvBase::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    ST_RecNode* curve = st_curve_record_of(st_read_ref(token, chart), chart);
    curve_3d = st_curve_view(curve);
    curve_record_ = curve;
    ST_StrToken group = list_group(token);
    while (!group.is_empty()) {
        ST_RecNode* record = chart.resolve_ref(group.next());
        ST_Surface3D* surface = nullptr;
        // A pcurve fails this test and keeps a null surface. For a surface, the record is replaced
        // by the view's own record, so that what is written back is the node the view belongs to.
        if (record && (record->is_complex() || st_surface_view(record))) {
            surface = surface_of(record, chart);
            record = surface->rec_node();
        }
        // The count is taken before the record is added, so the order of these two lines matters.
        // With surfaces A, B and C, A goes to entry 0, B to entry 1, and C then replaces B there;
        // all three stay in the list for writing.
        associated_geometry[associated_records_.n_obj() == 0 ? 0 : 1] = surface;
        associated_records_.add(record);
    }
    const BL_String word = token.next();
    master_representation = ST_StepParse(word).is_curve_3d();
    if (word == ".CURVE_3D.") {
        master_word_ = ".CURVE_3D.";
    } else if (word == ".PCURVE_S1.") {
        master_word_ = ".PCURVE_S1.";
    } else if (word == ".PCURVE_S2.") {
        master_word_ = ".PCURVE_S2.";
    } else {
        // `word` ends with this call, so an unlisted word is copied into the member and the
        // pointer aims at that copy. The pointer holds only while other_word_ is unchanged.
        other_word_ = word.str();
        master_word_ = other_word_.c_str();
    }
    return 1;
}

void ST_SurfCrvBase::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << name().primary_name() << " (" << st_none_name;
    // A record that was read names the curve as it was referenced; one filled in memory has only
    // the view, and its record is derived from that.
    st_write_ref(out, chart, curve_record_ ? curve_record_ : st_curve_record(curve_3d));
    out << ",";
    st_write_ref_list(out, chart, associated_records_);
    const char* word = master_word_ ? master_word_ : (master_representation ? ".CURVE_3D." : ".PCURVE_S1.");
    out << ", " << word << " ) ;\n";
}

void ST_SurfCrvBase::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
}

std::unique_ptr<FH_Curve3D> ST_SurfCrvBase::curve_3d_curve()
{
    // The refusal must not return, because the next statement dereferences curve_3d.
    if (!curve_3d)
        st_unsupported_curve(*this);
    return curve_3d->make_fh_curve();
}

// A seam's 3D curve is the edge's curve as a surface curve's is: files of
// other systems bound every periodic face with one.
std::unique_ptr<FH_Curve3D> ST_SeamCrvNode::make_fh_curve()
{
    return curve_3d_curve();
}

std::unique_ptr<FH_Curve3D> ST_IntersectionCurveNode::make_fh_curve()
{
    // A record whose word is .PCURVE_S1. is refused here even when it has a 3D curve.
    if (master_representation != 1)
        st_unsupported_curve(*this);
    return curve_3d_curve();
}

// For example, (#12, 'a#3', #7) becomes the same text with marks for #12 and #7, and the
// references 12 and 7; the #3 in quotes stays text.
void ST_RawRecordBody::read(ST_StrToken& token)
{
    text_.clear();
    references_.clear();
    linked_ = false;
    const ST_StrToken group = list_group(token);
    const std::string_view text = group.view();
    text_.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = fh_quoted_end(text, i);
            text_.append(text, i, end - i);
            i = end;
        } else if (c == '#' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            std::size_t end = i + 1;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
            // A number too long for an index names no record of the chart.
            long number = LONG_MAX;
            // Eighteen digits fit a 64-bit long; longer numbers keep LONG_MAX.
            if (end - i - 1 <= 18)
                fh_parse_integer(text.substr(i + 1, end - i - 1), number);
            reference ref;
            ref.number = number;
            references_.push_back(ref);
            text_.push_back(reference_mark);
            i = end;
        } else {
            // Line ends between attributes are blanks, as in any record.
            text_.push_back(c == '\r' || c == '\n' ? ' ' : c);
            ++i;
        }
    }
    text_.shrink_to_fit();
    references_.shrink_to_fit();
}

void ST_RawRecordBody::resolve(const ST_NodeChart& chart)
{
    // A second pass would read a record pointer as a number, since both share the union's storage.
    if (linked_)
        return;
    for (reference& ref : references_)
        ref.record = chart.rec_node(ref.number);
    linked_ = true;
}

void ST_RawRecordBody::link(ST_NodeChart& chart, const ST_RecNode& owner)
{
    if (linked_)
        return;
    for (reference& ref : references_) {
        // Copied first, because storing the record overwrites the number that pass_over() needs.
        const long number = ref.number;
        ref.record = chart.rec_node(number);
        if (!ref.record)
            chart.pass_over(number, owner);
    }
    linked_ = true;
}

std::vector<ST_RecNode*> ST_RawRecordBody::references() const
{
    std::vector<ST_RecNode*> records;
    // Before linking, the union holds a number, so null is given in its place; the count is the
    // same either way.
    for (const reference& ref : references_)
        records.push_back(linked_ ? ref.record : nullptr);
    return records;
}

void ST_RawRecordBody::write(BL_OStream& out, const ST_NodeChart& chart)
{
    if (!linked_)
        resolve(chart);
    out << " ";
    if (text_.empty()) {
        out << "( )";
        return;
    }
    const std::string_view text(text_);
    std::size_t next_ref = 0;
    std::size_t from = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            i = fh_quoted_end(text, i);
            // `from` stays put, so the quoted text goes out with the next stretch.
            continue;
        }
        if (c == reference_mark) {
            out << text.substr(from, i - from);
            from = i + 1;
            const long index = next_ref < references_.size() ? chart.rec_index(references_[next_ref].record) : -1;
            ++next_ref;
            // Chart indices start at 0 and instance numbers at 1: index 4 is written #5.
            if (index < 0)
                out << "$";
            else
                out << "#" << index + 1;
        }
        ++i;
    }
    out << text.substr(from);
}

int ST_RawCurveNode::read(ST_StrToken& token, ST_NodeChart&)
{
    body.read(token);
    return 1;
}

void ST_RawCurveNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << name().primary_name();
    body.write(out, chart);
    out << " ;\n";
}

void ST_RawCurveNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
}
