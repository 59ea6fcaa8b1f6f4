#pragma once
// Short lists held inside the object: the copy a walk takes of one node's
// entries before it visits them, or the few nodes a small walk keeps. Most
// nodes carry a handful of entries, so the list lives on the walk's own stack
// frame and moves to the heap only past its inline room. For pointers and
// other plain values.

#include <cstddef>
#include <utility>
#include <vector>

class incidence_entry;

template <class T, std::size_t N>
class small_buffer {
public:
    static constexpr std::size_t inline_size = N;

    small_buffer() = default;
    small_buffer(const small_buffer& other) { copy_from(other); }
    small_buffer(small_buffer&& other) noexcept { take_from(other); }
    small_buffer& operator=(const small_buffer& other)
    {
        if (this != &other)
            copy_from(other);
        return *this;
    }
    small_buffer& operator=(small_buffer&& other) noexcept
    {
        if (this != &other)
            take_from(other);
        return *this;
    }

    void push_back(const T& v)
    {
        if (size_ < inline_size) {
            inner_[size_++] = v;
            return;
        }
        if (size_ == inline_size)
            heap_.assign(inner_, inner_ + inline_size);
        heap_.push_back(v);
        ++size_;
    }
    // Requires a value.
    void pop_back()
    {
        if (size_ > inline_size) {
            heap_.pop_back();
            if (--size_ == inline_size)
                for (std::size_t i = 0; i < inline_size; ++i)
                    inner_[i] = heap_[i];
            return;
        }
        --size_;
    }
    void clear()
    {
        size_ = 0;
        heap_.clear();
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    const T& front() const { return data()[0]; }
    const T& back() const { return data()[size_ - 1]; }

private:
    const T* data() const { return size_ > inline_size ? heap_.data() : inner_; }
    // Only the inline slots in use are copied.
    void copy_from(const small_buffer& other)
    {
        size_ = other.size_;
        if (size_ > inline_size)
            heap_ = other.heap_;
        else
            for (std::size_t i = 0; i < size_; ++i)
                inner_[i] = other.inner_[i];
    }
    void take_from(small_buffer& other)
    {
        size_ = other.size_;
        if (size_ > inline_size)
            heap_ = std::move(other.heap_);
        else
            for (std::size_t i = 0; i < size_; ++i)
                inner_[i] = other.inner_[i];
        other.clear();
    }

    T inner_[N];
    std::vector<T> heap_;
    std::size_t size_ = 0;
};

using entry_buffer = small_buffer<incidence_entry*, 16>;
