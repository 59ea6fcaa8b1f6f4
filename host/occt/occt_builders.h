#pragma once
// The shapes the demo host bundles, in metres (the host's model unit).

#include "occt_shape.h"

// A 40 x 30 x 10 mm block with a through hole of diameter 10 mm in its middle
// (along the 10 mm height) and one vertical edge rounded with radius 5 mm:
// 8 faces, 11160.95 mm3.
KVOOCCT_API occt_shape occt_demo_block();
