#include <TarvelModel/QelHashTableMultiple.h>
#include <TarvelModel/QelMemory.h>

#include "QelPointerHash.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Bucket b holds _counts[b] items: none (null entry), one (the entry is the
// item, _rooms[b] holds its hash) or two and more (the entry is a block of
// _rooms[b] item pointers, the items first to last in slots 1 to
// _counts[b], followed by their hashes). Every item's hash is thus kept, and
// computed once, when it is inserted. The bucket records share one block of
// memory.

namespace
{
// Room of a new bucket block, and how it grows (as a pointer list would).
constexpr int cFirstRoom = 4;
// Stores held back at most before they are written, and the items a table
// holds before it starts holding stores back (small tables never do).
constexpr int cHeldStores = 16384;
constexpr int cHoldFrom = 8192;
// Held stores fewer than this are written without sorting them by bucket.
constexpr int cSortFrom = 1024;
// Tables of more buckets never hold stores back (the scratch of a flush
// grows with the buckets).
constexpr int cMostHeldBuckets = 262144;
// A growing table grows once it holds more items per bucket than this on
// average: a search then looks at a few entries, and the bucket lists stay
// about as dense as a pointer list.
constexpr int cGrowthLoad = 8;
// A growing table of this many items notes its inserts (see Insert); the
// room of its first pending block; pending items at least this many, and
// at least as many as the items filed, are filed in one pass into a new
// block; a pending block larger than the first is given back once empty.
constexpr int cPendFrom = 8192;
constexpr int cFirstPendingRoom = 1024;
constexpr int cRefileFrom = 4096;

inline int _growthLimit(int dimension)
{
    const long long limit = static_cast<long long>(dimension) * cGrowthLoad;
    return limit > INT_MAX ? INT_MAX : static_cast<int>(limit);
}

inline void** _list(void* entry)
{
    return static_cast<void**>(entry);
}

// A bucket list of room slots holds the items first, then their hashes, so
// that a search reads an item only when its hash is the one looked for.
inline std::size_t _listBytes(long long room)
{
    return static_cast<std::size_t>(room) * (sizeof(void*) + sizeof(unsigned int));
}

inline unsigned int* _hashes(void* entry, int room)
{
    return reinterpret_cast<unsigned int*>(static_cast<void**>(entry) + room);
}
// A pending block begins with its room (in slots), then holds a bucket
// list of that room; the table points at the list.
constexpr std::size_t cPendingHeader = sizeof(void*);

inline void* _pendingBlock(void** pending)
{
    return reinterpret_cast<char*>(pending) - cPendingHeader;
}
} // namespace

int QelHashTableMultiple::_pendingRoom() const
{
    return _pending ? *static_cast<const int*>(_pendingBlock(_pending)) : 0;
}

struct QelHashTableMultiple::HeldStores
{
    struct Store
    {
        void* Item;
        int Bucket;
        int Slot;
        unsigned int Hash;
    };
    int Count;
    Store Stores[cHeldStores];
    // Scratch of a flush: the stores in bucket order.
    unsigned short Order[cHeldStores];

    // Scratch of a flush, after the structure in the same block: per bucket,
    // where its stores begin in Order (one entry more than buckets).
    int* Starts()
    {
        return reinterpret_cast<int*>(this + 1);
    }
    static std::size_t Bytes(int dimension)
    {
        static_assert(sizeof(HeldStores) % alignof(int) == 0, "the bucket starts follow the stores");
        return sizeof(HeldStores) + sizeof(int) * (static_cast<std::size_t>(dimension) + 1);
    }
};
static_assert(cHeldStores <= 65536, "store positions are kept in 16 bits");

void QelHashTableMultiple::_flush() const
{
    if (_pendingCount)
        _filePending();
    if (_held && _held->Count)
        _flushStores();
}

void QelHashTableMultiple::_flushStores() const
{
    HeldStores& held = *_held;
    const int count = held.Count;
    // A few stores (a read soon after some inserts) are written as they
    // come: sorting costs a pass over every bucket, worth it only for many.
    if (count < cSortFrom || count < _dimension / 2)
    {
        for (int i = 0; i < count; ++i)
        {
            const HeldStores::Store& store = held.Stores[i];
            void* list = _buckets[store.Bucket];
            _list(list)[store.Slot] = store.Item;
            _hashes(list, _rooms[store.Bucket])[store.Slot] = store.Hash;
        }
        held.Count = 0;
        return;
    }
    int* starts = held.Starts();
    // Counting sort by bucket: the stores of one bucket are then written one
    // after the other into neighbouring slots.
    std::memset(starts, 0, sizeof(int) * (static_cast<std::size_t>(_dimension) + 1));
    for (int i = 0; i < count; ++i)
        ++starts[held.Stores[i].Bucket + 1];
    for (int b = 0; b < _dimension; ++b)
        starts[b + 1] += starts[b];
    for (int i = 0; i < count; ++i)
        held.Order[starts[held.Stores[i].Bucket]++] = static_cast<unsigned short>(i);
    for (int k = 0; k < count; ++k)
    {
        const HeldStores::Store& store = held.Stores[held.Order[k]];
        void* list = _buckets[store.Bucket];
        _list(list)[store.Slot] = store.Item;
        _hashes(list, _rooms[store.Bucket])[store.Slot] = store.Hash;
    }
    held.Count = 0;
}

