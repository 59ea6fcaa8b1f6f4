#pragma once
// A short list of incidence entries held inside the object: the copy a walk
// takes of one node's entries before it visits them. Most nodes carry a
// handful of entries, so the copy lives on the walk's own stack frame and
// moves to the heap only past inline_size entries.

#include <cstddef>
#include <utility>
#include <vector>

class incidence_entry;

class entry_buffer {
public:
    static constexpr std::size_t inline_size = 16;

    entry_buffer() = default;
    entry_buffer(const entry_buffer& other) { copy_from(other); }
    entry_buffer(entry_buffer&& other) noexcept { take_from(other); }
    entry_buffer& operator=(const entry_buffer& other)
    {
        if (this != &other)
            copy_from(other);
        return *this;
    }
    entry_buffer& operator=(entry_buffer&& other) noexcept
    {
        if (this != &other)
            take_from(other);
        return *this;
    }

    void push_back(incidence_entry* e)
    {
        if (size_ < inline_size) {
            inner_[size_++] = e;
            return;
        }
        if (size_ == inline_size)
            heap_.assign(inner_, inner_ + inline_size);
        heap_.push_back(e);
        ++size_;
    }
    void clear()
    {
        size_ = 0;
        heap_.clear();
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    incidence_entry* const* begin() const { return data(); }
    incidence_entry* const* end() const { return data() + size_; }
    incidence_entry* operator[](std::size_t i) const { return data()[i]; }

private:
    incidence_entry* const* data() const { return size_ > inline_size ? heap_.data() : inner_; }
    // Only the inline slots in use are copied.
    void copy_from(const entry_buffer& other)
    {
        size_ = other.size_;
        if (size_ > inline_size)
            heap_ = other.heap_;
        else
            for (std::size_t i = 0; i < size_; ++i)
                inner_[i] = other.inner_[i];
    }
    void take_from(entry_buffer& other)
    {
        size_ = other.size_;
        if (size_ > inline_size)
            heap_ = std::move(other.heap_);
        else
            for (std::size_t i = 0; i < size_; ++i)
                inner_[i] = other.inner_[i];
        other.clear();
    }

    incidence_entry* inner_[inline_size];
    std::vector<incidence_entry*> heap_;
    std::size_t size_ = 0;
};
