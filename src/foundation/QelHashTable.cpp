#include <TarvelModel/QelHashTable.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// Layout: the entries sit in one array in insertion order, each with a serial
// that only grows, so the walk in insertion order is a scan of the array and
// a cursor survives any removal and compaction (it names a serial, not a
// slot). Removal leaves a hole; holes are squeezed out once they outnumber
// the live entries. Each bucket heads a chain of entry indices in insertion
// order; the chains are rebuilt whenever the array is compacted or the
// bucket count grows.
//
// The cursor (bucket, slot) packs the serial s of the last returned item:
// bucket = (s >> 31) + 1 and slot = s & 0x7fffffff, so (1, 0) is serial 0,
// before the first item.

namespace
{
const std::uint32_t cNoEntry = 0xffffffffu;

struct Entry
{
    void* item;            // null for a hole
    std::uint64_t serial;
    std::uint32_t hash;
    std::uint32_t next;    // next entry of the same bucket, or cNoEntry
};

inline std::uint64_t _serialOf(int bucket, int slot)
{
    if (bucket < 1 || slot < 0)
        return 0;
    return (static_cast<std::uint64_t>(bucket - 1) << 31) | static_cast<std::uint64_t>(slot);
}

inline void _cursorOf(std::uint64_t serial, int& bucket, int& slot)
{
    bucket = static_cast<int>((serial >> 31) + 1);
    slot = static_cast<int>(serial & 0x7fffffffu);
}
} // namespace

struct QelHashTable::Impl
{
    QelHashCodeCollec::HashFunction hash;
    QelHashCodeCollec::CompareFunction compare;
    Entry* entries = nullptr;
    std::uint32_t count = 0;      // entries used, holes included
    std::uint32_t capacity = 0;
    std::uint32_t live = 0;
    std::uint32_t* heads = nullptr;
    std::uint32_t bucketCount = 0;
    std::uint64_t lastSerial = 0;
    // Index of the entry last handed out by a cursor: a walk asks for the
    // entry after it (and may remove it) next, which then needs no search.
    // Checked against the serial before use, so a stale hint is harmless.
    mutable std::uint32_t hint = 0;

    ~Impl()
    {
        std::free(entries);
        std::free(heads);
    }

    // Puts every live entry into the chains of a bucket array of n buckets.
    bool Rechain(std::uint32_t n)
    {
        std::uint32_t* fresh = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) * n));
        if (!fresh)
            return false;
        for (std::uint32_t b = 0; b < n; ++b)
            fresh[b] = cNoEntry;
        // Prepending from the last entry leaves each chain in insertion order.
        for (std::uint32_t i = count; i-- > 0;)
        {
            Entry& e = entries[i];
            if (!e.item)
                continue;
            std::uint32_t b = e.hash % n;
            e.next = fresh[b];
            fresh[b] = i;
        }
        std::free(heads);
        heads = fresh;
        bucketCount = n;
        return true;
    }

    // Squeezes the holes out of the entry array (serials are kept).
    void Compact()
    {
        std::uint32_t to = 0;
        for (std::uint32_t i = 0; i < count; ++i)
            if (entries[i].item)
                entries[to++] = entries[i];
        count = to;
        if (!Rechain(bucketCount))
        {
            // The old chains hold stale indices: rebuild them in place with
            // the buckets already allocated.
            for (std::uint32_t b = 0; b < bucketCount; ++b)
                heads[b] = cNoEntry;
            for (std::uint32_t i = count; i-- > 0;)
            {
                std::uint32_t b = entries[i].hash % bucketCount;
                entries[i].next = heads[b];
                heads[b] = i;
            }
        }
    }

    // Index of the entry holding serial, or cNoEntry.
    std::uint32_t FindSerial(std::uint64_t serial) const
    {
        if (hint < count && entries[hint].serial == serial)
            return hint;
        std::uint32_t low = 0, high = count;
        while (low < high)
        {
            std::uint32_t mid = low + (high - low) / 2;
            if (entries[mid].serial < serial)
                low = mid + 1;
            else
                high = mid;
        }
        if (low < count && entries[low].serial == serial)
            return low;
        return cNoEntry;
    }

    // Index of the first entry with a serial above serial.
    std::uint32_t FirstAfter(std::uint64_t serial) const
    {
        if (hint < count && entries[hint].serial == serial)
            return hint + 1;
        std::uint32_t low = 0, high = count;
        while (low < high)
        {
            std::uint32_t mid = low + (high - low) / 2;
            if (entries[mid].serial <= serial)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }

    std::uint32_t Find(const void* item) const
    {
        if (!bucketCount)
            return cNoEntry;
        std::uint32_t h = hash(item);
        for (std::uint32_t i = heads[h % bucketCount]; i != cNoEntry; i = entries[i].next)
            if (entries[i].hash == h && compare(item, entries[i].item) == 0)
                return i;
        return cNoEntry;
    }

    void Unlink(std::uint32_t index)
    {
        Entry& e = entries[index];
        std::uint32_t* link = &heads[e.hash % bucketCount];
        while (*link != cNoEntry && *link != index)
            link = &entries[*link].next;
        if (*link == index)
            *link = e.next;
        e.item = nullptr;
        e.next = cNoEntry;
        --live;
        if (live == 0)
            count = 0; // nothing to keep: restart the array
        else if (count - live > live && count - live >= 16)
            Compact();
    }

    bool Insert(void* item)
    {
        if (count == capacity)
        {
            if (count - live >= count / 2 && count - live > 0)
                Compact();
            if (count == capacity)
            {
                std::uint64_t wanted = capacity < 16 ? 16 : static_cast<std::uint64_t>(capacity) * 2;
                if (wanted >= cNoEntry)
                    wanted = cNoEntry - 1;
                if (wanted <= capacity)
                    return false;
                void* grown = std::realloc(entries, sizeof(Entry) * wanted);
                if (!grown)
                    return false;
                entries = static_cast<Entry*>(grown);
                capacity = static_cast<std::uint32_t>(wanted);
            }
        }
        // Keep at most about one live item per bucket.
        if (live + 1 > bucketCount && bucketCount < 0x7fffffffu / 2)
        {
            int grownBuckets = QelHashCodeCollec::UpToNiceModulo(static_cast<int>(bucketCount * 2 + 1));
            // A failed growth only makes the chains longer.
            Rechain(static_cast<std::uint32_t>(grownBuckets));
        }
        std::uint32_t h = hash(item);
        std::uint32_t index = count++;
        Entry& e = entries[index];
        e.item = item;
        e.serial = ++lastSerial;
        e.hash = h;
        e.next = cNoEntry;
        std::uint32_t* link = &heads[h % bucketCount];
        while (*link != cNoEntry)
            link = &entries[*link].next;
        *link = index;
        ++live;
        return true;
    }
};

