#pragma once
// Pairs of parallel labels (signed) that a labelling run found in conflict.
// Starts with room for 10 pairs and doubles, to at most 32767 pairs; beyond
// that further pairs are dropped.

#include <cstdint>
#include <unordered_set>
#include <vector>

class label_pair_set {
public:
    static constexpr int initial_capacity = 10;
    static constexpr int max_capacity = 32767;

    label_pair_set();

    void clear()
    {
        count_ = 0;
        recorded_.clear();
    }
    int contains(int first, int second) const;
    void add(int first, int second);
    int count() const { return count_; }
    int capacity() const { return capacity_; }
    int first(int i) const { return first_[static_cast<std::size_t>(i)]; }
    int second(int i) const { return second_[static_cast<std::size_t>(i)]; }

private:
    std::vector<int> first_;
    std::vector<int> second_;
    // The recorded pairs as keys, so a lookup does not scan the arrays.
    std::unordered_set<std::uint64_t> recorded_;
    int capacity_ = initial_capacity;
    int count_ = 0;
};
