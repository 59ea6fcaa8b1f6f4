#pragma once
// Containers of the framework.

#include "bl_error.h"

#include <cstddef>
#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// Element handler of a collection of plain pointers (the collection owns nothing).
struct Ptr_obj_hndlr {};

// A growable collection (pointers, integers, reals).
template <class T>
class Cltn {
public:
    Cltn() = default;
    explicit Cltn(Ptr_obj_hndlr) {}
    void add(const T& value) { items_.push_back(value); }
    int n_obj() const { return static_cast<int>(items_.size()); }
    // Address of element i.
    T* mloc(int i)
    {
        BL_ASSERT(i >= 0 && i < n_obj());
        return &items_[static_cast<std::size_t>(i)];
    }
    const T& operator[](int i) const
    {
        BL_ASSERT(i >= 0 && i < n_obj());
        return items_[static_cast<std::size_t>(i)];
    }
    void remove(int i)
    {
        BL_ASSERT(i >= 0 && i < n_obj());
        items_.erase(items_.begin() + i);
    }
    void clear() { items_.clear(); }
    typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T>::const_iterator end() const { return items_.end(); }

private:
    std::vector<T> items_;
};

// A shared array: copies refer to the same elements.
template <class T>
class BL_Array {
public:
    BL_Array() : items_(std::make_shared<std::vector<T>>()) {}
    void add(const T& value) { items_->push_back(value); }
    int size() const { return static_cast<int>(items_->size()); }
    const T& operator[](int i) const
    {
        BL_ASSERT(i >= 0 && i < size());
        return (*items_)[static_cast<std::size_t>(i)];
    }
    typename std::vector<T>::const_iterator begin() const { return items_->begin(); }
    typename std::vector<T>::const_iterator end() const { return items_->end(); }

private:
    std::shared_ptr<std::vector<T>> items_;
};

template <class T>
class BL_Stack {
public:
    void reserve(int n) { items_.reserve(static_cast<std::size_t>(n)); }
    void push(const T& value) { items_.push_back(value); }
    void pop()
    {
        BL_ASSERT(!items_.empty());
        items_.pop_back();
    }
    T& top()
    {
        BL_ASSERT(!items_.empty());
        return items_.back();
    }
    int n_entry() const { return static_cast<int>(items_.size()); }
    // Entry i counted from the bottom (0 the first pushed).
    T& var(int i)
    {
        BL_ASSERT(i >= 0 && i < n_entry());
        return items_[static_cast<std::size_t>(i)];
    }
    const T& var(int i) const
    {
        BL_ASSERT(i >= 0 && i < n_entry());
        return items_[static_cast<std::size_t>(i)];
    }
    void remove(int i)
    {
        BL_ASSERT(i >= 0 && i < n_entry());
        items_.erase(items_.begin() + i);
    }
    void swap(BL_Stack& other) { items_.swap(other.items_); }

private:
    std::vector<T> items_;
};

// Objects by unsigned index; an index may hold a null entry.
//
// Indexes up to a few times the number of entries live in pages of a table
// (a file's records are numbered about densely; a page is made when an index
// in it is first used, and nothing is copied as the table grows), the rest in
// an ordered map. A lookup by index costs two array accesses. Finding an
// object's index is a search of its own: a caller that knows where the
// object should be asks index(object, hint) and pays one lookup when it is
// there.
template <class T>
class BL_Catalogue {
public:
    BL_Catalogue() = default;
    BL_Catalogue(const BL_Catalogue&) = delete;
    BL_Catalogue& operator=(const BL_Catalogue&) = delete;

