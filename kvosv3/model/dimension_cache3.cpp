/*
 * Answers what a constraint asks for: its type, its value, the side it lies on and the number a
 * check compares with. The data comes from an application dimension read through frustum3 or from
 * an internal one that this record owns and deletes. For type and value the internal one goes
 * first, for alignment the application's. The type is cached, so refresh() has to run after a
 * change before value(), is_angular() and the side codes follow it. Side codes come from
 * measure_kind(), and value_for_check() corrects values for radii and senses.
 */
#include "model/dimension_cache3.h"

#include "configuration/configuration_signs.h"
#include "interface/frustum3.h"
#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "model/geometry_cache3.h"
#include "placement/carriers3.h"
#include "placement/derived_geometry3.h"

#include <cmath>
#include <new>

int d_type_is_angular(int d_type)
{
    return d_type == ZEM3_ANGLE || d_type == ZEM3_PARALLEL || d_type == ZEM3_PERPENDICULAR ? 1 : 0;
}

dimension_cache3::dimension_cache3(void* application_dimension, internal_dimension3* internal)
    : application_(application_dimension), internal_(internal)
{
    type_ = dimension_type();
}

dimension_cache3::~dimension_cache3()
{
    delete internal_;
}

int dimension_cache3::dimension_type()
{
    int t = no_value_type3;
    if (internal_)
        t = internal_->d_type();
    else if (application_)
        t = frustum3::dimension_type(application_);
    // An answer outside the known types reads as a constraint without a value.
    return t >= ZEM3_DISTANCE && t <= concentric_pair_type3 ? t : no_value_type3;
}

// The type is read first because measure_kind() returns 0 for angular types and so depends on it.
void dimension_cache3::refresh(const geometry_cache3& a, const geometry_cache3& b)
{
    type_ = dimension_type();
    configuration_code_ = measure_kind(a, b, 1, nullptr);
}

int dimension_cache3::is_angular() const
{
    return d_type_is_angular(type_);
}

// Types without a value give 0. An application length loses its sign, so -5 reads as 5, while an
// angle keeps it. An internal value is handed on unchanged.
double dimension_cache3::value()
{
    if (type_ != ZEM3_DISTANCE && type_ != ZEM3_ANGLE && type_ != ZEM3_RADIUS && type_ != concentric_pair_type3)
        return 0.0;
    if (internal_)
        return internal_->value();
    if (!application_)
        return 0.0;
    const double v = frustum3::dimension_value(application_);
    return type_ == ZEM3_ANGLE ? v : std::fabs(v);
}

// While an application dimension exists the internal value is left alone, even if an internal
// dimension is there too.
void dimension_cache3::set_internal_value(double v)
{
    if (!application_ && internal_)
        internal_->set_value(v);
}

void* dimension_cache3::angle_axis()
{
    if (type_ != ZEM3_ANGLE || !application_)
        return nullptr;
    return frustum3::angle_axis(application_);
}

// The point is written for the answer ZEM3_HELP_POINT alone. With any other answer out keeps its
// old content, so callers must test the result first.
int dimension_cache3::dimension_point(vector3& out, const geometry_cache3& g)
{
    if (!application_ || !g.geometry())
        return ZEM3_NOT_APPROPRIATE;
    double point[3];
    const int answer = frustum3::dimension_point(point, application_, g.geometry());
    if (answer == ZEM3_HELP_POINT)
        out.set(point[0], point[1], point[2]);
    return answer;
}

// For a distance, one end with an answer other than not appropriate is enough. Coincident and
// tangent types need no question to the application.
int dimension_cache3::uses_help_point(const geometry_cache3& a, const geometry_cache3& b)
{
    switch (type_) {
    case ZEM3_DISTANCE: {
        vector3 unused;
        const int on_a = dimension_point(unused, a);
        const int on_b = dimension_point(unused, b);
        return on_a == ZEM3_NOT_APPROPRIATE && on_b == ZEM3_NOT_APPROPRIATE ? 0 : 1;
    }
    case ZEM3_COINCIDENT:
    case ZEM3_TANGENT:
    case tangent_pair_type3:
        return 1;
    default:
        return 0;
    }
}

