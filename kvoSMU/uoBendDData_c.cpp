/*
 * Registers the run-time classes of the three edit records and starts them from one shared default
 * allowance, built at the first construction and passed by address.
 */
#include "uoBendDData_c.h"

#include "moBendAllowData_c.h"

IMPLEMENT_DYNAMIC(uoBendDData_c, uoDData_c)
IMPLEMENT_DYNAMIC(uoSheetMetalDData_c, uoBendDData_c)
IMPLEMENT_DYNAMIC(uoOneBendDData_c, uoBendDData_c)

namespace {
// The default allowance: the K-factor rule with K = 0.5.
const moBendAllowData_c& default_allowance()
{
    static const moBendAllowData_c data(moBendAllowData_c::kFactor, 0.5, 0.0, nullptr, nullptr);
    return data;
}
}  // namespace

uoBendDData_c::uoBendDData_c() : m_bendData(nullptr, 0.0, &default_allowance()) {}
