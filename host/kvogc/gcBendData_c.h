#pragma once
// The kernel's record of one bend of a sheet-metal body: the bend it stands
// for, its angle and radius (its first two doubles) and the offset of its
// bend line after them, the bend sense, the skip mark and the kernel type.
//
// A cylindrical bend (the finder's) also knows its faces: the inner cylinder
// (radius r) and the outer one (r + T), and per side k (0 the fixed side, 1
// the moving side) its bend-region face (the flange face tangent to the inner
// cylinder), its other face (the flange face tangent to the outer cylinder)
// and its bend coedge (the coedge, in the region face's loop, of the edge the
// region face shares with the inner cylinder). Collinear pieces of the same
// bend (split by a relief or a cut) are the adjacent bends of one record,
// which owns them. End 0 of a bend is the end where its axis starts, end 1
// the other.

#include "gcEntityList_c.h"
#include "kvogc_api.h"
#include "mgPoint_c.h"
#include "mgXform_c.h"

#include <vector>

class CObject;
class smgRegion_c;
class smgRegionLink_c;
struct smgCSHelper_c;
class gcBody_w;
class gcCoEdge_w;
class gcEdge_w;
class gcFace_w;

class KVOGC_API gcBendData_c {
public:
    // How the kernel made or found the bend. A cylindrical bend's flat width
    // between its tangent lines is the whole allowance.
    enum type_e { formedBend = 0, cylindricalBend = 1, lineBend = 2 };

    gcBendData_c() = default;
    explicit gcBendData_c(type_e type) : m_type(type) {}
    virtual ~gcBendData_c();
    gcBendData_c(const gcBendData_c&) = delete;
    gcBendData_c& operator=(const gcBendData_c&) = delete;

    // The bend (a feature of the sheet-metal library) this record stands for.
    void setUnBendData(CObject* bend) { m_bend = bend; }
    CObject* getUnBendData() const { return m_bend; }

    double getAngle() const { return m_angle; }
    void setAngle(double a) { m_angle = a; }
    double getRadius() const { return m_radius; }
    void setRadius(double r) { m_radius = r; }
    double getLineOffset() const { return m_lineOffset; }
    void setLineOffset(double d) { m_lineOffset = d; }
    short getSense() const { return m_sense; }
    void setSense(short s) { m_sense = s; }
    int getSkipMark() const { return m_skip; }
    void setSkipMark(int s) { m_skip = s; }
    type_e getType() const { return m_type; }
    void setType(type_e type) { m_type = type; }

    // A cylindrical bend of the inner and outer cylinder faces (the outer may
    // be null) with the region faces and edges of sides 0 and 1 taken from the
    // inner cylinder's two straight edges in its loop order; null unless the
    // inner face is a cylinder with a planar face tangent to it along each of
    // two straight edges. The angle is the cylinders' angular span, the radius
    // the inner one's.
    static gcBendData_c* makeCylindrical(gcFace_w* inner, gcFace_w* outer);

    gcBody_w* getBody() const;
    gcFace_w* getInnerFace() const { return m_inner; }
    gcFace_w* getOuterFace() const { return m_outer; }
    gcCoEdge_w* getBendCoedge(int side) const;
    gcFace_w* getBendRegionFace(int side) const;
    gcFace_w* getBendRegionOtherFace(int side) const;
    // The straight edge of the inner (outer) cylinder on side k.
    gcEdge_w* getInnerEdge(int side) const;
    gcEdge_w* getOuterEdge(int side) const;
    // The axis of the cylinders (a point and the unit direction).
    const mgPoint_c& getAxisOrigin() const { return m_axisOrigin; }
    const mgUnitVector_c& getAxisDir() const { return m_axisDir; }
    // Where the bend lies along its axis (end 0 and end 1, from the axis origin).
    double getEndParam(int end) const;

    // The adjacent bends (owned): the other pieces of this bend.
    const std::vector<gcBendData_c*>& getAdjBends() const { return m_adj; }
    int getNumAdjBends() const { return static_cast<int>(m_adj.size()); }
    const std::vector<gcBendData_c*>& getAdjacentBends() const { return m_adj; }
    void addAdjBend(gcBendData_c* bend);
    // Puts the adjacent bends in order along the axis.
    void sortAdjBends();
    // Gives every adjacent bend its side 0 on the side where this bend has its own.
    void alignSidesOnAdjacentBends();
    // Exchanges sides 0 and 1 (of the adjacent bends too).
    void swapFixedAndMoving();
    // Whether `face` is side 0's region face (fixed), side 0's other face, side
    // 1's region face (moving) or side 1's other face, of this bend or of an
    // adjacent bend.
    int isFixedFace(const gcFace_w* face) const;
    int isOtherFixedFace(const gcFace_w* face) const;
    int isMovingFace(const gcFace_w* face) const;
    int isOtherMovingFace(const gcFace_w* face) const;
    // Side k's region (other) faces of this bend and its adjacent bends, added
    // to the list without repeats.
    void getAllBendRegionFaces(int side, gcEntityList_c& list) const;
    void getAllBendRegionOtherFaces(int side, gcEntityList_c& list) const;

