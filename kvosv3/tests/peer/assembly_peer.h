#pragma once
// The outside solver of the assembly comparison: libslvs (the solver library
// of an open-source parametric CAD program), which knows points, lines and
// workplanes but no rigid bodies. A part is stated as points held at fixed
// distances: four non-coplanar frame points at six distances make the body
// (six freedoms), every further point of a face or axis is held by three
// distances to the frame points it lies farthest from. The world is a group
// the solver does not solve (its planes are workplanes). Mates become point
// statements, without redundancy as each mate's peer hint says:
// - a plane on a world plane: points of the face in the world workplane; on a
//   plane of another part: each point at equal distances from two points of
//   that part on either side of its face, one unit along the normal;
// - a plane offset: face points at the signed distance from the workplane;
// - a concentric mate: axis points on the other axis (a line of its points),
//   or one axis point in the world plane through two world axes;
// - an angle: between the two normals as segments, in degrees; at 0 or 180
//   degrees to a world plane, the face's point at its distance from it.
// Every placed feature is read back from its solved points.

#include "tests/assembly_cases.h"

#include <vector>

namespace assembly3 {

// The outside solver's answer for a solved system (its SLVS_RESULT_OKAY).
constexpr int peer_solved = 0;

struct peer_result {
    int available = 0;  // 0 when the program was built without the library
    int result = -1;    // SLVS_RESULT_...
    int dof = -1;
    int unknowns = 0;
    placement solved;
};

}  // namespace assembly3

#ifdef KVO_HAVE_SLVS
// The header uses memset without including its declaration.
#include <cstring>

#include <slvs.h>

#include <algorithm>
#include <cmath>

namespace assembly3 {

// One solve of group g over the three arrays (parameters solved in place):
// the result code, the free freedoms in *dof.
inline int run_slvs(std::vector<Slvs_Param>& params, std::vector<Slvs_Entity>& entities,
                    std::vector<Slvs_Constraint>& constraints, Slvs_hGroup g, int* dof)
{
    Slvs_System sys;
    std::memset(&sys, 0, sizeof sys);
    sys.param = params.data();
    sys.params = static_cast<int>(params.size());
    sys.entity = entities.data();
    sys.entities = static_cast<int>(entities.size());
    sys.constraint = constraints.data();
    sys.constraints = static_cast<int>(constraints.size());
    Slvs_Solve(&sys, g);
    *dof = sys.dof;
    return sys.result;
}

// Two unit vectors in the plane of normal n with cross(u, w) = n.
inline void plane_axes(v3 n, v3& u, v3& w)
{
    const v3 z{0, 0, 1}, x{1, 0, 0};
    u = norm(cross(n, z)) > 0.5 ? unit(cross(n, z)) : unit(cross(n, x));
    w = cross(n, u);
}

class peer_model {
public:
    peer_model(const assembly& as, const std::vector<pose>& start) : as_(as)
    {
        // The world: constants in group 1.
        points_.resize(as.parts.size());
        planes_.resize(as.parts.size());
        for (std::size_t i = 0; i < as.parts.size(); ++i) {
            const pose at = i == 0 ? pose() : start[i];
            const Slvs_hGroup g = i == 0 ? ground : solved;
            frame_.clear();
            if (i > 0) {
                const v3 c = as.parts[i].features.front().at;
                // Off the features' own points, so that no held distance is 0.
                const v3 o = c + v3{0.37, 0.21, 0.13};
                for (v3 d : {v3{0, 0, 0}, v3{2, 0, 0}, v3{0, 2, 0}, v3{0, 0, 2}})
                    frame_.push_back(add_point(g, at.apply(o + d), false));
            }
            for (const feature& f : as.parts[i].features) {
                std::vector<Slvs_hEntity> p;
                switch (f.kind) {
                case feature_kind::point:
                    p.push_back(add_point(g, at.apply(f.at), i > 0));
                    break;
                case feature_kind::cylinder:
                    p.push_back(add_point(g, at.apply(f.at), i > 0));
                    p.push_back(add_point(g, at.apply(f.at + f.dir), i > 0));
                    break;
                case feature_kind::plane: {
                    v3 u, w;
                    plane_axes(f.dir, u, w);
                    for (v3 q : {f.at, f.at + 2.0 * u, f.at + 2.0 * w, f.at + f.dir, f.at - 1.0 * f.dir})
                        p.push_back(add_point(g, at.apply(q), i > 0));
                    break;
                }
                }
                points_[i].push_back(p);
                planes_[i].push_back(f.kind == feature_kind::plane && i == 0 ? add_workplane(f.at, f.dir) : 0);
            }
            if (i > 0)
                hold_frame();
        }
        for (const mate& m : as.mates)
            state(m);
    }

