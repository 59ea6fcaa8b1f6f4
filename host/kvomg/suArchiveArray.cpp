/*
 * Stores growable arrays as an element size, a count and raw bytes, and reads them back. Saving
 * takes the size from the array's own header; loading checks both numbers, fills a new array and
 * only then replaces the caller's.
 */
#include "suArchiveArray.h"

#include "afx_archive.h"
#include "suDynArray.h"

#include <vector>

namespace {
// The element size of a null array.
constexpr int default_element_size = 8;

int element_size(const void* array)
{
    // The size sits in the header the growable array keeps before its first element.
    return array ? *reinterpret_cast<const int*>(static_cast<const char*>(array) - su_DynArrayHeaderSize())
                 : default_element_size;
}
}  // namespace

void su_saveArray(CArchive& ar, const void* array)
{
    const int size = element_size(array), count = amDynamicArrayCount(array);
    ar << static_cast<DWORD>(size) << static_cast<DWORD>(count);
    // An empty or null array is the two dwords and nothing more.
    if (count > 0)
        ar.Write(array, static_cast<UINT>(size) * static_cast<UINT>(count));
}

void su_loadArray(CArchive& ar, void*& array)
{
    DWORD size, count;
    ar >> size >> count;
    // The size is tested for 0 before it divides, and dividing avoids a product that could
    // overflow. With 100 bytes left and size 8, a count of 12 passes and 13 throws.
    if (size == 0 || size > 1024 || count > ar.GetBytesLeft() / size)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    std::vector<char> element(size);
    // The capacity equals the count, so the adds below never have to grow the block.
    void* loaded = suDynArrayAlloc(static_cast<int>(size), static_cast<int>(count), 1, 8);
    for (DWORD i = 0; i < count; ++i) {
        ar.Read(element.data(), size);
        loaded = amDynamicArrayAdd(loaded, element.data());
    }
    // Freed after the last read, so an exception raised above leaves the caller's array as it was.
    amDynamicArrayFree(array);
    array = loaded;
}
