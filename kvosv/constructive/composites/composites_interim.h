#pragma once
// Interim answers of composite formation, kept together in
// composites_interim.cpp until the composites behind them exist.

// Resolve statuses whose composites are not built yet (5 rigid set node, 6
// and 7 mirror pair and chain composites): 1, the node waits.
int interim_composite_status(int status);
