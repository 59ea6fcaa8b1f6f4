#include "bl_free_store.h"

#include <algorithm>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define BL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BL_ASAN 1
#endif
#endif

#if defined(BL_ASAN)
#include <sanitizer/asan_interface.h>
#define BL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define BL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define BL_POISON(p, n) ((void)(p), (void)(n))
#define BL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

std::vector<BL_Free_Store*>& all_stores()
{
    static std::vector<BL_Free_Store*> stores;
    return stores;
}

constexpr std::size_t page_bytes = 16384;

// The alignment an object of the size may need: the largest power of two
// up to 16 that divides the size.
std::size_t alignment_for(std::size_t size)
{
    std::size_t align = 16;
    while (align > 1 && size % align != 0)
        align /= 2;
    return align;
}

}  // namespace

bool BL_Free_PageList::pooled_by_default()
{
#if defined(BL_ASAN)
    return false;
#else
    return true;
#endif
}

BL_Free_PageList::BL_Free_PageList(std::size_t object_size, bool pooled)
    : object_size_(object_size), pooled_(pooled)
{
    // A slot holds the object, or the link of the free list.
    slot_ = std::max(object_size, sizeof(void*));
    const std::size_t align = std::max(alignment_for(object_size), alignof(void*));
    slot_ = (slot_ + align - 1) / align * align;
    per_page_ = std::max<std::size_t>(page_bytes / slot_, 8);
}

BL_Free_PageList::~BL_Free_PageList()
{
    release();
}

void* BL_Free_PageList::allocate()
{
    if (!pooled_)
        return ::operator new(object_size_ ? object_size_ : 1, std::nothrow);
    if (free_) {
        void* slot = free_;
        BL_UNPOISON(slot, slot_);
        free_ = *static_cast<void**>(slot);
        return slot;
    }
    if (next_ == end_) {
        // Pages are aligned for any object (operator new's alignment).
        char* page = static_cast<char*>(::operator new(per_page_ * slot_, std::nothrow));
        if (!page)
            return nullptr;
        pages_.push_back(page);
        next_ = page;
        end_ = page + per_page_ * slot_;
        BL_POISON(page, per_page_ * slot_);
    }
    void* slot = next_;
    next_ += slot_;
    BL_UNPOISON(slot, slot_);
    return slot;
}

void BL_Free_PageList::discard(void* object)
{
    if (!object)
        return;
    if (!pooled_) {
        ::operator delete(object);
        return;
    }
    *static_cast<void**>(object) = free_;
    free_ = object;
    // The link stays readable for allocate; the rest of the slot is poisoned.
    BL_POISON(static_cast<char*>(object) + sizeof(void*), slot_ - sizeof(void*));
}

void BL_Free_PageList::release()
{
    for (void* page : pages_) {
        BL_UNPOISON(page, per_page_ * slot_);
        ::operator delete(page);
    }
    pages_.clear();
    next_ = end_ = nullptr;
    free_ = nullptr;
}

BL_Free_Store::BL_Free_Store(const char* class_name, std::size_t object_size)
    : class_name_(class_name), pages_(object_size)
{
    all_stores().push_back(this);
}

BL_Free_Store::~BL_Free_Store()
{
    auto& stores = all_stores();
    stores.erase(std::remove(stores.begin(), stores.end(), this), stores.end());
}

void* BL_Free_Store::allocate()
{
    if (failures_ > 0) {
        --failures_;
        return nullptr;
    }
    void* object = pages_.allocate();
    if (object)
        ++live_;
    return object;
}

void BL_Free_Store::discard(void* object)
{
    if (!object)
        return;
    --live_;
    pages_.discard(object);
    // The last object of the class is gone (a chart released its records):
    // the pages go back to the heap.
    if (live_ == 0)
        pages_.release();
}

BL_Free_Store* BL_Free_Store::find(const std::string& class_name)
{
    for (BL_Free_Store* store : all_stores())
        if (class_name == store->class_name())
            return store;
    return nullptr;
}
