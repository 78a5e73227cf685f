#ifndef QEL_POINTER_SLOTS_H
#define QEL_POINTER_SLOTS_H

#include <cstddef>
#include <cstdint>

// Where the pointers of an array sit: for each pointer its first slot, and for
// each slot the next slot that holds the same pointer, so that the slots of
// one pointer are found first to last, and its first one taken, in O(1)
// each, however long the array. The array itself (a list of users, a hash
// bucket, a metric's values) belongs to its owner, which tells the map of
// every slot it fills and every first slot it empties; slots are the
// owner's 0-based indices.
//
// A map that cannot have memory fails the call that needed it (false); its
// owner then drops it and searches its array instead. Not thread-safe (it
// belongs to one owner, used from one thread at a time).
class QelPointerSlots
{
public:
    QelPointerSlots();
    ~QelPointerSlots();
    QelPointerSlots(const QelPointerSlots&) = delete;
    QelPointerSlots& operator=(const QelPointerSlots&) = delete;

    // Empties the map and makes room for about pointers pointers and
    // slots slots; false without memory (the map is then empty).
    bool Reset(int pointers, int slots);
    // Files slot (above every slot filed for pointer so far) as pointer's
    // last; false without memory (the map unchanged).
    bool Add(const void* pointer, int slot)
    {
        if (slot < 0 || (slot >= _nextRoom && !_growNext(slot)) || (2 * (_used + 1) > _room && !_rehash()))
            return false;
        Key* key = _find(pointer);
        if (!key->Pointer)
        {
            key->Pointer = pointer;
            key->First = -1;
            ++_used;
        }
        _next[slot] = -1;
        if (key->First < 0)
            key->First = slot;
        else
            _next[key->Last] = slot;
        key->Last = slot;
        return true;
    }
    // The first slot of pointer, or -1.
    int First(const void* pointer) const
    {
        const Key* key = _keys ? _find(pointer) : nullptr;
        return key && key->Pointer ? key->First : -1;
    }
    // The slot after slot that holds the same pointer, or -1.
    int Next(int slot) const { return _next[slot]; }
    // Takes pointer's first slot out of the map and answers it, or -1.
    int TakeFirst(const void* pointer)
    {
        Key* key = _keys ? _find(pointer) : nullptr;
        if (!key || !key->Pointer || key->First < 0)
            return -1;
        const int slot = key->First;
        key->First = _next[slot];
        return slot;
    }
    // Takes every slot of pointer out of the map and answers the first of
    // them, or -1; the others follow it with Next until the map changes.
    int TakeAll(const void* pointer)
    {
        Key* key = _keys ? _find(pointer) : nullptr;
        if (!key || !key->Pointer)
            return -1;
        const int slot = key->First;
        key->First = -1;
        return slot;
    }

private:
    struct Key
    {
        const void* Pointer; // null: a free key
        int First;           // -1 once its slots are all taken
        int Last;
    };

    // Linear probing from a slot of the mixed address (objects from one
    // allocator differ mostly in a few middle bits).
    Key* _find(const void* pointer) const
    {
        std::uint64_t bits = reinterpret_cast<std::uintptr_t>(pointer);
        bits ^= bits >> 29;
        bits *= 0x9E3779B97F4A7C15ull;
        const std::size_t mask = static_cast<std::size_t>(_room - 1);
        for (std::size_t i = static_cast<std::size_t>(bits >> 32) & mask;; i = (i + 1) & mask)
            if (_keys[i].Pointer == pointer || !_keys[i].Pointer)
                return &_keys[i];
    }
    // The keys again, without the emptied ones, in room for one more.
    bool _rehash();
    // Room for slot, doubling; room for exactly room slots.
    bool _growNext(int slot);
    bool _resizeNext(int room);

    Key* _keys;
    int _room; // a power of two, 0 without keys
    int _used; // keys taken, emptied ones included
    int* _next;
    int _nextRoom;
};

#endif
