#pragma once
// Attributes the modules hang on a body's faces and edges: each has a
// definition (a named kind), a value (an int, or a "pointer" that names an
// entity or a number) and optionally shared data (a surface id). They live in
// their body's table, keyed by the entity; copies and operations carry them to
// the entities that come from the ones they were on.

#include "kvogc_api.h"

#include <memory>
#include <string>
#include <vector>

class gcBody_w;
class gcEnt_w;

// Data an attribute may share (the host's surface ids).
class KVOGC_API gcAttribValue_c {
public:
    virtual ~gcAttribValue_c();
};

struct KVOGC_API gcAttribDef_c {
    explicit gcAttribDef_c(const char* name) : m_name(name) {}
    const char* m_name;
};

class KVOGC_API gcAttrib_w {
public:
    const gcAttribDef_c* definition() const { return m_def; }
    gcEnt_w* entity() const;
    long long getValue() const { return m_value; }
    void setValue(long long v) { m_value = v; }
    const std::shared_ptr<gcAttribValue_c>& getData() const { return m_data; }
    void setData(std::shared_ptr<gcAttribValue_c> data) { m_data = std::move(data); }

    // A new attribute on an entity of a body (replacing one of the same
    // definition there when `unique`).
    static gcAttrib_w* create(gcEnt_w* entity, const gcAttribDef_c* def, long long value, bool unique = true);
    // The attributes of a definition on a body or on one entity (null: every definition).
    static int getAllFromBody(gcBody_w* body, const gcAttribDef_c* def, std::vector<gcAttrib_w*>& list);
    static int getAllFromEntity(gcEnt_w* entity, const gcAttribDef_c* def, std::vector<gcAttrib_w*>& list);
    static gcAttrib_w* getFromEntity(gcEnt_w* entity, const gcAttribDef_c* def);
    static void destroyAllOnBody(gcBody_w* body, const gcAttribDef_c* def);
    static void destroyAllOnEntity(gcEnt_w* entity, const gcAttribDef_c* def);
    static void destroy(gcAttrib_w* attribute);
    static void freeAttribList(std::vector<gcAttrib_w*>& list) { list.clear(); }

private:
    friend class gcBody_w;
    gcAttrib_w(gcBody_w* body, int node, const gcAttribDef_c* def, long long value)
        : m_body(body), m_node(node), m_def(def), m_value(value)
    {
    }
    gcBody_w* m_body;
    int m_node;  // the node id of its entity
    const gcAttribDef_c* m_def;
    long long m_value;
    std::shared_ptr<gcAttribValue_c> m_data;
};

// The attribute definitions of face identity.
struct KVOGC_API gcFaceIdAttrib_w {
    static const gcAttribDef_c faceId_ad;
    static const gcAttribDef_c tempSurfId_ad;
    static const gcAttribDef_c edgeId_ad;
    static const gcAttribDef_c fromEdgeId_ad;
    static const gcAttribDef_c fromEdgeId2_ad;
    // The kernel face id a sweep gave a face (gcFace_w::getId answers it).
    static const gcAttribDef_c kernelFaceId_ad;
};

// Pointer attributes: their value names an entity or is a number.
struct KVOGC_API gcPointerAttrib_w {
    static const gcAttribDef_c trackEdge_ad;
    static const gcAttribDef_c trackFace_ad;
    static const gcAttribDef_c trackFace2_ad;
    static long long getPointer(const gcAttrib_w* attribute) { return attribute ? attribute->getValue() : 0; }
};