// ---- Long buckets ------------------------------------------------------------
//
// In a growing table a bucket holds many items only when they share a key
// (many nodes of one OID). Removing one of them by a search and a shift
// would cost the whole bucket, so such a bucket, once it is asked for a
// removal, gets a map from item to slot: a removal then leaves a hole, found
// in O(1), and the holes are squeezed out once they outnumber the items.
// Walks and searches step over holes. Fixed tables never have holes.

namespace
{
// Buckets of more items become long buckets at their first removal, and go
// back to plain lists below half as many.
constexpr int cLongFrom = 64;
} // namespace

struct QelHashTableMultiple::LongBucket
{
    struct Entry
    {
        void* Item;
        int Slot; // 0-based
    };
    int Dead;
    int Used;
    int Room; // a power of two
    Entry Map[1];

    static LongBucket* Make(int items)
    {
        int room = 2 * cLongFrom;
        while (room < 2 * items + 2 && room <= INT_MAX / 4)
            room *= 2;
        LongBucket* bucket = static_cast<LongBucket*>(
            std::calloc(1, sizeof(LongBucket) + sizeof(Entry) * (static_cast<std::size_t>(room) - 1)));
        if (bucket)
            bucket->Room = room;
        return bucket;
    }
    int Find(const void* item) const
    {
        const std::size_t mask = static_cast<std::size_t>(Room - 1);
        std::size_t i = QelPointerSlot(item, Room);
        while (Map[i].Item && Map[i].Item != item)
            i = (i + 1) & mask;
        return static_cast<int>(i);
    }
    // false for an item already mapped (the same pointer twice).
    bool Add(void* item, int slot)
    {
        const int i = Find(item);
        if (Map[i].Item)
            return false;
        Map[i].Item = item;
        Map[i].Slot = slot;
        ++Used;
        return true;
    }
    void Erase(int i)
    {
        // Linear probing: the entries behind the freed one move up to stay
        // reachable.
        const int mask = Room - 1;
        Map[i].Item = nullptr;
        --Used;
        int j = i;
        for (;;)
        {
            j = (j + 1) & mask;
            if (!Map[j].Item)
                return;
            const int k = static_cast<int>(QelPointerSlot(Map[j].Item, Room));
            const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (stays)
                continue;
            Map[i] = Map[j];
            Map[j].Item = nullptr;
            i = j;
        }
    }
};

QelHashTableMultiple::LongBucket* QelHashTableMultiple::_longOf(int bucket) const
{
    return _longs ? _longs[bucket] : nullptr;
}

bool QelHashTableMultiple::_makeLong(int bucket)
{
    _flush();
    if (!_longs)
    {
        _longs = static_cast<LongBucket**>(std::calloc(static_cast<std::size_t>(_dimension), sizeof(LongBucket*)));
        if (!_longs)
            return false;
    }
    const int n = _counts[bucket];
    LongBucket* made = LongBucket::Make(n);
    if (!made)
        return false;
    void** list = _list(_buckets[bucket]);
    for (int i = 0; i < n; ++i)
        if (!made->Add(list[i], i))
        {
            std::free(made);
            return false;
        }
    _longs[bucket] = made;
    return true;
}

void QelHashTableMultiple::_squeeze(int bucket)
{
    LongBucket* longBucket = _longs[bucket];
    void** list = _list(_buckets[bucket]);
    unsigned int* hashes = _hashes(list, _rooms[bucket]);
    const int n = _counts[bucket];
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (list[i])
        {
            if (kept != i)
            {
                list[kept] = list[i];
                hashes[kept] = hashes[i];
                longBucket->Map[longBucket->Find(list[i])].Slot = kept;
            }
            ++kept;
        }
    _counts[bucket] = kept;
    longBucket->Dead = 0;
    if (kept < cLongFrom / 2)
    {
        std::free(longBucket);
        _longs[bucket] = nullptr;
        if (kept == 1)
        {
            _buckets[bucket] = list[0];
            _rooms[bucket] = static_cast<int>(hashes[0]);
            std::free(list);
        }
    }
}

