/*
 * Fills the topology records of an export from the model nodes they are marked with. Each fetch
 * reads its own node and links to the records of neighbouring nodes through the chart, so the
 * keyed records must all exist before the first fetch. Shells, bounds and points are made on the
 * spot. The post_fetch methods run after the fetches and settle what depends on them: faces drop
 * empty bounds, and edges without vertices get one.
 */
#include "acc_step/kv_accsteptop.h"

#include "entities/st_admindata.h"
#include "entities/st_curve.h"
#include "entities/st_surface.h"
#include "kv_access.h"

FH_AssemLine& kvst_export_line()
{
    static FH_AssemLine line;
    return line;
}

const FH_Marker& kvst_node_marker()
{
    static FH_CatDesc desc("kvoria node");
    static const FH_Marker marker(desc);
    return marker;
}

ST_ENTITY_DEFINE(StKv_AccBodyNode, kvst_export_line(), "MANIFOLD_SOLID_BREP", "MNSLBR", nullptr)
ST_ENTITY_DEFINE(StKv_AccAdvancedFace, kvst_export_line(), "ADVANCED_FACE", "ADVFC", nullptr)
ST_ENTITY_DEFINE(StKv_AccLoopNode, kvst_export_line(), "EDGE_LOOP", "EDGLP", nullptr)
ST_ENTITY_DEFINE(StKv_AccOrientedEdge, kvst_export_line(), "ORIENTED_EDGE", "ORNEDG", nullptr)
ST_ENTITY_DEFINE(StKv_AccEdgeNode, kvst_export_line(), "EDGE_CURVE", "EDGCRV", nullptr)
ST_ENTITY_DEFINE(StKv_AccVertexNode, kvst_export_line(), "VERTEX_POINT", "VRTPNT", nullptr)

namespace {

// The model node attached to a record, as the class its descriptor names;
// null when the record has none.
template <class Node>
Node* model_node(const ST_RecNode& record)
{
    // A node of another class counts as none: the cast is reached only after the descriptor
    // matches, and the calling fetch then leaves its record unfilled.
    FH_Object* node = record.info().object(kvst_node_marker());
    if (!node || !node->name().match(Node::descriptor().long_name()))
        return nullptr;
    return static_cast<Node*>(node);
}

// The record the chart keys by a model node, as the export class made for it.
template <class Record>
Record* record_of(const ST_NodeChart& chart, const KV_AccNode* node)
{
    // A null node and a key without a record fail the same assertion, so callers must test
    // optional neighbours first, as the edge does with its vertices.
    ST_RecNode* record = node ? chart.rec_node(node->chart_key()) : nullptr;
    BL_ASSERT(record && record->name().match(Record::descriptor().long_name()));
    return static_cast<Record*>(record);
}

ST_PointNode* new_point(ST_NodeChart& chart, const FH_Pt3& at)
{
    auto* point = st_new_record<ST_PointNode>(chart);
    point->coords() = at;
    return point;
}

}  // namespace

void StKv_AccBodyNode::fetch(ST_NodeChart& chart)
{
    const KV_AccBodyNode* body = model_node<KV_AccBodyNode>(*this);
    if (!body)
        return;
    auto* shell = st_new_record<ST_ShellNode>(chart);
    for (const KV_AccFaceNode* face = body->firstFace(); face; face = face->nextFace())
        shell->add_face(record_of<StKv_AccAdvancedFace>(chart, face));
    shells.add(shell);
}

void StKv_AccAdvancedFace::fetch(ST_NodeChart& chart)
{
    const KV_AccFaceNode* face = model_node<KV_AccFaceNode>(*this);
    if (!face)
        return;
    for (const KV_AccLoopNode* loop = face->firstLoop(); loop; loop = loop->nextLoop()) {
        auto* bound = st_new_record<ST_FaceBound>(chart);
        bound->bound = record_of<StKv_AccLoopNode>(chart, loop);
        bound->orientation = 1;
        bound->outer = loop->isOuter();
        bounds.add(bound);
    }
    const KV_AccSurface* surface = face->getSurface();
    const FH_Surface3D* definition = surface ? surface->definition() : nullptr;
    BL_ASSERT(definition);
    same_sense = face->isForward();
    // The geometry is made from the definition alone, so the surface's reversal has to go into the
    // sense: a forward face on a reversed surface gets 0, a backward one gets 1.
    if (surface->reversed())
        same_sense = !same_sense;
    face_geometry = make_st_surface(chart, *definition);
    face_geometry_node = face_geometry ? face_geometry->rec_node() : nullptr;
}

