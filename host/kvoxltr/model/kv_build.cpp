/*
 * Builds the import's side of the host model: parts and assemblies owned by a single manager, and
 * bodies made by handing trimmed surfaces to the kernel. Scaling comes first, since the sewing
 * tolerance is in metres and is not scaled with the geometry. The envelope's process then orients
 * each circuit, records what it was given on the body, lets the kernel sew the faces and judges
 * the result. Callers hold plain pointers into the manager's list, so these last until it is
 * cleared.
 */
#include "kv_build.h"

#include "bl_error.h"
#include "fh_surface.h"
#include "occt_build.h"

namespace {

bool design_active = false;

// Scales a homogeneous control point by its first three coordinates and keeps the weight. With
// factor 0.001, (2000, 0, 0, 2), which stands for x = 1000, becomes (2, 0, 0, 2), which stands for
// x = 1. Scaling the weight too would cancel the factor.
FH_Pt4 scaled(const FH_Pt4& p, double factor)
{
    return FH_Pt4::homogeneous(p.x() * factor, p.y() * factor, p.z() * factor, p.w());
}

std::unique_ptr<FH_Curve3D> scaled_curve(const FH_Curve3D& curve, double f)
{
    switch (curve.type()) {
    case FH_LINE_CURVE: {
        const auto& line = static_cast<const FH_Line&>(curve);
        // Point and vector take the same factor, so point + t * vector scales as a whole and a
        // parameter t keeps its meaning.
        return std::make_unique<FH_Line>(line.point() * f, line.vector() * f);
    }
    case FH_ELLIPSE_CURVE: {
        const auto& e = static_cast<const FH_Ellipse&>(curve);
        // Lengths take the factor; the normal and the axis ratio have no unit and stay.
        return std::make_unique<FH_Ellipse>(e.centre() * f, e.normal(), e.major_axis() * f, e.ratio());
    }
    case FH_BSPLINE_CURVE:
        return std::make_unique<FH_Bs3Curve>(kv_scaled(static_cast<const FH_Bs3Curve&>(curve), f));
    case FH_HYPERBOLA_CURVE: {
        const auto& h = static_cast<const FH_Hyperbola&>(curve);
        return std::make_unique<FH_Hyperbola>(h.centre() * f, h.normal(), h.major_axis() * f, h.minor_axis() * f);
    }
    case FH_PARABOLA_CURVE: {
        const auto& p = static_cast<const FH_Parabola&>(curve);
        return std::make_unique<FH_Parabola>(p.location() * f, p.ref(), p.third(), p.focal() * f);
    }
    default:
        return nullptr;
    }
}

}  // namespace

Kv_DesComponent::~Kv_DesComponent() = default;

FH_CatDesc KV_DesPart::name() const
{
    return FH_CatDesc("KV_DesPart");
}

KV_DesBody* KV_DesPart::create_body(KV_NodeDesignChart& chart)
{
    // A second call destroys the part's earlier body, so pointers to that one must not be kept.
    body_ = std::make_unique<KV_DesBody>();
    ++chart.bodies_made;
    return body_.get();
}

FH_CatDesc KV_DesAssembly::name() const
{
    return FH_CatDesc("KV_DesAssembly");
}

void KV_DesAssembly::add_component(Kv_DesComponent* component, const FH_Transf& transform)
{
    // The assembly stores the plain pointer and does not own the component; the manager's list
    // does.
    BL_ASSERT(component);
    components_.push_back({component, transform});
}

KV_DesPartMgr& KV_DesPartMgr::TheMgr()
{
    static KV_DesPartMgr manager;
    return manager;
}

KV_DesPart* KV_DesPartMgr::create_new_part()
{
    made_.push_back(std::make_unique<KV_DesPart>());
    return static_cast<KV_DesPart*>(made_.back().get());
}

KV_DesAssembly* KV_DesPartMgr::create_new_assembly()
{
    made_.push_back(std::make_unique<KV_DesAssembly>());
    return static_cast<KV_DesAssembly*>(made_.back().get());
}

