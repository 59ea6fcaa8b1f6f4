#include "suDynArray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {
// Padded to the largest fundamental alignment so that the elements after it
// are aligned for any type.
struct alignas(alignof(std::max_align_t)) dyn_header {
    int elementSize;
    int count;
    int capacity;
    int growBy;
};

dyn_header* header_of(const void* array)
{
    return reinterpret_cast<dyn_header*>(const_cast<char*>(static_cast<const char*>(array))) - 1;
}

dyn_header* allocate(int elementSize, int capacity)
{
    size_t bytes = sizeof(dyn_header) + static_cast<size_t>(elementSize) * static_cast<size_t>(capacity);
    return static_cast<dyn_header*>(std::malloc(bytes));
}
}  // namespace

void* suDynArrayAlloc(int elementSize, int initialCapacity, int, int growBy)
{
    if (elementSize < 1 || initialCapacity < 0)
        return nullptr;
    dyn_header* h = allocate(elementSize, initialCapacity);
    if (!h)
        return nullptr;
    h->elementSize = elementSize;
    h->count = 0;
    h->capacity = initialCapacity;
    h->growBy = growBy < 1 ? 1 : growBy;
    return h + 1;
}

void* amDynamicArrayAdd(void* array, const void* value)
{
    if (!array)
        return nullptr;
    dyn_header* h = header_of(array);
    if (h->count == h->capacity) {
        // A fresh block rather than realloc: the old address stops being valid
        // every time, so a caller that keeps it is caught by the sanitizer.
        int capacity = h->capacity + h->growBy;
        dyn_header* moved = allocate(h->elementSize, capacity);
        if (!moved)
            return nullptr;
        std::memcpy(moved, h, sizeof(dyn_header) + static_cast<size_t>(h->elementSize) * h->count);
        moved->capacity = capacity;
        std::free(h);
        h = moved;
    }
    std::memcpy(reinterpret_cast<char*>(h + 1) + static_cast<size_t>(h->elementSize) * h->count, value,
                static_cast<size_t>(h->elementSize));
    ++h->count;
    return h + 1;
}

int amDynamicArrayCount(const void* array)
{
    return array ? header_of(array)->count : 0;
}

void amDynamicArrayFree(void* array)
{
    if (array)
        std::free(header_of(array));
}

int su_DynArrayHeaderSize()
{
    return static_cast<int>(sizeof(dyn_header));
}
