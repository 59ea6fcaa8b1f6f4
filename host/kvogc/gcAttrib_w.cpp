/*
 * Keeps marks on the entities of a body in the body's own table, keyed by node id. Definitions are
 * compared by address, so two of the same name are still different kinds; a null one matches every
 * kind in searches and bulk removals. Searches hand out plain pointers while the table keeps
 * ownership.
 */
#include "gcAttrib_w.h"

#include "gcBody_w.h"

#include <algorithm>
#include <functional>

gcAttribValue_c::~gcAttribValue_c() = default;

const gcAttribDef_c gcFaceIdAttrib_w::faceId_ad("faceId");
const gcAttribDef_c gcFaceIdAttrib_w::tempSurfId_ad("tempSurfId");
const gcAttribDef_c gcFaceIdAttrib_w::edgeId_ad("edgeId");
const gcAttribDef_c gcFaceIdAttrib_w::fromEdgeId_ad("fromEdgeId");
const gcAttribDef_c gcFaceIdAttrib_w::fromEdgeId2_ad("fromEdgeId2");
const gcAttribDef_c gcFaceIdAttrib_w::kernelFaceId_ad("kernelFaceId");
const gcAttribDef_c gcPointerAttrib_w::trackEdge_ad("trackEdge");
const gcAttribDef_c gcPointerAttrib_w::trackFace_ad("trackFace");
const gcAttribDef_c gcPointerAttrib_w::trackFace2_ad("trackFace2");

gcEnt_w* gcAttrib_w::entity() const
{
    return m_body ? m_body->entityOfNode(m_node) : nullptr;
}

// With `unique`, the first attribute of this definition on the entity is reused: it takes the new
// value and loses its shared data, and pointers to it stay good. Otherwise a further one is added,
// so an entity can hold several of one kind.
gcAttrib_w* gcAttrib_w::create(gcEnt_w* entity, const gcAttribDef_c* def, long long value, bool unique)
{
    if (!entity || !entity->getBody() || !def)
        return nullptr;
    gcBody_w* body = entity->getBody();
    if (unique)
        if (gcAttrib_w* there = getFromEntity(entity, def)) {
            there->m_value = value;
            there->m_data.reset();
            return there;
        }
    auto* a = new gcAttrib_w(body, entity->getNodeId(), def, value);
    body->attributes().emplace_back(a);
    return a;
}

int gcAttrib_w::getAllFromBody(gcBody_w* body, const gcAttribDef_c* def, std::vector<gcAttrib_w*>& list)
{
    int n = 0;
    if (!body)
        return 0;
    // An attribute whose node no longer resolves to an entity is left out of both list and count.
    // The list is added to, not cleared.
    for (const auto& a : body->attributes())
        if ((!def || a->m_def == def) && a->entity()) {
            list.push_back(a.get());
            ++n;
        }
    return n;
}

int gcAttrib_w::getAllFromEntity(gcEnt_w* entity, const gcAttribDef_c* def, std::vector<gcAttrib_w*>& list)
{
    int n = 0;
    if (!entity || !entity->getBody())
        return 0;
    for (const auto& a : entity->getBody()->attributes())
        if (a->m_node == entity->getNodeId() && (!def || a->m_def == def)) {
            list.push_back(a.get());
            ++n;
        }
    return n;
}

gcAttrib_w* gcAttrib_w::getFromEntity(gcEnt_w* entity, const gcAttribDef_c* def)
{
    std::vector<gcAttrib_w*> list;
    getAllFromEntity(entity, def, list);
    return list.empty() ? nullptr : list.front();
}

namespace {
// The table's unique pointers free what is erased, so callers must drop their own pointers to
// those attributes.
void erase_if(gcBody_w* body, const std::function<bool(const gcAttrib_w&)>& test)
{
    auto& all = body->attributes();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const std::unique_ptr<gcAttrib_w>& a) { return test(*a); }),
              all.end());
}
}  // namespace

void gcAttrib_w::destroyAllOnBody(gcBody_w* body, const gcAttribDef_c* def)
{
    if (body)
        erase_if(body, [&](const gcAttrib_w& a) { return !def || a.m_def == def; });
}

void gcAttrib_w::destroyAllOnEntity(gcEnt_w* entity, const gcAttribDef_c* def)
{
    if (entity && entity->getBody())
        erase_if(entity->getBody(), [&](const gcAttrib_w& a) {
            return a.m_node == entity->getNodeId() && (!def || a.m_def == def);
        });
}

void gcAttrib_w::destroy(gcAttrib_w* attribute)
{
    if (attribute && attribute->m_body)
        erase_if(attribute->m_body, [&](const gcAttrib_w& a) { return &a == attribute; });
}
