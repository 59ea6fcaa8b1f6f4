/*
 * Wraps a kernel shape as a body whose faces, edges, loops, coedges and vertices are objects with
 * handle numbers and attributes. An operation runs on the shape and reports which old faces and
 * edges became which new ones. Changes in place go through adopt, which keeps wrappers and handles
 * where it can; results that are new bodies go through made_from, which copies attributes onto new
 * wrappers. Both rely on the face and edge lists standing in the order of the shape index.
 * Modelling calls pass through a seam first, so that tests can log them or make one fail.
 */
#include "gcBody_w.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <set>
#include <string>

namespace {
// Handle values are handed out once in the process.
int next_node_id()
{
    // Counting starts at 1, which leaves 0 free to mean no entity, as gc_GenericSweep does for a
    // sheet without faces.
    static int next = 1;
    return next++;
}

occt_xyz xyz(const mgPoint_c& p)
{
    return {p.x(), p.y(), p.z()};
}

occt_xyz xyz(const mgVector_c& v)
{
    return {v.x(), v.y(), v.z()};
}

mgPoint_c point(const occt_xyz& p)
{
    return {p.x, p.y, p.z};
}

// The test seams: a log of operations, and calls made to fail.
struct kernel_seams {
    bool log_on = false;
    std::vector<std::string> log;
    std::map<std::string, int> fail_at;  // operation -> the call number that fails
    // Calls are counted even while the log is off, because fail_at is compared with this count.
    std::map<std::string, int> calls;
};

kernel_seams& seams()
{
    // A static inside the function exists from its first use, so the order in which source files
    // are initialised does not matter.
    static kernel_seams s;
    return s;
}

// Logs a call; true when this call is the one made to fail.
bool seam(const std::string& operation, const std::string& arguments = "")
{
    kernel_seams& s = seams();
    if (s.log_on)
        s.log.push_back(arguments.empty() ? operation : operation + "(" + arguments + ")");
    // The count must match exactly, so one call fails and the following ones go through again.
    // With fail_at 3, calls 1 and 2 pass, 3 fails and 4 passes.
    const int n = ++s.calls[operation];
    auto it = s.fail_at.find(operation);
    return it != s.fail_at.end() && it->second == n;
}

std::string number(double v)
{
    char text[64];
    // Nine significant digits without trailing zeros keep the log text short: 2.50 is logged as
    // 2.5.
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}
}  // namespace

// The seams of the kernel's other sources (the library's own, not exported).
bool gc_kernel_seam(const std::string& operation)
{
    return seam(operation);
}

bool gc_kernel_seam(const std::string& operation, double argument)
{
    return seam(operation, number(argument));
}

void gc_SetCallLog(bool on)
{
    seams().log_on = on;
}

const std::vector<std::string>& gc_CallLog()
{
    return seams().log;
}

// Forgets the entries, the planned failures and the counts together, but leaves logging switched
// on or off as it was.
void gc_ClearCallLog()
{
    seams().log.clear();
    seams().fail_at.clear();
    seams().calls.clear();
}

void gc_FailNthCall(const char* operation, int n)
{
    // Counts from now on: after three calls, n = 1 picks the fourth. An n of 0 names a call
    // already made, so nothing fails. A second request for the same operation replaces the first.
    seams().fail_at[operation] = n + seams().calls[operation];
}

// ---------------------------------------------------------------- the body

gcBody_w::gcBody_w(const occt_shape& shape)
{
    replaceShape(shape);
}

// The body owns its entities, including those no longer valid, so every pointer to one of them
// ends with the body.
gcBody_w::~gcBody_w() = default;

gcBody_w* gcBody_w::fromShape(const occt_shape& shape)
{
    return shape.is_null() ? nullptr : new gcBody_w(shape);
}

