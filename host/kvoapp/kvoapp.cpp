/*
 * Gives the edit record its runtime type and the macro recorder its list of texts, a null text
 * being kept as an empty one.
 */
#include "uoDData_c.h"
#include "utRecorder_c.h"

IMPLEMENT_DYNAMIC(uoDData_c, CObject)

uoDData_c::~uoDData_c() = default;

utRecorder_c& utRecorder_c::operator<<(const char* text)
{
    m_texts.push_back(text ? text : "");
    return *this;
}

std::string utRecorder_c::recorded() const
{
    std::string all;
    for (const std::string& t : m_texts)
        all += t;
    return all;
}

utRecorder_c& ut_GetRecorder()
{
    static utRecorder_c recorder;
    return recorder;
}
