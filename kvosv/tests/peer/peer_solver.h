#pragma once
// The outside solver of the comparison: libslvs (the solver library of an
// open-source parametric CAD program) solving a point-distance sketch in one
// workplane. Fixed points are constants (their parameters in the workplane's
// group); the free points' parameters are solved in group 2.

#include "tests/sketch_families.h"

#include <vector>

struct peer_result {
    int available = 0;  // 0 when the program was built without the library
    int result = -1;    // SLVS_RESULT_...
    int dof = -1;
    std::vector<family_point> solved;
};

#ifdef KVO_HAVE_SLVS
// The header uses memset without including its declaration.
#include <cstring>

#include <slvs.h>

inline peer_result solve_with_peer(const point_sketch& s, const std::vector<int>& fixed)
{
    peer_result out;
    out.available = 1;
    std::vector<Slvs_Param> params;
    std::vector<Slvs_Entity> entities;
    std::vector<Slvs_Constraint> constraints;
    const Slvs_hGroup ground = 1, sketch = 2;
    Slvs_hParam next_param = 1;
    Slvs_hEntity next_entity = 1;
    auto param = [&](Slvs_hGroup g, double v) {
        params.push_back(Slvs_MakeParam(next_param, g, v));
        return next_param++;
    };
    // The workplane: the xy plane through the origin.
    const Slvs_hParam ox = param(ground, 0), oy = param(ground, 0), oz = param(ground, 0);
    const Slvs_hEntity origin = next_entity++;
    entities.push_back(Slvs_MakePoint3d(origin, ground, ox, oy, oz));
    double qw, qx, qy, qz;
    Slvs_MakeQuaternion(1, 0, 0, 0, 1, 0, &qw, &qx, &qy, &qz);
    const Slvs_hParam nw = param(ground, qw), nx = param(ground, qx), ny = param(ground, qy), nz = param(ground, qz);
    const Slvs_hEntity normal = next_entity++;
    entities.push_back(Slvs_MakeNormal3d(normal, ground, nw, nx, ny, nz));
    const Slvs_hEntity plane = next_entity++;
    entities.push_back(Slvs_MakeWorkplane(plane, ground, origin, normal));
    std::vector<char> is_fixed(s.drawn.size(), 0);
    for (int i : fixed)
        is_fixed[i] = 1;
    std::vector<Slvs_hEntity> points;
    std::vector<Slvs_hParam> first_param;
    for (std::size_t i = 0; i < s.drawn.size(); ++i) {
        const Slvs_hGroup g = is_fixed[i] ? ground : sketch;
        const Slvs_hParam u = param(g, s.drawn[i].x);
        param(g, s.drawn[i].y);
        first_param.push_back(u);
        points.push_back(next_entity);
        entities.push_back(Slvs_MakePoint2d(next_entity++, g, plane, u, u + 1));
    }
    Slvs_hConstraint next_constraint = 1;
    for (const point_sketch::link& l : s.links)
        constraints.push_back(Slvs_MakeConstraint(next_constraint++, sketch, SLVS_C_PT_PT_DISTANCE, plane, l.value,
                                                  points[l.a], points[l.b], 0, 0));
    std::vector<Slvs_hConstraint> failed(constraints.size() + 1);
    Slvs_System sys{};
    sys.param = params.data();
    sys.params = static_cast<int>(params.size());
    sys.entity = entities.data();
    sys.entities = static_cast<int>(entities.size());
    sys.constraint = constraints.data();
    sys.constraints = static_cast<int>(constraints.size());
    sys.failed = failed.data();
    sys.faileds = static_cast<int>(failed.size());
    sys.calculateFaileds = 0;
    Slvs_Solve(&sys, sketch);
    out.result = sys.result;
    out.dof = sys.dof;
    for (std::size_t i = 0; i < s.drawn.size(); ++i) {
        const Slvs_Param& u = params[first_param[i] - 1];
        const Slvs_Param& v = params[first_param[i]];
        out.solved.push_back({u.val, v.val});
    }
    return out;
}
#else
inline peer_result solve_with_peer(const point_sketch&, const std::vector<int>&) { return {}; }
#endif