void QelHashTableMultiple::_dropLong(int bucket)
{
    if (_longs[bucket]->Dead)
    {
        _longs[bucket]->Dead = 0;
        void** list = _list(_buckets[bucket]);
        unsigned int* hashes = _hashes(list, _rooms[bucket]);
        int kept = 0;
        for (int i = 0; i < _counts[bucket]; ++i)
            if (list[i])
            {
                hashes[kept] = hashes[i];
                list[kept++] = list[i];
            }
        _counts[bucket] = kept;
    }
    std::free(_longs[bucket]);
    _longs[bucket] = nullptr;
}

void QelHashTableMultiple::_freeLongs()
{
    if (!_longs)
        return;
    for (int b = 0; b < _dimension; ++b)
        std::free(_longs[b]);
    std::free(_longs);
    _longs = nullptr;
}

void* QelHashTableMultiple::_removeFromLong(int bucket, void* item)
{
    LongBucket* longBucket = _longs[bucket];
    const int i = longBucket->Find(item);
    if (!longBucket->Map[i].Item)
        return nullptr;
    const int slot = longBucket->Map[i].Slot;
    longBucket->Erase(i);
    void** list = _list(_buckets[bucket]);
    list[slot] = nullptr;
    --_size;
    ++longBucket->Dead;
    // Holes at the end are simply given back.
    while (_counts[bucket] > 0 && !list[_counts[bucket] - 1])
    {
        --_counts[bucket];
        --longBucket->Dead;
    }
    const int live = _counts[bucket] - longBucket->Dead;
    if (live == 0)
    {
        std::free(list);
        std::free(longBucket);
        _longs[bucket] = nullptr;
        _buckets[bucket] = nullptr;
        _counts[bucket] = 0;
        _rooms[bucket] = 0;
        ++_unused;
    }
    else if (longBucket->Dead > live || _counts[bucket] < 2)
        _squeeze(bucket); // a single item is kept in the entry itself
    return item;
}

std::size_t QelHashTableMultiple::_blockBytes(int dimension)
{
    return static_cast<std::size_t>(dimension) * (sizeof(void*) + 2 * sizeof(int));
}

void QelHashTableMultiple::_place(void* block, int dimension)
{
    std::memset(block, 0, _blockBytes(dimension));
    _buckets = block;
    _counts = block;
    _rooms = block;
    _dimension = dimension;
    _unused = dimension;
}

void QelHashTableMultiple::_allocate(int dimension)
{
    _buckets = nullptr;
    _counts = nullptr;
    _rooms = nullptr;
    _dimension = 0;
    _size = 0;
    _unused = 0;
    while (dimension > 0)
    {
        void* block = QelMemAlloc(_blockBytes(dimension));
        if (block)
        {
            _place(block, dimension);
            return;
        }
        if (dimension <= 2)
            return;
        dimension = QelHashCodeCollec::UpToNiceModulo(dimension / 2);
    }
}

QelHashTableMultiple::QelHashTableMultiple(HashFunction hash, CompareFunction compare, int size)
    : _hash(hash), _compare(compare), _buckets(nullptr), _counts(nullptr), _rooms(nullptr), _held(nullptr),
      _longs(nullptr), _dimension(0), _size(0), _unused(0), _growing(0), _growFrom(0), _pendingCount(0),
      _pending(nullptr)
{
    if (size <= 5)
        size = 29;
    _allocate(QelHashCodeCollec::UpToNiceModulo(size));
}

QelHashTableMultiple::QelHashTableMultiple(const QelHashTableMultiple& other)
    : QelHashCodeCollec(), _hash(other._hash), _compare(other._compare), _buckets(nullptr), _counts(nullptr),
      _rooms(nullptr), _held(nullptr), _longs(nullptr), _dimension(0), _size(0), _unused(0), _growing(other._growing),
      _growFrom(other._growFrom), _pendingCount(0), _pending(nullptr)
{
    if (other._dimension <= 0)
        return;
    other._flush();
    void* block = QelMemAlloc(_blockBytes(other._dimension));
    if (!block)
        return;
    _place(block, other._dimension);
    for (int b = 0; b < _dimension; ++b)
    {
        const int n = other._counts[b];
        if (n == 0)
            continue;
        if (n >= 2)
        {
            const int room = n < cFirstRoom ? cFirstRoom : n;
            void** list = static_cast<void**>(std::malloc(_listBytes(room)));
            if (!list)
            {
                // No memory for this bucket: the copy keeps what it has so
                // far and stays consistent.
                continue;
            }
            // Holes of a long bucket are left out.
            int kept = 0;
            void** from = _list(other._buckets[b]);
            const unsigned int* fromHashes = _hashes(from, other._rooms[b]);
            unsigned int* hashes = _hashes(list, room);
            for (int i = 0; i < n; ++i)
                if (from[i])
                {
                    hashes[kept] = fromHashes[i];
                    list[kept++] = from[i];
                }
            if (kept == 1)
            {
                _buckets[b] = list[0];
                _rooms[b] = static_cast<int>(hashes[0]);
                std::free(list);
            }
            else
            {
                _buckets[b] = list;
                _rooms[b] = room;
            }
            _counts[b] = kept;
            _size += kept;
            --_unused;
            continue;
        }
        _buckets[b] = other._buckets[b];
        _rooms[b] = other._rooms[b];
        _counts[b] = n;
        _size += n;
        --_unused;
    }
    // Items other could not file come last, as there.
    for (int i = 0; i < other._pendingCount; ++i)
        Insert(other._pending[i]);
}

