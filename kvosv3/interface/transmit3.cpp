// The debug transmit file: the resolutions, every geometry with its position
// and direction, every constraint with its ends, value, alignment and half
// spaces, every radius node and every rigid set with its members, as keyword
// records. A geometry is cited by the tag of its second record as written;
// a kind that writes no records (sphere, set, internal geometry) is cited 0.

#include "interface/transmit3.h"

#include "analysis/analysis_services3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/engine_context3.h"
#include "model/g_node.h"
#include "model/node_mark3.h"
#include "model/r_node3.h"
#include "model/set_g_node3.h"
#include "model/system_core3.h"
#include "placement/planar_frame.h"
#include "placement/vector3.h"
#include "xmit/xmit_lines.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char* version_text = "175j";

// One writer serves one file: write numbers the lists, collects what goes out, fixes the tags
// geometries are cited by, then emits geometries, constraints, radii and sets in that order. Tags
// run on through all four groups, so a change in how many tags a geometry draws has to be matched
// in the loop that fills cited_.
class xmit_writer3 {
public:
    explicit xmit_writer3(system_core3& core) : core_(core) {}
    int write(const char* file_name);

private:
    void number_lists(bool clear);
    void gather();
    void data_header();
    void write_geometry(g_node* g);
    void common_lines(g_node* g);
    void write_constraint(d_node* d);
    void core_records(d_node* d, int logical, int tag);
    void write_radius(r_node3* r);
    void write_set(set_g_node3* s);
    int tag_of(const g_node* g) const;
    int next_tag() { return tag_++; }

    void point3(const char* key, const vector3& v) { lines_.triple(key, v.x, v.y, v.z); }
    void direction3(const char* key, const unit_vector3& u) { lines_.triple(key, u.x, u.y, u.z); }
    void separator() { lines_.text("#"); }

    system_core3& core_;
    xmit_lines lines_;
    // The next free tag. Tags start at 1, which leaves 0 to mean "no record" in tag_of and in the
    // foot points.
    int tag_ = 1;
    // Runs separately from the tags: an item that is written takes several tags but one position.
    int position_ = 1;
    std::vector<g_node*> geometries_;
    std::vector<d_node*> constraints_;
    std::vector<r_node3*> radii_;
    std::vector<set_g_node3*> sets_;
    std::unordered_map<const g_node*, int> cited_;
};

// The same walk gives the ordinals and clears them, so both calls have to see the same lists; a
// node taken off in between would miss the clearing.
void xmit_writer3::number_lists(bool clear)
{
    auto number = [&](node_list3& list) {
        if (clear)
            list.clear_ordinals();
        else
            list.number();
    };
    number(core_.geometry);
    number(core_.constraints);
    number(core_.radii);
    for (node_list3_iterator it(core_.geometry); it.current(); it.next()) {
        auto* base = static_cast<node_base3*>(it.current());
        if (g_node* g = base->as_g_node()) {
            number(g->incidence());
            number(g->second_holder());
        }
        if (set_g_node3* s = base->as_set())
            number(s->members);
    }
}

void xmit_writer3::gather()
{
    geometry_iterator3 geometries(core_.geometry);
    for (g_node* g = geometries.first(); g; g = geometries.next())
        geometries_.push_back(g);
    for (node_list3_iterator it(core_.constraints); it.current(); it.next()) {
        d_node* d = static_cast<constraint_node3*>(it.current())->as_d_node();
        if (!d)
            continue;
        // A constraint goes out when both its ends are attached, or when it was set aside with the
        // value 1 whatever the state of its ends.
        const bool attached = d->first_end->state == entry_attached && d->second_end()->state == entry_attached;
        if (d->set_aside == 1 || attached)
            constraints_.push_back(d);
    }
    for (node_list3_iterator it(core_.radii); it.current(); it.next()) {
        auto* r = dynamic_cast<r_node3*>(static_cast<constraint_node3*>(it.current()));
        // The list can hold other node types, which the cast turns into null. A radius whose
        // geometry is not on this core's geometry list is left out, since its record would cite an
        // item that is not in the file.
        if (r && r->geometry && r->geometry->list3() == &core_.geometry)
            radii_.push_back(r);
    }
    set_iterator3 sets(core_.geometry);
    for (set_g_node3* s = sets.first(); s; s = sets.next())
        if (s->kind() == ZEM3_SET)
            sets_.push_back(s);
}

int xmit_writer3::tag_of(const g_node* g) const
{
    // Uses find because a lookup must not add an entry; a geometry without an entry is cited as 0.
    auto it = cited_.find(g);
    return it == cited_.end() ? 0 : it->second;
}

