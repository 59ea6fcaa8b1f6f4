/*
 * Supplies the steps for folding a flat body at a bend: cutting at a zone boundary, wrapping the
 * flat strip onto a cylinder and uniting the parts again. The sheet from gc_makeCutSheet is the
 * tool that gc_imprintTheCut intersects with the body, and the edges left there mark the boundary.
 * Output pointers are nulled before anything can fail, and a new sheet or body belongs to the
 * caller.
 */
#include "gcBendFold.h"

#include <string>

bool gc_kernel_seam(const std::string& operation);
bool gc_kernel_seam(const std::string& operation, double argument);

namespace {
occt_xyz xyz(const mgPoint_c& p)
{
    return {p.x(), p.y(), p.z()};
}

occt_xyz xyz(const mgVector_c& v)
{
    return {v.x(), v.y(), v.z()};
}
}  // namespace

gcBodyCap_c::~gcBodyCap_c()
{
    if (m_body)
        m_body->destroy(0);
}

int gc_makeCutSheet(const mgPoint_c& a, const mgPoint_c& b, const gcEntityList_c& faces, double width,
                    const mgUnitVector_c& n, gcBody_w*& sheet)
{
    sheet = nullptr;
    if (gc_kernel_seam("gc_makeCutSheet", width) || faces.count() == 0 || !(width > 0.0))
        return gcFoldCutFailed;
    // The cross product is as long as the line times the sine of its angle to n, so scaling the
    // limit by the line's length makes the second test depend on the angle alone.
    mgVector_c along = b - a;
    const mgVector_c up = n.vector();
    if (along.isNull(1e-12) || along.cross(up).isNull(1e-12 * along.length()))
        return gcFoldCutFailed;
    along = mgUnitVector_c(along).vector();
    // A width of 1.1 gives metal 1.0, so the sheet runs from 0.05 above the faces to 1.05 below
    // them.
    const double metal = width / 1.1;
    const mgPoint_c s = a - along * width, e = b + along * width;
    // From a twentieth of the metal above the faces to a twentieth below the metal.
    const mgVector_c top = up * (width / 2.0 - metal / 2.0), bottom = up * (-width / 2.0 - metal / 2.0);
    occt_shape face = occt_planar_face({xyz(s + top), xyz(e + top), xyz(e + bottom), xyz(s + bottom)});
    sheet = gcBody_w::fromShape(face);
    return sheet ? gcFoldOk : gcFoldCutFailed;
}

int gc_imprintTheCut(gcBody_w* body, const gcBody_w* sheet, gcEntityList_c& made, gcEntityList_c& kept)
{
    if (!body || !sheet || gc_kernel_seam("gc_imprintTheCut"))
        return gcFoldCutFailed;
    std::vector<gcEdge_w*> curves;
    for (const occt_shape& edge : occt_section_edges(body->shape(), sheet->shape()))
        curves.push_back(gcEdge_w::makeFree(edge));
    if (curves.empty())
        return gcFoldCutFailed;
    gcEntityList_c edges;
    const int failed = body->imprintCurves(1, curves, mgVector_c(0, 0, 0), edges);
    // The imprint only reads the shapes of these free edges, so they are destroyed whether it
    // succeeded or not.
    for (gcEdge_w* c : curves)
        c->destroy();
    if (failed || edges.count() == 0)
        return gcFoldCutFailed;
    for (gcEnt_w* e : edges.items()) {
        made.addUnique(e);
        kept.addUnique(e);
    }
    return gcFoldOk;
}

int gc_mapTopologyFromPlaneToCylinder(const gcFace_w* strip, const mgXform_c& frame, gcFace_w* cylinder)
{
    if (!strip || !cylinder || !strip->getBody() || !cylinder->getBody() ||
        gc_kernel_seam("gc_mapTopologyFromPlaneToCylinder"))
        return gcFoldFailed;
    const mgMatrix_c& m = frame.matrix();
    const mgVector_c v(m(0, 0), m(1, 0), m(2, 0)), u(m(0, 1), m(1, 1), m(2, 1));
    const mgVector_c& t = frame.translation();
    gcBody_w* sheet = cylinder->getBody();
    occt_shape wrapped =
        occt_wrap_onto_cylinder(strip->getBody()->m_index.face(strip->kernelIndex()), {t.x(), t.y(), t.z()}, xyz(u),
                                xyz(v), sheet->m_index.face(cylinder->kernelIndex()));
    if (wrapped.is_null())
        return gcFoldFailed;
    // This makes new wrappers and drops the attributes, so the cylinder pointer is no longer valid
    // afterwards; the face must be fetched again from the body.
    sheet->replaceShape(wrapped);
    return gcFoldOk;
}

int gc_uniteThreeBodies(const std::vector<gcBodyCap_c*>& moving, const std::vector<gcBody_w*>& regions,
                        const std::vector<gcBodyCap_c*>& fixed, gcBody_w*& out)
{
    out = nullptr;
    if (gc_kernel_seam("gc_uniteThreeBodies"))
        return gcFoldFailed;
    std::vector<gcBody_w*> bodies;
    for (const gcBodyCap_c* cap : moving)
        if (cap && cap->getBody())
            bodies.push_back(cap->getBody());
    for (gcBody_w* region : regions)
        if (region)
            bodies.push_back(region);
    for (const gcBodyCap_c* cap : fixed)
        if (cap && cap->getBody())
            bodies.push_back(cap->getBody());
    if (bodies.empty())
        return gcFoldFailed;
    // One body leaves nothing to unite, but the caller still gets a body of its own.
    if (bodies.size() == 1) {
        out = bodies.front()->copy(1, 1);
        return gcFoldOk;
    }
    int count = 0;
    std::vector<gcBody_w*> united;
    // The first body is the target, so its attributes come first where faces merge. A result in
    // two pieces, as from parts that do not touch, counts as failure.
    if (gcBoolHelper_c::doBodyBoolean(gcBoolHelper_c::uniteType, bodies.front(), static_cast<int>(bodies.size()) - 1,
                                      bodies.data() + 1, count, united) != 0 ||
        count != 1) {
        for (gcBody_w* b : united)
            b->destroy(0);
        return gcFoldFailed;
    }
    out = united.front();
    return gcFoldOk;
}