void StKv_AccAdvancedFace::post_fetch(ST_NodeChart& chart)
{
    // The index moves only past a kept bound, since a removal brings the next one to the same
    // place: with outer, empty, hole, the empty bound goes at index 1 and the hole is then
    // examined at 1.
    for (int i = 0; i < bounds.n_obj();) {
        ST_FaceBound* bound = bounds[i];
        auto* loop = static_cast<ST_LoopNode*>(bound->bound);
        if (loop && loop->edge_list.n_obj() > 0) {
            ++i;
            continue;
        }
        if (loop)
            chart.retire(loop);
        chart.retire(bound);
        bounds.remove(i);
    }
}

void StKv_AccLoopNode::fetch(ST_NodeChart& chart)
{
    const KV_AccLoopNode* loop = model_node<KV_AccLoopNode>(*this);
    if (!loop)
        return;
    const KV_AccCoedgeNode* first = loop->firstCoedge();
    // In a ring the walk ends on returning to the first coedge: a, b and c are added, and the step
    // back to a breaks. An open chain ends at null, and a loop without coedges adds nothing, which
    // the face's post_fetch looks for.
    for (const KV_AccCoedgeNode* coedge = first; coedge;) {
        edge_list.add(record_of<StKv_AccOrientedEdge>(chart, coedge));
        coedge = coedge->nextCoedge();
        if (coedge == first)
            break;
    }
}

void StKv_AccOrientedEdge::fetch(ST_NodeChart& chart)
{
    const KV_AccCoedgeNode* coedge = model_node<KV_AccCoedgeNode>(*this);
    if (!coedge)
        return;
    edge_element = record_of<StKv_AccEdgeNode>(chart, coedge->getEdge());
    orientation = coedge->isForward();
}

void StKv_AccEdgeNode::fetch(ST_NodeChart& chart)
{
    const KV_AccEdgeNode* edge = model_node<KV_AccEdgeNode>(*this);
    if (!edge)
        return;
    const KV_AccCurve* curve = edge->getCurve();
    const FH_Curve3D* definition = curve ? curve->definition() : nullptr;
    BL_ASSERT(definition);
    edge_geometry = make_st_curve(chart, *definition);
    edge_geometry_node = edge_geometry ? edge_geometry->rec_node() : nullptr;
    // Also a closed edge whose two ends are one vertex takes that vertex's
    // record at both ends, so that the loops through it close.
    if (edge->startVertex() && edge->endVertex()) {
        edge_start = record_of<StKv_AccVertexNode>(chart, edge->startVertex());
        edge_end = record_of<StKv_AccVertexNode>(chart, edge->endVertex());
    }
    same_sense = 1;
}

void StKv_AccEdgeNode::post_fetch(ST_NodeChart& chart)
{
    if (edge_start && edge_end)
        return;
    // fetch sets both ends or neither. An edge with just one model vertex also arrives with
    // neither, and the assertion on its vertices below stops it, so only edges without vertices go
    // on.
    BL_ASSERT(!edge_start && !edge_end);
    const KV_AccEdgeNode* edge = model_node<KV_AccEdgeNode>(*this);
    if (!edge)
        return;
    BL_ASSERT(edge->startVertex() == edge->endVertex());
    // The point is set here because records added at this stage are not fetched. Sharing one
    // record between both ends closes the edge.
    auto* vertex = st_new_record<ST_VertexNode>(chart);
    vertex->vertex_geometry = new_point(chart, edge->getCurve()->evaluate(0.0));
    edge_start = vertex;
    edge_end = vertex;
}

void StKv_AccVertexNode::fetch(ST_NodeChart& chart)
{
    const KV_AccVertexNode* vertex = model_node<KV_AccVertexNode>(*this);
    if (!vertex)
        return;
    vertex_geometry = new_point(chart, vertex->geometry());
}