    // Adds the object under the index (-1: one above the highest index used).
    // Answers the index.
    long add(T* object, long index = -1)
    {
        if (index < 0)
            index = highest_ < 0 ? 0 : highest_ + 1;
        const auto key = static_cast<unsigned long>(index);
        T** slot = paged_slot(key, true);
        if (slot) {
            if (*slot == nullptr)
                ++entries_;
            else if (*slot != held_null())
                forget_reverse(*slot);
            *slot = object ? object : held_null();
        } else {
            auto it = sparse_.find(key);
            if (it == sparse_.end()) {
                sparse_.emplace(key, object);
                ++entries_;
            } else {
                if (it->second)
                    forget_reverse(it->second);
                it->second = object;
            }
        }
        if (object && reverse_built_)
            reverse_[object] = key;
        if (index > highest_)
            highest_ = index;
        return index;
    }
    T* object(unsigned long index) const
    {
        if (T* const* slot = const_cast<BL_Catalogue*>(this)->paged_slot(index, false))
            return *slot == held_null() ? nullptr : *slot;
        auto it = sparse_.find(index);
        return it == sparse_.end() ? nullptr : it->second;
    }
    bool holds(unsigned long index) const
    {
        if (T* const* slot = const_cast<BL_Catalogue*>(this)->paged_slot(index, false))
            return *slot != nullptr;
        return sparse_.count(index) != 0;
    }
    // The object's index, -1 when the catalogue does not hold it.
    long index(const T* object) const
    {
        if (!object)
            return -1;
        build_reverse();
        auto it = reverse_.find(const_cast<T*>(object));
        return it == reverse_.end() ? -1 : static_cast<long>(it->second);
    }
    // The same, first trying the index where the object should be.
    long index(const T* object, long hint) const
    {
        if (!object)
            return -1;
        if (hint >= 0 && this->object(static_cast<unsigned long>(hint)) == object)
            return hint;
        return index(object);
    }
    // The objects in index order, without null entries.
    std::vector<T*> obj_list() const
    {
        std::vector<T*> list;
        list.reserve(entries_);
        // Map entries never fall inside a page: merge the two by index.
        auto next = sparse_.begin();
        for (std::size_t p = 0; p < pages_.size(); ++p) {
            if (!pages_[p])
                continue;
            for (; next != sparse_.end() && next->first < p * page_size; ++next)
                if (next->second)
                    list.push_back(next->second);
            for (std::size_t i = 0; i < page_size; ++i)
                if (pages_[p][i] && pages_[p][i] != held_null())
                    list.push_back(pages_[p][i]);
        }
        for (; next != sparse_.end(); ++next)
            if (next->second)
                list.push_back(next->second);
        return list;
    }
    void remove(const T* object) { remove_at(object, index(object)); }
    // Takes out the object held under the index (nothing when it is not there).
    void remove(const T* object, long at)
    {
        if (at >= 0 && object && this->object(static_cast<unsigned long>(at)) == object)
            remove_at(object, at);
    }
    // Renumbers the objects from 0 without gaps, keeping their order; null
    // entries are dropped.
    void compact()
    {
        std::vector<T*> list = obj_list();
        pages_.clear();
        sparse_.clear();
        entries_ = 0;
        highest_ = -1;
        limit_ = 0;
        reverse_.clear();
        reverse_built_ = false;
        for (std::size_t i = 0; i < list.size(); ++i)
            add(list[i], static_cast<long>(i));
    }
    std::size_t n_entries() const { return entries_; }
    // Gives back the room kept for pages beyond the highest index used.
    void shrink() { pages_.shrink_to_fit(); }

private:
    static constexpr std::size_t page_size = 4096;
    static T* held_null()
    {
        // The mark of an index that holds a null entry; never an object.
        static char mark;
        return reinterpret_cast<T*>(&mark);
    }
    // Indexes below the limit are paged; it grows with the entries (and never
    // shrinks, so that a page, once made, stays below it).
    unsigned long paged_limit() const
    {
        limit_ = std::max(limit_, 4 * static_cast<unsigned long>(entries_) + 4 * page_size);
        return limit_;
    }
    // The slot of a paged index (made when `make`), or null for an index
    // beyond the pages.
    T** paged_slot(unsigned long index, bool make)
    {
        const std::size_t page = index / page_size;
        if (page >= pages_.size() || !pages_[page]) {
            if (!make || index >= paged_limit())
                return nullptr;
            if (page >= pages_.size())
                pages_.resize(page + 1);
            pages_[page] = std::make_unique<T*[]>(page_size);
            adopt_sparse(page);
        }
        return &pages_[page][index % page_size];
    }
    // Map entries a new page covers move into it.
    void adopt_sparse(std::size_t page)
    {
        auto it = sparse_.lower_bound(page * page_size);
        while (it != sparse_.end() && it->first < (page + 1) * page_size) {
            pages_[page][it->first % page_size] = it->second ? it->second : held_null();
            it = sparse_.erase(it);
        }
    }
    void remove_at(const T* object, long at)
    {
        if (at < 0 || !object)
            return;
        const auto key = static_cast<unsigned long>(at);
        if (T** slot = paged_slot(key, false))
            *slot = nullptr;
        else
            sparse_.erase(key);
        --entries_;
        forget_reverse(object);
    }
    void forget_reverse(const T* object)
    {
        if (reverse_built_)
            reverse_.erase(const_cast<T*>(object));
    }
    void build_reverse() const
    {
        if (reverse_built_)
            return;
        for (std::size_t p = 0; p < pages_.size(); ++p)
            if (pages_[p])
                for (std::size_t i = 0; i < page_size; ++i)
                    if (pages_[p][i] && pages_[p][i] != held_null())
                        reverse_[pages_[p][i]] = static_cast<unsigned long>(p * page_size + i);
        for (const auto& entry : sparse_)
            if (entry.second)
                reverse_[entry.second] = entry.first;
        reverse_built_ = true;
    }

    std::vector<std::unique_ptr<T*[]>> pages_;
    std::map<unsigned long, T*> sparse_;
    std::size_t entries_ = 0;
    long highest_ = -1;
    mutable unsigned long limit_ = 0;
    // The index of every object, made on the first search by object only.
    mutable std::unordered_map<T*, unsigned long> reverse_;
    mutable bool reverse_built_ = false;
};
