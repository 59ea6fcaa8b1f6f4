// The line placer's cases that begin with an angular entry: the pattern of the
// sorted entries picks the leaf, with entry 0's direction and angle first.

#include "placement/line_placement.h"

namespace {

// Routes a line case to the leaf for its pattern of sorted entries through three parallel ladders:
// one returns a measure of the current geometry, one reads the branch code off the current line,
// and one moves the line. Entries are unpacked by index, so the geometry, value, side and kind of
// entry i go together. The solve ladder takes its branch code from the case, in the bit layout
// that the check leaf for the same pattern returns. What changes is the line inside the case, and
// a pattern without a match gives a fixed failure value.
int bit0(int code) { return code >= 0 ? code & 1 : 0; }

}  // namespace

// Besides sizes, the leaves can return negative markers such as -3.0 for layouts they do not take,
// and those are refusals and not small measures.
double line_angular_measure(const line_case3& c)
{
    const line3& w = c.w;
    const unit_vector3 a0 = c.direction(0);
    if (c.is("APP"))
        return line_measure_app(w, c.point(1), c.point(2));
    if (c.is("ALP"))
        return line_measure_alp(w, a0, c.line(1), c.point(2), c.kind(2));
    if (c.is("ALL"))
        return line_measure_all(w, a0, c.line(1), c.line(2));
    if (c.is("ALLP"))
        return line_measure_allp(w, a0, c.line(1), c.line(2), c.point(3), c.kind(1), c.kind(2));
    if (c.is("ALLL"))
        return line_measure_alll(w, a0, c.line(1), c.line(2), c.line(3));
    // Entry 1 is read as a direction only below the patterns whose second letter is P or L. A new
    // pattern of that sort belongs above this line, where entry 1 is still fetched as a point or a
    // line.
    const unit_vector3 a1 = c.direction(1);
    // With two angles the direction is settled by a0 and a1 alone, so a third entry, be it point,
    // line or plane, does not enter the measure.
    if (c.is("AA") || c.is("AAP") || c.is("AAL") || c.is("AAQ"))
        return line_measure_aa(w.direction, a0, a1);
    if (c.is("AAPP"))
        return line_measure_aapp(w, a0, a1, c.point(2), c.point(3));
    if (c.is("AALP"))
        return line_measure_aalp(w, a0, a1, c.line(2), c.point(3));
    if (c.is("AALL"))
        return line_measure_aall(w, a0, a1, c.line(2), c.line(3));
    if (c.is("AAQP"))
        return line_measure_aaqp(w, a0, a1, c.plane(2), c.point(3));
    if (c.is("AAQL"))
        return line_measure_aaql(w, a0, a1, c.plane(2), c.line(3));
    if (c.is("AAQQ"))
        return plane_pair_measure(c.plane(2), c.plane(3));
    // From here on entry 1 must be a plane, since every pattern below starts with AQ.
    const plane3 q1 = c.plane(1);
    if (c.is("AQP"))
        return line_measure_aqp(w, q1, c.point(2), c.kind(1), c.kind(2));
    if (c.is("AQPP"))
        return line_measure_aqpp(w, q1, c.point(2), c.point(3));
    if (c.is("AQL"))
        return line_plane_line_measure(w, q1, c.line(2));
    if (c.is("AQLP"))
        return line_measure_aqlp(w, q1, c.line(2), c.point(3));
    if (c.is("AQLL"))
        return line_measure_aqll(w, q1, c.line(2), c.line(3), c.kind(2), c.kind(3));
    if (c.is("AQQ"))
        return plane_pair_measure(q1, c.plane(2));
    return -2.0;
}

int line_angular_check(const line_case3& c)
{
    const line3& w = c.w;
    const unit_vector3 a0 = c.direction(0);
    if (c.is("APP"))
        return line_check_app(w, a0, c.point(1), c.point(2), c.kind(1), c.kind(2));
    if (c.is("ALP"))
        return line_check_alp(w, a0, c.line(1), c.point(2), c.kind(2));
    if (c.is("ALL"))
        return line_check_all(w, a0, c.line(1), c.line(2));
    if (c.is("ALLP"))
        return line_check_allp(w, a0, c.line(1), c.line(2), c.point(3), c.kind(1), c.kind(2));
    if (c.is("ALLL"))
        return line_check_alll(w, a0, c.line(1), c.line(2), c.line(3));
    const unit_vector3 a1 = c.direction(1);
    // AAQQ joins this group although its measure looks at the planes: what is left to choose is
    // one of the directions that make both angles, and the two-angle code records that.
    if (c.is("AA") || c.is("AAP") || c.is("AAL") || c.is("AAQ") || c.is("AAQQ"))
        return line_check_aa(w.direction, a0, a1);
    if (c.is("AAPP"))
        return line_check_aapp(w, a0, a1, c.point(2), c.point(3));
    if (c.is("AALP"))
        return line_check_aalp(w, a0, a1, c.line(2), c.point(3));
    if (c.is("AALL"))
        return line_check_aall(w, a0, a1, c.line(2), c.line(3));
    if (c.is("AAQP"))
        return line_check_aaqp(w, a0, a1, c.plane(2), c.point(3));
    if (c.is("AAQL"))
        return line_check_aaql(w, a0, a1, c.plane(2), c.line(3));
    const plane3 q1 = c.plane(1);
    if (c.is("AQP"))
        return line_check_aqp(w, a0, q1, c.point(2));
    if (c.is("AQPP"))
        return line_check_aqpp(w, q1, c.point(2), c.point(3));
    // Only the point of L2 is handed on, so the branch is judged as if that point were the third
    // entry.
    if (c.is("AQL"))
        return line_plane_point_branch(w, q1, c.line(2).point);
    if (c.is("AQLP"))
        return line_check_aqlp(w, q1, c.line(2), c.point(3));
    if (c.is("AQLL"))
        return line_check_aqll(w, q1, c.line(2), c.line(3), c.kind(2), c.kind(3));
    // An angle and two planes leave no choice to record, so the code is 0, and the solve leaf for
    // this pattern takes no branch argument.
    if (c.is("AQQ"))
        return 0;
    return -2;
}

