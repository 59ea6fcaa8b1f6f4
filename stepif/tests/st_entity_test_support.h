#pragma once
// Helpers of the entity family tests.

#include "st_test_support.h"

#include <string>

// The text one node writes (its number as the chart gives it).
inline std::string st_written(ST_NodeChart& chart, ST_RecNode* node)
{
    std::string text;
    BL_OStream out(text);
    node->write(out, chart);
    return text;
}
