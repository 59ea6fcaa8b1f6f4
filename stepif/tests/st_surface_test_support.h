#pragma once
// Helpers of the surface tests: one record's written text and point comparison.

#include "entities/st_nodechart.h"
#include "fh_geom.h"

#include <gtest/gtest.h>

#include <string>

inline std::string st_record_written(ST_NodeChart& chart, ST_RecNode* node)
{
    std::string text;
    BL_OStream out(text);
    node->write(out, chart);
    return text;
}

inline void expect_point_near(const FH_Pt3& a, const FH_Pt3& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}