QelHashTable::QelHashTable(int buckets, HashFunction hash, CompareFunction compare) : _impl(nullptr)
{
    if (!hash || !compare)
        return;
    Impl* impl = new (std::nothrow) Impl;
    if (!impl)
        return;
    impl->hash = hash;
    impl->compare = compare;
    int n = QelHashCodeCollec::UpToNiceModulo(buckets < 3 ? 3 : buckets);
    if (!impl->Rechain(static_cast<std::uint32_t>(n)) && !impl->Rechain(17u))
    {
        delete impl;
        return;
    }
    _impl = impl;
}

QelHashTable::~QelHashTable()
{
    delete _impl;
}

int QelHashTable::Insert(void* item)
{
    if (!_impl || !item)
        return 0;
    return _impl->Insert(item) ? 1 : 0;
}

void* QelHashTable::Locate(const void* item) const
{
    if (!_impl || !item)
        return nullptr;
    std::uint32_t i = _impl->Find(item);
    return i == cNoEntry ? nullptr : _impl->entries[i].item;
}

void* QelHashTable::LocatePosition(const void* item, int& bucket, int& slot) const
{
    if (!_impl || !item)
        return nullptr;
    std::uint32_t i = _impl->Find(item);
    if (i == cNoEntry)
        return nullptr;
    _impl->hint = i;
    _cursorOf(_impl->entries[i].serial, bucket, slot);
    return _impl->entries[i].item;
}

void* QelHashTable::Next(int& bucket, int& slot) const
{
    if (!_impl)
        return nullptr;
    std::uint64_t after = bucket < 0 ? 0 : _serialOf(bucket, slot);
    for (std::uint32_t i = _impl->FirstAfter(after); i < _impl->count; ++i)
    {
        const Entry& e = _impl->entries[i];
        if (e.item)
        {
            _impl->hint = i;
            _cursorOf(e.serial, bucket, slot);
            return e.item;
        }
    }
    return nullptr;
}

void* QelHashTable::Remove(const void* item)
{
    if (!_impl || !item)
        return nullptr;
    std::uint32_t i = _impl->Find(item);
    if (i == cNoEntry)
        return nullptr;
    void* found = _impl->entries[i].item;
    _impl->Unlink(i);
    return found;
}

void* QelHashTable::RemovePosition(int bucket, int slot)
{
    if (!_impl)
        return nullptr;
    std::uint64_t serial = _serialOf(bucket, slot);
    if (serial == 0)
        return nullptr;
    std::uint32_t i = _impl->FindSerial(serial);
    if (i == cNoEntry || !_impl->entries[i].item)
        return nullptr;
    void* found = _impl->entries[i].item;
    _impl->Unlink(i);
    return found;
}

void QelHashTable::RemoveAll()
{
    if (!_impl)
        return;
    _impl->count = 0;
    _impl->live = 0;
    for (std::uint32_t b = 0; b < _impl->bucketCount; ++b)
        _impl->heads[b] = cNoEntry;
}

int QelHashTable::Size() const
{
    return _impl ? static_cast<int>(_impl->live) : 0;
}
