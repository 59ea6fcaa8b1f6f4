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

#include <gtest/gtest.h>

// A fixture with one chart, data sections read into it, and its records by number.
class st_chart_test : public ::testing::Test {
protected:
    ST_NodeChart chart;
    void read(const std::string& data) { st_read_text(st_file_around(data), chart); }
    template <class T>
    T* at(long n)
    {
        return static_cast<T*>(chart.rec_node(n));
    }
};
