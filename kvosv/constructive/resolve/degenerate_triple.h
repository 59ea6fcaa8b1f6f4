#pragma once
// The test that rejects three constraints which leave a point or circle
// undetermined: coinciding far geometries, mirrored or tangent patterns that
// already imply one of them, and triples the configuration step cannot take.

class g_node;
class incidence_entry;

// 1 reject, 0 accept.
int triple_is_degenerate(g_node* n, incidence_entry* e0, incidence_entry* e1, incidence_entry* e2);
// The patterns, with the entries in the roles the caller gives: 1 when present.
int coincidence_tangent_pattern(g_node* n, incidence_entry* a, incidence_entry* b, incidence_entry* c);
int tangent_pair_pattern(g_node* n, incidence_entry* a, incidence_entry* b, incidence_entry* c);
int tangent_lines_pattern(g_node* n, incidence_entry* a, incidence_entry* b, incidence_entry* c);