QelHashTableMultiple& QelHashTableMultiple::operator=(const QelHashTableMultiple& other)
{
    if (this == &other)
        return *this;
    RemoveAll();
    other._flush();
    for (int b = other._dimension - 1; b >= 0; --b)
    {
        const int n = other._counts[b];
        if (n >= 2)
        {
            void** list = _list(other._buckets[b]);
            for (int i = 0; i < n; ++i)
                Insert(list[i]);
        }
        else if (n == 1)
            Insert(other._buckets[b]);
    }
    for (int i = 0; i < other._pendingCount; ++i)
        Insert(other._pending[i]);
    return *this;
}

QelHashTableMultiple::~QelHashTableMultiple()
{
    RemoveAll();
    std::free(_held);
    QelMemFree(_buckets.Block);
}

void QelHashTableMultiple::Settle() const
{
    _flush();
}

void QelHashTableMultiple::_freePending()
{
    if (_pending)
        std::free(_pendingBlock(_pending));
    _pending = nullptr;
    _pendingCount = 0;
}

int QelHashTableMultiple::_hold(void* item)
{
    const unsigned int hash = _hash(item);
    const int room = _pendingRoom();
    if (_pendingCount == room)
    {
        if (room >= INT_MAX / 4)
            return 0;
        const int wanted = room ? 2 * room : cFirstPendingRoom;
        void* grown = std::realloc(_pending ? _pendingBlock(_pending) : nullptr, cPendingHeader + _listBytes(wanted));
        if (!grown)
        {
            // Without a larger block the noted items are filed now, and
            // this one after them.
            _filePending();
            return _pendingCount ? 0 : _insertHashed(item, hash);
        }
        _pending = reinterpret_cast<void**>(static_cast<char*>(grown) + cPendingHeader);
        // The hashes move up behind the larger item part.
        std::memmove(_hashes(_pending, wanted), _hashes(_pending, room),
                     sizeof(unsigned int) * static_cast<std::size_t>(_pendingCount));
        *static_cast<int*>(grown) = wanted;
    }
    _pending[_pendingCount] = item;
    _hashes(_pending, _pendingRoom())[_pendingCount] = hash;
    ++_pendingCount;
    ++_size;
    return 1;
}

void QelHashTableMultiple::_filePending() const
{
    QelHashTableMultiple* self = const_cast<QelHashTableMultiple*>(this);
    const int count = _pendingCount;
    // A burst (a report being loaded): every item in one pass, into the
    // dimension the table grows to, each bucket list written once.
    if (count >= cRefileFrom && 2 * count >= _size)
    {
        if (_growing && _size > _growFrom)
            self->_grow();
        else
            self->_refile(_dimension);
        if (!_pendingCount)
            return;
    }
    // Else one by one, in order; an item that cannot be filed stays
    // pending with those after it (so equal keys keep their order).
    // Pending is emptied meanwhile, so that the flushes of _insert do not
    // come back here.
    _pendingCount = 0;
    const unsigned int* hashes = _hashes(_pending, _pendingRoom());
    int filed = 0;
    for (; filed < count; ++filed)
    {
        --self->_size;
        if (!self->_insertHashed(_pending[filed], hashes[filed]))
        {
            ++self->_size;
            break;
        }
    }
    if (filed == count)
    {
        if (_pendingRoom() > cFirstPendingRoom)
            self->_freePending();
        return;
    }
    const int left = count - filed;
    std::memmove(_pending, _pending + filed, sizeof(void*) * static_cast<std::size_t>(left));
    unsigned int* moved = _hashes(_pending, _pendingRoom());
    std::memmove(moved, moved + filed, sizeof(unsigned int) * static_cast<std::size_t>(left));
    _pendingCount = left;
}

