#ifndef QEL_POINTER_HASH_H
#define QEL_POINTER_HASH_H

#include <cstddef>
#include <cstdint>

// The first slot of pointer in an open-addressing map of room slots (room a
// power of two). The bits of an address are mixed first: objects from one
// allocator differ mostly in a few middle bits.
inline std::size_t QelPointerSlot(const void* pointer, int room)
{
    std::uint64_t bits = reinterpret_cast<std::uintptr_t>(pointer);
    bits ^= bits >> 29;
    bits *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(bits >> 32) & static_cast<std::size_t>(room - 1);
}

#endif
