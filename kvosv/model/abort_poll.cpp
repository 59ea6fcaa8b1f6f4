#include "model/abort_poll.h"

#include "interface/frustum.h"

namespace {
// Process-wide: an abort request outlives the operation that received it until
// the next public operation polls with clear.
int abort_latch = 0;
}  // namespace

int abort_poll(int clear)
{
    if (clear)
        abort_latch = 0;
    if (abort_latch)
        return 1;
    abort_latch = frustum::abort() ? 1 : 0;
    return abort_latch;
}
