/*
 * Holds the part and assembly tree offered for a transfer and turns the topology of a body into a
 * graph of linked nodes. KV_AccPartMgr owns the root component; its body listing and its clean-up
 * both walk the tree through for_each_component. A KV_NodeAccessChart owns the nodes:
 * KV_AccBodyNode::fetch makes or finds the node of a body, and seed() later adds its faces, loops,
 * coedges, edges and vertices once. Kvif_AccessApp marks the time of an access and drops the
 * transfer data attached to the tree at both its start and its end.
 */
#include "kv_access.h"

#include "bl_error.h"
#include "occt_topology.h"

#include <algorithm>
#include <functional>

namespace {

// A flag and not a count: after several begin() calls the first end() already makes active()
// answer 0.
bool access_active = false;

// Every component below the root, depth first, the root first.
void for_each_component(KV_AccComponent* component, const std::function<void(KV_AccComponent&)>& visit)
{
    if (!component)
        return;
    visit(*component);
    // An assembly used by several components is visited once for each use. The recursion ends
    // because add_component() refuses cycles.
    if (KV_AccAssembly* assembly = component->assembly())
        for (const auto& child : assembly->components())
            for_each_component(child.get(), visit);
}

}  // namespace

IBody* KV_AccPart::lpbody(int i) const
{
    // The part keeps ownership; the caller gets a plain pointer that must not be deleted.
    return i >= 0 && i < n_bodies() ? bodies_[static_cast<std::size_t>(i)].get() : nullptr;
}

bool KV_AccAssembly::contains(const KV_AccAssembly* other) const
{
    // An assembly counts as containing itself, which lets add_component() refuse a direct
    // self-reference with the same test as a deeper one.
    if (this == other)
        return true;
    for (const auto& component : components_)
        if (component && component->assembly() && component->assembly()->contains(other))
            return true;
    return false;
}

bool KV_AccAssembly::add_component(std::shared_ptr<KV_AccComponent> component)
{
    // If A already holds B, adding a component of A to B is refused, since A contains B and the
    // tree would never end. Adding the same assembly twice side by side is allowed.
    if (!component || (component->assembly() && component->assembly()->contains(this)))
        return false;
    components_.push_back(std::move(component));
    return true;
}

KV_AccComponent::KV_AccComponent(BL_String name, std::shared_ptr<KV_AccPart> part, const FH_Transf& placement)
    : name_(std::move(name)), part_(std::move(part)), placement_(placement)
{
}

KV_AccComponent::KV_AccComponent(BL_String name, std::shared_ptr<KV_AccAssembly> assembly,
                                 const FH_Transf& placement)
    : name_(std::move(name)), assembly_(std::move(assembly)), placement_(placement)
{
}

FH_CatDesc KV_AccComponent::name() const
{
    return FH_CatDesc("KV_AccComponent");
}

KV_AccPartMgr& KV_AccPartMgr::TheMgr()
{
    static KV_AccPartMgr manager;
    return manager;
}

void KV_AccPartMgr::set_part(BL_String name, std::shared_ptr<KV_AccPart> part)
{
    // The new root replaces the previous one, whether that was a part or an assembly; the manager
    // holds one tree at a time.
    root_ = std::make_shared<KV_AccComponent>(std::move(name), std::move(part));
}

void KV_AccPartMgr::set_assembly(BL_String name, std::shared_ptr<KV_AccAssembly> assembly)
{
    root_ = std::make_shared<KV_AccComponent>(std::move(name), std::move(assembly));
}

void KV_AccPartMgr::clear()
{
    root_.reset();
}

std::vector<IBody*> KV_AccPartMgr::bodies() const
{
    std::vector<IBody*> list;
    for_each_component(root_.get(), [&list](KV_AccComponent& component) {
        // A part placed several times gives its bodies once, in the order of first sight.
        // Placements are not applied, and the pointers stay owned by the parts.
        if (KV_AccPart* part = component.part())
            for (int i = 0; i < part->n_bodies(); ++i)
                if (std::find(list.begin(), list.end(), part->lpbody(i)) == list.end())
                    list.push_back(part->lpbody(i));
    });
    return list;
}

