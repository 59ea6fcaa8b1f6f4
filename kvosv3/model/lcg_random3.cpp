/*
 * Steps a multiplicative congruential generator whose state is also its output, and lends one to a
 * context that has none.
 */
#include "model/lcg_random3.h"

#include "model/engine_context3.h"

#include <memory>

void lcg_random3::reset()
{
    state_ = 1;
    for (int i = 0; i < 16; ++i)
        draw();
}

void lcg_random3::seed(std::int32_t n)
{
    state_ = n;
    // An invalid n ends up 32 draws past state 1: 16 in the reset and 16 below.
    if (!valid(state_))
        reset();
    for (int i = 0; i < 16; ++i)
        draw();
}

std::int32_t lcg_random3::draw()
{
    if (!valid(state_))
        reset();
    // Schrage's split: 41358 x - (x div 51924) m is 41358 (x mod 51924) -
    // 10855 (x div 51924), which lies within (-m, m).
    const std::int64_t x = state_;
    // State 51924 gives -10855 here, which the correction lifts to 2147472792.
    std::int64_t next = 41358 * x - (x / 51924) * std::int64_t(modulus);
    if (next < 0)
        next += modulus;
    state_ = static_cast<std::int32_t>(next);
    return state_;
}

double lcg_random3::current_uniform()
{
    engine_context3& context = current_context3();
    if (!context.random) {
        static std::unique_ptr<lcg_random3> made;
        made = std::make_unique<lcg_random3>(seed_word);
        context.random = made.get();
    }
    return context.random->uniform();
}
