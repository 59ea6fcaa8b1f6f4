#pragma once
// Curves on surfaces and derived curves: SURFACE_CURVE, SEAM_CURVE and
// INTERSECTION_CURVE (a 3D curve with its associated surfaces), PCURVE and
// the degenerate pcurves DEGENERATE_PCURVE and EVALUATED_DEGENERATE_PCURVE.
// Every one of them writes its record back, so that records referring to
// them never point at a missing record.

#include "entities/st_curve.h"

#include <string>
#include <vector>

// What the surface-curve family holds: the 3D curve, the associated geometry
// (surfaces or pcurves) and the master representation.
class ST_SurfCrvBase : public ST_Curve3DNode {
public:
    // Name; curve_3d (its curve view); the associated geometry list, each
    // surface through its surface view (a pcurve is kept without one), the
    // first in the first entry and every later one in the second; the master
    // representation, 1 for ".CURVE_3D.".
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    // " ( 'NONE', #curve, ( #a, #b ), .WORD. ) ;" with the word as read.
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    // Entry 0 the first surface, any other index the second.
    ST_Surface3D* associated_geometry_entry(int index) const { return associated_geometry[index == 0 ? 0 : 1]; }

    ST_Curve3D* curve_3d = nullptr;
    ST_Surface3D* associated_geometry[2] = {nullptr, nullptr};
    int master_representation = 0;

protected:
    // The 3D curve's conversion; ST_UNSUPPORTED_CURVE_TYPE without one.
    std::unique_ptr<FH_Curve3D> curve_3d_curve();

private:
    // The records as referenced, for writing.
    ST_RecNode* curve_record_ = nullptr;
    Cltn<ST_RecNode*> associated_records_{Ptr_obj_hndlr()};
    // The master-representation word as read (a word of the table, or the
    // file's own kept in `other_word_`); null for a record made on export.
    const char* master_word_ = nullptr;
    std::string other_word_;
};

class ST_SurfCrvNode : public ST_SurfCrvBase {
    ST_ENTITY_CLASS(ST_SurfCrvNode)
public:
    int curve_kind() const override { return 14; }
    std::unique_ptr<FH_Curve3D> make_fh_curve() override { return curve_3d_curve(); }
};

// SEAM_CURVE: read, written and converted as a surface curve (its 3D curve).
class ST_SeamCrvNode : public ST_SurfCrvBase {
    ST_ENTITY_CLASS(ST_SeamCrvNode)
public:
    int curve_kind() const override { return 21; }
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;
};

// INTERSECTION_CURVE: converts through its 3D curve when that is the master
// representation.
class ST_IntersectionCurveNode : public ST_SurfCrvBase {
    ST_ENTITY_CLASS(ST_IntersectionCurveNode)
public:
    int curve_kind() const override { return 24; }
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;
};

// A record kept as its text, with its references followed to the records
// they name, so that it is written back with the numbers the chart gives.
class ST_RawRecordBody {
public:
    // The next parenthesised group of the token, its references kept as
    // instance numbers.
    void read(ST_StrToken& token);
    // Follows the numbers to the chart's records. Done after the complex
    // instances are expanded, so that a reference to one reaches the node
    // that took its number; a number the chart holds no record for (or one
    // of an entity without class) is kept as missing, and the chart notes
    // that the owner leaves it out.
    void link(ST_NodeChart& chart, const ST_RecNode& owner);
    // " ( ... )" with every reference renumbered ("$" for a missing one).
    void write(BL_OStream& out, const ST_NodeChart& chart);
    // The records referred to, in text order (null for a missing one); the
    // numbers as read until the body is linked or written.
    std::vector<ST_RecNode*> references() const;

private:
    // The text with one mark where each reference stands (quoted text, which
    // could hold the mark's character, is never searched for marks).
    static constexpr char reference_mark = '\x01';
    std::string text_;
    // Reference i: its number until the body is linked, then its record.
    union reference {
        long number;
        ST_RecNode* record;
    };
    std::vector<reference> references_;
    bool linked_ = false;
    void resolve(const ST_NodeChart& chart);
};

// The pcurves: no curve view; their attributes are kept as read.
class ST_RawCurveNode : public ST_RecNode {
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void link(ST_NodeChart& chart) override { body.link(chart, *this); }
    void debug(BL_OStream& out) const override;

    ST_RawRecordBody body;
};

class ST_PCurveNode : public ST_RawCurveNode {
    ST_ENTITY_CLASS(ST_PCurveNode)
};

// DEFINITIONAL_REPRESENTATION: the parameter-space curves of a pcurve (2D
// lines, conics and B-splines in their 2D context), kept as read so that a
// pcurve written back still names its curve.
class ST_DefinitionalRepNode : public ST_RawCurveNode {
    ST_ENTITY_CLASS(ST_DefinitionalRepNode)
};

class ST_DegeneratePCurveNode : public ST_RawCurveNode {
    ST_ENTITY_CLASS(ST_DegeneratePCurveNode)
};

class ST_EvaluatedDegeneratePCurveNode : public ST_RawCurveNode {
    ST_ENTITY_CLASS(ST_EvaluatedDegeneratePCurveNode)
};