    // Ends that meet another bend (0, 1 or 2).
    int howManyIntersectingEnds() const;
    int isIntersectingEnd(int end) const { return end == 0 || end == 1 ? m_intersecting[end] : 0; }
    // Marks the ends of this bend and of `other` that meet: an end meets the
    // other bend when its tangent-line end points lie within T (1 + ratio) of
    // the other's cylinders, T the radii's difference.
    void intersectEnds(gcBendData_c* other, double ratio);

    // Whether the faces and coedges the record holds still exist.
    int isValid() const;
    // Marks the region faces and cylinders (tracking attributes) so that they
    // are found again after an operation made them anew.
    void startTracking();
    // Marks the other faces the same way.
    void startTrackingOFFaces();
    // Finds the faces again on `body` (by the marks when they were made anew)
    // and takes the coedges anew from them; 0 when one is missing.
    int updateCoedges(gcBody_w* body);
    // Takes the other faces anew from the outer cylinder; 0 when one is
    // missing or does not lie T from its region face.
    int updateOFFaces(double T);

    // Whether end `end` (-1: either) stops inside a flange face rather than at
    // a free side, and is not an end that meets another bend.
    int needsRelief(int end) const;
    // Cuts the relief of end `end`: on every side whose flange goes on past
    // that end, a notch ratio x T wide along the axis and as deep into the
    // flange from the tangent line, through the sheet. The faces it makes carry
    // the face-id attribute fromEdgeId_ad (value 100 x end + their number).
    // The body is cut in place (`newBody` receives null). 0 when the kernel
    // failed or the width is not above 0.
    int addAutoRelief(int end, double ratio, gcBody_w** newBody);

    // The flat layout. Side 0's link (fixed) and side 1's (moving, with the
    // unbend transform), owned.
    void setFixedRegionLink(smgRegionLink_c* link);
    void setMovingRegionLink(smgRegionLink_c* link);
    smgRegionLink_c* getFixedRegionLink() const { return m_links[0]; }
    smgRegionLink_c* getMovingRegionLink() const { return m_links[1]; }
    smgRegion_c* getFixedRegion() const;
    smgRegion_c* getMovingRegion() const;
    // The fixed regions of this bend and its adjacent bends, added once.
    void getFixedRegions(std::vector<smgRegion_c*>& list) const;
    // Whether the region is the moving region of this bend or of an adjacent bend.
    int isMovingRegion(const smgRegion_c* region) const;
    // From the laid-out regions (their transforms and the fixed face's plane):
    // the bend line along the middle of the zone, W wide, in the flat plane
    // (on the sheet's face on the bend's inner side: one thickness below the
    // fixed face's plane when the fixed face is on the outer side, the line
    // offset then T, else 0);
    // the extended bend line over all the pieces; the pre-bend normal (the
    // fixed side's region face laid out: towards the bend's inner side); the
    // direction from the fixed to the moving side. 0 without laid-out regions.
    int setFoldUpData(double W);
    // The flat sheet of each piece's zone, in the flat plane between the two
    // laid-out flanges (its edges marked with the zone face ids of
    // smgRegion_c.h); 1 when made, 0 when the zone has no width, 2 when the
    // flanges do not lie W apart or no sheet could be made.
    int makeConnectingSheets(const smgCSHelper_c& helper);
    const std::vector<gcBody_w*>& getConnectingSheets() const { return m_sheets; }
    void destroyConnectingSheets();
    // The values the connecting sheets were last asked for with.
    double getConnectingWidth() const { return m_csW; }
    double getConnectingAllowance() const { return m_csBA; }
    int getConnectingReliefFlag() const { return m_csRelief; }
    const mgPoint_c& getBendLineStart() const { return m_lineStart; }
    const mgPoint_c& getBendLineEnd() const { return m_lineEnd; }
    void setBendLineStart(const mgPoint_c& p) { m_lineStart = p; }
    void setBendLineEnd(const mgPoint_c& p) { m_lineEnd = p; }
    const mgPoint_c& getExtendedBendLineStart() const { return m_extStart; }
    const mgPoint_c& getExtendedBendLineEnd() const { return m_extEnd; }
    const mgUnitVector_c& getPreBendNormal() const { return m_preBendNormal; }
    void setPreBendNormal(const mgUnitVector_c& n)
    {
        m_preBendNormal = n;
        m_hasPreBendNormal = 1;
    }
    // Whether the record has a pre-bend normal (set, or from the fold-up data).
    int hasPreBendNormal() const { return m_hasPreBendNormal; }
    // The fold-up data as setFoldUpData left it is kept: the record takes it
    // back (its line, normal and direction), undoing the moves of a fold.
    void updateFromFupData();
    // After a fold that moved the moving side by X: when this record's bend
    // line lies on the moving side (a face of `moving`, the moving side
    // before it moved, holds the line's middle), its line, normal and
    // direction move by X.
    void updateAndMove(const gcBody_w* moving, const mgXform_c& X);
    const mgUnitVector_c& getFixedToMovingDir() const { return m_fixedToMoving; }
    void setFixedToMovingDir(const mgUnitVector_c& d) { m_fixedToMoving = d; }
    // Orders the faces along the bend line from its start (by the middle of each face's box).
    void sortFacesFromBendLine(gcEntityList_c& faces) const;

