/*
 * Keeps display properties by face id, not by pointer; a null face stores nothing and finds
 * nothing.
 */
#include "moFaceVizProps_c.h"

#include "gcTopology_w.h"

void moFaceVizProps_c::setFaceProp(const gcFace_w* face, const moFaceVizProp_s& prop)
{
    if (face)
        m_props[face->getId()] = prop;
}

const moFaceVizProp_s* moFaceVizProps_c::findFaceProp(const gcFace_w* face) const
{
    if (!face)
        return nullptr;
    auto it = m_props.find(face->getId());
    return it == m_props.end() ? nullptr : &it->second;
}
