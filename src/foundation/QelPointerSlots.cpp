#include "QelPointerSlots.h"

#include <climits>
#include <cstdlib>

// Open addressing over keys of (pointer, first slot, last slot), at most half
// full; the chains run through one int per slot. A pointer whose slots are
// all taken keeps its key (First -1) until the keys are rehashed, so that
// taking a slot never moves another key.

namespace
{
constexpr int cLeastRoom = 64;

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
    if (_keys && (slots <= _nextRoom || _resizeNext(slots)))
        return true;
    std::free(_keys);
    _keys = nullptr;
    _room = 0;
    return false;
}

bool QelPointerSlots::_growNext(int slot)
{
    int room = _nextRoom ? _nextRoom : cLeastRoom;
    while (room <= slot)
        room = room > INT_MAX / 2 ? INT_MAX : 2 * room;
    return _resizeNext(room);
}

bool QelPointerSlots::_resizeNext(int room)
{
    void* resized = std::realloc(_next, sizeof(int) * static_cast<std::size_t>(room));
    if (!resized)
        return false;
    _next = static_cast<int*>(resized);
    _nextRoom = room;
    return true;
}

bool QelPointerSlots::_rehash()
{
    if (!_keys)
        return false;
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