void* QelHashTableMultiple::_nextPending(const void* item, unsigned int hash, int& slot) const
{
    const unsigned int* hashes = _hashes(_pending, _pendingRoom());
    for (int s = slot < 0 ? 1 : slot + 1; s <= _pendingCount; ++s)
        if (hashes[s - 1] == hash && _compare(item, _pending[s - 1]) == 0)
        {
            slot = s;
            return _pending[s - 1];
        }
    return nullptr;
}

void* QelHashTableMultiple::_removePending(int slot)
{
    if (slot < 1 || slot > _pendingCount)
        return nullptr;
    void* removed = _pending[slot - 1];
    unsigned int* hashes = _hashes(_pending, _pendingRoom());
    const std::size_t after = static_cast<std::size_t>(_pendingCount - slot);
    std::memmove(_pending + slot - 1, _pending + slot, sizeof(void*) * after);
    std::memmove(hashes + slot - 1, hashes + slot, sizeof(unsigned int) * after);
    --_pendingCount;
    --_size;
    return removed;
}

int QelHashTableMultiple::Insert(void* item)
{
    if (!item || _dimension <= 0)
        return 0;
    // Once items are pending every insert is, so that equal keys stay in
    // the order they came.
    if (_pendingCount || (_growing && _size >= cPendFrom))
        return _hold(item);
    if (!_insert(item))
        return 0;
    // A growing table grows when next searched, so that a burst of inserts
    // (a report being loaded) keeps to the buckets it has, which are warm;
    // only a burst far past the load of a search grows it on the way.
    if (_growing && _size / 16 > _growFrom)
        _grow();
    return 1;
}

void QelHashTableMultiple::_growIfDue() const
{
    if (_growing && _size > _growFrom)
        const_cast<QelHashTableMultiple*>(this)->_grow();
}

int QelHashTableMultiple::_insert(void* item)
{
    if (!item || _dimension <= 0)
        return 0;
    return _insertHashed(item, _hash(item));
}

int QelHashTableMultiple::_insertHashed(void* item, unsigned int hash)
{
    const int b = static_cast<int>(hash % static_cast<unsigned int>(_dimension));
    const int n = _counts[b];
    if (n == 0)
    {
        _buckets[b] = item;
        _rooms[b] = static_cast<int>(hash);
        _counts[b] = 1;
        --_unused;
        ++_size;
        return 1;
    }
    if (n == 1)
    {
        void** list = static_cast<void**>(std::malloc(_listBytes(cFirstRoom)));
        if (!list)
            return 0;
        unsigned int* hashes = _hashes(list, cFirstRoom);
        hashes[0] = static_cast<unsigned int>(_rooms[b]);
        hashes[1] = hash;
        list[0] = _buckets[b];
        list[1] = item;
        _buckets[b] = list;
        _rooms[b] = cFirstRoom;
        _counts[b] = 2;
        ++_size;
        return 1;
    }
    void** list = _list(_buckets[b]);
    if (n == _rooms[b])
    {
        if (n == INT_MAX)
            return 0;
        long long wanted = static_cast<long long>(n) * 2;
        if (wanted > INT_MAX)
            wanted = INT_MAX;
        if (wanted > INT_MAX / 2)
            wanted = INT_MAX / 2;
        if (wanted <= n)
            return 0;
        void* grown = std::realloc(list, _listBytes(wanted));
        if (!grown)
        {
            // Retry with exactly what is needed before giving up.
            wanted = static_cast<long long>(n) + 1;
            grown = std::realloc(list, _listBytes(wanted));
            if (!grown)
                return 0;
        }
        list = static_cast<void**>(grown);
        // The hashes move up behind the larger item part.
        std::memmove(_hashes(list, static_cast<int>(wanted)), _hashes(list, n), sizeof(unsigned int) * static_cast<std::size_t>(n));
        _buckets[b] = list;
        _rooms[b] = static_cast<int>(wanted);
    }
    if (!_held && _size >= cHoldFrom && _dimension <= cMostHeldBuckets)
    {
        // Without the memory for it, stores are simply not held back.
        _held = static_cast<HeldStores*>(std::malloc(HeldStores::Bytes(_dimension)));
        if (_held)
            _held->Count = 0;
    }
    if (_held)
    {
        if (_held->Count == cHeldStores)
            _flushStores();
        HeldStores::Store& store = _held->Stores[_held->Count++];
        store.Item = item;
        store.Bucket = b;
        store.Slot = n;
        store.Hash = hash;
    }
    else
    {
        list[n] = item;
        _hashes(list, _rooms[b])[n] = hash;
    }
    _counts[b] = n + 1;
    ++_size;
    if (LongBucket* longBucket = _longOf(b))
    {
        // The map grows as a list does; the same pointer twice, or no
        // memory, makes the bucket a plain list again.
        if (2 * (longBucket->Used + 1) > longBucket->Room)
        {
            LongBucket* larger = LongBucket::Make(longBucket->Used + 1);
            if (larger)
            {
                for (int i = 0; i < longBucket->Room; ++i)
                    if (longBucket->Map[i].Item)
                        larger->Add(longBucket->Map[i].Item, longBucket->Map[i].Slot);
                std::free(longBucket);
                _longs[b] = longBucket = larger;
            }
        }
        if (2 * (longBucket->Used + 1) > longBucket->Room || !longBucket->Add(item, n))
        {
            _flush();
            _dropLong(b);
        }
    }
    return 1;
}

