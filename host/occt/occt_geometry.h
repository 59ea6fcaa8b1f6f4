#pragma once
// Conversions between the framework's geometry values (FH_) and OpenCASCADE's
// curves, surfaces and transforms, both ways. For the adapter and its tests.
//
// To the framework, kinds are kept where the framework has them in the STEP
// entity library's written set (line, circle, ellipse, B-spline curve; plane,
// cylinder and cone, sphere, torus, B-spline surface); every other kind is
// converted to a B-spline over the range given. Periodic B-splines become
// clamped ones.
//
// To OpenCASCADE, every framework kind is converted, also the conics and
// swept surfaces the entity library reads.

#include "occt_api.h"

#include "fh_geom.h"

#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <gp_Trsf.hxx>

#include <memory>

// The curve over [first, last]; null when it cannot be converted.
KVOOCCT_API std::unique_ptr<FH_Curve3D> occt_fh_curve(const Handle(Geom_Curve)& curve, double first, double last);
// The surface over its parameter box [u1, u2] x [v1, v2]; `reversed` as for
// occt_topology::face_surface. Null when it cannot be converted.
KVOOCCT_API std::unique_ptr<FH_Surface3D> occt_fh_surface(const Handle(Geom_Surface)& surface, double u1, double u2,
                                                        double v1, double v2, int& reversed);
// Null for a kind OpenCASCADE has no curve or surface for, or a value that
// fails its own checks.
KVOOCCT_API Handle(Geom_Curve) occt_geom_curve(const FH_Curve3D& curve);
KVOOCCT_API Handle(Geom_Surface) occt_geom_surface(const FH_Surface3D& surface);

KVOOCCT_API gp_Trsf occt_trsf(const FH_Transf& transf);
KVOOCCT_API FH_Transf occt_fh_transf(const gp_Trsf& trsf);