// Needs m_index, m_faces and m_edges to match the new shape already, and dropped edges to be
// marked invalid, since a coedge is kept only when its edge is still valid. Callers therefore run
// it as their last step.
void gcBody_w::rebuildDerived()
{
    // Vertices and loops are made again from the current index; the old ones
    // stay at their addresses, no longer valid. A coedge whose edge lives on,
    // run the same way, is kept (in the new loop that uses the edge that way,
    // also when its face was split or joined to another).
    std::map<std::pair<const gcEdge_w*, int>, gcCoEdge_w*> kept;
    for (auto& owned : m_owned) {
        if (owned->getType() == gcEnt_w::coedgeType && owned->m_valid) {
            auto* c = static_cast<gcCoEdge_w*>(owned.get());
            // The key is the edge with its direction, so the two coedges of an edge shared by two
            // faces are kept apart.
            if (c->m_edge && c->m_edge->m_valid)
                kept.emplace(std::make_pair(c->m_edge, c->m_forward), c);
        }
        if (owned->getType() == gcEnt_w::vertexType || owned->getType() == gcEnt_w::loopType ||
            owned->getType() == gcEnt_w::coedgeType)
            owned->m_valid = 0;
    }
    m_vertices.clear();
    for (int v = 0; v < m_index.n_vertices(); ++v) {
        // Vertices get new handles on every rebuild, so unlike faces and edges they cannot be
        // followed by handle through an operation.
        auto* vertex = new gcVertex_w(this, next_node_id());
        vertex->m_index = v;
        m_owned.emplace_back(vertex);
        m_vertices.push_back(vertex);
    }
    // All the lists are emptied before the face loop, because an edge is filled from several faces
    // and clearing it there would lose coedges already added.
    for (gcEdge_w* edge : m_edges)
        edge->m_coedges.clear();
    for (gcFace_w* face : m_faces) {
        face->m_loops.clear();
        // The stored surface belongs to the old shape and has to be dropped with it.
        face->m_surface.reset();
        for (int l = 0; l < m_index.n_loops(face->m_index); ++l) {
            auto* loop = new gcLoop_w(this, next_node_id());
            m_owned.emplace_back(loop);
            loop->m_face = face;
            loop->m_outer = m_index.loop_outer(face->m_index, l) ? 1 : 0;
            for (const occt_coedge_ref& ref : m_index.loop_coedges(face->m_index, l)) {
                // The index names edges by number, which is why m_edges must be in index order.
                gcEdge_w* edge = m_edges.at(static_cast<size_t>(ref.edge));
                gcCoEdge_w* coedge = nullptr;
                auto it = kept.find(std::make_pair(edge, ref.forward));
                if (it != kept.end()) {
                    coedge = it->second;
                    coedge->m_valid = 1;
                    // Taken out of the map so that one coedge cannot end up in two places; another
                    // use of the same edge and direction gets a new one.
                    kept.erase(it);
                } else {
                    coedge = new gcCoEdge_w(this, next_node_id());
                    m_owned.emplace_back(coedge);
                }
                coedge->m_loop = loop;
                coedge->m_edge = edge;
                coedge->m_forward = ref.forward;
                coedge->m_edge->m_coedges.push_back(coedge);
                loop->m_coedges.push_back(coedge);
            }
            face->m_loops.push_back(loop);
        }
    }
}

gcEnt_w* gcBody_w::entityOfNode(int node) const
{
    // Entities that are no longer valid stay in m_owned with their old numbers, so they must be
    // skipped here.
    for (const auto& owned : m_owned)
        if (owned->m_valid && owned->getNodeId() == node)
            return owned.get();
    return nullptr;
}