    // The bend zone of width BA centred on the bend line (the extended line
    // over every piece when `extended` is nonzero and there is one), l the direction from the
    // fixed to the moving side (reversed when `flip` is nonzero) and n the
    // pre-bend normal: p0, p1 the zone's boundary on the moving side, p2, p3
    // on the fixed side (p0 - BA l lies on it), p4, p5 the bend line between
    // them; p4 -> p5 runs along n x l, and each boundary pair runs the same
    // way. 0 (points untouched) without a normal, a direction or a line.
    int computeBendRegionLines(mgPoint_c& p0, mgPoint_c& p1, mgPoint_c& p2, mgPoint_c& p3, mgPoint_c& p4,
                               mgPoint_c& p5, double BA, int flip, int extended) const;
    // The top faces of the bend zone (the zone's faces on the side of the
    // pre-bend normal), marked on the body's faces for this record: the marks
    // removed from every face of the body, one face marked, and the marked
    // faces of a body (a copy keeps the marks) added to `list` when given, in
    // body order; the first of them is the answer (null when none).
    void wipeTopFaces(gcBody_w* body);
    void setTopFaceMark(gcFace_w* face);
    gcFace_w* getTopFace(gcBody_w* body, gcEntityList_c* list) const;

private:
    // The laid-out tangent lines of side 0 and 1 (end 0 first), in the fixed face's plane.
    int laidOutEdges(mgPoint_c f[2], mgPoint_c m[2]) const;
    struct side_s {
        gcFace_w* region = nullptr;
        gcFace_w* other = nullptr;
        gcCoEdge_w* coedge = nullptr;
        gcEdge_w* innerEdge = nullptr;
        gcEdge_w* outerEdge = nullptr;
    };
    // The other face on each side from the outer cylinder's straight edges.
    void takeOuterSides();
    // The unit direction, in side k's region face, from the tangent line into the flange.
    mgVector_c intoFlange(int side) const;
    // The end point, at end e, of side k's inner tangent line.
    mgPoint_c tangentEnd(int side, int end) const;
    double thickness() const;

    double m_angle = 0.0;
    double m_radius = 0.0;
    double m_lineOffset = 0.0;
    short m_sense = 1;
    int m_skip = 0;
    type_e m_type = cylindricalBend;
    CObject* m_bend = nullptr;

    gcFace_w* m_inner = nullptr;
    gcFace_w* m_outer = nullptr;
    side_s m_side[2];
    mgPoint_c m_axisOrigin;
    mgUnitVector_c m_axisDir;
    std::vector<gcBendData_c*> m_adj;
    int m_intersecting[2] = {0, 0};
    int m_tag = 0;  // the value of its tracking marks (given when first needed)
    int tag();
    void keepFoldUpData();

    smgRegionLink_c* m_links[2] = {nullptr, nullptr};
    std::vector<gcBody_w*> m_sheets;
    double m_csW = 0.0, m_csBA = 0.0;
    int m_csRelief = 0;
    mgPoint_c m_lineStart, m_lineEnd, m_extStart, m_extEnd;
    mgUnitVector_c m_preBendNormal, m_fixedToMoving;
    int m_hasPreBendNormal = 0;
    struct fold_up_s {
        int kept = 0;
        mgPoint_c lineStart, lineEnd, extStart, extEnd;
        mgUnitVector_c normal, fixedToMoving;
    } m_fup;
};
