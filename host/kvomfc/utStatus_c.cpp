/*
 * Merges one status into another by severity.
 */
#include "utStatus_c.h"

int utStatus_c::isOk(const utStatus_c& other)
{
    // Strictly greater, so a tie keeps this id; the assignment brings the other's text along.
    if (other.m_severity > m_severity)
        *this = other;
    return isOk();
}