void* QelHashTableMultiple::LocatePosition(void* item, int& bucket, int& slot) const
{
    if (item)
        _growIfDue();
    _flush();
    if (!item)
    {
        bucket = 0;
        slot = 0;
        return NextItem(bucket, slot);
    }
    if (_dimension <= 0)
        return nullptr;
    const unsigned int hash = _hash(item);
    bucket = static_cast<int>(hash % static_cast<unsigned int>(_dimension));
    const int n = _counts[bucket];
    if (n == 1)
    {
        slot = 1;
        void* entry = _buckets[bucket];
        if (_compare(item, entry) == 0)
            return entry;
    }
    else if (n >= 2)
    {
        void** list = _list(_buckets[bucket]);
        const unsigned int* hashes = _hashes(list, _rooms[bucket]);
        // Items of equal keys have equal hashes: the others are not read.
        for (slot = 1; slot <= n; ++slot)
        {
            void* candidate = list[slot - 1];
            if (candidate && hashes[slot - 1] == hash && _compare(item, candidate) == 0)
                return candidate;
        }
    }
    if (_pendingCount)
    {
        int pendingSlot = 0;
        if (void* found = _nextPending(item, hash, pendingSlot))
        {
            bucket = _dimension;
            slot = pendingSlot;
            return found;
        }
    }
    if (n)
        slot = n + 1;
    ++bucket;
    return nullptr;
}

void* QelHashTableMultiple::NextPosition(void* item, int& bucket, int& slot) const
{
    _flush();
    if (!item || bucket < 0 || bucket > _dimension || (bucket == _dimension && !_pendingCount))
        return nullptr;
    const unsigned int hash = _hash(item);
    if (bucket == _dimension)
        return _nextPending(item, hash, slot);
    // The pending items come after the bucket's.
    auto pending = [&]() -> void* {
        int pendingSlot = 0;
        void* found = _pendingCount ? _nextPending(item, hash, pendingSlot) : nullptr;
        if (found)
        {
            bucket = _dimension;
            slot = pendingSlot;
        }
        return found;
    };
    const int n = _counts[bucket];
    if (n == 0)
        return nullptr;
    if (n == 1)
    {
        slot = 2;
        return pending();
    }
    void** list = _list(_buckets[bucket]);
    const unsigned int* hashes = _hashes(list, _rooms[bucket]);
    if (slot < 0)
        slot = 0;
    for (int s = slot + 1; s <= n; ++s)
    {
        void* candidate = list[s - 1];
        if (candidate && hashes[s - 1] == hash && _compare(item, candidate) == 0)
        {
            slot = s;
            return candidate;
        }
    }
    return pending();
}

void* QelHashTableMultiple::NextItem(int& bucket, int& slot) const
{
    _flush();
    if (bucket < 0)
    {
        bucket = 0;
        slot = 0;
    }
    if (bucket >= _dimension)
    {
        // The pending items are walked last.
        if (bucket != _dimension || slot >= _pendingCount)
            return nullptr;
        if (slot < 0)
            slot = 0;
        return _pending[slot++];
    }
    const int n = _counts[bucket];
    if (n >= 2)
    {
        if (slot < 0)
            slot = 0;
        void** list = _list(_buckets[bucket]);
        while (slot < n)
            if (void* item = list[slot++])
                return item;
    }
    else if (n == 1 && slot == 0)
    {
        slot = 1;
        return _buckets[bucket];
    }
    ++bucket;
    slot = 0;
    while (bucket < _dimension && !_counts[bucket])
        ++bucket;
    if (bucket >= _dimension)
    {
        if (!_pendingCount)
            return nullptr;
        slot = 1;
        return _pending[0];
    }
    slot = 1;
    if (_counts[bucket] >= 2)
    {
        // A long bucket's holes are never at its end.
        void** list = _list(_buckets[bucket]);
        while (!list[slot - 1])
            ++slot;
        return list[slot - 1];
    }
    return _buckets[bucket];
}

