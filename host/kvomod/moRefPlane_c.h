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
    virtual ~moFixedRefPlnData_c();
    const mgPoint_c& point() const { return m_point; }
    const mgUnitVector_c& normal() const { return m_normal; }
    moRefPlane_c* plane() const { return m_plane; }

protected:
    mgPoint_c m_point;
    mgUnitVector_c m_normal;
    moRefPlane_c* m_plane;
};

// Plane data given in model coordinates, which the model may set anew.
class KVOMOD_API moAbsoluteRefPlnData_c : public moFixedRefPlnData_c {
public:
    using moFixedRefPlnData_c::moFixedRefPlnData_c;
    ~moAbsoluteRefPlnData_c() override;
    void reset(const mgPoint_c& point, const mgUnitVector_c& normal)
    {
        m_point = point;
        m_normal = normal;
    }
};

class KVOMOD_API moRefPlane_c : public CObject {
    DECLARE_DYNAMIC(moRefPlane_c)
public:
    // A plane with no data yet (the xy plane) and the owner it was made for (accepted and unused).
    moRefPlane_c(void*, void*) {}
    // Takes the plane data (owned).
    void setData(moFixedRefPlnData_c* data) { m_data.reset(data); }
    const moFixedRefPlnData_c* getData() const { return m_data.get(); }
    // The plane's data as absolute data: data of another kind (or none) is
    // first replaced by absolute data of the same plane.
    moAbsoluteRefPlnData_c* getAbsoluteData();
    mgPlane_c getPlane() const;
    mgUnitVector_c getNormal() const { return getPlane().getNormal(); }

private:
    std::unique_ptr<moFixedRefPlnData_c> m_data;
};
