#include "interface/frustum.h"

#include "interface/callbacks.h"

namespace frustum {

int abort()
{
    return zem_callbacks().abort();
}

}  // namespace frustum
