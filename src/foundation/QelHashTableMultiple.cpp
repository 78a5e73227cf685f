#include <TarvelModel/QelHashTableMultiple.h>
#include <TarvelModel/QelMemory.h>

#include "QelPointerSlots.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Bucket b holds Count slots: none (a null entry), one (the entry is the item
// itself, Room its hash) or two and more (the entry is a list of Room slots:
// their items, then their hashes). Every item's hash is kept, computed once
// when it is inserted, so that a search reads an item only when its hash is
// the one looked for, and filing hashes nothing again.
//
// A removal empties its slot (a null item) and moves nothing else. Emptied
// slots at the end of a list are given back at once (so a list's last slot is
// never empty), a list left with slot 1 alone is a bucket of one item again,
// and an insert into a full list whose emptied slots are at least as many as
// its items squeezes them out instead of growing it. A list of many slots
// that is asked to remove an item by identity gets a map from item to slots
// (built then, kept by its inserts), so that removing any of many items of
// one key costs O(1).
//
// The items held back (see the header) are one more bucket after the last, a
// bucket like the others.

namespace
{
// Room of a new list.
constexpr unsigned int cFirstRoom = 4;
// A growing table grows once it holds more items per bucket than this on
// average, to four items per bucket and at least four times its dimension:
// each item is filed again a third of a time on average over the table's life.
constexpr int cGrowthLoad = 8;
// A growing table of this many items holds its inserts back; held items at
// least this many, and at least as many as the items filed, are filed in one
// pass over the whole table.
constexpr int cHoldFrom = 8192;
constexpr unsigned int cFirstHeldRoom = 1024;
constexpr int cRefileFrom = 4096;
// Lists of more slots remove by identity through a map.
constexpr int cMapFrom = 64;

int _growthLimit(int dimension)
{
    const long long limit = static_cast<long long>(dimension) * cGrowthLoad;
    return limit > INT_MAX ? INT_MAX : static_cast<int>(limit);
}

unsigned int _roomFor(int count)
{
    return count < static_cast<int>(cFirstRoom) ? cFirstRoom : static_cast<unsigned int>(count);
}

std::size_t _listBytes(unsigned int room)
{
    return static_cast<std::size_t>(room) * (sizeof(void*) + sizeof(unsigned int));
}

// Lists are malloc blocks (they grow with realloc); the bucket block is
// QelMemAlloc's.
void* _makeList(unsigned int room)
{
    return std::malloc(_listBytes(room));
}

struct Bucket
{
    void* Entry;
    int Count;
    // The hash of the item of a bucket of one item, the room of a list.
    unsigned int Room;

    void** Items() const { return static_cast<void**>(Entry); }
    unsigned int* Hashes() const { return reinterpret_cast<unsigned int*>(Items() + Room); }
};
} // namespace

struct QelHashTableMultiple::Impl
{
    QelHashCodeCollec::HashFunction HashOf;
    QelHashCodeCollec::CompareFunction Compare;
    // Dimension buckets, then the bucket of the items held back.
    Bucket* Buckets = nullptr;
    // Per bucket, the map of a list of many slots that has had a removal by
    // identity; null until the first.
    QelPointerSlots** Maps = nullptr;
    int Dimension = 0;
    int Size = 0;
    int Unused = 0;
    int Growing = 0;
    // A growing table grows once it holds more items than this.
    int GrowFrom = INT_MAX;

    Impl(QelHashCodeCollec::HashFunction hash, QelHashCodeCollec::CompareFunction compare)
        : HashOf(hash), Compare(compare)
    {
    }
    ~Impl()
    {
        DropMaps();
        Release(Buckets, Dimension);
    }

    Bucket& Held() const { return Buckets[Dimension]; }
    bool IsHeld(const Bucket& bucket) const { return &bucket == &Buckets[Dimension]; }

