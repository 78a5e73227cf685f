#ifndef QEL_SMALL_TEXT_H
#define QEL_SMALL_TEXT_H

// The storage of QelString and QelUnicodeString: N bytes that hold a text of
// up to N-1 bytes in place and a longer one in a heap block.
//
//   in place: bytes 0..N-2 the text, then nulls (the first is its
//             terminator; all of them zero, so that equal texts in place
//             are equal storage), byte N-1 the room left (N-1 - size), so
//             a text of N-1 bytes ends on the null that byte N-1 then holds;
//   heap:     bytes 0..7 the block, 8..11 the size, 12 the capacity code,
//             byte N-1 cHeapMark.
//
// The capacity code is 0 for a block sized to its text (size + 1 bytes,
// what copies and assignments of a fresh text make), else k for a block of
// 2^k bytes (what growth makes, doubling, so that appends stay amortised
// O(1)). A block sized to its text that was shortened since answers the
// present size as its capacity: an underestimate, which only costs a
// reallocation that was not needed.
//
// Blocks come from malloc and realloc: a failed allocation leaves the text
// as it was, and nothing here throws.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

template <std::size_t N>
struct QelSmallText
{
    static_assert(N >= 16 && N <= 255, "the room byte must hold N-1");
    static_assert(sizeof(char*) == 8, "the heap form holds a 64-bit pointer");
    static_assert(N % 8 == 0, "the in place form is cleared by words");
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "ClearFrom masks words by byte order");

    static constexpr std::size_t cInline = N - 1;
    static constexpr unsigned char cHeapMark = 0xFF;
    static constexpr std::size_t cSizeAt = 8;
    static constexpr std::size_t cCodeAt = 12;
    // Texts are measured with int by the classes: longer ones are refused.
    static constexpr std::size_t cMaxSize = INT_MAX;

    static bool IsHeap(const unsigned char* s) noexcept
    {
        return s[N - 1] == cHeapMark;
    }

    static char* Block(const unsigned char* s) noexcept
    {
        char* p;
        std::memcpy(&p, s, sizeof p);
        return p;
    }

    static std::size_t Size(const unsigned char* s) noexcept
    {
        if (!IsHeap(s))
            return cInline - s[N - 1];
        std::uint32_t n;
        std::memcpy(&n, s + cSizeAt, sizeof n);
        return n;
    }

    static const char* Data(const unsigned char* s) noexcept
    {
        return IsHeap(s) ? Block(s) : reinterpret_cast<const char*>(s);
    }

    static char* Data(unsigned char* s) noexcept
    {
        return IsHeap(s) ? Block(s) : reinterpret_cast<char*>(s);
    }

    static std::string_view View(const unsigned char* s) noexcept
    {
        return std::string_view(Data(s), Size(s));
    }

    // The longest text the present storage holds without allocating.
    static std::size_t Capacity(const unsigned char* s) noexcept
    {
        if (!IsHeap(s))
            return cInline;
        const unsigned char code = s[cCodeAt];
        return code == 0 ? Size(s) : (static_cast<std::size_t>(1) << code) - 1;
    }

    // Every byte is set, so that the inline readers of the class headers
    // may read the fields of both forms before choosing.
    static void InitEmpty(unsigned char* s) noexcept
    {
        std::memset(s, 0, N - 1);
        s[N - 1] = static_cast<unsigned char>(cInline);
    }

    // Frees the block, if any, and leaves the empty text in place.
    static void Release(unsigned char* s) noexcept
    {
        if (IsHeap(s))
            std::free(Block(s));
        InitEmpty(s);
    }

    // In place form: zeroes the bytes from n on (n <= cInline), the room
    // byte included, by masking words rather than by a call.
    static void ClearFrom(unsigned char* s, std::size_t n) noexcept
    {
        for (std::size_t at = 0; at < N; at += 8)
        {
            std::uint64_t word;
            std::memcpy(&word, s + at, sizeof word);
            const std::size_t keep = n <= at ? 0 : n - at;
            if (keep < 8)
                word &= (static_cast<std::uint64_t>(1) << (8 * keep)) - 1;
            std::memcpy(s + at, &word, sizeof word);
        }
    }

    // Sets the size to n (at most Capacity) and writes the terminator.
    static void SetSize(unsigned char* s, std::size_t n) noexcept
    {
        if (IsHeap(s))
        {
            Block(s)[n] = 0;
            const std::uint32_t size = static_cast<std::uint32_t>(n);
            std::memcpy(s + cSizeAt, &size, sizeof size);
        }
        else
        {
            // The bytes left behind by a longer text become nulls again.
            ClearFrom(s, n);
            s[N - 1] = static_cast<unsigned char>(cInline - n);
        }
    }

    // Makes room for a text of n bytes, keeping the present text: a block
    // of 2^k bytes when grow, else one of n + 1 bytes. False, with the text
    // untouched, when no memory is left or n is too long.
    static bool Reserve(unsigned char* s, std::size_t n, bool grow) noexcept
    {
        if (n <= Capacity(s))
            return true;
        if (n > cMaxSize)
            return false;
        std::size_t bytes = n + 1;
        unsigned char code = 0;
        if (grow)
        {
            code = 5;
            while ((static_cast<std::size_t>(1) << code) < bytes)
                ++code;
            bytes = static_cast<std::size_t>(1) << code;
        }
        const std::size_t size = Size(s);
        char* block;
        if (IsHeap(s))
        {
            block = static_cast<char*>(std::realloc(Block(s), bytes));
            if (!block)
                return false;
        }
        else
        {
            block = static_cast<char*>(std::malloc(bytes));
            if (!block)
                return false;
            std::memcpy(block, s, size + 1);
        }
        std::memcpy(s, &block, sizeof block);
        const std::uint32_t stored = static_cast<std::uint32_t>(size);
        std::memcpy(s + cSizeAt, &stored, sizeof stored);
        s[cCodeAt] = code;
        s[N - 1] = cHeapMark;
        return true;
    }

    // Replaces the text by n bytes, which may lie inside the text itself.
    // Room already held is reused; otherwise a fresh text takes the form
    // its length needs. False, with the text untouched, on no memory.
    static bool Assign(unsigned char* s, const char* bytes, std::size_t n) noexcept
    {
        if (!IsHeap(s) && n <= cInline)
        {
            // The common case of a short text replacing a short text.
            std::memmove(s, bytes, n);
            ClearFrom(s, n);
            s[N - 1] = static_cast<unsigned char>(cInline - n);
            return true;
        }
        if (n <= Capacity(s))
        {
            if (n)
                std::memmove(Data(s), bytes, n);
            SetSize(s, n);
            return true;
        }
        if (n > cMaxSize)
            return false;
        if (n <= cInline)
        {
            // A block too small for a text that fits in place (a block sized
            // to a shorter text): back in place, through a copy since the
            // bytes may lie in the block.
            unsigned char copy[N];
            std::memcpy(copy, bytes, n);
            std::free(Block(s));
            std::memcpy(s, copy, n);
            ClearFrom(s, n);
            s[N - 1] = static_cast<unsigned char>(cInline - n);
            return true;
        }
        // A new block, filled before the old one goes since the bytes may
        // lie in it.
        char* block = static_cast<char*>(std::malloc(n + 1));
        if (!block)
            return false;
        std::memcpy(block, bytes, n);
        block[n] = 0;
        if (IsHeap(s))
            std::free(Block(s));
        std::memcpy(s, &block, sizeof block);
        const std::uint32_t size = static_cast<std::uint32_t>(n);
        std::memcpy(s + cSizeAt, &size, sizeof size);
        s[cCodeAt] = 0;
        s[N - 1] = cHeapMark;
        return true;
    }

    // Appends n bytes, which may lie inside the text itself. False, with
    // the text untouched, on no memory.
    static bool Append(unsigned char* s, const char* bytes, std::size_t n) noexcept
    {
        if (n == 0)
            return true;
        // With room left, the bytes go straight in (one byte, the common
        // case of a text built character by character, without a call).
        if (IsHeap(s))
        {
            std::uint32_t held;
            std::memcpy(&held, s + cSizeAt, sizeof held);
            const unsigned char code = s[cCodeAt];
            if (code != 0 && n < (static_cast<std::size_t>(1) << code) - held)
            {
                char* const block = Block(s);
                if (n == 1)
                    block[held] = *bytes;
                else
                    std::memmove(block + held, bytes, n);
                block[held + n] = 0;
                held += static_cast<std::uint32_t>(n);
                std::memcpy(s + cSizeAt, &held, sizeof held);
                return true;
            }
        }
        else
        {
            const std::size_t held = cInline - s[N - 1];
            if (n <= cInline - held)
            {
                if (n == 1)
                    s[held] = static_cast<unsigned char>(*bytes);
                else
                    std::memmove(s + held, bytes, n);
                s[held + n] = 0;
                s[N - 1] = static_cast<unsigned char>(cInline - held - n);
                return true;
            }
        }
        const std::size_t size = Size(s);
        if (n > cMaxSize - size)
            return false;
        const char* data = Data(s);
        // Bytes of the text itself are found again after a reallocation.
        const bool inside = bytes >= data && bytes < data + size;
        const std::size_t offset = inside ? static_cast<std::size_t>(bytes - data) : 0;
        if (!Reserve(s, size + n, true))
            return false;
        char* target = Data(s);
        std::memmove(target + size, inside ? target + offset : bytes, n);
        SetSize(s, size + n);
        return true;
    }

    // Makes to (holding nothing yet) a copy of from: a text in place is
    // copied whole, a heap one into a block of its own (to is left empty
    // without memory for it).
    static void CopyFrom(unsigned char* to, const unsigned char* from) noexcept
    {
        if (!IsHeap(from))
        {
            std::memcpy(to, from, N);
            return;
        }
        InitEmpty(to);
        Assign(to, Block(from), Size(from));
    }

    // Gives to the text of from (another text); without memory for it, to
    // keeps its former text.
    static void AssignFrom(unsigned char* to, const unsigned char* from) noexcept
    {
        if (!IsHeap(to) && !IsHeap(from))
            std::memcpy(to, from, N);
        else
            Assign(to, Data(from), Size(from));
    }

    // Takes the text of from (left empty); to holds no block.
    static void MoveFrom(unsigned char* to, unsigned char* from) noexcept
    {
        std::memcpy(to, from, N);
        InitEmpty(from);
    }

    // Removes the bytes before begin and from end on (begin <= end <= size).
    static void Keep(unsigned char* s, std::size_t begin, std::size_t end) noexcept
    {
        if (begin)
            std::memmove(Data(s), Data(s) + begin, end - begin);
        SetSize(s, end - begin);
    }
};

#endif
