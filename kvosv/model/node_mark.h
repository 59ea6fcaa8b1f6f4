#pragma once
// One traversal mark bit of the current system's mark word (bits 0..13).
// Copies share the bit; only release() gives it back.

#include <cstdint>

class node_mark {
public:
    static constexpr int max_marks = 14;

    // Takes the lowest bit not held in the current system's mark word. When all
    // 14 are held (or no system is current) the request is refused: held() is
    // false, the bit is 0 and the system's refused_marks count grows.
    node_mark();

    bool held() const { return bit_ != 0; }
    std::uint32_t bit() const { return bit_; }
    void release();
    // Zeroes the current system's whole mark word.
    static void release_all();
    void hold() const {}
    void unhold() const {}
    void set_in(std::uint32_t& word) const { word |= bit_; }
    void clear_in(std::uint32_t& word) const { word &= ~bit_; }

private:
    std::uint32_t bit_ = 0;
};
