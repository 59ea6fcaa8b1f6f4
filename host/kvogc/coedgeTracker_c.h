#pragma once
// Follows a coedge into another body made from its own: a copy (which keeps
// every handle) or the result of an operation in which the coedge's edge
// and face lived on.

#include "kvogc_api.h"

class gcBody_w;
class gcCoEdge_w;

class KVOGC_API coedgeTracker_c {
public:
    explicit coedgeTracker_c(const gcCoEdge_w* coedge);
    // The coedge in `body`: the one of the same handle, else the coedge of
    // the same edge in the loops of the same face; null when neither is there.
    gcCoEdge_w* getNewCoedge(const gcBody_w* body) const;

private:
    int m_coedge = 0, m_edge = 0, m_face = 0;
};
