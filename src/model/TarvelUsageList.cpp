/*
 * Keeps node pointers in one growing array in which a null slot is a hole: _count is the extent in
 * use, holes included, and _live the number of real entries. Append writes at the end, Remove
 * closes the gap or leaves a hole, and At squeezes holes out first so that a position maps
 * straight to a slot. The position index is built by the first removal from a long list, and
 * dropped whenever it cannot be kept in step with the array.
 */
#include "TarvelUsageList.h"

#include "QelPointerSlots.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Lists up to this many entries remove by search and shift.
constexpr int cIndexFrom = 32;
constexpr int cFirstRoom = 4;
} // namespace

TarvelUsageList::TarvelUsageList() : _entries(nullptr), _count(0), _room(0), _live(0), _index(nullptr)
{
}

TarvelUsageList::~TarvelUsageList()
{
    _dropIndex();
    std::free(_entries);
}

void TarvelUsageList::_dropIndex()
{
    delete _index;
    _index = nullptr;
}

bool TarvelUsageList::_buildIndex()
{
    if (!_index)
        _index = new (std::nothrow) QelPointerSlots();
    bool made = _index && _index->Reset(_live, _count);
    // Added from front to back, so that the first entry of a user is the one TakeFirst hands out.
    for (int i = 0; made && i < _count; ++i)
        made = !_entries[i] || _index->Add(_entries[i], i);
    if (!made)
        _dropIndex();
    return made;
}

bool TarvelUsageList::Append(TarvelNode* user)
{
    if (!user)
        return false;
    if (_count == _room)
    {
        if (_room == INT_MAX)
            return false;
        // The room goes 4, 8, 16 and so on. Doubling in long long keeps 2 * 1073741824 from
        // overflowing before it is cut to INT_MAX.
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
    // An index that cannot take the entry goes.
    if (_index && !_index->Add(user, _count - 1))
        _dropIndex();
    return true;
}

bool TarvelUsageList::Remove(const TarvelNode* user)
{
    if (!user || !_live)
        return false;
    if (!_index && _count > cIndexFrom)
        _buildIndex();
    if (!_index)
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
            // With 33 slots, the 17th hole leaves 16 entries, and 32 < 33 starts the squeeze.
            if (2 * _live < _count)
                _compact();
            return true;
        }
        return false;
    }
    const int position = _index->TakeFirst(user);
    if (position < 0)
        return false;
    _entries[position] = nullptr;
    --_live;
    // Holes at the end are simply given back.
    while (_count > 0 && !_entries[_count - 1])
        --_count;
    if (2 * _live < _count)
        _compact();
    return true;
}

void TarvelUsageList::_compact() const
{
    int kept = 0;
    for (int i = 0; i < _count; ++i)
        if (_entries[i])
            _entries[kept++] = _entries[i];
    _count = kept;
    // Squeezing changed the positions, so the old index is useless: it is filled again, or dropped
    // once shifting is cheap enough.
    if (_index)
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
    if (index < 1 || index > _live)
        return nullptr;
    // This moves entries, so slot numbers taken before the call no longer hold.
    if (_live != _count)
        _compact();
    return _entries[index - 1];
}
