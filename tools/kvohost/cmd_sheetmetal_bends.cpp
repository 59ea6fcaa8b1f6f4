// "kvohost sheetmetal-bends": builds a sheet-metal part's history in the host
// (a sheet-metal feature, a flatten with three bends, its bend sketch and a
// process-bends feature), prints each bend, moves the first bend to the last
// place in the bend order and prints the bends again.

#include "host_command.h"
#include "sheetmetal_demo_part.h"

#include "kvosmm_report.h"
#include "moBendAllowData_c.h"
#include "moFlattenBends_c.h"
#include "moModel_c.h"
#include "moOneBend_c.h"
#include "moProcessBends_c.h"
#include "moProfileFeature_c.h"
#include "moSheetMetal_c.h"
#include "suArrays.h"

#include <cstdio>

namespace {

int run_bends(const host_args&)
{
    moModel_c model;
    moProcessBends_c* pb = build_sheetmetal_demo_part(model);
    auto* sm = static_cast<moSheetMetal_c*>(model.getFeatureAt(0));
    auto* sketch = static_cast<moProfileFeature_c*>(model.getFeatureAt(2));
    moOneBend_c* bends[3];
    for (int i = 0; i < 3; ++i)
        bends[i] = static_cast<moOneBend_c*>(pb->getFlatten()->getBends()[i]);
    CString name;
    sm->getTypeName(name);
    std::printf("%s: bend radius %g, K-factor %g; flatten, bend sketch (%zu lines), process bends\n",
                name.GetString(), sm->getCommonBendData().getBendRadius(),
                sm->getCommonBendData().getAllowanceData()->getKfactor(), sketch->getSketch()->getLinArr().size());
    print_sheetmetal_bends(pb, "  ");
    int moved = bends[0]->onChangeBendOrder(1, 3);
    std::printf("onChangeBendOrder(1, 3) on the first bend = %d\n", moved);
    print_sheetmetal_bends(pb, "  ");
    return bends[0]->getOrder() == 3 && bends[1]->getOrder() == 1 && bends[2]->getOrder() == 2 ? 0 : 1;
}

int demo_bends()
{
    demo_heading("sheetmetal-bends");
    return run_bends({});
}

host_command_registrar registrar({"sheetmetal-bends",
                                  "build a sheet-metal part's history (sheet-metal feature, flatten with three\n"
                                  "bends, bend sketch, process bends), print each bend with its type, angle,\n"
                                  "order and radius in force, move the first bend to the last place in the\n"
                                  "bend order and print them again",
                                  410, run_bends, demo_bends, "", "kvohost sheetmetal-bends"});

}  // namespace