    peer_result solve()
    {
        peer_result out;
        out.available = 1;
        out.result = run_slvs(params_, entities_, constraints_, solved, &out.dof);
        out.unknowns = unknowns_;
        out.solved = placed();
        return out;
    }

private:
    static constexpr Slvs_hGroup ground = 1, solved = 2;

    Slvs_hParam param(Slvs_hGroup g, double v)
    {
        params_.push_back(Slvs_MakeParam(next_param_, g, v));
        if (g == solved)
            ++unknowns_;
        return next_param_++;
    }
    double value(Slvs_hParam h) const { return params_[h - 1].val; }
    v3 where(Slvs_hEntity e) const
    {
        const Slvs_Entity& p = entities_[e - 1];
        return {value(p.param[0]), value(p.param[1]), value(p.param[2])};
    }
    // A point; held to the part's frame when asked.
    Slvs_hEntity add_point(Slvs_hGroup g, v3 at, bool held)
    {
        const Slvs_hParam x = param(g, at.x), y = param(g, at.y), z = param(g, at.z);
        const Slvs_hEntity e = next_entity_++;
        entities_.push_back(Slvs_MakePoint3d(e, g, x, y, z));
        if (held)
            held_.push_back(e);
        return e;
    }
    Slvs_hEntity add_workplane(v3 at, v3 n)
    {
        v3 u, w;
        plane_axes(n, u, w);
        const Slvs_hEntity origin = add_point(ground, at, false);
        double qw, qx, qy, qz;
        Slvs_MakeQuaternion(u.x, u.y, u.z, w.x, w.y, w.z, &qw, &qx, &qy, &qz);
        const Slvs_hParam a = param(ground, qw), b = param(ground, qx), c = param(ground, qy), d = param(ground, qz);
        const Slvs_hEntity normal = next_entity_++;
        entities_.push_back(Slvs_MakeNormal3d(normal, ground, a, b, c, d));
        const Slvs_hEntity plane = next_entity_++;
        entities_.push_back(Slvs_MakeWorkplane(plane, ground, origin, normal));
        return plane;
    }
    Slvs_hEntity add_line(Slvs_hEntity a, Slvs_hEntity b)
    {
        const Slvs_hGroup g = entities_[a - 1].group == ground && entities_[b - 1].group == ground ? ground : solved;
        const Slvs_hEntity e = next_entity_++;
        entities_.push_back(Slvs_MakeLineSegment(e, g, SLVS_FREE_IN_3D, a, b));
        return e;
    }
    void add(int type, double value, Slvs_hEntity pa, Slvs_hEntity pb, Slvs_hEntity ea, Slvs_hEntity eb,
             Slvs_hEntity workplane = SLVS_FREE_IN_3D)
    {
        constraints_.push_back(Slvs_MakeConstraint(next_constraint_++, solved, type, workplane, value, pa, pb, ea, eb));
    }
    void distance(Slvs_hEntity a, Slvs_hEntity b) { add(SLVS_C_PT_PT_DISTANCE, norm(where(a) - where(b)), a, b, 0, 0); }

    // Six distances between the frame points; three to every further point
    // from the frame points it lies farthest from the plane of.
    void hold_frame()
    {
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                distance(frame_[a], frame_[b]);
        for (Slvs_hEntity p : held_) {
            int best = 0;
            double far = -1;
            for (int skip = 0; skip < 4; ++skip) {
                v3 q[3];
                int k = 0;
                for (int j = 0; j < 4; ++j)
                    if (j != skip)
                        q[k++] = where(frame_[j]);
                const double d = std::fabs(dot(where(p) - q[0], unit(cross(q[1] - q[0], q[2] - q[0]))));
                if (d > far) {
                    far = d;
                    best = skip;
                }
            }
            for (int j = 0; j < 4; ++j)
                if (j != best)
                    distance(p, frame_[j]);
        }
        held_.clear();
    }