    static Bucket* MakeBuckets(int dimension)
    {
        const std::size_t bytes = sizeof(Bucket) * (static_cast<std::size_t>(dimension) + 1);
        void* block = QelMemAlloc(bytes);
        if (block)
            std::memset(block, 0, bytes);
        return static_cast<Bucket*>(block);
    }
    static void Release(Bucket* buckets, int dimension)
    {
        if (!buckets)
            return;
        for (int b = 0; b <= dimension; ++b)
            if (buckets[b].Count >= 2)
                std::free(buckets[b].Entry);
        QelMemFree(buckets);
    }
    QelPointerSlots* MapOf(const Bucket& bucket) const
    {
        return Maps ? Maps[&bucket - Buckets] : nullptr;
    }
    void DropMap(const Bucket& bucket)
    {
        if (!Maps)
            return;
        QelPointerSlots*& map = Maps[&bucket - Buckets];
        delete map;
        map = nullptr;
    }
    void DropMaps()
    {
        if (!Maps)
            return;
        for (int b = 0; b <= Dimension; ++b)
            delete Maps[b];
        QelMemFree(Maps);
        Maps = nullptr;
    }
    void Adopt(Bucket* buckets, int dimension, int unused)
    {
        DropMaps();
        Release(Buckets, Dimension);
        Buckets = buckets;
        Dimension = dimension;
        Unused = unused;
        GrowFrom = _growthLimit(dimension);
    }

