#include "moRefPlane_c.h"

IMPLEMENT_DYNAMIC(moRefPlane_c, CObject)

mgPlane_c moRefPlane_c::getPlane() const
{
    return m_data ? mgPlane_c(m_data->point(), m_data->normal().vector()) : mgPlane_c();
}