gcBody_w* gcBody_w::copy(int, int) const
{
    // The constructor hands out new handles, which are then overwritten by position. That works
    // because the same shape is indexed in the same order. Attributes find their entity by handle,
    // so they depend on this. Loops and coedges keep their new handles, and a handle is then
    // shared by the body and its copy.
    auto* body = new gcBody_w(m_shape);
    // The same handles in the same places, and copies of every attribute.
    for (size_t i = 0; i < m_faces.size(); ++i)
        body->m_faces[i]->m_nodeId = m_faces[i]->m_nodeId;
    for (size_t i = 0; i < m_edges.size(); ++i)
        body->m_edges[i]->m_nodeId = m_edges[i]->m_nodeId;
    for (size_t i = 0; i < m_vertices.size(); ++i)
        body->m_vertices[i]->m_nodeId = m_vertices[i]->m_nodeId;
    for (const auto& a : m_attributes) {
        auto* c = new gcAttrib_w(body, a->m_node, a->m_def, a->m_value);
        c->m_data = a->m_data;
        body->m_attributes.emplace_back(c);
    }
    body->m_stamp = m_stamp;
    return body;
}

void gcBody_w::applyXform(const mgXform_c& x)
{
    // The answer is ignored: the move is logged and counted, but a test cannot make it fail here.
    seam("applyXform");
    double m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = x.matrix()(r, c);
    occt_shape moved = occt_transformed(m_shape, m, xyz(x.translation()));
    if (moved.is_null())
        return;
    // A moved shape keeps the order of its faces and edges.
    m_shape = moved;
    m_index = occt_body_index(m_shape);
    // No adopt is needed, because faces and edges keep their positions. Their wrappers, handles
    // and attributes stay, and only the parts read from the shape are made again.
    rebuildDerived();
}

// Takes over an operation's result in place. It first finds for each new face and edge the old one
// it came from, then reuses or makes wrappers, and replaces the body's own lists last, since the
// old index and attributes are read until then. The bodies in others are only read, and must still
// exist.
void gcBody_w::adopt(const occt_operation& op, const std::vector<const gcBody_w*>& others)
{
    occt_body_index index(op.result);
    struct source {
        const gcBody_w* body = nullptr;
        gcEnt_w* entity = nullptr;
    };
    std::vector<source> faceSource(static_cast<size_t>(index.n_faces())), edgeSource(static_cast<size_t>(index.n_edges()));
    // This body comes first and the first source found wins, so a face made of one of its own and
    // one of another body keeps this body's wrapper.
    std::vector<const gcBody_w*> bodies{this};
    bodies.insert(bodies.end(), others.begin(), others.end());
    for (const gcBody_w* b : bodies) {
        if (!b)
            continue;
        for (gcFace_w* f : b->m_faces)
            for (const occt_shape& image : op.images(b->m_index.face(f->m_index))) {
                const int i = index.face_index(image);
                if (i >= 0 && !faceSource[static_cast<size_t>(i)].entity)
                    faceSource[static_cast<size_t>(i)] = {b, f};
            }
        for (gcEdge_w* e : b->m_edges)
            for (const occt_shape& image : op.images(b->m_index.edge(e->m_index))) {
                const int i = index.edge_index(image);
                if (i >= 0 && !edgeSource[static_cast<size_t>(i)].entity)
                    edgeSource[static_cast<size_t>(i)] = {b, e};
            }
    }
    // New entities; this body's own keep their wrapper (its first image).
    std::set<gcEnt_w*> reused;
    std::vector<std::unique_ptr<gcAttrib_w>> attributes;
    // Copies go to a separate list because m_attributes is still being read; an entity split in
    // two needs its attributes copied twice.
    auto carry = [&](const source& s, gcEnt_w* to) {
        if (!s.body)
            return;
        for (const auto& a : s.body->m_attributes)
            if (a->m_node == s.entity->getNodeId()) {
                auto* c = new gcAttrib_w(this, to->getNodeId(), a->m_def, a->m_value);
                c->m_data = a->m_data;
                attributes.emplace_back(c);
            }
    };
    std::vector<gcFace_w*> faces;
    for (int i = 0; i < index.n_faces(); ++i) {
        const source& s = faceSource[static_cast<size_t>(i)];
        gcFace_w* face;
        // When face F is split in two, the first piece in index order keeps F's wrapper and
        // handle, and the second gets a new wrapper with copies of F's attributes. When F and G
        // become one, F stays and G is invalidated below. A face without a source starts new, with
        // no attributes.
        if (s.body == this && !reused.count(s.entity)) {
            face = static_cast<gcFace_w*>(s.entity);
            reused.insert(face);
        } else {
            face = new gcFace_w(this, next_node_id());
            m_owned.emplace_back(face);
        }
        face->m_index = i;
        carry(s, face);
        faces.push_back(face);
    }
    std::vector<gcEdge_w*> edges;
    for (int i = 0; i < index.n_edges(); ++i) {
        const source& s = edgeSource[static_cast<size_t>(i)];
        gcEdge_w* edge;
        if (s.body == this && !reused.count(s.entity)) {
            edge = static_cast<gcEdge_w*>(s.entity);
            reused.insert(edge);
        } else {
            edge = new gcEdge_w(this, next_node_id());
            m_owned.emplace_back(edge);
        }
        edge->m_index = i;
        carry(s, edge);
        edges.push_back(edge);
    }
    // Wrappers that were not reused are marked, not deleted, so a pointer held by a caller can
    // still be asked whether it is valid.
    for (gcFace_w* f : m_faces)
        if (!reused.count(f))
            f->m_valid = 0;
    for (gcEdge_w* e : m_edges)
        if (!reused.count(e))
            e->m_valid = 0;
    m_attributes = std::move(attributes);
    m_faces = std::move(faces);
    m_edges = std::move(edges);
    m_shape = op.result;
    m_index = index;
    rebuildDerived();
}

