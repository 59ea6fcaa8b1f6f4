#include "entities/st_curve_on_surface.h"

#include "entities/st_nodechart.h"
#include "entities/st_point.h"
#include "entities/st_surface.h"

#include <cctype>
#include <climits>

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
        if (record && (record->is_complex() || st_surface_view(record))) {
            surface = surface_of(record, chart);
            record = surface->rec_node();
        }
        associated_geometry[associated_records_.n_obj() == 0 ? 0 : 1] = surface;
        associated_records_.add(record);
    }
    const BL_String word = token.next();
    master_representation = ST_StepParse(word).is_curve_3d();
    master_word_ = word.str();
    return 1;
}

void ST_SurfCrvBase::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << name().primary_name() << " (" << st_none_name;
    st_write_ref(out, chart, curve_record_ ? curve_record_ : st_curve_record(curve_3d));
    out << ",";
    st_write_ref_list(out, chart, associated_records_);
    const std::string word = !master_word_.empty() ? master_word_
                                                   : (master_representation ? ".CURVE_3D." : ".PCURVE_S1.");
    out << ", " << word.c_str() << " ) ;\n";
}

void ST_SurfCrvBase::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
}

std::unique_ptr<FH_Curve3D> ST_SurfCrvBase::curve_3d_curve()
{
    if (!curve_3d)
        st_unsupported_curve(*this);
    return curve_3d->make_fh_curve();
}

std::unique_ptr<FH_Curve3D> ST_SeamCrvNode::make_fh_curve()
{
    st_unsupported_curve(*this);
}

std::unique_ptr<FH_Curve3D> ST_IntersectionCurveNode::make_fh_curve()
{
    if (master_representation != 1)
        st_unsupported_curve(*this);
    return curve_3d_curve();
}

void ST_RawRecordBody::read(ST_StrToken& token)
{
    pieces_.assign(1, std::string());
    numbers_.clear();
    references_.clear();
    linked_ = false;
    const ST_StrToken group = list_group(token);
    const std::string& text = group.text().str();
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = fh_quoted_end(text, i);
            pieces_.back().append(text, i, end - i);
            i = end;
        } else if (c == '#' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            std::size_t end = i + 1;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
            const std::string digits = text.substr(i + 1, end - i - 1);
            // A number too long for an index names no record of the chart.
            const long number = digits.size() > 18 ? LONG_MAX : std::stol(digits);
            numbers_.push_back(number);
            pieces_.emplace_back();
            i = end;
        } else {
            pieces_.back().push_back(c);
            ++i;
        }
    }
}

void ST_RawRecordBody::resolve(const ST_NodeChart& chart)
{
    references_.clear();
    for (long number : numbers_)
        references_.push_back(chart.rec_node(number));
    linked_ = true;
}

void ST_RawRecordBody::link(ST_NodeChart& chart, const ST_RecNode& owner)
{
    resolve(chart);
    for (std::size_t i = 0; i < numbers_.size(); ++i)
        if (!references_[i])
            chart.pass_over(numbers_[i], owner);
}

void ST_RawRecordBody::write(BL_OStream& out, const ST_NodeChart& chart)
{
    if (!linked_)
        resolve(chart);
    out << " ";
    if (pieces_.empty()) {
        out << "( )";
        return;
    }
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        out << pieces_[i].c_str();
        if (i < references_.size()) {
            const long index = chart.rec_index(references_[i]);
            if (index < 0)
                out << "$";
            else
                out << "#" << index + 1;
        }
    }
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
