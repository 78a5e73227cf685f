#include "QelPointerSlots.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

// Open addressing with linear probing over keys of (pointer, first slot,
// last slot), at most half full; the chains run through one int per slot.
// A pointer whose slots are all taken keeps its key (First -1) until the
// keys are rehashed, so that taking a slot never moves another key.

namespace
{
constexpr int cLeastRoom = 64;

// The bits of an address are mixed first: objects from one allocator
// differ mostly in a few middle bits.
inline std::size_t _slotOf(const void* pointer, int room)
{
    std::uint64_t bits = reinterpret_cast<std::uintptr_t>(pointer);
    bits ^= bits >> 29;
    bits *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(bits >> 32) & static_cast<std::size_t>(room - 1);
}

int _roomFor(int pointers)
{
    int room = cLeastRoom;
    while (room < 2 * pointers + 2 && room <= INT_MAX / 4)
        room *= 2;
    return room;
}
} // namespace

QelPointerSlots::QelPointerSlots() : _keys(nullptr), _room(0), _used(0), _next(nullptr), _nextRoom(0)
{
}

QelPointerSlots::~QelPointerSlots()
{
    std::free(_keys);
    std::free(_next);
}

bool QelPointerSlots::Reset(int pointers, int slots)
{
    std::free(_keys);
    _room = _roomFor(pointers);
    _keys = static_cast<Key*>(std::calloc(static_cast<std::size_t>(_room), sizeof(Key)));
    _used = 0;
    if (slots > _nextRoom)
    {
        std::free(_next);
        _next = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(slots)));
        _nextRoom = _next ? slots : 0;
    }
    if (_keys && (_next || slots <= 0))
        return true;
    std::free(_keys);
    _keys = nullptr;
    _room = 0;
    return false;
}

QelPointerSlots::Key* QelPointerSlots::_find(const void* pointer) const
{
    const std::size_t mask = static_cast<std::size_t>(_room - 1);
    for (std::size_t i = _slotOf(pointer, _room);; i = (i + 1) & mask)
        if (_keys[i].Pointer == pointer || !_keys[i].Pointer)
            return &_keys[i];
}

bool QelPointerSlots::_rehash()
{
    int live = 0;
    for (int i = 0; i < _room; ++i)
        live += _keys[i].Pointer && _keys[i].First >= 0;
    const int room = _roomFor(live + 1);
    Key* keys = static_cast<Key*>(std::calloc(static_cast<std::size_t>(room), sizeof(Key)));
    if (!keys)
        return false;
    Key* old = _keys;
    const int oldRoom = _room;
    _keys = keys;
    _room = room;
    _used = 0;
    for (int i = 0; i < oldRoom; ++i)
        if (old[i].Pointer && old[i].First >= 0)
        {
            *_find(old[i].Pointer) = old[i];
            ++_used;
        }
    std::free(old);
    return true;
}

bool QelPointerSlots::Add(const void* pointer, int slot)
{
    if (!_keys || slot < 0)
        return false;
    if (slot >= _nextRoom)
    {
        int room = _nextRoom ? _nextRoom : cLeastRoom;
        while (room <= slot)
            room = room > INT_MAX / 2 ? INT_MAX : 2 * room;
        void* grown = std::realloc(_next, sizeof(int) * static_cast<std::size_t>(room));
        if (!grown)
            return false;
        _next = static_cast<int*>(grown);
        _nextRoom = room;
    }
    if (2 * (_used + 1) > _room && !_rehash())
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

int QelPointerSlots::First(const void* pointer) const
{
    if (!_keys)
        return -1;
    const Key* key = _find(pointer);
    return key->Pointer ? key->First : -1;
}

int QelPointerSlots::TakeFirst(const void* pointer)
{
    if (!_keys)
        return -1;
    Key* key = _find(pointer);
    if (!key->Pointer || key->First < 0)
        return -1;
    const int slot = key->First;
    key->First = _next[slot];
    return slot;
}

void QelPointerSlots::Forget(const void* pointer)
{
    if (!_keys)
        return;
    Key* key = _find(pointer);
    if (key->Pointer)
        key->First = -1;
}