void xmit_writer3::data_header()
{
    // The resolutions come from the current context and not from core_, so the system that owns
    // the core has to be current while the file is written.
    const engine_context3& context = current_context3();
    separator();
    lines_.text("CLASS DISPLAY_LIST 0");
    lines_.integer("3D_DATA", 1);
    lines_.integer("P3_DATA", core_.default_set ? 1 : 0);
    // The scan stops at the first character that is not a digit: "175j" gives 175 here, while
    // SUB_VERSION below carries the whole text.
    int version = 0;
    std::sscanf(version_text, "%d", &version);
    lines_.integer("ZEM3_VERSION", version);
    lines_.real("RES_LINEAR", context.res_linear);
    // The size is the linear resolution divided by the angular one: 1e-8 over 1e-11 would give
    // 1000.
    lines_.real("RES_SIZE", context.res_linear / context.res_angular);
    lines_.keyword_text("SUB_VERSION", version_text);
    lines_.integer("DEBUG_XMIT", 200);
    separator();
}

void xmit_writer3::common_lines(g_node* g)
{
    lines_.integer("POSITION", position_++);
    lines_.integer("VISIBLE", 2);
    lines_.integer("FIXED", g->signed_dof() <= 0 ? 1 : 0);
    lines_.integer("FDEBUG_INT", g->ordinal);
    // A membership with ordinal 0 counts as not numbered, and the line is then left out instead of
    // written as 0.
    if (g->membership && g->membership->ordinal != 0)
        lines_.integer("FDEBUG_SET_INT", g->membership->ordinal);
    lines_.integer("FDEBUG_CREATION_NUMBER", g->creation_number());
}

void xmit_writer3::write_geometry(g_node* g)
{
    const char* first = nullptr;
    const char* second = nullptr;
    const char* link = nullptr;
    switch (g->kind()) {
    case ZEM3_POINT:
        first = "CLASS POINT", second = "CLASS VERTEX", link = "FMY_POINT TAG";
        break;
    case ZEM3_LINE:
        first = "CLASS LINE", second = "CLASS BOUNDED_LINE", link = "FMY_LINE TAG";
        break;
    case ZEM3_CIRCLE:
        first = "CLASS CIRCLE", second = "CLASS ARC", link = "FCIRCLE TAG";
        break;
    case ZEM3_PLANE:
        first = "CLASS PLANE", second = "CLASS WORK_PLANE", link = "FMY_PLANE TAG";
        break;
    case ZEM3_CYLINDER:
        first = "CLASS CYLINDER", second = "CLASS WORK_CYLINDER", link = "FMY_CYLINDER TAG";
        break;
    // Other kinds leave just a separator and draw neither a tag nor a position, which agrees with
    // write skipping them when it works out the cited tags.
    default:
        separator();
        return;
    }
    transform_guard3 guard(g->geometry);
    // The shape record takes t and the bounded or work record takes t + 1. The second one points
    // back to t through the link keyword, and constraints cite the second.
    const int t = next_tag();
    lines_.integer(first, t);
    const geometry_cache3& r = g->geometry;
    switch (g->kind()) {
    case ZEM3_POINT:
        point3("FVALUE", r.position());
        break;
    case ZEM3_LINE:
        point3("FBASE_POINT", r.position());
        direction3("FDIRECTION", r.direction());
        break;
    case ZEM3_PLANE: {
        const unit_vector3 n = r.direction();
        point3("FBASE_POINT", r.position());
        direction3("FNORMAL", n);
        // FU is computed from the normal alone, so it is some direction in the plane and says
        // nothing about how the model is turned about that normal.
        unit_vector3 u;
        u.set_perpendicular(n);
        direction3("FU", u);
        break;
    }
    default: {  // circle, cylinder
        const unit_vector3 a = r.direction();
        point3("FBASE_POINT", r.position());
        direction3("FAXIS", a);
        unit_vector3 u;
        u.set_perpendicular(a);
        direction3("FDIRECTION", u);
        lines_.real("FRADIUS", r.radius());
        break;
    }
    }
    separator();
    lines_.integer(second, next_tag());
    common_lines(g);
    lines_.integer(link, t);
    separator();
    guard.restore();
}

