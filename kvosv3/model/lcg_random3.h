#pragma once
// The engine's random generator: the minimal-standard multiplicative
// congruential generator with multiplier 41358 modulo 2^31 - 1. Every new
// generator starts from the same seed word, so runs are repeatable.

#include <cstdint>

class lcg_random3 {
public:
    static constexpr std::int32_t modulus = 2147483647;
    static constexpr std::int32_t seed_word = -1;

    lcg_random3() = default;
    explicit lcg_random3(std::int32_t state) : state_(state) {}

    // State 1, then 16 draws.
    void reset();
    // State n (a reset when n is no valid state), then 16 further draws.
    void seed(std::int32_t n);
    // The next state; an invalid state is reset first.
    std::int32_t draw();
    // draw / (2^31 - 1): a value in (0, 1).
    double uniform() { return draw() * 4.656612875245797e-10; }
    std::int32_t state() const { return state_; }
    static bool valid(std::int32_t s) { return s >= 1 && s <= modulus - 1; }

    // uniform() of the current system's generator; when none is current, one is
    // made from the seed word and kept as the current one.
    static double current_uniform();

private:
    std::int32_t state_ = seed_word;
};