namespace {
// A new body of an operation's result (or of one piece of it), with the
// attributes of the faces and edges of `sources` it came from.
gcBody_w* made_from(const occt_shape& shape, const occt_operation& op, const std::vector<const gcBody_w*>& sources);
}  // namespace

gcFace_w* gcBody_w::getFirstFace() const
{
    return m_faces.empty() ? nullptr : m_faces.front();
}

gcFace_w* gcBody_w::doForAllFacesIf(int (*test)(gcFace_w*, void*), void* data) const
{
    // Runs over a copy of the list, so a test that changes the body does not disturb the loop. The
    // first face with a nonzero answer ends it.
    for (gcFace_w* f : std::vector<gcFace_w*>(m_faces))
        if (test(f, data))
            return f;
    return nullptr;
}

// Appends in index order. Only with a list that came in empty does position i stand for face i of
// the shape, which made_from relies on.
int gcBody_w::getFaces(gcEntityList_c& list, int) const
{
    for (gcFace_w* f : m_faces)
        list.add(f);
    return static_cast<int>(m_faces.size());
}

int gcBody_w::getEdges(gcEntityList_c& list) const
{
    for (gcEdge_w* e : m_edges)
        list.add(e);
    return static_cast<int>(m_edges.size());
}

int gcBody_w::getBBox(mgPoint_c& min, mgPoint_c& max) const
{
    occt_xyz a, b;
    // Without a box the answer is 0 and min and max keep their old values.
    if (!occt_bounding_box(m_shape, a, b))
        return 0;
    min = point(a);
    max = point(b);
    return 1;
}

double gcBody_w::volume() const
{
    return occt_volume_of(m_shape);
}

int gcBody_w::check() const
{
    seam("check");
    return occt_check(m_shape);
}

int gcBody_w::isSelfIntersecting() const
{
    // A call made to fail finds the body intersecting itself.
    if (seam("isSelfIntersecting"))
        return 1;
    return occt_self_intersecting(m_shape) ? 1 : 0;
}

gcEnt_w* gcBody_w::getEntFromId(int id, gcEnt_w::entType_e type) const
{
    gcEnt_w* e = entityOfNode(id);
    // The type must match too: the handle of an edge asked for as a face gives null.
    return e && e->getType() == type ? e : nullptr;
}

