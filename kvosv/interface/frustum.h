#pragma once
// The engine's call sites of the frustum callbacks: each goes through the
// callback table.

namespace frustum {
int abort();
}  // namespace frustum
