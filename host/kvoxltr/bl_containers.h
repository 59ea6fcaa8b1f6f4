#pragma once
// Containers of the framework.

#include "bl_error.h"

#include <cstddef>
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
template <class T>
class BL_Catalogue {
public:
    // Adds the object under the index (-1: one above the highest index used).
    // Answers the index.
    long add(T* object, long index = -1)
    {
        if (index < 0)
            index = objects_.empty() ? 0 : static_cast<long>(objects_.rbegin()->first) + 1;
        auto key = static_cast<unsigned long>(index);
        auto old = objects_.find(key);
        if (old != objects_.end() && old->second)
            indexes_.erase(old->second);
        objects_[key] = object;
        if (object)
            indexes_[object] = key;
        return index;
    }
    T* object(unsigned long index) const
    {
        auto it = objects_.find(index);
        return it == objects_.end() ? nullptr : it->second;
    }
    bool holds(unsigned long index) const { return objects_.count(index) != 0; }
    // The object's index, -1 when the catalogue does not hold it.
    long index(const T* object) const
    {
        if (!object)
            return -1;
        auto it = indexes_.find(const_cast<T*>(object));
        return it == indexes_.end() ? -1 : static_cast<long>(it->second);
    }
    // The objects in index order, without null entries.
    std::vector<T*> obj_list() const
    {
        std::vector<T*> list;
        list.reserve(indexes_.size());
        for (const auto& entry : objects_)
            if (entry.second)
                list.push_back(entry.second);
        return list;
    }
    void remove(const T* object)
    {
        auto it = indexes_.find(const_cast<T*>(object));
        if (it == indexes_.end())
            return;
        objects_.erase(it->second);
        indexes_.erase(it);
    }
    // Renumbers the objects from 0 without gaps, keeping their order; null
    // entries are dropped.
    void compact()
    {
        std::vector<T*> list = obj_list();
        objects_.clear();
        indexes_.clear();
        for (std::size_t i = 0; i < list.size(); ++i)
            add(list[i], static_cast<long>(i));
    }
    std::size_t n_entries() const { return objects_.size(); }

private:
    std::map<unsigned long, T*> objects_;
    std::unordered_map<T*, unsigned long> indexes_;
};