void KV_AccPartMgr::forget_transfer()
{
    for_each_component(root_.get(), [](KV_AccComponent& component) {
        // Swapping with an empty local releases the old information when the local goes out of
        // scope, at the end of each visit. The tree itself, with its names and placements, stays
        // as it is.
        FH_InfoBase none;
        component.info().swap(none);
        if (KV_AccAssembly* assembly = component.assembly())
            assembly->set_content(nullptr);
    });
}

FH_Pt3 KV_AccCurve::evaluate(double t) const
{
    // seed() sets the topology and the edge index together. The curve shares ownership of the
    // topology, so it can be evaluated for as long as it exists.
    BL_ASSERT(topology_);
    return topology_->edge_point(edge_, t);
}

KV_AccNode::~KV_AccNode() = default;

// Gives a node class one static descriptor, created at the first call and named after the class by
// #cls; name() answers a copy of it. A new node class needs its own line below.
#define KV_ACCESS_DESCRIPTOR(cls)                     \
    FH_CatDesc& cls::descriptor()                     \
    {                                                 \
        static FH_CatDesc desc(#cls);                 \
        return desc;                                  \
    }                                                 \
    FH_CatDesc cls::name() const { return descriptor(); }
KV_ACCESS_DESCRIPTOR(KV_AccBodyNode)
KV_ACCESS_DESCRIPTOR(KV_AccFaceNode)
KV_ACCESS_DESCRIPTOR(KV_AccLoopNode)
KV_ACCESS_DESCRIPTOR(KV_AccCoedgeNode)
KV_ACCESS_DESCRIPTOR(KV_AccEdgeNode)
KV_ACCESS_DESCRIPTOR(KV_AccVertexNode)

KV_AccBodyNode* KV_AccBodyNode::fetch(KV_NodeAccessChart& chart, IBody* body)
{
    // A body without a shape gets no node, so callers must expect null.
    if (!body || body->shape().is_null())
        return nullptr;
    // Bodies are matched by address, so one chart has one node per body. A node found again keeps
    // the topology taken from the shape when it was made.
    for (KV_AccBodyNode* known : chart.bodies_)
        if (known->body_ == body)
            return known;
    auto* node = chart.add<KV_AccBodyNode>();
    // Only the body node exists after this; its faces and the rest wait for seed().
    node->body_ = body;
    node->topology_ = std::make_shared<const occt_topology>(body->shape());
    chart.bodies_.push_back(node);
    return node;
}

KV_NodeAccessChart::KV_NodeAccessChart() = default;
KV_NodeAccessChart::~KV_NodeAccessChart() = default;

FH_CatDesc KV_NodeAccessChart::name() const
{
    return FH_CatDesc("KV_NodeAccessChart");
}

template <class T>
T* KV_NodeAccessChart::add()
{
    auto node = std::make_unique<T>();
    T* added = node.get();
    // The key is the index the node is about to take in nodes_, which node() relies on. Nodes must
    // therefore not be removed or reordered. Each has its own allocation, so pointers to it
    // survive growth of the vector.
    added->key_ = static_cast<long>(nodes_.size());
    nodes_.push_back(std::move(node));
    return added;
}

KV_AccNode* KV_NodeAccessChart::node(long key) const
{
    return key >= 0 && key < n_nodes() ? nodes_[static_cast<std::size_t>(key)].get() : nullptr;
}

void KV_NodeAccessChart::seed(KV_AccBodyNode* body)
{
    if (!body || body->seeded_)
        return;
    // Nodes are made kind by kind, and that order fixes their keys. In a new chart, a box with 6
    // faces of one four-coedge loop each, 12 edges and 8 vertices gets body 0, faces 1 to 6, loops
    // 7 to 12, coedges 13 to 36, edges 37 to 48 and vertices 49 to 56.
    body->seeded_ = true;
    const std::shared_ptr<const occt_topology>& topology = body->topology_;
    const std::vector<occt_face>& faces = topology->faces();
    std::vector<KV_AccFaceNode*> face_nodes;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        auto* face = add<KV_AccFaceNode>();
        face->forward_ = faces[f].forward;
        face->surface_ = std::make_unique<KV_AccSurface>();
        // The face whose index the body names keeps its KV_AccSurface object but gets no
        // definition from the topology.
        if (static_cast<int>(f) != body->body_->face_without_surface)
            face->surface_->definition_ = topology->face_surface(static_cast<int>(f), face->surface_->reversed_);
        if (!face_nodes.empty())
            face_nodes.back()->next_ = face;
        face_nodes.push_back(face);
    }
    body->first_face_ = face_nodes.empty() ? nullptr : face_nodes.front();
    std::vector<std::vector<KV_AccLoopNode*>> loop_nodes(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::size_t l = 0; l < faces[f].loops.size(); ++l) {
            auto* loop = add<KV_AccLoopNode>();
            loop->outer_ = faces[f].loops[l].outer;
            // The first loop is simply the first in topology order; whether a loop is the outer
            // one has to be read from outer_.
            if (l == 0)
                face_nodes[f]->first_loop_ = loop;
            else
                loop_nodes[f].back()->next_ = loop;
            loop_nodes[f].push_back(loop);
        }
    // Edge nodes do not exist yet, so each coedge is noted with its edge index and linked once
    // they do.
    std::vector<std::pair<KV_AccCoedgeNode*, int>> coedge_edges;
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::size_t l = 0; l < faces[f].loops.size(); ++l) {
            const std::vector<occt_coedge>& coedges = faces[f].loops[l].coedges;
            std::vector<KV_AccCoedgeNode*> ring;
            for (const occt_coedge& c : coedges) {
                auto* coedge = add<KV_AccCoedgeNode>();
                coedge->forward_ = c.forward;
                coedge_edges.emplace_back(coedge, c.edge);
                ring.push_back(coedge);
            }
            // The coedges of a loop form a closed ring: with three, the last leads back to the
            // first, and a single one leads to itself. Walkers must stop on returning to the
            // start, not on null. An empty loop skips this and gets a null first coedge.
            for (std::size_t i = 0; i < ring.size(); ++i)
                ring[i]->next_ = ring[(i + 1) % ring.size()];
            loop_nodes[f][l]->first_coedge_ = ring.empty() ? nullptr : ring.front();
        }
    const std::vector<occt_edge>& edges = topology->edges();
    std::vector<KV_AccEdgeNode*> edge_nodes;
    for (std::size_t e = 0; e < edges.size(); ++e) {
        auto* edge = add<KV_AccEdgeNode>();
        edge->curve_ = std::make_unique<KV_AccCurve>();
        edge->curve_->definition_ = topology->edge_curve(static_cast<int>(e));
        edge->curve_->topology_ = topology;
        edge->curve_->edge_ = static_cast<int>(e);
        edge_nodes.push_back(edge);
    }
    // Coedges with the same edge index get the same edge node, which is how neighbouring faces are
    // connected.
    for (const auto& entry : coedge_edges)
        entry.first->edge_ = edge_nodes[static_cast<std::size_t>(entry.second)];
    std::vector<KV_AccVertexNode*> vertex_nodes;
    for (int v = 0; v < topology->n_vertices(); ++v) {
        auto* vertex = add<KV_AccVertexNode>();
        vertex->point_ = topology->vertex_point(v);
        vertex_nodes.push_back(vertex);
    }
    for (std::size_t e = 0; e < edges.size(); ++e) {
        // A negative index means that the edge has no vertex at that end, and no link is set. An
        // edge with equal indices gets one vertex node for both ends.
        if (edges[e].start >= 0)
            edge_nodes[e]->start_ = vertex_nodes[static_cast<std::size_t>(edges[e].start)];
        if (edges[e].end >= 0)
            edge_nodes[e]->end_ = vertex_nodes[static_cast<std::size_t>(edges[e].end)];
    }
}

void Kvif_AccessApp::begin(int)
{
    access_active = true;
    // Clearing here as well as in end() means that an access starts without transfer data even if
    // an earlier one was not ended.
    KV_AccPartMgr::TheMgr().forget_transfer();
}

void Kvif_AccessApp::end()
{
    KV_AccPartMgr::TheMgr().forget_transfer();
    access_active = false;
}

int Kvif_AccessApp::active()
{
    return access_active ? 1 : 0;
}

KV_AccessApplet::~KV_AccessApplet() = default;
