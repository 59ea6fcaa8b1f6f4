#pragma once
// An assembly of assembly_cases.h built as a host builds it: one amCSet a
// part holding its features as members, the world as geometry outside every
// part (grounded) or as a part held by amFixed, one am constraint a mate.
// After a solve the placement is read back through each part's xform()
// applied to its features as they were built.

#include "assembly_cases.h"

#include "interface/amConstraint.h"
#include "interface/amDimSys.h"
#include "interface/amGeometry.h"

#include <memory>
#include <vector>

namespace assembly3 {

inline mgPoint_c mg_point(v3 p) { return mgPoint_c(p.x, p.y, p.z); }
inline mgUnitVector_c mg_unit(v3 d) { return mgUnitVector_c(d.x, d.y, d.z); }
inline v3 from_mg(const mgPoint_c& p) { return {p.x(), p.y(), p.z()}; }

inline pose from_mg(const mgXform_c& x)
{
    pose p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p.r[i][j] = x.matrix()(i, j);
    p.t = {x.translation().x(), x.translation().y(), x.translation().z()};
    return p;
}

inline std::unique_ptr<amCGeometry> make_geometry(const feature& f)
{
    switch (f.kind) {
    case feature_kind::point:
        return std::make_unique<amCPoint>(mg_point(f.at));
    case feature_kind::plane:
        return std::make_unique<amCPlane>(mg_point(f.at), mg_unit(f.dir));
    case feature_kind::cylinder:
        return std::make_unique<amCCylinder>(mg_point(f.at), mg_unit(f.dir), f.radius);
    }
    return nullptr;
}

class built_assembly {
public:
    // Every part but the world starts displaced by its start motion; `whole`
    // then moves everything, the world included.
    built_assembly(const assembly& as, const std::vector<pose>& start, const pose& whole = pose())
        : as_(as)
    {
        sets_.resize(as.parts.size());
        geometry_.resize(as.parts.size());
        built_.resize(as.parts.size());
        for (std::size_t i = 0; i < as.parts.size(); ++i) {
            const bool grounded = i == 0 && !as.world_as_fixed_part;
            if (!grounded)
                sets_[i] = std::make_unique<amCSet>(&sys);
            const pose at = compose(whole, i == 0 ? pose() : start[i]);
            for (const feature& f : as.parts[i].features) {
                built_[i].push_back(moved(at, f));
                geometry_[i].push_back(make_geometry(built_[i].back()));
                geometry_[i].back()->addToZem(&sys);
                if (sets_[i])
                    sets_[i]->add(geometry_[i].back().get());
            }
        }
        if (as.world_as_fixed_part)
            hold_ = std::make_unique<amFixed>(sets_[0].get(), &sys);
        for (const mate& m : as.mates) {
            amCGeometry* a = geometry_[m.part_a][m.feature_a].get();
            amCGeometry* b = geometry_[m.part_b][m.feature_b].get();
            std::unique_ptr<amConstraint> c;
            switch (m.kind) {
            case mate_kind::coincident:
                c = std::make_unique<amCoincident>(a, b, &sys);
                break;
            case mate_kind::concentric:
                c = std::make_unique<amConcentric>(a, b, &sys);
                break;
            case mate_kind::distance:
                c = std::make_unique<amDistanceDim>(m.value, a, b, &sys);
                break;
            case mate_kind::angle:
                c = std::make_unique<amAngleDim>(m.value, a, b, nullptr, &sys);
                break;
            }
            c->setAlignment(static_cast<ZEM3_alignment>(m.alignment));
            mates_.push_back(std::move(c));
        }
    }

    // The part's motion since it was built (the identity for grounded geometry).
    pose motion(std::size_t part) const { return sets_[part] ? from_mg(sets_[part]->xform()) : pose(); }

    // Every feature where the solve put it.
    placement solved() const
    {
        placement out(built_.size());
        for (std::size_t i = 0; i < built_.size(); ++i)
            for (const feature& f : built_[i])
                out[i].push_back(moved(motion(i), f));
        return out;
    }

    // The part's status; for grounded world geometry its features' statuses
    // when they all agree, else ZEM3_G_UNKNOWN.
    ZEM3_g_node_status status(std::size_t part)
    {
        if (sets_[part])
            return sys.getGeomStatus(sets_[part].get());
        ZEM3_g_node_status s = sys.getGeomStatus(geometry_[part].front().get());
        for (auto& g : geometry_[part])
            if (sys.getGeomStatus(g.get()) != s)
                return ZEM3_G_UNKNOWN;
        return s;
    }
    ZEM3_d_node_status mate_status(std::size_t m) { return sys.getConstrStatus(mates_[m].get()); }
    amCSet* set(std::size_t part) const { return sets_[part].get(); }
    amCGeometry* geometry(std::size_t part, std::size_t f) const { return geometry_[part][f].get(); }
    amConstraint* constraint(std::size_t m) const { return mates_[m].get(); }
    const assembly& description() const { return as_; }

    // Declared first: the am objects below go before the system.
    amDimSys sys;

private:
    const assembly& as_;
    std::vector<std::unique_ptr<amCSet>> sets_;
    std::vector<std::vector<std::unique_ptr<amCGeometry>>> geometry_;
    placement built_;
    std::unique_ptr<amFixed> hold_;
    std::vector<std::unique_ptr<amConstraint>> mates_;
};

// The free freedoms of our constraint balance (total less the balance's
// second counter), or -1 when the balance was not counted.
inline int balance_free(amDimSys& sys)
{
    const int unset = -123456;
    int a = unset, b = unset, c = unset;
    sys.constraint_balance(&a, &b, &c);
    return b == unset ? -1 : a - b;
}

// What an assembly's solve gives today. `solves`: every mate reported solved
// and holding; `statuses`: parts under or well defined as the case says.
// Where either is false, `gap` says what does not hold yet.
struct case_row {
    assembly as;
    bool solves;
    bool statuses;
    const char* gap;
};

// The cases of the tests, the comparison and the demo, with what holds.

inline std::vector<case_row> typical_cases()
{
    return {
        {two_pin_plate(), true, true, ""},
        {hinge(false), true, true, ""},
        {hinge(true), true, true, ""},
        // The leaf's flat parallel to the knuckle's top, facing the same way
        // or turned over: the angle alone takes the turn about the pin.
        {hinge(true, 0.0), true, true, ""},
        {hinge(true, pi3), true, true, ""},
        {plate_stack(3), true, true, ""},
        {link_chain(4), true, true, ""},
        {corner_bracket(), true, true, ""},
        {offset_block(), true, true, ""},
        {block_against_a_wall(), true, true, ""},
        {plate_on_three_points_and_a_pin(), true, true, ""},
        {under_a_cover(plate_stack(2)), true, true, ""},
        {under_a_cover(plate_stack(3)), true, true, ""},
        {under_a_cover(plate_stack(4)), true, true, ""},
        {under_a_cover(link_chain(2)), true, true, ""},
        {under_a_cover(link_chain(3)), true, true, ""},
        {under_a_cover(link_chain(4)), true, true, ""},
        {plate_off_the_table(), true, true, ""},
        {crossed_plates(), true, true, ""},
        {offset_block_with(true, false, false), true, true, ""},
        {offset_block_with(false, true, false), true, true, ""},
        {offset_block_with(false, true, true), true, true, ""},
        {offset_block_with(true, true, true), true, true, ""},
    };
}

}  // namespace assembly3
