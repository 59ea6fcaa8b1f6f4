#pragma once
// The host's growable arrays of fixed-size elements. An array is the address
// of its first element (read it as a plain C array of its element type); its
// count and capacity live in a header just before it. Adding may move the
// array: always carry on with the address `amDynamicArrayAdd` answers.

// A new empty array of elements of `elementSize` bytes with room for
// `initialCapacity`, growing by `growBy` elements (at least one) when full.
// `flags` is accepted and unused. Null for an element size below 1 or a
// negative capacity.
void* suDynArrayAlloc(int elementSize, int initialCapacity, int flags, int growBy);
// Appends a copy of the element at `value`; answers the array, which may have
// moved (the old address is then invalid). Null array: nothing, null.
void* amDynamicArrayAdd(void* array, const void* value);
// The number of elements; 0 for a null array.
int amDynamicArrayCount(const void* array);
void amDynamicArrayFree(void* array);
// The bytes of the header before an array's first element (its element size
// is the header's first int).
int su_DynArrayHeaderSize();