gcFace_w* gcBody_w::getFaceFromTrackingId(int id) const
{
    for (gcFace_w* f : m_faces)
        if (id != 0 && f->getTrackingId() == id)
            return f;
    return nullptr;
}

gcEdge_w* gcBody_w::getEdgeFromTrackingId(int id) const
{
    for (gcEdge_w* e : m_edges)
        if (id != 0 && e->getTrackingId() == id)
            return e;
    return nullptr;
}

// Answers 0 on success and 1 on failure, when the body is unchanged. The tool is neither changed
// nor deleted.
int gcBody_w::subtract(gcBody_w* tool)
{
    if (seam("subtract") || !tool)
        return 1;
    occt_operation op = occt_boolean(false, m_shape, {tool->m_shape});
    if (!op.ok())
        return 1;
    adopt(op, {tool});
    return 0;
}

int gcBody_w::uniteMany(std::vector<gcBody_w*>& bodies, int, int& count)
{
    // Set before anything can fail, so the count holds the present number of pieces even when the
    // union is not made.
    count = static_cast<int>(occt_pieces(m_shape).size());
    if (seam("uniteMany", std::to_string(bodies.size())))
        return 1;
    if (bodies.empty())
        return 0;
    std::vector<occt_shape> tools;
    std::vector<const gcBody_w*> others;
    for (gcBody_w* b : bodies) {
        tools.push_back(b->m_shape);
        others.push_back(b);
    }
    occt_operation op = occt_boolean(true, m_shape, tools, false);
    if (!op.ok())
        return 1;
    // Adopting has to come before the deletion, because it reads the faces and attributes of the
    // other bodies. On success they are deleted and the list is emptied; on failure they still
    // belong to the caller.
    adopt(op, others);
    for (gcBody_w* b : bodies)
        delete b;
    bodies.clear();
    count = static_cast<int>(occt_pieces(m_shape).size());
    return 0;
}

int gcBody_w::shellBody(const gcEntityList_c& open, double thickness, int, int, unsigned flag)
{
    if (seam("shellBody", number(thickness) + "," + std::to_string(flag)))
        return 1;
    std::vector<occt_shape> faces;
    // Entries that are not faces of this body are skipped, since their index would point at some
    // other face here.
    for (gcEnt_w* e : open.items())
        if (e && e->getType() == gcEnt_w::faceType && e->getBody() == this)
            faces.push_back(m_index.face(e->m_index));
    occt_operation op = occt_shell(m_shape, faces, thickness);
    if (!op.ok())
        return 1;
    adopt(op, {});
    return 0;
}

// Answers 1 when the edge was merged away and 0 otherwise, the reverse of subtract or mend.
int gcBody_w::mergeEdge(gcEdge_w* edge)
{
    if (seam("merge") || !edge || edge->getBody() != this || !edge->isValid())
        return 0;
    occt_operation op = occt_merge_edge(m_shape, m_index.edge(edge->kernelIndex()));
    if (!op.ok())
        return 0;
    adopt(op, {});
    return 1;
}

// Starts over with a shape that has no history: every earlier wrapper becomes invalid, all handles
// are new and the attributes are gone. Use adopt where callers must be able to follow faces and
// edges.
void gcBody_w::replaceShape(const occt_shape& shape)
{
    for (auto& owned : m_owned)
        owned->m_valid = 0;
    m_attributes.clear();
    m_shape = shape;
    m_index = occt_body_index(m_shape);
    m_faces.clear();
    m_edges.clear();
    for (int f = 0; f < m_index.n_faces(); ++f) {
        auto* face = new gcFace_w(this, next_node_id());
        face->m_index = f;
        m_owned.emplace_back(face);
        m_faces.push_back(face);
    }
    for (int e = 0; e < m_index.n_edges(); ++e) {
        auto* edge = new gcEdge_w(this, next_node_id());
        edge->m_index = e;
        m_owned.emplace_back(edge);
        m_edges.push_back(edge);
    }
    rebuildDerived();
}

