#pragma once
// Owning handles of the kernel's bodies and free edges: destroyed (destroy)
// when the handle goes.

#include "gcBody_w.h"

#include <memory>

struct gcBodyDeleter {
    void operator()(gcBody_w* body) const
    {
        if (body)
            body->destroy(0);
    }
};
using gcBodyPtr = std::unique_ptr<gcBody_w, gcBodyDeleter>;

struct gcEdgeDeleter {
    void operator()(gcEdge_w* edge) const
    {
        if (edge)
            edge->destroy();
    }
};
using gcEdgePtr = std::unique_ptr<gcEdge_w, gcEdgeDeleter>;
