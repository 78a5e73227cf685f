/*
 * Keeps a growable array of untyped pointers in one malloc block, addressed from outside by
 * positions that start at 1, so that 0 can mean "not found" or "nothing done". The pointed-to
 * objects are never freed here; only the block is. Growth goes through _reserve, which changes the
 * capacity but not the size, so callers write the new entries and then raise _size. Removals close
 * the gap in place and keep the block; only RemoveAll with FreeMemory gives it back before
 * destruction.
 */
#include <TarvelModel/QelRawCollPV.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <cstdlib>
#include <cstring>

namespace
{
// Answered for an index outside the list; cleared at each access so that a
// write through it never shows up later. One per thread, so that lists used
// on different threads never share it.
thread_local void* _nOutsideSlot = nullptr;
} // namespace

// A failed reservation is not reported: the list is then simply empty with capacity 0, and a later
// append tries again.
QelRawCollPV::QelRawCollPV(int capacity) : _items(nullptr), _size(0), _capacity(0)
{
    if (capacity > 0)
        _reserve(capacity);
}

QelRawCollPV::QelRawCollPV(const QelRawCollPV& other) : _items(nullptr), _size(0), _capacity(0)
{
    if (other._size > 0 && _reserve(other._size))
    {
        std::memcpy(_items, other._items, sizeof(void*) * static_cast<std::size_t>(other._size));
        _size = other._size;
    }
}

QelRawCollPV::~QelRawCollPV()
{
    std::free(_items);
}

QelRawCollPV& QelRawCollPV::operator=(const QelRawCollPV& other)
{
    if (this == &other)
        return *this;
    if (other._size > _capacity && !_reserve(other._size))
        return *this; // no memory: unchanged
    // An empty source may have a null block, which memcpy must not be given even for zero bytes.
    if (other._size > 0)
        std::memcpy(_items, other._items, sizeof(void*) * static_cast<std::size_t>(other._size));
    _size = other._size;
    return *this;
}

int QelRawCollPV::operator!=(const QelRawCollPV& other) const
{
    if (_size != other._size)
        return 1;
    for (int i = 0; i < _size; ++i)
        if (_items[i] != other._items[i])
            return 1;
    return 0;
}

int QelRawCollPV::operator==(const QelRawCollPV& other) const
{
    return (*this != other) ? 0 : 1;
}

// The reference points into the block, so anything that reallocates or frees the block invalidates
// it.
void*& QelRawCollPV::operator[](int index)
{
    if (index < 1 || index > _size)
    {
        _nOutsideSlot = nullptr;
        return _nOutsideSlot;
    }
    return _items[index - 1];
}

void* QelRawCollPV::operator[](int index) const
{
    if (index < 1 || index > _size)
        return nullptr;
    return _items[index - 1];
}

int QelRawCollPV::_reserve(int capacity)
{
    if (capacity <= _capacity)
        return 1;
    // Doubling is done in long long because twice a capacity above INT_MAX / 2 overflows int. From
    // capacity 0, a request for 1 gives 4; from 8, a request for 9 gives 16 and one for 100 gives
    // exactly 100.
    long long wanted = _capacity < 4 ? 4 : static_cast<long long>(_capacity) * 2;
    if (wanted < capacity)
        wanted = capacity;
    if (wanted > INT_MAX)
        wanted = INT_MAX;
    // A failed realloc leaves the old block intact, so _items is replaced only after success and
    // the list survives a failure.
    void* grown = std::realloc(_items, sizeof(void*) * static_cast<std::size_t>(wanted));
    if (!grown)
    {
        // Retry with exactly what is needed before giving up.
        grown = std::realloc(_items, sizeof(void*) * static_cast<std::size_t>(capacity));
        if (!grown)
            return 0;
        wanted = capacity;
    }
    _items = static_cast<void**>(grown);
    _capacity = static_cast<int>(wanted);
    return 1;
}

int QelRawCollPV::Append(void* item)
{
    if (_size == INT_MAX || !_reserve(_size + 1))
        return 0;
    _items[_size++] = item;
    return 1;
}

int QelRawCollPV::Append(const QelRawCollPV& other)
{
    const int count = other._size;
    if (count == 0)
        return 1;
    // The subtraction tests the limit without overflowing. When other is this list, _reserve may
    // move the block, so other._items must be read after it, not before.
    if (_size > INT_MAX - count || !_reserve(_size + count))
        return 0;
    // other may be this very list: count and the source are taken first.
    std::memmove(_items + _size, other._items, sizeof(void*) * static_cast<std::size_t>(count));
    _size += count;
    return 1;
}

