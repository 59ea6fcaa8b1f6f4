#pragma once
// A sheet-metal part's history in the host layer: a sheet-metal feature SM
// (bend radius 2, K-factor 0.45), a flatten FB, its bend sketch S, a
// process-bends feature PB, and bends made in either group with their kernel
// bend records in the flatten's list, as the flatten and the fold make them.

#include "gcBendData_c.h"
#include "moBendAllowData_c.h"
#include "moCompBEntRef_c.h"
#include "moFlattenBends_c.h"
#include "moModel_c.h"
#include "moOneBend_c.h"
#include "moProcessBends_c.h"
#include "moProfileFeature_c.h"
#include "moSheetMetal_c.h"
#include "sgSketch.h"

#include <gtest/gtest.h>

class sheet_metal_part : public ::testing::Test {
protected:
    void SetUp() override
    {
        moBendAllowData_c data(moBendAllowData_c::kFactor, 0.45, 0.0, nullptr, nullptr);
        sm = new moSheetMetal_c(&model, nullptr, 2.0, &data);
        model.addFeature(sm);
        fb = new moFlattenBends_c(&model, sm, -1.0, nullptr);
        model.addFeature(fb);
        sketch = new moProfileFeature_c(&model, mgPoint_c(0, 0, 0), mgVector_c(0, 0, 1), mgVector_c(1, 0, 0));
        model.addFeature(sketch);
        pb = new moProcessBends_c(&model, fb, sm);
        model.addFeature(pb);
    }

    // A bend of `group` on a line of the bend sketch from (x, 0) to (x, 10),
    // with its kernel record appended to the flatten's list.
    moOneBend_c* line_bend(moSheetMetalBendGroup_c* group, double x, int order = 0)
    {
        auto* bend = new moOneBend_c(group, nullptr, 1);
        group->addBend(bend);
        bend->updateSketchLine(sketch, mgPoint_c(x, 0, 0), mgPoint_c(x, 10, 0));
        record_for(bend);
        if (order)
            bend->setOrder(order, 1);
        return bend;
    }
    // A bend of `group` on an edge (face_bend: a face) reference.
    moOneBend_c* entity_bend(moSheetMetalBendGroup_c* group, bool face_bend)
    {
        CObject* entity = face_bend ? static_cast<CObject*>(new moCompFace_c(nullptr, nullptr))
                                    : static_cast<CObject*>(new moCompEdge_c(nullptr, nullptr));
        auto* bend = new moOneBend_c(group, entity);
        group->addBend(bend);
        record_for(bend);
        return bend;
    }
    gcBendData_c* record_for(moOneBend_c* bend)
    {
        auto* record = new gcBendData_c;
        record->setUnBendData(bend);
        fb->addBendData(record);
        return record;
    }

    moModel_c model;
    moSheetMetal_c* sm = nullptr;
    moFlattenBends_c* fb = nullptr;
    moProfileFeature_c* sketch = nullptr;
    moProcessBends_c* pb = nullptr;
};