void* QelHashTableMultiple::Retrieve(int bucket, int slot) const
{
    _flush();
    if (bucket == _dimension && _pendingCount)
        return slot >= 1 && slot <= _pendingCount ? _pending[slot - 1] : nullptr;
    if (bucket < 0 || bucket >= _dimension)
        return nullptr;
    const int n = _counts[bucket];
    if (n == 0)
        return nullptr;
    if (n >= 2)
    {
        if (slot < 1 || slot > n)
            return nullptr;
        return _list(_buckets[bucket])[slot - 1];
    }
    return slot == 1 ? _buckets[bucket] : nullptr;
}

void* QelHashTableMultiple::Remove(void* item)
{
    if (!item)
        return nullptr;
    if (_growing && _dimension > 0)
    {
        _growIfDue();
        _flush();
        const int b = static_cast<int>(_hash(item) % static_cast<unsigned int>(_dimension));
        if (_longOf(b) || (_counts[b] > cLongFrom && _makeLong(b)))
        {
            if (void* removed = _removeFromLong(b, item))
                return removed;
            for (int s = 1; s <= _pendingCount; ++s)
                if (_pending[s - 1] == item)
                    return _removePending(s);
            return nullptr;
        }
    }
    int bucket = 0, slot = 0;
    void* found = LocatePosition(item, bucket, slot);
    while (found && found != item)
        found = NextPosition(item, bucket, slot);
    if (!found)
        return nullptr;
    RemovePosition(bucket, slot);
    return item;
}

void* QelHashTableMultiple::RemovePosition(int bucket, int slot)
{
    _flush();
    if (bucket == _dimension && _pendingCount)
        return _removePending(slot);
    if (bucket < 0 || bucket >= _dimension)
        return nullptr;
    const int n = _counts[bucket];
    if (n == 0)
        return nullptr;
    if (n == 1)
    {
        if (slot != 1)
            return nullptr;
        void* entry = _buckets[bucket];
        _buckets[bucket] = nullptr;
        _counts[bucket] = 0;
        ++_unused;
        --_size;
        return entry;
    }
    if (slot < 1 || slot > n)
        return nullptr;
    void** list = _list(_buckets[bucket]);
    if (_longOf(bucket))
        return list[slot - 1] ? _removeFromLong(bucket, list[slot - 1]) : nullptr;
    void* removed = list[slot - 1];
    if (slot < n)
    {
        unsigned int* hashes = _hashes(list, _rooms[bucket]);
        std::memmove(list + slot - 1, list + slot, sizeof(void*) * static_cast<std::size_t>(n - slot));
        std::memmove(hashes + slot - 1, hashes + slot, sizeof(unsigned int) * static_cast<std::size_t>(n - slot));
    }
    _counts[bucket] = n - 1;
    if (n - 1 == 1)
    {
        _buckets[bucket] = list[0];
        _rooms[bucket] = static_cast<int>(_hashes(list, _rooms[bucket])[0]);
        std::free(list);
    }
    --_size;
    return removed;
}

void QelHashTableMultiple::RemoveAll()
{
    // The held stores name slots of the blocks freed here.
    if (_held)
        _held->Count = 0;
    _freePending();
    _freeLongs();
    for (int b = _dimension - 1; b >= 0; --b)
    {
        if (_counts[b] >= 2)
            std::free(_buckets[b]);
        _buckets[b] = nullptr;
        _counts[b] = 0;
        _rooms[b] = 0;
    }
    _size = 0;
    _unused = _dimension;
}

void QelHashTableMultiple::SetGrowing(int growing)
{
    _flush();
    _growing = growing ? 1 : 0;
    _growFrom = _growthLimit(_dimension);
    for (int before = 0; _growing && _size > _growFrom && _dimension != before;)
    {
        before = _dimension;
        _grow();
    }
}

int QelHashTableMultiple::IsGrowing() const
{
    return _growing;
}

void QelHashTableMultiple::_grow()
{
    if (_dimension <= 0 || _dimension > INT_MAX / 4 - 1)
    {
        _growFrom = INT_MAX;
        return;
    }
    if (!_refile(_grownDimension()))
    {
        // Kept as it is; the next try waits until the items have doubled.
        _growFrom = _size > INT_MAX / 2 ? INT_MAX : 2 * _size;
    }
}

int QelHashTableMultiple::_grownDimension() const
{
    // At least four times larger, and four items per bucket: each item is
    // filed again a third of a time on average over the table's life.
    const int wanted = _size / 4 > 4 * _dimension + 1 ? _size / 4 : 4 * _dimension + 1;
    return QelHashCodeCollec::UpToNiceModulo(wanted);
}

