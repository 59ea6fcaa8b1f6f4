#include "bl_free_store.h"

#include <new>
#include <algorithm>
#include <vector>

namespace {

std::vector<BL_Free_Store*>& all_stores()
{
    static std::vector<BL_Free_Store*> stores;
    return stores;
}

}  // namespace

void* BL_Free_PageList::allocate()
{
    return ::operator new(object_size_, std::nothrow);
}

void BL_Free_PageList::discard(void* object)
{
    ::operator delete(object);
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
}

BL_Free_Store* BL_Free_Store::find(const std::string& class_name)
{
    for (BL_Free_Store* store : all_stores())
        if (class_name == store->class_name())
            return store;
    return nullptr;
}