// Returns the leaf's status, where 0 is success. The line is altered in place and may already have
// been turned when a leaf fails, so its old position is not preserved on failure.
int line_angular_solve(line_case3& c)
{
    line3& w = c.w;
    const unit_vector3 a0 = c.direction(0);
    const double t0 = c.value(0);
    const int code = c.branch();
    if (c.is("APP"))
        return line_solve_app(w, a0, c.point(1), c.point(2), t0, c.value(1), c.value(2), c.kind(1), c.kind(2), code);
    if (c.is("ALP"))
        return line_solve_alp(w, a0, c.line(1), c.point(2), t0, c.value(1), c.value(2), c.kind(2), c.drag(1),
                              c.side(1), code);
    if (c.is("ALL"))
        return line_solve_all(w, a0, c.line(1), c.line(2), t0, c.value(1), c.value(2), c.drag(1), c.side(1),
                              c.side(2), code);
    if (c.is("ALLP"))
        return line_solve_allp(w, a0, c.line(1), c.line(2), c.point(3), c.kind(1), c.kind(2), t0, c.value(1),
                               c.value(2), c.value(3), c.side(1), c.side(2), code);
    if (c.is("ALLL"))
        return line_solve_alll(w, a0, c.line(1), c.line(2), c.line(3), t0, c.value(1), c.value(2), c.value(3),
                               c.side(1), c.side(2), c.side(3), code);
    const unit_vector3 a1 = c.direction(1);
    const double t1 = c.value(1);
    // Unlike in the other two ladders, AA, AAP, AAL and AAQ part ways here, because the third
    // entry decides where the line goes once its direction is set.
    if (c.is("AA"))
        return line_solve_aa(w.direction, a0, a1, t0, t1, code);
    if (c.is("AAP"))
        return line_solve_aap(w, a0, a1, c.point(2), t0, t1, c.value(2), code);
    if (c.is("AAPP"))
        return line_solve_aapp(w, a0, a1, c.point(2), c.point(3), t0, t1, c.value(2), c.value(3), code);
    if (c.is("AAL"))
        return line_solve_aal(w, a0, a1, c.line(2), t0, t1, c.value(2), c.side(2), c.along(2), code);
    if (c.is("AALP"))
        return line_solve_aalp(w, a0, a1, c.line(2), c.point(3), t0, t1, c.value(2), c.value(3), c.drag(2),
                               c.side(2), code);
    if (c.is("AALL"))
        return line_solve_aall(w, a0, a1, c.line(2), c.line(3), t0, t1, c.value(2), c.value(3), c.drag(2), c.side(2),
                               c.side(3), code);
    if (c.is("AAQ"))
        return line_solve_aaq(w, a0, a1, c.plane(2), t0, t1, c.value(2), c.side(2), code);
    if (c.is("AAQP"))
        return line_solve_aaqp(w, a0, a1, c.plane(2), c.point(3), t0, t1, c.value(2), c.value(3), c.side(2), code);
    if (c.is("AAQL"))
        return line_solve_aaql(w, a0, a1, c.plane(2), c.line(3), t0, t1, c.value(2), c.value(3), c.side(2),
                               c.side(3), code);
    if (c.is("AAQQ"))
        return line_solve_aaqq(w, a0, a1, c.plane(2), c.plane(3), t0, t1, c.value(2), c.value(3), c.side(2),
                               c.side(3), code);
    const plane3 q1 = c.plane(1);
    const double x1 = c.value(1);
    const int s1 = c.side(1);
    // This leaf takes a single bit, so the code is cut down first: 3 becomes 1, 2 becomes 0, and a
    // negative code becomes 0.
    if (c.is("AQP"))
        return line_solve_aqp(w, a0, q1, c.point(2), t0, x1, c.value(2), s1, bit0(code));
    if (c.is("AQPP"))
        return line_solve_aqpp(w, a0, q1, c.point(2), c.point(3), t0, x1, c.value(2), c.value(3), s1, code);
    if (c.is("AQL"))
        return line_solve_aql(w, a0, q1, c.line(2), t0, x1, c.value(2), s1, c.side(2), c.drag(2), code);
    if (c.is("AQLP"))
        return line_solve_aqlp(w, a0, q1, c.line(2), c.point(3), t0, x1, c.value(2), c.value(3), s1, code);
    if (c.is("AQLL"))
        return line_solve_aqll(w, a0, q1, c.line(2), c.line(3), t0, x1, c.value(2), c.value(3), c.kind(2), c.kind(3),
                               s1, c.side(2), c.side(3), code);
    if (c.is("AQQ"))
        return line_solve_aqq(w, a0, q1, c.plane(2), t0, x1, c.value(2), s1, c.side(2));
    return 5;
}