int gcBody_w::mend(int)
{
    if (seam("mend"))
        return 1;
    occt_operation op = occt_fix(m_shape);
    if (!op.ok())
        return 1;
    adopt(op, {});
    return 0;
}

int gcBody_w::imprintCurves(int, const std::vector<gcEdge_w*>& curves, const mgVector_c&, gcEntityList_c& newEdges)
{
    if (seam("imprintCurves", std::to_string(curves.size())))
        return 1;
    std::vector<occt_shape> tools;
    // Only free edges serve as cutting tools; others and null entries are passed over.
    for (gcEdge_w* c : curves)
        if (c && c->isFree())
            tools.push_back(c->free_shape());
    if (tools.empty())
        return 1;
    occt_operation op = occt_split(m_shape, tools);
    if (!op.ok())
        return 1;
    adopt(op, {});
    // By now m_index describes the split shape, so the images can be looked up as edges of this
    // body. The answer can be 0 with nothing added, so a caller that needs edges must check the
    // list, as gc_imprintTheCut does.
    for (const occt_shape& tool : tools)
        for (const occt_shape& image : op.images(tool)) {
            const int i = m_index.edge_index(image);
            if (i >= 0)
                newEdges.addUnique(m_edges[static_cast<size_t>(i)]);
        }
    return 0;
}

// Works in two ways. With mendOption 2 the body stays as it is and the capped rests become new
// bodies, owned by the caller through pieces; with other values the faces are removed from this
// body in place. The error value equals the answer, 0 or 1.
int gcBody_w::deleteFaces(const gcEntityList_c& faces, int mendOption, int& error, std::vector<gcBody_w*>* pieces)
{
    error = 0;
    std::vector<occt_shape> removed;
    for (gcEnt_w* e : faces.items())
        if (e && e->getType() == gcEnt_w::faceType && e->getBody() == this && e->isValid())
            removed.push_back(m_index.face(e->m_index));
    // The seam comes first in the condition, so a call without usable faces is logged and counted
    // too.
    if (seam("deleteFaces", std::to_string(removed.size()) + "," + std::to_string(mendOption)) || removed.empty()) {
        error = 1;
        return 1;
    }
    if (mendOption == 2) {
        bool ok = false;
        std::vector<occt_operation> rests = occt_capped_rests(m_shape, removed, ok);
        if (!ok) {
            error = 1;
            return 1;
        }
        // The rests keep the handles' attributes of the faces they keep.
        for (const occt_operation& rest : rests) {
            gcBody_w* piece = made_from(rest.result, rest, {this});
            if (pieces)
                pieces->push_back(piece);
            else
                delete piece;
        }
        return 0;
    }
    occt_operation op = occt_remove_faces(m_shape, removed);
    if (!op.ok()) {
        error = 1;
        return 1;
    }
    adopt(op, {});
    return 0;
}

// Makes a new body and leaves the sheet alone; status stays 1 until the kernel operation has
// succeeded.
gcBody_w* gcBody_w::makeThicken(gcBody_w* sheet, const double d[2], int, int, int, unsigned flag, int& status)
{
    status = 1;
    if (!sheet || seam("makeThicken", number(d[0]) + "," + number(d[1]) + "," + std::to_string(flag)))
        return nullptr;
    occt_operation op = occt_thicken(sheet->m_shape, d[0], d[1]);
    if (!op.ok())
        return nullptr;
    status = 0;
    return made_from(op.result, op, {sheet});
}

gcBody_w* gcBody_w::createCylindricalSolid(const mgPoint_c& start, const mgVector_c& dir, double radius,
                                           double length)
{
    if (seam("createCylindricalSolid", number(radius) + "," + number(length)))
        return nullptr;
    return fromShape(occt_cylinder_solid(xyz(start), xyz(dir), radius, length));
}

