#include "model/record_pool.h"

#include <new>

namespace {

// The first run of a size holds this many bytes; each further run twice the
// one before, up to the last size, which stays below the size from which the
// heap maps fresh pages for a block (a sketch made again and again would
// otherwise fault its pages in each time).
constexpr std::size_t first_run_bytes = 16 * 1024;
constexpr std::size_t last_run_bytes = 64 * 1024;
// Runs start on a cache line and their records one line after the start, so
// that records of a line's size (the incidence entries) take one line each.
constexpr std::size_t line = 64;
static_assert(sizeof(void*) + sizeof(std::size_t) <= line, "run header larger than a line");

#if defined(__SANITIZE_ADDRESS__)
constexpr bool pooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool pooled = false;
#else
constexpr bool pooled = true;
#endif
#else
constexpr bool pooled = true;
#endif

}  // namespace

record_pool::~record_pool()
{
    for (size_class& c : classes_) {
        run* r = c.first;
        while (r) {
            run* next = r->next;
            ::operator delete(r, std::align_val_t(line));
            r = next;
        }
    }
}

void record_pool::add_run(size_class& c)
{
    if (c.last && c.last->next) {
        // A run kept from before the size emptied: used again in order.
        c.last = c.last->next;
    } else {
        const std::size_t bytes = c.next_run_bytes ? c.next_run_bytes : first_run_bytes;
        run* r = static_cast<run*>(::operator new(bytes, std::align_val_t(line)));
        r->next = nullptr;
        r->bytes = bytes;
        if (c.last)
            c.last->next = r;
        else
            c.first = r;
        c.last = r;
        c.next_run_bytes = bytes < last_run_bytes ? bytes * 2 : last_run_bytes;
    }
    c.top = reinterpret_cast<char*>(c.last) + line;
    c.end = reinterpret_cast<char*>(c.last) + c.last->bytes;
}

void* record_pool::allocate(std::size_t size)
{
    size_class& c = classes_[index_of(size)];
    const std::size_t bytes = (index_of(size) + 1) * granule;
    ++c.in_use;
    if (void* p = c.free) {
        c.free = *static_cast<void**>(p);
        return p;
    }
    if (static_cast<std::size_t>(c.end - c.top) < bytes)
        add_run(c);
    void* p = c.top;
    c.top += bytes;
    return p;
}

void record_pool::release(void* p, std::size_t size) noexcept
{
    size_class& c = classes_[index_of(size)];
    *static_cast<void**>(p) = c.free;
    c.free = p;
    if (--c.in_use == 0)
        restart(c);
}

void record_pool::restart(size_class& c) noexcept
{
    // The runs are kept, so that the next records of this size take the same
    // memory in the same order.
    c.last = c.first;
    c.top = reinterpret_cast<char*>(c.first) + line;
    c.end = reinterpret_cast<char*>(c.first) + c.first->bytes;
    c.free = nullptr;
}

std::size_t record_pool::in_use(std::size_t size) const { return classes_[index_of(size)].in_use; }

std::size_t record_pool::runs(std::size_t size) const
{
    std::size_t n = 0;
    for (const run* r = classes_[index_of(size)].first; r; r = r->next)
        ++n;
    return n;
}

namespace graph_records {

namespace {

// Never destroyed: a record released by a destructor that runs at exit still
// finds its storage.
record_pool& shared()
{
    static record_pool* pool = new record_pool;
    return *pool;
}

}  // namespace

void* allocate(std::size_t size)
{
    if (!pooled || size == 0 || size > record_pool::largest)
        return ::operator new(size);
    return shared().allocate(size);
}

void release(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    if (!pooled || size == 0 || size > record_pool::largest) {
        ::operator delete(p);
        return;
    }
    shared().release(p, size);
}

}  // namespace graph_records