int dimension_cache3::alignment()
{
    if (application_)
        return frustum3::dimension_align(application_);
    return internal_ ? internal_->alignment : 0;
}

// The application is asked only about a plane of its own and when no internal dimension stands in
// front; otherwise the answer is 0.
int dimension_cache3::half_space(const geometry_cache3& g)
{
    if (internal_ || !application_ || g.is_internal() || g.kind() != ZEM3_PLANE)
        return 0;
    return frustum3::dimension_half_space(application_, g.geometry());
}

// Codes 1 and 2 are half spaces of a, 3 and 4 those of b, and a goes first. If a gives 0 and b is
// a plane answering 2, the result is 4.
int dimension_cache3::plane_side_case(const geometry_cache3& a, const geometry_cache3& b)
{
    if (!application_ || a.is_internal() || b.is_internal())
        return internal_ ? internal_->plane_side_case : 0;
    int c = 0;
    if (a.kind() == ZEM3_PLANE) {
        const int h = half_space(a);
        c = h == 1 || h == 2 ? h : 0;
    }
    if (c != 0 || b.kind() != ZEM3_PLANE)
        return c;
    const int h = half_space(b);
    return h == 1 ? 3 : h == 2 ? 4 : 0;
}

namespace {

// Turns a signed distance into 1 for positive, 2 for negative and 0 inside the deadband, so that
// each side fits one base-4 digit.
int side_code(double s)
{
    const int sign = sign_with_deadband(s);
    return sign > 0 ? 1 : sign < 0 ? 2 : 0;
}

int half_space_code(int h)
{
    return h == 1 || h == 2 ? h : 0;
}

}  // namespace

// Packs two side codes as first + 4 * second, so a on its negative and b on its positive side give
// 2 + 4 = 6. For a distance, a half space named by the application replaces the measured sides,
// which would change with the present position.
int dimension_cache3::plane_code(const geometry_cache3& a, const geometry_cache3& b, int use_half_space)
{
    if (use_half_space && type_ == ZEM3_DISTANCE) {
        const int ha = half_space_code(half_space(a));
        const int hb = half_space_code(half_space(b));
        if (ha || hb)
            return ha + 4 * hb;
    }
    int c1 = 0, c2 = 0;
    if (a.kind() == ZEM3_PLANE)
        c1 = side_code(dot3(a.direction(), b.position() - a.position()));
    if (b.kind() == ZEM3_PLANE)
        c2 = side_code(dot3(b.direction(), a.position() - b.position()));
    return c1 + 4 * c2;
}

int dimension_cache3::measure_kind(const geometry_cache3& a, const geometry_cache3& b, int use_half_space,
                                   const vector3* help)
{
    if (is_angular() || a.kind() > ZEM3_SPHERE || a.kind() < 0)
        return 0;
    const int ka = a.kind(), kb = b.kind();
    const bool round_axis_b = kb == ZEM3_LINE || kb == ZEM3_CIRCLE || kb == ZEM3_CYLINDER;
    switch (ka) {
    case ZEM3_POINT:
    case ZEM3_SPHERE:
        return kb == ZEM3_PLANE ? plane_code(a, b, use_half_space) : 0;
    case ZEM3_PLANE:
        return kb >= ZEM3_POINT && kb <= ZEM3_SPHERE ? plane_code(a, b, use_half_space) : 0;
    default:  // line, circle, cylinder
        if (round_axis_b) {
            line3 la, lb;
            la.set_from_g_node(a);
            lb.set_from_g_node(b);
            // The sign of the separation is taken for skew or crossing lines only; parallel ones
            // get code 0.
            if (la.direction.is_parallel(lb.direction))
                return 0;
            // One sign fills both base-4 digits: 5 is 1 + 4 * 1 and 10 is 2 + 4 * 2.
            return 5 * side_code(la.signed_separation(lb, help));
        }
        return kb == ZEM3_PLANE ? plane_code(a, b, use_half_space) : 0;
    }
}