// Writes the value record under tag and the constraint or dimension record under tag + 1. It draws
// no tags itself, so the caller has to reserve both numbers.
void xmit_writer3::core_records(d_node* d, int logical, int tag)
{
    lines_.integer("CLASS ZEM_IDIMENSION", tag);
    lines_.integer("TYPE", d->kind());
    double value = 0.0;
    d->value(value);
    lines_.real("VALUE", value);
    separator();
    lines_.integer(logical ? "CLASS CONSTRAINT" : "CLASS DIMENSION", tag + 1);
    lines_.integer("POSITION", position_++);
    g_node* a = d->first_own();
    g_node* b = d->second_own();
    // Logical constraints get 0, dimensions between two geometries of the same owning set get -2,
    // and the rest get 2. The test on a's set being non-null keeps two geometries without a set
    // from counting as sharing one.
    int visible = 2;
    if (logical)
        visible = 0;
    else if (a->owning_set() && a->owning_set() == b->owning_set())
        visible = -2;
    lines_.integer("VISIBLE", visible);
    lines_.integer("FEND_1 TAG", tag_of(a));
    lines_.integer("FEND_2 TAG", tag_of(b));
    lines_.integer("FDIMENSION TAG", tag);
    dimension_cache3* record = d->dimension();
    lines_.integer("FALIGNMENT", record ? record->alignment() : ZEM3_ALIGNMENT_NOT_SPECIFIED);
    lines_.integer("FDEBUG_INT", d->ordinal);
    lines_.integer("FDEBUG_H_INT1", d->first_end->ordinal);
    lines_.integer("FDEBUG_H_INT2", d->second_end()->ordinal);
}

void xmit_writer3::write_constraint(d_node* d)
{
    const int k = d->kind();
    const bool logical_kind = k == ZEM3_COINCIDENT || k == ZEM3_PARALLEL || k == ZEM3_PERPENDICULAR ||
                              k == ZEM3_TANGENT || k == ZEM3_CONCENTRIC || k == ZEM3_INTERSECT ||
                              k == tangent_pair_type3;
    // A drag is written as a dimension even when its kind is in the list above.
    const int logical = logical_kind && !d->is_drag() ? 1 : 0;
    if (logical) {
        core_records(d, 1, next_tag());
        // Reserves the number core_records has just used as tag + 1; without it the next item
        // would repeat that tag.
        next_tag();
        separator();
        return;
    }
    g_node* a = d->first_own();
    g_node* b = d->second_own();
    dimension_cache3* record = d->dimension();
    // 0 means no foot point was written for that end. Such an end draws no tag, so the later tags
    // close up: with both feet starting at 10, the centre is 12, the value 13 and the dimension
    // 14; with no feet they are 10, 11 and 12.
    int feet[2] = {0, 0};
    g_node* ends[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        vector3 help;
        if (!record || record->dimension_point(help, ends[i]->geometry) == ZEM3_NOT_APPROPRIATE)
            continue;
        feet[i] = next_tag();
        lines_.integer("CLASS POINT", feet[i]);
        point3("FVALUE", help);
        separator();
    }
    const int centre = next_tag();
    lines_.integer("CLASS POINT", centre);
    vector2d pa, pb;
    a->geometry.closest_points_in_plane(pa, pb, b->geometry, unit_vector3(0.0, 0.0, 1.0));
    // The centre is the midpoint of the two points found, put at z = 0: (0, 0) and (4, 2) give (2,
    // 1, 0).
    lines_.triple("FVALUE", (pa.x + pb.x) / 2.0, (pa.y + pb.y) / 2.0, 0.0);
    separator();
    const int tag = next_tag();
    next_tag();
    core_records(d, 0, tag);
    const int ha = record ? record->half_space(a->geometry) : 0;
    const int hb = record ? record->half_space(b->geometry) : 0;
    // Row is the first end's half space, column the second's, with 0 not specified, 1 positive and
    // 2 negative. First positive and second negative gives codes[1][2] = 6. The range check on the
    // next line turns other values into 0 before they can index outside the table.
    static const int codes[3][3] = {{0, 3, 4}, {1, 5, 6}, {2, 7, 8}};
    const int code = ha >= 0 && ha <= 2 && hb >= 0 && hb <= 2 ? codes[ha][hb] : 0;
    lines_.integer("FHALF_SPACE", code);
    lines_.integer("FCENTRE TAG", centre);
    lines_.integer("N_ROOT", 0);
    lines_.integer("DISTANCE", 25);
    lines_.real("RATIO", 0.5);
    lines_.triple("DISPLAY_VEC", 0, 0, 1);
    if (feet[0])
        lines_.integer("FOOT1 TAG", feet[0]);
    if (feet[1])
        lines_.integer("FOOT2 TAG", feet[1]);
    const int helped = record && k == ZEM3_DISTANCE && record->uses_help_point(a->geometry, b->geometry);
    lines_.integer("CIR_CENTRE", helped ? 1 : -1);
    if (g_node* axis = d->angle_axis()) {
        lines_.integer("FANGLE_AXIS TAG", tag_of(axis));
        lines_.integer("FPLANAR_ANGLE", 1);
    }
    separator();
}

