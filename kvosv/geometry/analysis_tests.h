#pragma once
// The yes/no configuration tests the reduction rules ask of the geometry at
// hand (1 the configuration holds, 0 it does not). Each reads its geometry
// objects with the active transform applied; tolerances are the current
// res_linear and res_angular. pos(g) is a geometry's generic position (a
// point, a line's point, a centre).

class frustum_geometry;

// A dimension's view of its two geometries: the attachment on the first is
// where the second comes closest to it.
struct dimension_view {
    frustum_geometry* first;
    frustum_geometry* second;
};

int third_geometry_side_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4);
int circle_line_side_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4);
int conic_side_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                    frustum_geometry& g5);
// key = 16 type(g1) + 4 kind(g3) + kind(g5); tangency: the optional
// constraint is a tangency.
int triple_pattern_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                        frustum_geometry& g5, frustum_geometry& g6, int a, frustum_geometry& d, int c, int flag,
                        int tangency);
int triple_pattern_test2(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                         frustum_geometry& g5, frustum_geometry& g6, frustum_geometry& g7, frustum_geometry& g8,
                         frustum_geometry& d);
int point_or_circle_pattern_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3,
                                 frustum_geometry& g4, frustum_geometry& d);
int contact_side_test(frustum_geometry& g1, frustum_geometry& g2);
int attachment_alignment_test(const dimension_view& w1, const dimension_view& w2, const dimension_view& w3);
int same_side_of_join_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4);
int small_offset_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                      frustum_geometry& g5);
int attachment_offset_test(const dimension_view& w1, const dimension_view& w2);
int intersection_between_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3,
                              frustum_geometry& g4, frustum_geometry& g5, frustum_geometry& g6);
int lines_cross_axis_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4);
// u1, u2: the directions the two triples are ordered along.
int same_middle_order_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, double u1x, double u1y,
                           frustum_geometry& g4, frustum_geometry& g5, frustum_geometry& g6, double u2x,
                           double u2y);

// The sub-tests of the pattern tests.
int centres_along_direction_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3,
                                 frustum_geometry& g4, frustum_geometry& d);
int line_side_mirror_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                          frustum_geometry& d);
int inside_outside_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4);
int triangle_orientation_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3,
                              frustum_geometry& g4, frustum_geometry& g5, frustum_geometry& g6);
int offsets_along_line_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                            frustum_geometry& g5, frustum_geometry& g6, frustum_geometry& d);
int circle_pair_pattern_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3,
                             frustum_geometry& g4, frustum_geometry& g5, frustum_geometry& g6, frustum_geometry& d);
int line_pair_pattern_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                           frustum_geometry& g5, frustum_geometry& g6, frustum_geometry& d);
int parallel_lines_pattern_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3,
                                frustum_geometry& g4, frustum_geometry& g5, frustum_geometry& g6,
                                frustum_geometry& d);
