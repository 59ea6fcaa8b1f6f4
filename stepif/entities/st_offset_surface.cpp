/*
 * Reads, writes and dumps the records of offset, trimmed, composite and replica geometry and of
 * points on curves and surfaces. A chart creates a node by its entity name, lets it read its
 * attributes and later has it write them. Attributes carry no labels, so each read takes them from
 * the token stream by position and the matching write must keep the same order. The geometry
 * makers here build nothing: each ends in a call that refuses the entity.
 */
#include "entities/st_offset_surface.h"

#include "entities/st_nodechart.h"
#include "entities/st_refusal.h"

#include <string>

// Each node is registered under a long and a short entity name. The 3D curve nodes and the surface
// nodes also get a view as ST_Curve3D or ST_Surface3D; the 2D offset curve and the three point
// nodes get none.
ST_ENTITY_DEFINE(ST_OffsetCurve2DNode, st_entity_factory(), "OFFSET_CURVE_2D", "OFCR2D", nullptr)
ST_ENTITY_DEFINE(ST_OffsetCurve3DNode, st_entity_factory(), "OFFSET_CURVE_3D", "OFCR3D", nullptr)
ST_VIEW_OF(ST_Curve3D, ST_OffsetCurve3DNode)
ST_ENTITY_DEFINE(ST_OffsetSurfaceNode, st_entity_factory(), "OFFSET_SURFACE", "OFFSRF", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_OffsetSurfaceNode)
ST_ENTITY_DEFINE(ST_TrimmedCrvNode, st_entity_factory(), "TRIMMED_CURVE", "TRMCRV", nullptr)
ST_VIEW_OF(ST_Curve3D, ST_TrimmedCrvNode)
ST_ENTITY_DEFINE(ST_RectTrimSurfNode, st_entity_factory(), "RECTANGULAR_TRIMMED_SURFACE", "RCTRSR", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_RectTrimSurfNode)
ST_ENTITY_DEFINE(ST_RectCompSurfNode, st_entity_factory(), "RECTANGULAR_COMPOSITE_SURFACE", "RCCMSR", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_RectCompSurfNode)
ST_ENTITY_DEFINE(ST_SurfPatchNode, st_entity_factory(), "SURFACE_PATCH", "SRFPTC", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_SurfPatchNode)
ST_ENTITY_DEFINE(ST_ReParCompCSegNode, st_entity_factory(), "REPARAMETRISED_COMPOSITE_CURVE_SEGMENT", "RCCS", nullptr)
ST_VIEW_OF(ST_Curve3D, ST_ReParCompCSegNode)
ST_ENTITY_DEFINE(ST_SurfRepNode, st_entity_factory(), "SURFACE_REPLICA", "SRFRPL", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_SurfRepNode)
ST_ENTITY_DEFINE(ST_PointReplicaNode, st_entity_factory(), "POINT_REPLICA", "PNTRPL", nullptr)
ST_ENTITY_DEFINE(ST_PointOnCrvNode, st_entity_factory(), "POINT_ON_CURVE", "PNONCR", nullptr)
ST_ENTITY_DEFINE(ST_PointOnSurfNode, st_entity_factory(), "POINT_ON_SURFACE", "PNONSR", nullptr)