    // Calls visit(item, hash) for every item: the buckets from the last to
    // the first, then the items held back, each bucket first slot to last.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (int b = Dimension - 1; b >= 0; --b)
            VisitBucket(Buckets[b], visit);
        VisitBucket(Held(), visit);
    }
    template <class Visit>
    static void VisitBucket(const Bucket& bucket, Visit& visit)
    {
        if (bucket.Count == 1)
            visit(bucket.Entry, bucket.Room);
        else if (bucket.Count >= 2)
        {
            const unsigned int* hashes = bucket.Hashes();
            void* const* items = bucket.Items();
            for (int i = 0; i < bucket.Count; ++i)
                if (items[i])
                    visit(items[i], hashes[i]);
        }
    }

    // Files every item of from into new buckets of dimension, in the order of
    // ForEach (so the items of one key keep theirs), each list made to the
    // size it needs: null (nothing changed) without the memory.
    static Bucket* FileAll(const Impl& from, int dimension, int& unused)
    {
        Bucket* buckets = MakeBuckets(dimension);
        if (!buckets)
            return nullptr;
        const unsigned int modulo = static_cast<unsigned int>(dimension);
        from.ForEach([&](void*, unsigned int hash) { ++buckets[hash % modulo].Count; });
        unused = 0;
        for (int b = 0; b < dimension; ++b)
        {
            Bucket& bucket = buckets[b];
            unused += bucket.Count == 0;
            if (bucket.Count < 2)
                continue;
            bucket.Room = _roomFor(bucket.Count);
            bucket.Entry = _makeList(bucket.Room);
            if (!bucket.Entry)
            {
                Release(buckets, dimension); // the lists not made are null
                return nullptr;
            }
        }
        // The count of a list counts the slots filed below; a bucket of one
        // item is the one whose entry is still null.
        for (int b = 0; b < dimension; ++b)
            if (buckets[b].Count >= 2)
                buckets[b].Count = 0;
        from.ForEach([&](void* item, unsigned int hash) {
            Bucket& bucket = buckets[hash % modulo];
            if (!bucket.Entry)
            {
                bucket.Entry = item;
                bucket.Room = hash;
                return;
            }
            bucket.Hashes()[bucket.Count] = hash;
            bucket.Items()[bucket.Count++] = item;
        });
        return buckets;
    }

    bool Refile(int dimension)
    {
        int unused = 0;
        Bucket* buckets = FileAll(*this, dimension, unused);
        if (!buckets)
            return false;
        Adopt(buckets, dimension, unused);
        return true;
    }

    // Grows to four items per bucket, at least four times larger; false when
    // it cannot, and then tries again only once its items have doubled.
    bool Grow()
    {
        const long long wanted = Size / 4 > 4LL * Dimension + 1 ? Size / 4 : 4LL * Dimension + 1;
        if (wanted < INT_MAX / 2 &&
            Refile(QelHashCodeCollec::UpToNiceModulo(static_cast<int>(wanted))))
            return true;
        GrowFrom = Size > INT_MAX / 2 ? INT_MAX : 2 * Size;
        return false;
    }

    // Squeezes the emptied slots out of the list of bucket (the map of a
    // bucket of the table is the caller's).
    static void SqueezeSlots(Bucket& bucket)
    {
        unsigned int* hashes = bucket.Hashes();
        void** items = bucket.Items();
        int kept = 0;
        for (int i = 0; i < bucket.Count; ++i)
            if (items[i])
            {
                items[kept] = items[i];
                hashes[kept++] = hashes[i];
            }
        bucket.Count = kept;
    }

    // Puts item after the slots of bucket; false without memory (nothing
    // changed). Size is the caller's.
    bool Append(Bucket& bucket, void* item, unsigned int hash)
    {
        if (bucket.Count == 0)
        {
            bucket.Entry = item;
            bucket.Room = hash;
            bucket.Count = 1;
            Unused -= !IsHeld(bucket);
            return true;
        }
        if (bucket.Count == 1)
        {
            // Items are held back in bursts: their list starts larger.
            const unsigned int room = IsHeld(bucket) ? cFirstHeldRoom : cFirstRoom;
            void* list = _makeList(room);
            if (!list)
                return false;
            Bucket made = {list, 2, room};
            made.Hashes()[0] = bucket.Room;
            made.Items()[0] = bucket.Entry;
            made.Hashes()[1] = hash;
            made.Items()[1] = item;
            bucket = made;
            return true;
        }
        // A full list squeezes out its emptied slots when they are at least
        // half of it (each squeeze then pays for as many removals), else
        // grows.
        if (bucket.Count == static_cast<int>(bucket.Room) && CountHoles(bucket) * 2 >= bucket.Count)
        {
            SqueezeSlots(bucket);
            DropMap(bucket);
        }
        if (bucket.Count == static_cast<int>(bucket.Room))
        {
            if (bucket.Room > INT_MAX / 4)
                return false;
            // Grown in place where the allocator can (a long list of items
            // held back is then not copied); the hashes move up behind the
            // larger item part.
            Bucket larger = {std::realloc(bucket.Entry, _listBytes(2 * bucket.Room)), bucket.Count, 2 * bucket.Room};
            if (!larger.Entry)
                return false;
            std::memmove(larger.Hashes(), larger.Items() + bucket.Room,
                         sizeof(unsigned int) * static_cast<std::size_t>(bucket.Count));
            bucket = larger;
        }
        const int slot = bucket.Count;
        if (QelPointerSlots* map = MapOf(bucket))
            if (!map->Add(item, slot))
                DropMap(bucket);
        bucket.Hashes()[slot] = hash;
        bucket.Items()[slot] = item;
        bucket.Count = slot + 1;
        return true;
    }

    static int CountHoles(const Bucket& bucket)
    {
        void* const* items = bucket.Items();
        int holes = 0;
        for (int i = 0; i < bucket.Count; ++i)
            holes += !items[i];
        return holes;
    }

    int Insert(void* item)
    {
        const unsigned int hash = HashOf(item);
        Bucket* bucket = &Held();
        // Once items are held back every insert is, so that the items of a
        // key stay in the order they came.
        if (!Growing || (!bucket->Count && Size < cHoldFrom))
        {
            if (Growing && Size > GrowFrom)
                Grow();
            bucket = &Buckets[hash % static_cast<unsigned int>(Dimension)];
        }
        else if (bucket->Count >= 2 && bucket->Count < static_cast<int>(bucket->Room) && !MapOf(*bucket))
        {
            // The insert of a burst, kept short: a list with room and no map.
            bucket->Hashes()[bucket->Count] = hash;
            bucket->Items()[bucket->Count++] = item;
            ++Size;
            return 1;
        }
        if (!Append(*bucket, item, hash))
            return 0;
        ++Size;
        return 1;
    }

    void Settle()
    {
        Bucket& held = Held();
        if (!held.Count)
            return;
        // A burst (a report being loaded): every item in one pass, into the
        // dimension the table grows to.
        if (held.Count >= cRefileFrom && 2 * held.Count >= Size)
        {
            if (Growing && Size > GrowFrom ? Grow() : Refile(Dimension))
                return;
        }
        else if (Growing && Size > GrowFrom && Grow())
            return;
        // Else one by one, in order; what cannot be filed for want of memory
        // stays held, in order.
        DropMap(held);
        Bucket taken = held;
        held = Bucket();
        if (taken.Count == 1)
        {
            if (!Append(Buckets[taken.Room % static_cast<unsigned int>(Dimension)], taken.Entry, taken.Room))
                held = taken;
            return;
        }
        void** items = taken.Items();
        unsigned int* hashes = taken.Hashes();
        int i = 0;
        for (; i < taken.Count; ++i)
            if (items[i] && !Append(Buckets[hashes[i] % static_cast<unsigned int>(Dimension)], items[i], hashes[i]))
                break;
        for (int k = 0; k < i; ++k)
            items[k] = nullptr;
        SqueezeSlots(taken);
        if (taken.Count == 0)
            std::free(taken.Entry);
        else if (taken.Count == 1)
        {
            held = {items[0], 1, hashes[0]};
            std::free(taken.Entry);
        }
        else
            held = taken;
    }

    // Empties slot i of bucket (its map already told).
    void Empty(Bucket& bucket, int i)
    {
        --Size;
        if (bucket.Count == 1)
        {
            bucket = Bucket();
            Unused += !IsHeld(bucket);
            return;
        }
        void** items = bucket.Items();
        items[i] = nullptr;
        while (bucket.Count > 0 && !items[bucket.Count - 1])
            --bucket.Count;
        if (bucket.Count >= 2)
            return;
        DropMap(bucket);
        void* list = bucket.Entry;
        if (bucket.Count == 1)
            bucket = {items[0], 1, bucket.Hashes()[0]};
        else
        {
            bucket = Bucket();
            Unused += !IsHeld(bucket);
        }
        std::free(list);
    }

    // Removes the first slot of bucket that holds item; false when none does.
    bool RemoveFrom(Bucket& bucket, const void* item)
    {
        if (bucket.Count == 1 && bucket.Entry == item)
        {
            Empty(bucket, 0);
            return true;
        }
        if (bucket.Count < 2)
            return false;
        QelPointerSlots* map = MapOf(bucket);
        void** items = bucket.Items();
        if (!map && bucket.Count > cMapFrom)
            map = MakeMap(bucket); // without the memory, the search below
        int i = 0;
        if (map)
            i = map->TakeFirst(item);
        else
            while (i < bucket.Count && items[i] != item)
                ++i;
        if (i < 0 || i >= bucket.Count)
            return false;
        Empty(bucket, i);
        return true;
    }

    QelPointerSlots* MakeMap(const Bucket& bucket)
    {
        if (!Maps)
        {
            const std::size_t bytes = sizeof(QelPointerSlots*) * (static_cast<std::size_t>(Dimension) + 1);
            Maps = static_cast<QelPointerSlots**>(QelMemAlloc(bytes));
            if (!Maps)
                return nullptr;
            std::memset(Maps, 0, bytes);
        }
        QelPointerSlots* map = new (std::nothrow) QelPointerSlots();
        bool made = map && map->Reset(bucket.Count, bucket.Count);
        void* const* items = bucket.Items();
        for (int i = 0; made && i < bucket.Count; ++i)
            made = !items[i] || map->Add(items[i], i);
        if (!made)
        {
            delete map;
            return nullptr;
        }
        return Maps[&bucket - Buckets] = map;
    }

    void* Remove(void* item)
    {
        if (RemoveFrom(Buckets[HashOf(item) % static_cast<unsigned int>(Dimension)], item) ||
            RemoveFrom(Held(), item))
            return item;
        return nullptr;
    }

    void* RemovePosition(int b, int slot)
    {
        if (b < 0 || b > Dimension)
            return nullptr;
        Bucket& bucket = Buckets[b];
        if (slot < 1 || slot > bucket.Count)
            return nullptr;
        if (bucket.Count == 1)
        {
            void* item = bucket.Entry;
            Empty(bucket, 0);
            return item;
        }
        void* item = bucket.Items()[slot - 1];
        if (!item)
            return nullptr;
        // The map can give up only the first slot of an item; a later one
        // (the same item inserted twice) costs the map.
        QelPointerSlots* map = MapOf(bucket);
        if (map && map->First(item) == slot - 1)
            map->TakeFirst(item);
        else
            DropMap(bucket);
        Empty(bucket, slot - 1);
        return item;
    }

    void RemoveAll()
    {
        DropMaps();
        for (int b = 0; b <= Dimension; ++b)
        {
            if (Buckets[b].Count >= 2)
                std::free(Buckets[b].Entry);
            Buckets[b] = Bucket();
        }
        Size = 0;
        Unused = Dimension;
    }

    // The first item with the key of probe in bucket from slot index from
    // on, with its index; null when none.
    void* Find(const void* probe, unsigned int hash, const Bucket& bucket, int from, int& index) const
    {
        if (bucket.Count == 1)
        {
            if (from > 0 || bucket.Room != hash || Compare(probe, bucket.Entry) != 0)
                return nullptr;
            index = 0;
            return bucket.Entry;
        }
        if (bucket.Count == 0)
            return nullptr;
        const unsigned int* hashes = bucket.Hashes();
        void* const* items = bucket.Items();
        for (int i = from; i < bucket.Count; ++i)
            if (hashes[i] == hash && items[i] && Compare(probe, items[i]) == 0)
            {
                index = i;
                return items[i];
            }
        return nullptr;
    }
    // The same, among the items held back.
    void* FindHeld(const void* probe, unsigned int hash, int& bucket, int& slot) const
    {
        int index = 0;
        void* found = Find(probe, hash, Held(), 0, index);
        if (found)
        {
            bucket = Dimension;
            slot = index + 1;
        }
        return found;
    }
};

