/*
 * Keeps an ordered array of user pointers in which long lists may hold null holes, with a hash
 * index beside it that finds a user's first entry. Append fills the end of the array, Remove
 * shifts entries or leaves a hole, and _compact closes the holes and renews or drops the index.
 * The array and the index share positions, so whatever moves entries must rebuild the index or do
 * without it.
 */
#include "TarvelUsageList.h"

#include "QelPointerHash.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// Lists up to this many entries remove by search and shift.
constexpr int cIndexFrom = 32;
constexpr int cFirstRoom = 4;
} // namespace

TarvelUsageList::TarvelUsageList()
    : _entries(nullptr), _count(0), _room(0), _live(0), _slots(nullptr), _next(nullptr), _slotRoom(0), _slotsUsed(0),
      _nextRoom(0)
{
}

TarvelUsageList::~TarvelUsageList()
{
    _dropIndex();
    std::free(_entries);
}

void TarvelUsageList::_dropIndex()
{
    std::free(_slots);
    std::free(_next);
    _slots = nullptr;
    _next = nullptr;
    _slotRoom = 0;
    _slotsUsed = 0;
    _nextRoom = 0;
}

// Linear probing: returns the slot of user, or the empty slot where it would go. The loop ends
// because _indexEntry keeps at least half the slots empty.
TarvelUsageList::IndexSlot* TarvelUsageList::_find(const TarvelNode* user) const
{
    std::size_t i = QelPointerSlot(user, _slotRoom);
    const std::size_t mask = static_cast<std::size_t>(_slotRoom - 1);
    for (;;)
    {
        IndexSlot& slot = _slots[i];
        if (slot.User == user || !slot.User)
            return &slot;
        i = (i + 1) & mask;
    }
}

bool TarvelUsageList::_indexEntry(int position)
{
    if (position >= _nextRoom)
    {
        int room = _nextRoom ? _nextRoom : cIndexFrom;
        while (room <= position)
            room = room > INT_MAX / 2 ? INT_MAX : room * 2;
        void* grown = std::realloc(_next, sizeof(int) * static_cast<std::size_t>(room));
        if (!grown)
            return false;
        _next = static_cast<int*>(grown);
        _nextRoom = room;
    }
    // With 256 slots, the 128th user still fits (2 * 128 = 256) and the 129th is refused.
    if (2 * (_slotsUsed + 1) > _slotRoom)
        return false; // the caller makes the index again, larger
    const TarvelNode* user = _entries[position];
    IndexSlot* slot = _find(user);
    // A position given back by Remove can be used again, so its old link must be cleared before
    // the entry joins a chain.
    _next[position] = -1;
    if (!slot->User)
    {
        slot->User = user;
        slot->First = -1;
        ++_slotsUsed;
    }
    if (slot->First < 0)
        slot->First = position;
    else
        _next[slot->Last] = position;
    slot->Last = position;
    return true;
}

bool TarvelUsageList::_buildIndex()
{
    std::free(_slots);
    _slots = nullptr;
    _slotsUsed = 0;
    int room = 64;
    // Starts at most a quarter full: 33 live entries need 132 slots, so room goes from 64 to 128
    // to 256.
    while (room < 4 * _live && room <= INT_MAX / 4)
        room *= 2;
    _slots = static_cast<IndexSlot*>(std::calloc(static_cast<std::size_t>(room), sizeof(IndexSlot)));
    if (!_slots)
    {
        _dropIndex();
        return false;
    }
    _slotRoom = room;
    for (int i = 0; i < _count; ++i)
        if (_entries[i] && !_indexEntry(i))
        {
            _dropIndex();
            return false;
        }
    return true;
}

bool TarvelUsageList::Append(TarvelNode* user)
{
    if (!user)
        return false;
    // Room grows 4, 8, 16 and so on. The members change only once realloc has succeeded, so a
    // failure leaves the list as it was.
    if (_count == _room)
    {
        if (_room == INT_MAX)
            return false;
        long long wanted = _room ? 2LL * _room : cFirstRoom;
        if (wanted > INT_MAX)
            wanted = INT_MAX;
        void* grown = std::realloc(_entries, sizeof(TarvelNode*) * static_cast<std::size_t>(wanted));
        if (!grown)
            return false;
        _entries = static_cast<TarvelNode**>(grown);
        _room = static_cast<int>(wanted);
    }
    _entries[_count++] = user;
    ++_live;
    // An index that cannot take the entry is made again, larger, or goes.
    if (_slots && !_indexEntry(_count - 1))
        _buildIndex();
    return true;
}

bool TarvelUsageList::Remove(const TarvelNode* user)
{
    if (!user || !_live)
        return false;
    // The index is first built here, so a list that is only appended to never pays for one.
    if (!_slots && _count > cIndexFrom)
        _buildIndex();
    if (!_slots)
    {
        // Short list (or no memory for an index): search, then shift the
        // entries behind, or leave a hole in a long list.
        for (int i = 0; i < _count; ++i)
        {
            if (_entries[i] != user)
                continue;
            if (_count <= cIndexFrom)
            {
                std::memmove(_entries + i, _entries + i + 1, sizeof(TarvelNode*) * static_cast<std::size_t>(_count - i - 1));
                --_count;
                --_live;
                return true;
            }
            _entries[i] = nullptr;
            --_live;
            // Compacting moves entries under this loop, which is harmless only because the method
            // returns right after. With 40 positions it happens when 19 entries are left, not at
            // 20.
            if (2 * _live < _count)
                _compact();
            return true;
        }
        return false;
    }
    IndexSlot* slot = _find(user);
    if (!slot->User || slot->First < 0)
        return false;
    const int position = slot->First;
    // When this was the user's last entry, First becomes -1 but the slot keeps its User: emptying
    // it would cut the probe path to users stored behind it.
    slot->First = _next[position];
    _entries[position] = nullptr;
    --_live;
    if (position == _count - 1)
    {
        // Holes at the end are simply given back.
        while (_count > 0 && !_entries[_count - 1])
            --_count;
    }
    if (2 * _live < _count)
        _compact();
    return true;
}

// Const because the entries and their order stay the same to a caller of At. Positions seen
// through Slot do change, so a walk over Extent must not be mixed with calls that compact.
void TarvelUsageList::_compact() const
{
    int kept = 0;
    for (int i = 0; i < _count; ++i)
        if (_entries[i])
            _entries[kept++] = _entries[i];
    _count = kept;
    if (_slots)
    {
        TarvelUsageList* self = const_cast<TarvelUsageList*>(this);
        if (_live > cIndexFrom)
            self->_buildIndex();
        else
            self->_dropIndex();
    }
}

TarvelNode* TarvelUsageList::At(int index) const
{
    // With no holes left, the entry numbered index sits at index - 1.
    if (index < 1 || index > _live)
        return nullptr;
    if (_live != _count)
        _compact();
    return _entries[index - 1];
}