namespace {

// Any non-zero flag counts as true.
const char* logical_text(int value)
{
    return value ? ".T." : ".F.";
}

// " .WORD.," for a transition code.
void write_transition(BL_OStream& out, int code)
{
    const char* word = st_transition_word(code);
    // A null word means that the code has no transition name, and the record cannot be written
    // without one.
    BL_ASSERT(word);
    out << " " << word << ",";
}

// The transition's name without dots, for debug.
std::string transition_name(int code)
{
    const char* word = st_transition_word(code);
    // A dump should work for any stored code, so an unknown one gives "?" where write_transition
    // asserts.
    if (!word)
        return "?";
    const std::string text(word);
    // Cuts off the first and the last character: .CONTINUOUS. has 12 characters, so the 10 from
    // position 1 are kept.
    return text.substr(1, text.size() - 2);
}

int read_transition(ST_StrToken& token)
{
    return ST_StepParse(token.next()).transition();
}

void identity_line(BL_OStream& out, const FH_Object* self)
{
    out << self << ":\n";
}

void head(BL_OStream& out, ST_NodeChart& chart, ST_RecNode& node)
{
    // The qualified name keeps this call from being virtual; a plain node.write would enter the
    // override that called head and recurse without end. The bracket opened below is closed by the
    // caller's last output.
    node.ST_RecNode::write(out, chart);
    out << " " << node.name().primary_name() << " (";
}

}  // namespace

// OFFSET_CURVE_3D

int ST_OffsetCurve3DNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    // The base read works on the same token stream, so it has to run before the first attribute is
    // taken.
    ST_RecNode::read(token, chart);
    // A curve is kept as its record, which write can hand straight to st_write_ref. Surfaces are
    // kept as views and have to go through st_view_record first.
    basis_curve = st_curve_record_of(st_read_ref(token, chart), chart);
    distance = st_read_real(token);
    self_intersect = st_read_logical(token);
    ref_direction = st_node_as<ST_DirectionNode>(st_read_ref(token, chart));
    return 1;
}

void ST_OffsetCurve3DNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    head(out, chart, *this);
    // st_none_name fills the place of the name and has to bring its own comma, as the reference
    // follows directly.
    out << st_none_name;
    st_write_ref(out, chart, basis_curve);
    out << ", " << distance << ", " << logical_text(self_intersect) << ",";
    st_write_ref(out, chart, ref_direction);
    out << " ) ;\n";
}

void ST_OffsetCurve3DNode::debug(BL_OStream& out) const
{
    identity_line(out, this);
    out << "\t" << static_cast<const FH_Object*>(basis_curve) << "\t" << distance << "\t" << self_intersect << "\t"
        << static_cast<const FH_Object*>(ref_direction) << "\n";
}

std::unique_ptr<FH_Curve3D> ST_OffsetCurve3DNode::make_fh_curve()
{
    // There is no return statement, so this relies on st_unsupported_curve never coming back. The
    // surface makers rely on st_refuse_surface in the same way.
    st_unsupported_curve(*this);
}

// OFFSET_SURFACE

int ST_OffsetSurfaceNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    basis_surface = surface_of(st_read_ref(token, chart), chart);
    distance = st_read_real(token);
    self_intersect = st_read_logical(token);
    return 1;
}

void ST_OffsetSurfaceNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    head(out, chart, *this);
    out << st_none_name;
    st_write_ref(out, chart, st_view_record(basis_surface));
    out << ", " << distance << ", " << logical_text(self_intersect) << " ) ;\n";
}

void ST_OffsetSurfaceNode::debug(BL_OStream& out) const
{
    // The dump shows the flag as the stored number, not as .T. or .F., and the surface by its
    // record rather than its view.
    identity_line(out, this);
    out << "\t" << static_cast<const FH_Object*>(st_view_record(basis_surface)) << "\t" << distance << "\t"
        << self_intersect << "\n";
}

std::unique_ptr<FH_Surface3D> ST_OffsetSurfaceNode::make_fh_surface()
{
    st_refuse_surface(*this);
}

// TRIMMED_CURVE

std::unique_ptr<FH_Curve3D> ST_TrimmedCrvNode::make_fh_curve()
{
    st_unsupported_curve(*this);
}

// RECTANGULAR_TRIMMED_SURFACE

int ST_RectTrimSurfNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    basis_surface = surface_of(st_read_ref(token, chart), chart);
    // The four bounds are bare reals told apart by position alone, both u before both v. Swapping
    // two of these lines would still read without an error but mix up the bounds.
    u1 = st_read_real(token);
    u2 = st_read_real(token);
    v1 = st_read_real(token);
    v2 = st_read_real(token);
    usense = st_read_logical(token);
    vsense = st_read_logical(token);
    return 1;
}