QelHashTableMultiple::QelHashTableMultiple(HashFunction hash, CompareFunction compare, int size)
    : _impl(new (std::nothrow) Impl(hash, compare))
{
    if (size <= 5)
        size = 29;
    for (int dimension = QelHashCodeCollec::UpToNiceModulo(size); _impl;
         dimension = QelHashCodeCollec::UpToNiceModulo(dimension / 2))
    {
        if (Bucket* buckets = Impl::MakeBuckets(dimension))
        {
            _impl->Adopt(buckets, dimension, dimension);
            return;
        }
        if (dimension <= 2)
            break;
    }
    delete _impl;
    _impl = nullptr;
}

QelHashTableMultiple::QelHashTableMultiple(const QelHashTableMultiple& other)
    : QelHashCodeCollec(), _impl(other._impl ? new (std::nothrow) Impl(other._impl->HashOf, other._impl->Compare) : nullptr)
{
    int unused = 0;
    Bucket* buckets = _impl ? Impl::FileAll(*other._impl, other._impl->Dimension, unused) : nullptr;
    if (!buckets)
    {
        delete _impl;
        _impl = nullptr;
        return;
    }
    _impl->Adopt(buckets, other._impl->Dimension, unused);
    _impl->Size = other._impl->Size;
    _impl->Growing = other._impl->Growing;
}