namespace {
// Builds a body from a result and copies attributes along the operation's history. Unlike adopt,
// it reuses no wrapper, so the sources stay usable and all handles are new.
gcBody_w* made_from(const occt_shape& shape, const occt_operation& op, const std::vector<const gcBody_w*>& sources)
{
    gcBody_w* body = gcBody_w::fromShape(shape);
    if (!body)
        return nullptr;
    occt_body_index index(shape);
    gcEntityList_c faces, edges;
    body->getFaces(faces);
    body->getEdges(edges);
    std::set<int> given;  // entities of the new body that got attributes already
    auto carry = [&](const gcBody_w* from, const gcEnt_w* old, gcEnt_w* to) {
        // An entity made of several keeps the attributes of the first, and
        // the tracking marks of all of them.
        const bool first = given.insert(to->getNodeId()).second;
        std::vector<gcAttrib_w*> list;
        gcAttrib_w::getAllFromEntity(const_cast<gcEnt_w*>(old), nullptr, list);
        for (gcAttrib_w* a : list) {
            if (!first && a->definition() != &gcPointerAttrib_w::trackFace_ad &&
                a->definition() != &gcPointerAttrib_w::trackFace2_ad &&
                a->definition() != &gcPointerAttrib_w::trackEdge_ad)
                continue;
            gcAttrib_w* c = gcAttrib_w::create(to, a->definition(), a->getValue(), false);
            c->setData(a->getData());
        }
        (void)from;
    };
    for (const gcBody_w* b : sources) {
        if (!b)
            continue;
        gcEntityList_c bf, be;
        b->getFaces(bf);
        b->getEdges(be);
        const occt_body_index from(b->shape());
        // Without a history the result holds the sources' own faces and edges.
        auto images = [&](const occt_shape& x) {
            return op.history_ ? op.images(x) : std::vector<occt_shape>{x};
        };
        for (int i = 0; i < bf.count(); ++i)
            for (const occt_shape& image : images(from.face(i))) {
                // An image may lie in another piece of the same result, as when doBodyBoolean
                // calls this once per piece; it is then not found and is skipped.
                const int j = index.face_index(image);
                if (j >= 0)
                    carry(b, bf[i], faces[j]);
            }
        for (int i = 0; i < be.count(); ++i)
            for (const occt_shape& image : images(from.edge(i))) {
                const int j = index.edge_index(image);
                if (j >= 0)
                    carry(b, be[i], edges[j]);
            }
    }
    return body;
}
}  // namespace

gcBody_w* gcSheet_w::makeFromFaces(const gcEntityList_c& faces, int, int)
{
    if (seam("makeFromFaces", std::to_string(faces.count())))
        return nullptr;
    std::vector<occt_shape> shapes;
    std::vector<const gcBody_w*> sources;
    for (gcEnt_w* e : faces.items())
        if (e && e->getType() == gcEnt_w::faceType && e->getBody()) {
            shapes.push_back(e->getBody()->m_index.face(e->kernelIndex()));
            // A body is listed once even if several of its faces are given, or its attributes
            // would be carried over repeatedly.
            if (std::find(sources.begin(), sources.end(), e->getBody()) == sources.end())
                sources.push_back(e->getBody());
        }
    if (shapes.empty())
        return nullptr;
    occt_operation op = occt_sheet(shapes);
    if (!op.ok())
        return nullptr;
    return made_from(op.result, op, sources);
}

