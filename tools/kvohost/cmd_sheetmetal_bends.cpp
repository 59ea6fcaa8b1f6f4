// "kvohost sheetmetal-bends": builds a sheet-metal part's history in the host
// (a sheet-metal feature, a flatten with three bends, its bend sketch and a
// process-bends feature), prints each bend, moves the first bend to the last
// place in the bend order and prints the bends again.

#include "host_command.h"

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

constexpr double pi = 3.14159265358979323846;

void print_bends(moProcessBends_c* pb)
{
    suPtrArray bends;
    const int n = pb->getAllBends(&bends, 1);
    std::printf("  %d bends, in bend order:\n", n);
    for (int i = 0; i < bends.GetSize(); ++i) {
        auto* bend = static_cast<moOneBend_c*>(bends[i]);
        CString name;
        bend->getTypeName(name);
        std::printf("    %s %d: type %d, angle %.1f deg, order %d, radius in force %g\n", name.GetString(),
                    bend->getBendId(), bend->getType(), bend->getAngle() * 180.0 / pi, bend->getOrder(),
                    bend->getCommonBendData().getBendRadius());
    }
}

int run_bends(const host_args&)
{
    moModel_c model;
    moBendAllowData_c allowance(moBendAllowData_c::kFactor, 0.45, 0.0, nullptr, nullptr);
    auto* sm = new moSheetMetal_c(&model, nullptr, 2.0, &allowance);
    model.addFeature(sm);
    auto* fb = new moFlattenBends_c(&model, sm, -1.0, nullptr);
    model.addFeature(fb);
    auto* sketch = new moProfileFeature_c(&model, mgPoint_c(0, 0, 0), mgVector_c(0, 0, 1), mgVector_c(1, 0, 0));
    model.addFeature(sketch);
    auto* pb = new moProcessBends_c(&model, fb, sm);
    model.addFeature(pb);

    const double angles[3] = {pi / 2, pi / 4, 2 * pi / 3};
    moOneBend_c* bends[3];
    for (int i = 0; i < 3; ++i)
        bends[i] = kvosmm_add_line_bend(fb, sketch, mgPoint_c(20.0 * (i + 1), 0, 0), mgPoint_c(20.0 * (i + 1), 40, 0),
                                        1, angles[i], i + 1);
    CString name;
    sm->getTypeName(name);
    std::printf("%s: bend radius %g, K-factor %g; flatten, bend sketch (%zu lines), process bends\n",
                name.GetString(), sm->getCommonBendData().getBendRadius(),
                sm->getCommonBendData().getAllowanceData()->getKfactor(), sketch->getSketch()->getLinArr().size());
    print_bends(pb);
    int moved = bends[0]->onChangeBendOrder(1, 3);
    std::printf("onChangeBendOrder(1, 3) on the first bend = %d\n", moved);
    print_bends(pb);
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
