#pragma once
// One traversal mark: a single bit of the process-wide mark word, shared by
// every system, set on the node_link3 elements a walk has reached. Bit 31 is
// also the busy bit that some passes take and give back explicitly.

#include <cstdint>

class node_mark3 {
public:
    static constexpr std::uint32_t busy_bit = 0x80000000u;

    // Takes the lowest bit not held in the mark word. When every bit is held the
    // request is refused: held() is false, the bit is 0, the word is unchanged
    // and the current system's count of refused marks grows.
    node_mark3();
    // A copy carries the same bit but does not own it: destroying or releasing
    // the copy gives nothing back.
    node_mark3(const node_mark3& other) : bit_(other.bit_), owner_(false) {}
    node_mark3& operator=(const node_mark3&) = delete;
    ~node_mark3() { release(); }

    bool held() const { return bit_ != 0; }
    std::uint32_t bit() const { return bit_; }
    // Gives the bit back to the word (when this holder owns it) and holds 0.
    void release();
    // Holds 0 without touching the word.
    void clear() { bit_ = 0; }

    static std::uint32_t word() { return word_; }
    static void set_busy() { word_ |= busy_bit; }
    static void clear_busy() { word_ &= ~busy_bit; }
    // Empties the whole word (before a pass over every node that uses bit 31).
    static void release_all() { word_ = 0; }

private:
    static std::uint32_t word_;
    std::uint32_t bit_ = 0;
    bool owner_ = true;
};
