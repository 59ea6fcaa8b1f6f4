#pragma once
// Interim answers of the construction dispatch, kept together in
// constructions_interim.cpp until the symmetry nodes exist.

// A case key with a symmetry member or axis edge that the symmetric
// constructions serve: -1, no construction yet.
int interim_symmetry_edge_case(int key);
