#pragma once
// The demo host's sheet-metal part: a history of a sheet-metal feature
// (radius 2, K-factor 0.45, thickness 1.5, automatic relief 0.5), a flatten
// with three bends drawn on its bend sketch, the sketch and a process-bends
// feature, built in the host through the sheet-metal library's exports; and
// the printing of such a history.

class gcBody_w;
class gcFace_w;
class mgPoint_c;
class moModel_c;
class moProcessBends_c;

// The planar face of the body facing +z on which p lies (inside or on its boundary); null when none.
gcFace_w* sheetmetal_up_face(const gcBody_w* body, const mgPoint_c& p);

// Builds the part into `model`; answers its process-bends feature.
moProcessBends_c* build_sheetmetal_demo_part(moModel_c& model);
// Prints every feature of the history with its values, each line after `indent`.
void print_sheetmetal_history(moModel_c& model, const char* indent);
// Prints the bends of the part in bend order.
void print_sheetmetal_bends(moProcessBends_c* pb, const char* indent);