void xmit_writer3::write_radius(r_node3* r)
{
    // Three tags are drawn in a row: the centre point t, the value t + 1 and the dimension t + 2.
    // The dimension cites the first two by that arithmetic, so no other tag may be drawn between
    // them.
    const int t = next_tag();
    lines_.integer("CLASS POINT", t);
    point3("FVALUE", r->geometry->geometry.position());
    separator();
    lines_.integer("CLASS ZEM_IDIMENSION", next_tag());
    lines_.integer("TYPE", ZEM3_RADIUS);
    double value = 0.0;
    r->value(value);
    lines_.real("VALUE", value);
    separator();
    lines_.integer("CLASS DIMENSION", next_tag());
    lines_.integer("POSITION", position_++);
    lines_.integer("VISIBLE", 2);
    lines_.integer("FEND_1 TAG", tag_of(r->geometry));
    lines_.integer("FDIMENSION TAG", t + 1);
    lines_.integer("FDEBUG_INT", r->ordinal);
    lines_.integer("FCENTRE TAG", t);
    lines_.integer("N_ROOT", 0);
    lines_.integer("DISTANCE", 25);
    lines_.real("RATIO", 0.5);
    lines_.triple("DISPLAY_VEC", 0, 0, 1);
    lines_.integer("CIR_CENTRE", -1);
    separator();
}

void xmit_writer3::write_set(set_g_node3* s)
{
    const int t = next_tag();
    std::vector<g_node*> members;
    for (node_list3_iterator it(s->members); it.current(); it.next())
        members.push_back(static_cast<set_membership3*>(it.current())->member);
    vector3 sum(0, 0, 0);
    for (g_node* m : members) {
        const vector3 p = m->geometry.position();
        sum = vector3(sum.x + p.x, sum.y + p.y, sum.z + p.z);
    }
    // Dividing by 1 for an empty set writes the position as 0, 0, 0 instead of computing 0 / 0.
    const double n = members.empty() ? 1.0 : double(members.size());
    lines_.integer("CLASS SET_GEOM", t);
    lines_.triple("POS", sum.x / n, sum.y / n, sum.z / n);
    lines_.triple("YDIR", 0, 1, 0);
    lines_.triple("ZDIR", 0, 0, 1);
    separator();
    lines_.integer("CLASS SET", next_tag());
    common_lines(s);
    lines_.integer("FSET_GEOM TAG", t);
    std::string line;
    // Tags go out eight to a line and only the first line carries the keyword: ten members give
    // one line of eight and one of two. An empty set writes no member line at all, and a member
    // without records appears as 0.
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i % 8 == 0)
            line = i == 0 ? "MEMBER TAGS " : "";
        char tag[16];
        // The longest int takes 11 characters, so with the blank and the terminator 13 of the 16
        // bytes are used.
        std::snprintf(tag, sizeof tag, "%d ", tag_of(members[i]));
        line += tag;
        if (i % 8 == 7 || i + 1 == members.size())
            lines_.text(line.c_str());
    }
    lines_.integer("FDOF", geometry_cache3::set_dof_is_all(&s->geometry) ? 1 : 0);
    separator();
}

int xmit_writer3::write(const char* file_name)
{
    // Returns before the core is touched, so a file that cannot be opened leaves nothing to undo.
    if (!lines_.open(file_name))
        return 0;
    lines_.text("# Kvoria 3D constraint engine: debug transmit file");
    lines_.text("# 3D ZEM-P3.  For version and resolution see below.");
    // Keeps the default set out of the numbering and out of the sets collected by gather. From
    // here to the relinking below there must be no early return, or the core would be left without
    // it and with the busy mark and the ordinals still in place.
    set_g_node3* default_set = core_.default_set;
    if (default_set)
        default_set->unlink();
    node_mark3::set_busy();
    number_lists(false);
    tag_ = 1;
    data_header();
    gather();
    // The tags every geometry item will write: its second record is cited.
    int t = 1;
    for (g_node* g : geometries_) {
        if (g->kind() >= ZEM3_POINT && g->kind() <= ZEM3_CYLINDER) {
            cited_[g] = t + 1;
            t += 2;
        }
    }
    for (g_node* g : geometries_)
        write_geometry(g);
    for (d_node* d : constraints_)
        write_constraint(d);
    for (r_node3* r : radii_)
        write_radius(r);
    for (set_g_node3* s : sets_)
        write_set(s);
    lines_.text("# end of data");
    // Cleared before the default set is linked again, so this walk meets the same lists as the
    // numbering did.
    number_lists(true);
    if (default_set)
        default_set->link(core_.geometry.first3());
    node_mark3::clear_busy();
    return lines_.close();
}

}  // namespace

int write_transmit_file3(system_core3& core, const char* file_name)
{
    if (!file_name)
        return 0;
    core.reset_evaluation();
    // A new writer for each call, because the collected lists, the cited tags and the position
    // counter are not reset by write.
    xmit_writer3 writer(core);
    return writer.write(file_name);
}
