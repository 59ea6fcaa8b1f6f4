#pragma once
// The per-call context: each system keeps the values of the engine's
// process-wide variables in its block while it is not current; every public
// call pushes a frame that saves the caller's values into the caller's block
// and loads its own, and pops it on the way out (an exception too), so nested
// calls into other systems switch contexts and switch back.

#include "model/engine_context3.h"

// The context block of one system: a copy of the per-system values.
struct system_state3 {
    // Every field zero or null.
    system_state3();
    engine_context3 values;
};

class system_context_guard3 {
public:
    // Saves the current values into the block of the frame on top (when there
    // is one), pushes this frame and loads the block's values.
    explicit system_context_guard3(system_state3* block);
    // Saves the current values into this frame's block, pops the frame and
    // loads the values of the frame below (outside any call the values stay).
    ~system_context_guard3();
    system_context_guard3(const system_context_guard3&) = delete;
    system_context_guard3& operator=(const system_context_guard3&) = delete;

    system_state3* block() const { return block_; }
    // The frame on top of the stack, null outside every public call.
    static system_context_guard3* top();

private:
    static void load(system_state3* block);

    system_context_guard3* previous_;
    system_state3* block_;
};

// Puts the set-transform level back when it goes out of scope.
class set_level_guard3 {
public:
    set_level_guard3() : saved_(current_context3().set_level) {}
    ~set_level_guard3() { current_context3().set_level = saved_; }
    set_level_guard3(const set_level_guard3&) = delete;
    set_level_guard3& operator=(const set_level_guard3&) = delete;

private:
    int saved_;
};
