#ifndef QEL_POINTER_SLOTS_H
#define QEL_POINTER_SLOTS_H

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
    bool Add(const void* pointer, int slot);
    // The first slot of pointer, or -1.
    int First(const void* pointer) const;
    // The slot after slot that holds the same pointer, or -1.
    int Next(int slot) const { return _next[slot]; }
    // Takes pointer's first slot out of the map and answers it, or -1.
    int TakeFirst(const void* pointer);
    // Takes every slot of pointer out of the map.
    void Forget(const void* pointer);

private:
    struct Key
    {
        const void* Pointer; // null: a free key
        int First;           // -1 once its slots are all taken
        int Last;
    };

    Key* _find(const void* pointer) const;
    // The keys again, without the emptied ones, in room for one more.
    bool _rehash();

    Key* _keys;
    int _room; // a power of two
    int _used; // keys taken, emptied ones included
    int* _next;
    int _nextRoom;
};

#endif