    void state(const mate& m)
    {
        const std::vector<Slvs_hEntity>& a = points_[m.part_a][m.feature_a];
        const std::vector<Slvs_hEntity>& b = points_[m.part_b][m.feature_b];
        const Slvs_hEntity wa = planes_[m.part_a][m.feature_a];
        const feature& fa = as_.parts[m.part_a].features[m.feature_a];
        const feature& fb = as_.parts[m.part_b].features[m.feature_b];
        switch (m.kind) {
        case mate_kind::coincident:
            if (fb.kind == feature_kind::point && fa.kind == feature_kind::point) {
                add(SLVS_C_POINTS_COINCIDENT, 0, a[0], b[0], 0, 0);
                break;
            }
            for (int k = 0; k < m.peer_points; ++k) {
                if (wa)
                    add(SLVS_C_PT_IN_PLANE, 0, b[k], 0, wa, 0);
                else
                    add(SLVS_C_EQUAL_LENGTH_LINES, 0, 0, 0, add_line(b[k], a[3]), add_line(b[k], a[4]));
            }
            break;
        case mate_kind::concentric:
            if (m.in_plane_with >= 0) {
                const feature& other = as_.parts[0].features[m.in_plane_with];
                const v3 n = unit(cross(fa.dir, other.at - fa.at));
                add(SLVS_C_PT_IN_PLANE, 0, b[0], 0, add_workplane(fa.at, n), 0);
                break;
            }
            for (int k = 0; k < m.peer_points; ++k)
                add(SLVS_C_PT_ON_LINE, 0, b[k], 0, add_line(a[0], a[1]), 0);
            break;
        case mate_kind::distance: {
            // Signed as the assembly stands: on the side the start is on.
            const double side = dot(fb.at - fa.at, fa.dir) < 0 ? -1.0 : 1.0;
            const int n = fb.kind == feature_kind::plane ? m.peer_points : 1;
            for (int k = 0; k < n; ++k)
                add(SLVS_C_PT_PLANE_DISTANCE, side * m.value, b[k], 0, wa, 0);
            break;
        }
        case mate_kind::angle: {
            // At 0 or 180 degrees the angle's equation has no slope (the
            // solver reads it as redundant): the second face's point goes at
            // its assembled distance from the first face, a world plane.
            if (wa && std::fabs(std::sin(m.value)) < 1e-12) {
                add(SLVS_C_PT_PLANE_DISTANCE, dot(fb.at - fa.at, fa.dir), b[0], 0, wa, 0);
                break;
            }
            const double degrees = (std::acos(-1.0) - m.value) * 180.0 / std::acos(-1.0);
            add(SLVS_C_ANGLE, degrees, 0, 0, add_line(a[0], a[3]), add_line(b[0], b[3]));
            break;
        }
        }
    }

    placement placed() const
    {
        placement out(as_.parts.size());
        for (std::size_t i = 0; i < as_.parts.size(); ++i)
            for (std::size_t f = 0; f < as_.parts[i].features.size(); ++f) {
                feature g = as_.parts[i].features[f];
                const std::vector<Slvs_hEntity>& p = points_[i][f];
                g.at = where(p[0]);
                if (g.kind == feature_kind::cylinder)
                    g.dir = unit(where(p[1]) - where(p[0]));
                else if (g.kind == feature_kind::plane)
                    g.dir = unit(cross(where(p[1]) - where(p[0]), where(p[2]) - where(p[0])));
                out[i].push_back(g);
            }
        return out;
    }

    const assembly& as_;
    std::vector<Slvs_Param> params_;
    std::vector<Slvs_Entity> entities_;
    std::vector<Slvs_Constraint> constraints_;
    Slvs_hParam next_param_ = 1;
    Slvs_hEntity next_entity_ = 1;
    Slvs_hConstraint next_constraint_ = 1;
    int unknowns_ = 0;
    std::vector<Slvs_hEntity> frame_, held_;
    std::vector<std::vector<std::vector<Slvs_hEntity>>> points_;
    std::vector<std::vector<Slvs_hEntity>> planes_;
};

inline peer_result solve_with_peer(const assembly& as, const std::vector<pose>& start)
{
    return peer_model(as, start).solve();
}

}  // namespace assembly3

#else

namespace assembly3 {
inline peer_result solve_with_peer(const assembly&, const std::vector<pose>&) { return {}; }
}  // namespace assembly3

#endif
