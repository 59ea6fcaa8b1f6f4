#pragma once
// Which face stays in place when the part is flattened: a face reference,
// or a side of a bend, with the sketch point of the fixed-face marker.

#include "afx.h"
#include "kvosmm_api.h"

#include <vector>

class gcBendData_c;
class gcFace_w;
class moCompBEntRef_c;
class moCompFace_c;
class moOneBend_c;

class KVOSMM_API moFixedFaceInFlat_c : public CObject {
    DECLARE_SERIAL(moFixedFaceInFlat_c)
public:
    moFixedFaceInFlat_c() = default;
    // Keeps a copy of the reference (a face reference; any other kind keeps none).
    KVOSMM_LOCAL explicit moFixedFaceInFlat_c(const moCompBEntRef_c* face);
    moFixedFaceInFlat_c(moOneBend_c* bend, int side) : m_bend(bend), m_side(side) {}
    KVOSMM_LOCAL ~moFixedFaceInFlat_c() override;
    moFixedFaceInFlat_c(const moFixedFaceInFlat_c&) = delete;
    moFixedFaceInFlat_c& operator=(const moFixedFaceInFlat_c&) = delete;

    void setBend(moOneBend_c* bend, int side)
    {
        m_bend = bend;
        m_side = side;
    }
    void clearBend() { setBend(nullptr, -1); }
    moOneBend_c* getBend() const { return m_bend; }
    int getSide() const { return m_side; }
    void setMarker(double x, double y)
    {
        m_marker[0] = x;
        m_marker[1] = y;
    }
    void getMarker(double& x, double& y) const
    {
        x = m_marker[0];
        y = m_marker[1];
    }
    moCompFace_c* getFaceRef() const { return m_face; }
    // The face of the reference (null without one).
    KVOSMM_LOCAL gcFace_w* getFace() const;
    KVOSMM_LOCAL void setFaceRef(moCompFace_c* face);
    // The face of the bend's side: its record's side-0 region face (bend
    // sense nonzero) or side-0 other face (sense 0); null without a bend or record.
    KVOSMM_LOCAL gcFace_w* getBendSideFace(const std::vector<gcBendData_c*>& records) const;
    // Drops the bend when it is deleted (state 2) or no longer filed in a history.
    KVOSMM_LOCAL void clearDeletedBend();
    // The bend (null when deleted), the side, the face reference and the marker.
    KVOSMM_LOCAL void Serialize(CArchive& ar) override;

private:
    moOneBend_c* m_bend = nullptr;
    int m_side = -1;
    moCompFace_c* m_face = nullptr;
    double m_marker[2] = {0.0, 0.0};
};

KVOSMM_API CArchive& operator>>(CArchive& ar, moFixedFaceInFlat_c*& record);