void KV_DesPartMgr::save_component(Kv_DesComponent* component, const BL_String& name)
{
    BL_ASSERT(component);
    component->saved_ = true;
    component->saved_name_ = name.str();
}

void KV_DesPartMgr::release_component(Kv_DesComponent* component)
{
    BL_ASSERT(component);
    // Marks the component and nothing more: it stays in the manager's list, so assemblies that
    // place it still point at a live object.
    component->released_ = true;
}

KV_NodeDesignChart::~KV_NodeDesignChart() = default;

FH_CatDesc KV_NodeDesignChart::name() const
{
    return FH_CatDesc("KV_NodeDesignChart");
}

KV_TrimmedSurface::KV_TrimmedSurface(std::unique_ptr<FH_Surface3D> surface, int flag_value)
    : flag(flag_value), surface_(std::move(surface))
{
}

KV_TrimmedSurface::~KV_TrimmedSurface() = default;

void KV_TrimmedSurface::scale(double factor)
{
    // A surface kind that cannot be scaled leaves null here, which process records as type 0. The
    // factor is applied in place, so two calls multiply.
    if (surface_)
        surface_ = kv_scaled(*surface_, factor);
    for (KV_Circuit& circuit : circuits_) {
        BL_Array<FH_Bs3Curve> curves;
        for (const FH_Bs3Curve& curve : circuit.curves)
            curves.add(kv_scaled(curve, factor));
        circuit.curves = curves;
    }
}

int KV_TrimmedEnvelope::process(KV_DesBody* body) const
{
    BL_ASSERT(body);
    failure_.clear();
    // Each circuit as it runs about the face's normal: turned round (its
    // curves in the other order, each turned round) when its orientation
    // flag is 0.
    std::vector<FH_Bs3Curve> curves;
    // Counts the curves of all circuits first. The loops below hold pointers into the vector, and
    // a reallocation during push_back would leave them dangling, so the reserve must cover every
    // curve.
    std::size_t count = 0;
    for (const auto& surface : surfaces_)
        for (const KV_Circuit& circuit : surface->circuits())
            count += static_cast<std::size_t>(circuit.curves.size());
    curves.reserve(count);
    std::vector<occt_face_input> faces;
    body->surfaces_.clear();
    for (const auto& surface : surfaces_) {
        occt_face_input face;
        face.surface = surface->surface();
        face.sense = surface->sense ? 1 : 0;
        KV_SurfaceRecord record;
        record.surface_type = surface->surface() ? surface->surface()->type() : 0;
        record.sense = face.sense;
        for (const KV_Circuit& circuit : surface->circuits()) {
            std::vector<const FH_Bs3Curve*> loop;
            const int n = circuit.curves.size();
            for (int i = 0; i < n; ++i) {
                if (circuit.orientation) {
                    curves.push_back(circuit.curves[i]);
                } else {
                    // With curves c0, c1, c2 and flag 0 the loop becomes c2, c1, c0, each
                    // reversed, so each curve's end still meets the next one's start.
                    curves.push_back(circuit.curves[n - 1 - i]);
                    curves.back().reverse();
                }
                loop.push_back(&curves.back());
            }
            face.loops.push_back(loop);
            record.circuit_curves.push_back(n);
            // The record keeps the flag and curve count as handed over, not the turned order.
            record.circuit_orientation.push_back(circuit.orientation);
        }
        faces.push_back(face);
        body->surfaces_.push_back(record);
    }
    // Scaling by 1.0 serves as a deep copy, since the envelope keeps ownership of its own surface.
    if (!surfaces_.empty() && surfaces_.front()->surface())
        body->first_surface_ = kv_scaled(*surfaces_.front()->surface(), 1.0);
    const occt_built built = occt_build_body(faces, tolerance);
    // The shape is stored before the checks, so a failed build still leaves on the body whatever
    // the kernel returned.
    body->shape_ = built.body;
    // An empty envelope would pass the count test with 0 of 0 faces, hence the separate test for
    // it.
    if (built.faces_made != static_cast<int>(faces.size()) || faces.empty()) {
        failure_ = faces.empty() ? "no face" : built.failure;
        return 0;
    }
    if (built.shells != 1) {
        failure_ = "the faces sew into " + std::to_string(built.shells) + " shells";
        return 0;
    }
    return 1;
}