int dimension_cache3::value_for_check(double& out, int same_sense, int case_index, const geometry_cache3& a,
                                      const geometry_cache3& b)
{
    const int ka = a.kind(), kb = b.kind();
    auto axis_kind = [](int k) { return k == ZEM3_LINE || k == ZEM3_CYLINDER; };
    auto round_kind = [](int k) { return k == ZEM3_CIRCLE || k == ZEM3_CYLINDER || k == ZEM3_SPHERE; };
    double v = 0.0;
    // Stays true for the cases whose value still needs the radii or the opposite sense worked in.
    // Cases that already have their final value clear it.
    bool adjust = true;
    switch (type_) {
    case ZEM3_CONCENTRIC:
    case ZEM3_INTERSECT:
    case concentric_pair_type3:
        v = 0.0;
        adjust = false;
        break;
    case tangent_pair_type3:
        if (axis_kind(ka) && axis_kind(kb)) {
            adjust = false;
        } else if (axis_kind(ka) && kb == ZEM3_CIRCLE) {
            v = b.radius();
            adjust = false;
        } else if (axis_kind(kb) && ka == ZEM3_CIRCLE) {
            v = a.radius();
            adjust = false;
        } else if (ka == ZEM3_CIRCLE && kb == ZEM3_CIRCLE) {
            // Circles with radii 5 and 3 touch from outside at centre distance 8 for cases below
            // 2, and from inside at 2 for the others.
            v = case_index < 2 ? a.radius() + b.radius() : std::fabs(a.radius() - b.radius());
            adjust = false;
        }
        break;
    case ZEM3_COINCIDENT: {
        const bool point_or_line_a = ka == ZEM3_POINT || ka == ZEM3_LINE;
        const bool point_or_line_b = kb == ZEM3_POINT || kb == ZEM3_LINE;
        // A point or line on a round surface lies a radius away from its axis or centre, so that
        // pair keeps the correction.
        if (!((point_or_line_a && round_kind(kb)) || (point_or_line_b && round_kind(ka))))
            adjust = false;
        break;
    }
    case ZEM3_PERPENDICULAR:
        v = kvo_half_pi;
        break;
    case ZEM3_DISTANCE:
    case ZEM3_ANGLE:
        v = value();
        break;
    default:
        break;
    }
    if (adjust) {
        if (!is_angular() && case_index != 0) {
            const double ra = round_kind(ka) ? a.radius() : 0.0;
            const double rb = round_kind(kb) ? b.radius() : 0.0;
            int s1 = 0, s2 = 0, s3 = 1;
            configuration_signs(case_index, s1, s2, s3);
            // Converts between surface and centre distances. With v = 10, radii 2 and 3 and signs
            // 1, -1 and 1, the result is 10 - 2 - 3 = 5.
            v = (v - s1 * ra + s2 * rb) * s3;
        }
        // Parallel starts from 0, so opposed directions are expected at pi.
        if (type_ == ZEM3_PARALLEL && same_sense == 0)
            v += kvo_pi;
    }
    out = v;
    return 1;
}

void dimension_cache3::report_d_status(int old_status, int new_status)
{
    if (application_)
        frustum3::d_status(old_status, new_status, application_);
}

internal_dimension3* dimension_cache3::get_internal_dimension()
{
    // Made on first request, with the type the application gives at that moment. From then on the
    // type and value are read from it. The allocation does not throw, so the result can be null.
    if (!internal_)
        internal_ = new (std::nothrow) internal_dimension3(dimension_type(), 0.0, 0, 0);
    return internal_;
}

void dimension_cache3::release_internal_dimension()
{
    // Without an application dimension the internal one is the sole source of type and value and
    // must stay. Otherwise its removal lets the application's answers through again.
    if (!application_)
        return;
    delete internal_;
    internal_ = nullptr;
}