bool QelHashTableMultiple::_refile(int dimension)
{
    if (dimension <= 0)
        return false;
    void* block = QelMemAlloc(_blockBytes(dimension));
    if (!block)
        return false;
    if (_held && _held->Count)
        _flushStores();
    std::memset(block, 0, _blockBytes(dimension));
    const BucketField<void*, 0> buckets(block);
    const decltype(_counts) counts(block);
    const decltype(_rooms) rooms(block);
    const unsigned int modulo = static_cast<unsigned int>(dimension);
    // The items of old bucket b (holes included) with their hashes: a list
    // keeps its hashes behind its items, a lone item in its room field.
    auto held = [this](int b, void**& items, const unsigned int*& known) {
        const int n = _counts[b];
        items = n >= 2 ? _list(_buckets[b]) : &_buckets[b];
        known = n >= 2 ? _hashes(_buckets[b], _rooms[b]) : reinterpret_cast<const unsigned int*>(&_rooms[b]);
        return n;
    };
    void** items = nullptr;
    const unsigned int* known = nullptr;
    // First the count of each new bucket, then every bucket list at once:
    // when one cannot be allocated the table stays as it was.
    for (int b = 0; b < _dimension; ++b)
    {
        const int n = held(b, items, known);
        for (int i = 0; i < n; ++i)
            if (items[i])
                ++counts[known[i] % modulo];
    }
    const unsigned int* pendingHashes = _pendingCount ? _hashes(_pending, _pendingRoom()) : nullptr;
    for (int i = 0; i < _pendingCount; ++i)
        ++counts[pendingHashes[i] % modulo];
    bool failed = false;
    for (int b = 0; b < dimension && !failed; ++b)
    {
        if (counts[b] < 2)
            continue;
        const int room = counts[b] < cFirstRoom ? cFirstRoom : counts[b];
        buckets[b] = std::malloc(_listBytes(room));
        rooms[b] = room;
        failed = !buckets[b];
    }
    if (failed)
    {
        for (int b = 0; b < dimension; ++b)
            if (counts[b] >= 2)
                std::free(buckets[b]);
        QelMemFree(block);
        return false;
    }
    // Buckets in order and each bucket's items first to last, then the
    // pending items: the items of one key land in their new bucket in the
    // order they were inserted.
    auto place = [&](void* item, unsigned int hash) {
        const unsigned int to = hash % modulo;
        if (rooms[to])
        {
            _list(buckets[to])[counts[to]] = item;
            _hashes(buckets[to], rooms[to])[counts[to]] = hash;
        }
        else
        {
            // The new bucket's only item (its room field is still 0).
            buckets[to] = item;
            rooms[to] = static_cast<int>(hash);
        }
        ++counts[to];
    };
    int unused = dimension;
    for (int b = 0; b < dimension; ++b)
    {
        if (counts[b])
            --unused;
        counts[b] = 0;
    }
    for (int b = 0; b < _dimension; ++b)
    {
        const int n = held(b, items, known);
        for (int i = 0; i < n; ++i)
            if (items[i])
                place(items[i], known[i]);
        if (n >= 2)
            std::free(_buckets[b]);
    }
    for (int i = 0; i < _pendingCount; ++i)
        place(_pending[i], pendingHashes[i]);
    _freePending();
    // Long buckets are made again when asked; the held stores and their
    // scratch are sized for the old dimension.
    _freeLongs();
    std::free(_held);
    _held = nullptr;
    QelMemFree(_buckets.Block);
    _buckets = buckets;
    _counts = counts;
    _rooms = rooms;
    _dimension = dimension;
    _unused = unused;
    _growFrom = _growthLimit(_dimension);
    return true;
}

int QelHashTableMultiple::Size() const
{
    return _size;
}

int QelHashTableMultiple::Dimension() const
{
    _flush();
    return _dimension;
}

int QelHashTableMultiple::Unused() const
{
    _flush();
    return _unused;
}

int QelHashTableMultiple::Collisions() const
{
    _flush();
    return _size - (_dimension - _unused);
}

void QelHashTableMultiple::PrintStats() const
{
    _flush();
    // A table without buckets has nothing unused: 0 %, not a division by zero.
    double unusedShare = _dimension ? 100.0 * _unused / _dimension : 0.0;
    std::printf("( dimensionned to %d  buckets with %d unused ==> %f %%\n", _dimension, _unused, unusedShare);
    std::printf("( containing %d items with %d in collision", _size, Collisions());
    if (_size != 0)
        std::printf(" ==> %f%%)\n", 100.0 * Collisions() / _size);
    else
        std::printf(")\n");
    std::fflush(stdout);
}