int QelRawCollPV::Locate(const void* item, int from) const
{
    if (from < 1)
        from = 1;
    for (int i = from - 1; i < _size; ++i)
        if (_items[i] == item)
            return i + 1;
    return 0;
}

int QelRawCollPV::RemoveValue(const void* item)
{
    // Only the first match goes; later equal pointers stay and move down one position.
    int index = Locate(item, 1);
    if (index)
        RemovePosition(index, 1);
    return index;
}

int QelRawCollPV::RemovePosition(int index, unsigned int count)
{
    if (index < 1 || index > _size || count == 0)
        return 0;
    long long available = static_cast<long long>(_size) - (index - 1);
    // The comparison runs in long long, so a huge unsigned count is capped rather than turned
    // negative. With 5 entries, index 4 and count 10, available is 2, so 2 are removed and tail is
    // 0.
    int removed = static_cast<int>(count < available ? count : available);
    int tail = _size - (index - 1) - removed;
    if (tail > 0)
        std::memmove(_items + index - 1, _items + index - 1 + removed, sizeof(void*) * static_cast<std::size_t>(tail));
    _size -= removed;
    return removed;
}

void QelRawCollPV::RemovePosition(int index)
{
    RemovePosition(index, 1u);
}

int QelRawCollPV::RemoveDuplicates(QelRawCollPV* removed)
{
    if (_size < 2)
        return 0;
    // Sort (pointer, index) pairs to find the first occurrence of each
    // pointer in n log n, then compact in place keeping the order of the
    // kept entries. Short lists skip the extra block.
    struct Entry
    {
        void* item;
        int index;
    };
    unsigned char* drop = nullptr;
    Entry* entries = nullptr;
    if (_size > 16)
    {
        entries = static_cast<Entry*>(std::malloc(sizeof(Entry) * static_cast<std::size_t>(_size)));
        drop = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(_size), 1));
    }
    if (entries && drop)
    {
        for (int i = 0; i < _size; ++i)
            entries[i] = Entry{_items[i], i};
        // Equal pointers end up adjacent with the lowest index first, so every entry after the
        // first of a run is a duplicate. For A, B, A the pairs of A carry indexes 0 and 2, and
        // only drop[2] is set.
        std::sort(entries, entries + _size, [](const Entry& a, const Entry& b) {
            if (a.item != b.item)
                return std::less<void*>()(a.item, b.item);
            return a.index < b.index;
        });
        for (int i = 1; i < _size; ++i)
            if (entries[i].item == entries[i - 1].item)
                drop[entries[i].index] = 1;
    }
    else
    {
        // Either allocation may have failed alone, so both are released. A null drop then selects
        // the slower scan below, which gives the same result without extra memory.
        std::free(entries);
        entries = nullptr;
        std::free(drop);
        drop = nullptr;
    }
    // kept never exceeds i, so compacting overwrites only entries already read.
    int kept = 0;
    int dropped = 0;
    for (int i = 0; i < _size; ++i)
    {
        void* item = _items[i];
        bool seen = false;
        if (drop)
            seen = drop[i] != 0;
        else
            for (int j = 0; j < kept; ++j)
                if (_items[j] == item)
                {
                    seen = true;
                    break;
                }
        if (seen)
        {
            ++dropped;
            // Appending to this list would raise _size inside the loop that it bounds. Entries
            // already in removed are kept.
            if (removed && removed != this)
                removed->Append(item);
        }
        else
            _items[kept++] = item;
    }
    _size = kept;
    std::free(entries);
    std::free(drop);
    return dropped;
}

void QelRawCollPV::RemoveAll(QelCollec::MemoryHandling handling)
{
    _size = 0;
    if (handling == QelCollec::FreeMemory)
    {
        std::free(_items);
        _items = nullptr;
        _capacity = 0;
    }
}

int QelRawCollPV::Size() const
{
    return _size;
}

void QelRawCollPV::Size(int size)
{
    // Growing fills the new positions with zero bytes, shrinking keeps the block, and a failed
    // reservation leaves the size as it was.
    if (size < 0)
        size = 0;
    if (size > _size)
    {
        if (!_reserve(size))
            return;
        std::memset(_items + _size, 0, sizeof(void*) * static_cast<std::size_t>(size - _size));
    }
    _size = size;
}
