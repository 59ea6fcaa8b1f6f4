/*
 * Keeps a list of ordered label pairs without duplicates: add looks the pair up in the key set,
 * then appends it to two parallel arrays that grow by doubling.
 */
#include "model/label_pair_set.h"

label_pair_set::label_pair_set()
    : first_(static_cast<std::size_t>(initial_capacity)), second_(static_cast<std::size_t>(initial_capacity))
{
}

namespace {

std::uint64_t key(int a, int b)
{
    // Casting b to 32 bits first stops a negative value from sign-extending over a's half: (1, -1)
    // gives 0x00000001FFFFFFFF.
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b);
}

}  // namespace

int label_pair_set::contains(int a, int b) const { return recorded_.count(key(a, b)) ? 1 : 0; }

void label_pair_set::add(int a, int b)
{
    if (contains(a, b))
        return;
    if (count_ == capacity_) {
        if (capacity_ > max_capacity - 1)
            return;
        int grown = capacity_ * 2;
        // Doubling runs from 10 to 20480; the next step, 40960, is cut to 32767.
        if (grown > max_capacity - 1)
            grown = max_capacity;
        capacity_ = grown;
        first_.resize(static_cast<std::size_t>(grown));
        second_.resize(static_cast<std::size_t>(grown));
    }
    first_[static_cast<std::size_t>(count_)] = a;
    second_[static_cast<std::size_t>(count_)] = b;
    recorded_.insert(key(a, b));
    ++count_;
}
