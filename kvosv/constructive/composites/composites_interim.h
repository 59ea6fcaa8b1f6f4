#pragma once
// Interim answers of composite formation, kept together in
// composites_interim.cpp until the composites behind them exist.

// Resolve statuses whose composites are not built yet (6 and 7, the mirror
// pair and chain composites): 1, the node waits.
int interim_composite_status(int status);
