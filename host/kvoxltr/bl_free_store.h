#pragma once
// Fixed-size object stores: every entity class takes its objects from a store
// named after the class.
//
// A store hands out objects from pages of its own (a file's records are
// small and many: one allocation a page instead of one an object, no heap
// bookkeeping per object) and gives its pages back when its last object is
// returned. Builds with AddressSanitizer take every object from the heap, so
// that the sanitizer sees each one; a page list asked to pool does so there
// too, with the free slots poisoned.

#include "kvoxltr_api.h"

#include <cstddef>
#include <string>
#include <vector>

class KVOXLTR_API BL_Free_PageList {
public:
    // Objects of at most `object_size` bytes, aligned for any object of that
    // size up to 16 bytes; pooled in pages unless `pooled` is false.
    explicit BL_Free_PageList(std::size_t object_size, bool pooled = pooled_by_default());
    ~BL_Free_PageList();
    BL_Free_PageList(const BL_Free_PageList&) = delete;
    BL_Free_PageList& operator=(const BL_Free_PageList&) = delete;

    void* allocate();
    void discard(void* object);
    // Gives every page back (no object may be live).
    void release();
    std::size_t object_size() const { return object_size_; }
    std::size_t pages() const { return pages_.size(); }
    bool pooled() const { return pooled_; }
    static bool pooled_by_default();

private:
    std::size_t object_size_;
    std::size_t slot_;
    std::size_t per_page_;
    bool pooled_;
    std::vector<void*> pages_;
    char* next_ = nullptr;  // unused slots of the last page
    char* end_ = nullptr;
    void* free_ = nullptr;  // returned slots, each holding the next one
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