void ST_RectTrimSurfNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    head(out, chart, *this);
    out << st_none_name;
    st_write_ref(out, chart, st_view_record(basis_surface));
    // Each bound brings its leading comma, so the first one also separates itself from the surface
    // reference. The list must keep the order in which read takes the bounds.
    for (double value : {u1, u2, v1, v2})
        out << ", " << value;
    out << ", " << logical_text(usense) << ", " << logical_text(vsense) << " ) ;\n";
}

void ST_RectTrimSurfNode::debug(BL_OStream& out) const
{
    identity_line(out, this);
    out << "\t" << static_cast<const FH_Object*>(st_view_record(basis_surface)) << "\t" << u1 << "\t" << u2 << "\t"
        << v1 << "\t" << v2 << "\t" << usense << "\t" << vsense << "\n";
}

std::unique_ptr<FH_Surface3D> ST_RectTrimSurfNode::make_fh_surface()
{
    st_refuse_surface(*this);
}

// RECTANGULAR_COMPOSITE_SURFACE

int ST_RectCompSurfNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    // The patches stay plain records: the lambda hands each node on unchanged and does not look at
    // its entity. Code that needs a patch as a surface has to convert it first.
    st_read_ref_grid<ST_RecNode>(token, chart, segments, [](ST_RecNode* node) { return node; });
    return 1;
}

void ST_RectCompSurfNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    head(out, chart, *this);
    out << st_none_name;
    st_write_ref_grid(out, chart, segments);
    out << " ) ;\n";
}

void ST_RectCompSurfNode::debug(BL_OStream& out) const
{
    identity_line(out, this);
    // Each row ends its own line, so the dump shows the shape of the grid; a row without patches
    // leaves an empty line.
    for (const Cltn<ST_RecNode*>& row : segments) {
        for (ST_RecNode* patch : row)
            out << "\t" << static_cast<const FH_Object*>(patch);
        out << "\n";
    }
}

std::unique_ptr<FH_Surface3D> ST_RectCompSurfNode::make_fh_surface()
{
    st_refuse_surface(*this);
}

// SURFACE_PATCH

int ST_SurfPatchNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    parent_surface = surface_of(st_read_ref(token, chart), chart);
    // Both transitions come before both senses, each pair with u first.
    u_transition = read_transition(token);
    v_transition = read_transition(token);
    u_sense = st_read_logical(token);
    v_sense = st_read_logical(token);
    return 1;
}

void ST_SurfPatchNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    head(out, chart, *this);
    // No name is written for a patch, so the parent reference comes right after the opening
    // bracket.
    st_write_ref(out, chart, st_view_record(parent_surface));
    // write_transition puts its comma after the word and none before it, so this one is needed.
    // With two continuous transitions and senses 1 and 0 the rest of the record is ",
    // .CONTINUOUS., .CONTINUOUS., .T., .F. ) ;".
    out << ",";
    write_transition(out, u_transition);
    write_transition(out, v_transition);
    out << " " << logical_text(u_sense) << ", " << logical_text(v_sense) << " ) ;\n";
}

void ST_SurfPatchNode::debug(BL_OStream& out) const
{
    identity_line(out, this);
    out << "\t" << static_cast<const FH_Object*>(st_view_record(parent_surface)) << "\t"
        << transition_name(u_transition) << "\t" << transition_name(v_transition) << "\t" << u_sense << "\t"
        << v_sense << "\n";
}

std::unique_ptr<FH_Surface3D> ST_SurfPatchNode::make_fh_surface()
{
    st_refuse_surface(*this);
}

// REPARAMETRISED_COMPOSITE_CURVE_SEGMENT

