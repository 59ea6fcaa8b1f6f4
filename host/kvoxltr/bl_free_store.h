#pragma once
// Fixed-size object stores: every entity class takes its objects from a store
// named after the class.

#include "kvoxltr_api.h"

#include <cstddef>
#include <string>

class KVOXLTR_API BL_Free_PageList {
public:
    explicit BL_Free_PageList(std::size_t object_size) : object_size_(object_size) {}
    void* allocate();
    void discard(void* object);
    std::size_t object_size() const { return object_size_; }

private:
    std::size_t object_size_;
};

class KVOXLTR_API BL_Free_Store {
public:
    BL_Free_Store(const char* class_name, std::size_t object_size);
    ~BL_Free_Store();
    BL_Free_Store(const BL_Free_Store&) = delete;
    BL_Free_Store& operator=(const BL_Free_Store&) = delete;

    // One object's memory, or null when the store has none.
    void* allocate();
    void discard(void* object);

    const char* class_name() const { return class_name_; }
    std::size_t object_size() const { return pages_.object_size(); }
    long live_objects() const { return live_; }

    // Test hook: the next `count` allocations of this store fail.
    void fail_next(int count) { failures_ = count; }

    // The store of a class by its name, null when there is none.
    static BL_Free_Store* find(const std::string& class_name);

private:
    const char* class_name_;
    BL_Free_PageList pages_;
    long live_ = 0;
    int failures_ = 0;
};