QelHashTableMultiple& QelHashTableMultiple::operator=(const QelHashTableMultiple& other)
{
    if (this == &other || !_impl)
        return *this;
    if (!other._impl || other._impl->Size == 0)
    {
        _impl->RemoveAll();
        return *this;
    }
    int unused = 0;
    if (Bucket* buckets = Impl::FileAll(*other._impl, _impl->Dimension, unused))
    {
        _impl->Adopt(buckets, _impl->Dimension, unused);
        _impl->Size = other._impl->Size;
    }
    return *this;
}

QelHashTableMultiple::~QelHashTableMultiple()
{
    delete _impl;
}

int QelHashTableMultiple::Insert(void* item)
{
    if (!item || !_impl)
        return 0;
    return _impl->Insert(item);
}

void* QelHashTableMultiple::LocatePosition(void* item, int& bucket, int& slot) const
{
    if (!item)
    {
        bucket = 0;
        slot = 0;
        return NextItem(bucket, slot);
    }
    if (!_impl)
        return nullptr;
    const unsigned int hash = _impl->HashOf(item);
    bucket = static_cast<int>(hash % static_cast<unsigned int>(_impl->Dimension));
    const Bucket& at = _impl->Buckets[bucket];
    int index = 0;
    if (void* found = _impl->Find(item, hash, at, 0, index))
    {
        slot = index + 1;
        return found;
    }
    if (void* found = _impl->FindHeld(item, hash, bucket, slot))
        return found;
    if (at.Count)
        slot = at.Count + 1;
    ++bucket;
    return nullptr;
}