void Kvif_DesignApp::begin()
{
    // A plain flag, not a counter: one end closes the bracket however many begins came before.
    design_active = true;
}

void Kvif_DesignApp::end()
{
    design_active = false;
}

int Kvif_DesignApp::active()
{
    return design_active ? 1 : 0;
}

KV_DesignApplet::~KV_DesignApplet() = default;

FH_Bs3Curve kv_scaled(const FH_Bs3Curve& curve, double factor)
{
    FH_4dCPvector points;
    for (const FH_Pt4& p : curve.control_plgn())
        points.push_back(scaled(p, factor));
    // Knots are parameter values, not lengths, so they pass unchanged, as does the closed flag.
    return FH_Bs3Curve(curve.knots(), points, curve.closed);
}

std::unique_ptr<FH_Surface3D> kv_scaled(const FH_Surface3D& surface, double f)
{
    switch (surface.type()) {
    case 1: {
        const auto& plane = static_cast<const FH_Plane&>(surface);
        return std::make_unique<FH_Plane>(plane.origin() * f, plane.x_dir(), plane.y_dir());
    }
    case 2: {
        const auto& s = static_cast<const FH_Sphere&>(surface);
        return std::make_unique<FH_Sphere>(s.centre() * f, s.radius() * f, s.ref(), s.axis(), s.sense());
    }
    case 4: {
        const auto& c = static_cast<const FH_Cone&>(surface);
        // The half-angle's sine and cosine and the ratio do not depend on the unit; just the
        // centre and major axis scale.
        return std::make_unique<FH_Cone>(c.centre() * f, c.axis(), c.major_axis() * f, c.sine_angle(),
                                         c.cosine_angle(), c.sense(), c.ratio());
    }
    case 5: {
        const auto& t = static_cast<const FH_Torus&>(surface);
        return std::make_unique<FH_Torus>(t.centre() * f, t.axis(), t.major_radius() * f, t.minor_radius() * f,
                                          t.ref(), t.sense());
    }
    case 6: {
        const auto& b = static_cast<const FH_Bs3Surface&>(surface);
        FH_4dCPnet net;
        for (const FH_4dCPvector& row : b.control_plgn()) {
            FH_4dCPvector scaled_row;
            for (const FH_Pt4& p : row)
                scaled_row.push_back(scaled(p, f));
            net.push_back(scaled_row);
        }
        auto copy = std::make_unique<FH_Bs3Surface>(b.u_knots(), b.v_knots(), net, b.u_closed, b.v_closed);
        return copy;
    }
    case 7: {
        const auto& e = static_cast<const FH_ExtrudedSurface&>(surface);
        std::unique_ptr<FH_Curve3D> curve = e.curve() ? scaled_curve(*e.curve(), f) : nullptr;
        // The extrusion vector carries a length and is scaled. A missing profile curve, or one of
        // a kind scaled_curve does not handle, makes the whole surface null.
        return curve ? std::make_unique<FH_ExtrudedSurface>(std::move(curve), e.vector() * f) : nullptr;
    }
    case 8: {
        const auto& r = static_cast<const FH_RevolvedSurface&>(surface);
        std::unique_ptr<FH_Curve3D> curve = r.curve() ? scaled_curve(*r.curve(), f) : nullptr;
        // The axis is a direction, so only the point it passes through is scaled.
        return curve ? std::make_unique<FH_RevolvedSurface>(std::move(curve), r.axis_point() * f, r.axis()) : nullptr;
    }
    default:
        return nullptr;
    }
}
