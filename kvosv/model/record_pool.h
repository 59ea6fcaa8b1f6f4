#pragma once
// Storage for the records of the constraint graph: g_nodes, constraints,
// incidence entries and lists, geometry objects. Records of one size come from
// runs of their own, handed out in order, so that records made one after
// another lie one after another and a walk along a list of them reads memory
// in order (with the general heap they lie between the other objects of the
// same calls, and after a few sketches have come and gone, anywhere).
//
// A released record is the first one reused for the next record of its size.
// When the last record of a size is released, the next records start again at
// the beginning of its first run and fill its runs in order; the runs are kept
// until the pool goes. Records larger than `largest` come from the heap.

#include <cstddef>

class record_pool {
public:
    static constexpr std::size_t granule = 16;
    static constexpr std::size_t largest = 512;

    record_pool() = default;
    // Gives back every run (records still in use go with them).
    ~record_pool();
    record_pool(const record_pool&) = delete;
    record_pool& operator=(const record_pool&) = delete;

    // size: the record's size, 1..largest; the answer is aligned to granule.
    void* allocate(std::size_t size);
    // p: a record of this size that allocate answered and that is in use.
    void release(void* p, std::size_t size) noexcept;

    // Records of this size in use, and runs held for them.
    std::size_t in_use(std::size_t size) const;
    std::size_t runs(std::size_t size) const;

private:
    struct run {
        run* next;
        std::size_t bytes;
    };
    struct size_class {
        run* first = nullptr;
        run* last = nullptr;
        char* top = nullptr;
        char* end = nullptr;
        void* free = nullptr;
        std::size_t in_use = 0;
        std::size_t next_run_bytes = 0;
    };
    static std::size_t index_of(std::size_t size) { return (size + granule - 1) / granule - 1; }
    void add_run(size_class& c);
    void restart(size_class& c) noexcept;

    size_class classes_[largest / granule];
};

// The process-wide storage behind the records' operator new and delete. Like
// the current-system variables it is not locked: calls on systems are
// serialised by the host. In builds with the address sanitizer every record
// comes from the heap instead, so that its use-after-free and leak checks see
// each record on its own.
namespace graph_records {

void* allocate(std::size_t size);
void release(void* p, std::size_t size) noexcept;

}  // namespace graph_records
