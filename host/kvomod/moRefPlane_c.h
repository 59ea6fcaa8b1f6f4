#pragma once
// Reference planes of sketches: a plane whose data (here fixed: a point and a
// unit normal) the host can make again.

#include "afx.h"
#include "kvomod_api.h"
#include "mgPlane_c.h"

#include <memory>

class moRefPlane_c;

class KVOMOD_API moFixedRefPlnData_c {
public:
    moFixedRefPlnData_c(const mgPoint_c& point, const mgUnitVector_c& normal, moRefPlane_c* plane)
        : m_point(point), m_normal(normal), m_plane(plane)
    {
    }
    const mgPoint_c& point() const { return m_point; }
    const mgUnitVector_c& normal() const { return m_normal; }
    moRefPlane_c* plane() const { return m_plane; }

private:
    mgPoint_c m_point;
    mgUnitVector_c m_normal;
    moRefPlane_c* m_plane;
};

class KVOMOD_API moRefPlane_c : public CObject {
    DECLARE_DYNAMIC(moRefPlane_c)
public:
    // A plane with no data yet (the xy plane) and the owner it was made for (accepted and unused).
    moRefPlane_c(void*, void*) {}
    // Takes the plane data (owned).
    void setData(moFixedRefPlnData_c* data) { m_data.reset(data); }
    const moFixedRefPlnData_c* getData() const { return m_data.get(); }
    mgPlane_c getPlane() const;
    mgUnitVector_c getNormal() const { return getPlane().getNormal(); }

private:
    std::unique_ptr<moFixedRefPlnData_c> m_data;
};