int ST_ReParCompCSegNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    // Here the transition and the sense precede the parent curve, whereas a surface patch names
    // its parent first.
    transition = read_transition(token);
    same_sense = st_read_logical(token);
    parent_curve = st_curve_record_of(st_read_ref(token, chart), chart);
    param_length = st_read_real(token);
    return 1;
}

void ST_ReParCompCSegNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    head(out, chart, *this);
    write_transition(out, transition);
    // The transition has already ended in a comma and the sense gets its own here, so the curve
    // reference follows without a further separator.
    out << " " << logical_text(same_sense) << ",";
    st_write_ref(out, chart, parent_curve);
    out << ", " << param_length << " ) ;\n";
}

void ST_ReParCompCSegNode::debug(BL_OStream& out) const
{
    identity_line(out, this);
    out << "\t" << transition_name(transition) << "\t" << same_sense << "\t"
        << static_cast<const FH_Object*>(parent_curve) << "\t" << param_length << "\n";
}

std::unique_ptr<FH_Curve3D> ST_ReParCompCSegNode::make_fh_curve()
{
    st_unsupported_curve(*this);
}

// SURFACE_REPLICA

int ST_SurfRepNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    parent_surface = surface_of(st_read_ref(token, chart), chart);
    // The transformation is kept as the record the reference names, with no conversion to a type,
    // so it can be written without st_view_record.
    transformation = st_read_ref(token, chart);
    return 1;
}

void ST_SurfRepNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    head(out, chart, *this);
    out << st_none_name;
    st_write_ref(out, chart, st_view_record(parent_surface));
    // The comma between the two references has to be written here, as st_write_ref is given
    // nothing to separate them with.
    out << ",";
    st_write_ref(out, chart, transformation);
    out << " ) ;\n";
}

void ST_SurfRepNode::debug(BL_OStream& out) const
{
    identity_line(out, this);
    out << "\t" << static_cast<const FH_Object*>(st_view_record(parent_surface)) << "\t"
        << static_cast<const FH_Object*>(transformation) << "\n";
}

std::unique_ptr<FH_Surface3D> ST_SurfRepNode::make_fh_surface()
{
    st_refuse_surface(*this);
}

// POINT_REPLICA

// POINT_ON_CURVE

int ST_PointOnCrvNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    basis_curve = st_curve_record_of(st_read_ref(token, chart), chart);
    // The parameter is only stored: no point is computed on the curve, and the value is not
    // checked against a range.
    point_parameter = st_read_real(token);
    return 1;
}

void ST_PointOnCrvNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    head(out, chart, *this);
    // The literal includes the comma after the name, so the reference can follow at once.
    out << " 'NONE', ";
    st_write_ref(out, chart, basis_curve);
    out << ", " << point_parameter << " ) ;\n";
}

void ST_PointOnCrvNode::debug(BL_OStream& out) const
{
    identity_line(out, this);
    out << "\t" << static_cast<const FH_Object*>(basis_curve) << "\t" << point_parameter << "\n";
}

// POINT_ON_SURFACE

int ST_PointOnSurfNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    basis_surface = surface_of(st_read_ref(token, chart), chart);
    // u is taken before v, as the writer puts them out; both are plain reals, so a swap would not
    // show up as an error.
    point_parameter_u = st_read_real(token);
    point_parameter_v = st_read_real(token);
    return 1;
}

void ST_PointOnSurfNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    head(out, chart, *this);
    out << " 'NONE', ";
    st_write_ref(out, chart, st_view_record(basis_surface));
    // Closes the bracket that head opened; the semicolon ends the record.
    out << ", " << point_parameter_u << ", " << point_parameter_v << " ) ;\n";
}

void ST_PointOnSurfNode::debug(BL_OStream& out) const
{
    identity_line(out, this);
    out << "\t" << static_cast<const FH_Object*>(st_view_record(basis_surface)) << "\t" << point_parameter_u << "\t"
        << point_parameter_v << "\n";
}