void* QelHashTableMultiple::NextPosition(void* item, int& bucket, int& slot) const
{
    if (!item || !_impl || bucket < 0 || bucket > _impl->Dimension)
        return nullptr;
    const Bucket& at = _impl->Buckets[bucket];
    const unsigned int hash = _impl->HashOf(item);
    int index = 0;
    if (at.Count == 1)
        slot = 2;
    else if (void* found = _impl->Find(item, hash, at, slot < 0 ? 0 : slot, index))
    {
        slot = index + 1;
        return found;
    }
    // The items held back come after those of every bucket.
    return bucket < _impl->Dimension ? _impl->FindHeld(item, hash, bucket, slot) : nullptr;
}

void* QelHashTableMultiple::NextItem(int& bucket, int& slot) const
{
    if (!_impl)
        return nullptr;
    if (bucket < 0)
    {
        bucket = 0;
        slot = 0;
    }
    // The items held back are the bucket after the last.
    for (; bucket <= _impl->Dimension; ++bucket, slot = 0)
    {
        const Bucket& at = _impl->Buckets[bucket];
        if (slot < 0)
            slot = 0;
        if (at.Count == 1)
        {
            if (slot == 0)
            {
                slot = 1;
                return at.Entry;
            }
        }
        else if (at.Count >= 2)
        {
            void* const* items = at.Items();
            for (; slot < at.Count; ++slot)
                if (items[slot])
                    return items[slot++];
        }
    }
    return nullptr;
}

void* QelHashTableMultiple::Retrieve(int bucket, int slot) const
{
    if (!_impl || bucket < 0 || bucket > _impl->Dimension)
        return nullptr;
    const Bucket& at = _impl->Buckets[bucket];
    if (at.Count == 1)
        return slot == 1 ? at.Entry : nullptr;
    if (slot < 1 || slot > at.Count)
        return nullptr;
    return at.Items()[slot - 1];
}

void* QelHashTableMultiple::Remove(void* item)
{
    if (!item || !_impl)
        return nullptr;
    return _impl->Remove(item);
}

void* QelHashTableMultiple::RemovePosition(int bucket, int slot)
{
    return _impl ? _impl->RemovePosition(bucket, slot) : nullptr;
}

void QelHashTableMultiple::RemoveAll()
{
    if (_impl)
        _impl->RemoveAll();
}

void QelHashTableMultiple::SetGrowing(int growing)
{
    if (!_impl)
        return;
    _impl->Growing = growing ? 1 : 0;
    _impl->GrowFrom = _growthLimit(_impl->Dimension);
    if (!_impl->Growing)
        _impl->Settle();
    while (_impl->Growing && _impl->Size > _impl->GrowFrom)
        _impl->Grow();
}

void QelHashTableMultiple::Settle()
{
    if (_impl)
        _impl->Settle();
}

int QelHashTableMultiple::IsGrowing() const
{
    return _impl ? _impl->Growing : 0;
}

int QelHashTableMultiple::Size() const
{
    return _impl ? _impl->Size : 0;
}

int QelHashTableMultiple::Dimension() const
{
    return _impl ? _impl->Dimension : 0;
}

int QelHashTableMultiple::Unused() const
{
    return _impl ? _impl->Unused : 0;
}

int QelHashTableMultiple::Collisions() const
{
    return _impl ? _impl->Size - (_impl->Dimension - _impl->Unused) : 0;
}

void QelHashTableMultiple::PrintStats() const
{
    const int dimension = Dimension();
    const int unused = Unused();
    const int size = Size();
    // A table without buckets has nothing unused: 0 %, not a division by zero.
    const double unusedShare = dimension ? 100.0 * unused / dimension : 0.0;
    std::printf("( dimensionned to %d  buckets with %d unused ==> %f %%\n", dimension, unused, unusedShare);
    std::printf("( containing %d items with %d in collision", size, Collisions());
    if (size != 0)
        std::printf(" ==> %f%%)\n", 100.0 * Collisions() / size);
    else
        std::printf(")\n");
    std::fflush(stdout);
}