int gcBoolHelper_c::doBodyBoolean(boolType_e type, gcBody_w* target, int nTools, gcBody_w* const* tools, int& outCount,
                                  std::vector<gcBody_w*>& out)
{
    outCount = 0;
    if (!target || seam(type == uniteType ? "unite" : "subtractBool", std::to_string(nTools)))
        return 1;
    std::vector<occt_shape> shapes;
    // The target leads the sources, so its attributes take precedence where entities merge.
    std::vector<const gcBody_w*> sources{target};
    for (int i = 0; i < nTools; ++i)
        if (tools[i]) {
            shapes.push_back(tools[i]->m_shape);
            sources.push_back(tools[i]);
        }
    occt_operation op = occt_boolean(type == uniteType, target->m_shape, shapes);
    if (!op.ok())
        return 1;
    for (const occt_shape& piece : occt_pieces(op.result))
        if (gcBody_w* body = made_from(piece, op, sources))
            out.push_back(body);
    // Counts the whole list, so out must come in empty for this to be the number of pieces.
    outCount = static_cast<int>(out.size());
    return 0;
}

// Sweeps the sheet along v into a new body and labels its faces by origin: a side face takes the
// edge id of the sheet edge that generated it, and the caps take the handle of the sheet's first
// face. Both lists are optional.
gcBody_w* gc_GenericSweep(gcBody_w* sheet, const mgVector_c& v, gcEntityList_c* sides, gcEntityList_c* caps, void*)
{
    if (!sheet || seam("gc_GenericSweep", number(v.x()) + "," + number(v.y()) + "," + number(v.z())))
        return nullptr;
    occt_operation op = occt_prism(sheet->m_shape, xyz(v));
    if (!op.ok())
        return nullptr;
    gcBody_w* body = made_from(op.result, op, {sheet});
    if (!body)
        return nullptr;
    const occt_body_index& index = body->m_index;
    for (gcEdge_w* e : sheet->m_edges) {
        const gcAttrib_w* code = gcAttrib_w::getFromEntity(e, &gcFaceIdAttrib_w::edgeId_ad);
        for (const occt_shape& f : op.generated(sheet->m_index.edge(e->kernelIndex()))) {
            const int i = index.face_index(f);
            if (i < 0)
                continue;
            // The index was made from the same shape as the body's face list, so a position in one
            // is valid in the other.
            gcFace_w* face = body->m_faces[static_cast<size_t>(i)];
            // An edge without an id still gives a side face for the list, but the face gets no id.
            if (code)
                gcAttrib_w::create(face, &gcFaceIdAttrib_w::kernelFaceId_ad, code->getValue());
            if (sides)
                sides->addUnique(face);
        }
    }
    const int sheetFace = sheet->m_faces.empty() ? 0 : sheet->m_faces.front()->getNodeId();
    // The start and end caps get the same id, so the id alone does not tell them apart.
    for (const occt_shape& cap : {op.first, op.last}) {
        occt_body_index capIndex(cap);
        for (int c = 0; c < capIndex.n_faces(); ++c) {
            const int i = index.face_index(capIndex.face(c));
            if (i < 0)
                continue;
            gcFace_w* face = body->m_faces[static_cast<size_t>(i)];
            gcAttrib_w::create(face, &gcFaceIdAttrib_w::kernelFaceId_ad, sheetFace);
            if (caps)
                caps->add(face);
        }
    }
    return body;
}

gcBody_w* gc_SweepOpenWire(const std::vector<gcEdge_w*>& wire, const mgVector_c& v, void*, int)
{
    if (seam("gc_SweepOpenWire", std::to_string(wire.size())))
        return nullptr;
    std::vector<occt_shape> edges;
    // An edge is taken either from its own free shape or from the index of the body it belongs to.
    for (gcEdge_w* e : wire)
        if (e)
            edges.push_back(e->isFree() ? e->free_shape() : e->getBody()->m_index.edge(e->kernelIndex()));
    occt_shape w = occt_wire(edges);
    if (w.is_null())
        return nullptr;
    occt_operation op = occt_prism(w, xyz(v));
    // Built straight from the shape, so the swept body carries no attributes from the wire's
    // edges.
    return op.ok() ? gcBody_w::fromShape(op.result) : nullptr;
}
