#pragma once
// The shapes the demo host bundles, in metres (the host's model unit).

#include "occt_shape.h"

// A 40 x 30 x 10 mm block with a through hole of diameter 10 mm in its middle
// (along the 10 mm height) and one vertical edge rounded with radius 5 mm:
// 8 faces, 11160.95 mm3.
KVOOCCT_API occt_shape occt_demo_block();

// The sheet-metal bracket: an L of sheet thickness 2 mm with inner bend radius
// 3 mm and a 90 degree bend, flanges of 40 mm (lying on z = 0 to 2, x from
// -40 to 0) and 30 mm (rising from z = 5, x from 3 to 5) to the bend's
// tangent lines, 20 mm wide along y: 10 faces, 3051.33 mm3.
KVOOCCT_API occt_shape occt_sheetmetal_bracket();
// The same L for any sizes, in metres: flange lengths a and b, width w,
// thickness t, inner radius r, the bend turning the second flange up by the
// angle (radians, above 0 and below pi) about the y axis.
KVOOCCT_API occt_shape occt_bent_sheet(double a, double b, double w, double t, double r, double angle);
// The sheet-metal plate: 60 x 40 x 2 mm on z = 0 to 2 (6 faces, 4800 mm3).
KVOOCCT_API occt_shape occt_sheetmetal_plate();
// The flat strip: 80 x 20 x 2 mm on z = 0 to 2, x from 0 to 80, y from 0 to 20 (3200 mm3).
KVOOCCT_API occt_shape occt_sheetmetal_strip();
// The form tool: a cylinder of radius 5 mm about the z axis from z = -4 to
// 2 mm (side, top, bottom: 3 faces). Placed at a point of the plate's lower
// face it reaches through the plate and 4 mm below it.
KVOOCCT_API occt_shape occt_form_tool();

// A sheet of flanges and bends, in metres: flanges of the given lengths (to
// the bends' tangent lines) joined by bends of the given angles (radians;
// positive turns towards the sheet's upper side, which then is the bend's
// inner side), inner radius r, thickness t, width w along y. The first flange
// lies on z = 0 to t from x = 0 along +x. `lengths` has one more entry than `angles`.
KVOOCCT_API occt_shape occt_bent_profile(const double* lengths, const double* angles, int bends, double w, double t,
                                         double r);
// The Z part and the U channel: the bracket's section (thickness 2 mm, inner
// radius 3 mm, width 20 mm), flanges 40, 30 and 40 mm, two 90 degree bends
// turning opposite ways (Z) or the same way (U).
KVOOCCT_API occt_shape occt_sheetmetal_z();
KVOOCCT_API occt_shape occt_sheetmetal_u();
// The bracket with its first flange 30 mm wide (y from -5 to 25 mm), its bend
// and second flange 20 mm wide between: both bend ends stop inside the first
// flange.
KVOOCCT_API occt_shape occt_sheetmetal_wide_bracket();
