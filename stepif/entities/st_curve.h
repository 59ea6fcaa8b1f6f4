#pragma once
// The curve records' common parts: the abstract curve record, the CURVE and
// BOUNDED_CURVE components of complex instances, the curve view of a
// referenced record and the export's choice of curve record.

#include "entities/st_complexent.h"
#include "entities/st_geomview.h"

// The abstract curve record: base of the curve classes that hold a list. Its
// own read takes nothing and its write writes only "NULL_CURVE" and a line feed.
class ST_Curve3DNode : public ST_RecNode, public ST_Curve3D {
public:
    static BL_Free_Store& free_store();
    int read(ST_StrToken&, ST_NodeChart&) override { return 1; }
    void write(BL_OStream& out, ST_NodeChart&) override { out << "NULL_CURVE\n"; }
    void debug(BL_OStream&) const override {}
    ST_RecNode* rec_node() override { return this; }
};

class ST_CurveComp : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_CurveComp)
public:
    void write(BL_OStream& out, ST_NodeChart& chart) override;
};

class ST_BoundedCurveComp : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_BoundedCurveComp)
public:
    void write(BL_OStream& out, ST_NodeChart& chart) override;
};

// The curve view of a referenced record: null for null; for a complex
// instance (other than a RATIONAL_B_SPLINE_CURVE record) the view of the
// RATIONAL_B_SPLINE_CURVE node claimed for it (made once, the instance listed
// for expansion once); otherwise the record's own view. A record whose class
// carries no curve view posts BL_MALFORMED_PTR.
ST_Curve3D* st_curve_of(ST_RecNode* node, ST_NodeChart& chart);
inline ST_Curve3D* curve_of(ST_RecNode* node, ST_NodeChart& chart) { return st_curve_of(node, chart); }
// The record to keep for a reference that names a curve or a curve-like
// record without a view (a PCURVE): null for null, the claimed typed node
// for a complex instance (so the reference survives its expansion), else the
// record itself.
ST_RecNode* st_curve_record_of(ST_RecNode* node, ST_NodeChart& chart);
// Whether a record is of a curve entity: one whose class carries the curve
// view, or one of the curves the library keeps without it (the parameter-space
// curves and the outer boundary curve).
bool st_is_curve_record(ST_RecNode* node);
// The record behind a curve view (null for null).
inline ST_RecNode* st_curve_record(ST_Curve3D* curve) { return curve ? curve->rec_node() : nullptr; }

// Export: the view of a new record for the framework curve. A line becomes a
// LINE; an ellipse a CIRCLE when its ratio is 1 (within the framework's real
// tolerance), else an ELLIPSE; a B-spline curve a B_SPLINE_CURVE_WITH_KNOTS,
// or a RATIONAL_B_SPLINE_CURVE complex instance when rational. A B-spline that
// fails its sanity test, or any other curve type, is an assertion (nothing is
// written).
ST_Curve3D* make_st_curve(ST_NodeChart& chart, const FH_Curve3D& curve);

// Posts ST_UNSUPPORTED_CURVE_TYPE for the record (the conversion of a class
// that has no framework curve).
[[noreturn]] void st_unsupported_curve(const ST_RecNode& node);
