/*
 * Answers a reference plane's geometry from the data it owns, or the default plane without data,
 * and converts that data to absolute data on request.
 */
#include "moRefPlane_c.h"

IMPLEMENT_DYNAMIC(moRefPlane_c, CObject)

mgPlane_c moRefPlane_c::getPlane() const
{
    return m_data ? mgPlane_c(m_data->point(), m_data->normal().vector()) : mgPlane_c();
}

moFixedRefPlnData_c::~moFixedRefPlnData_c() = default;
moAbsoluteRefPlnData_c::~moAbsoluteRefPlnData_c() = default;

moAbsoluteRefPlnData_c* moRefPlane_c::getAbsoluteData()
{
    if (auto* data = dynamic_cast<moAbsoluteRefPlnData_c*>(m_data.get()))
        return data;
    // Taken before the reset below, which destroys the old data the plane is read from and ends
    // pointers to it.
    const mgPlane_c plane = getPlane();
    auto* data = new moAbsoluteRefPlnData_c(plane.getPoint(), plane.getNormal(), this);
    m_data.reset(data);
    return data;
}
