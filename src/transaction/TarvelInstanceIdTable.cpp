#include "TarvelInstanceIdTable.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// An id gets a slot while it stays below twice the number of holders plus
// this many (so that one far id in a crafted report cannot make the table
// allocate gigabytes); a farther id goes to the records.
constexpr unsigned int cDenseIds = 65536;
// Largest slot array, in slots.
constexpr unsigned int cMostSlots = 1u << 30;

unsigned int HashRecord(const void* record)
{
    if (!record)
        return 0;
    return static_cast<unsigned int>(static_cast<const TarvelInstanceIdTable::Record*>(record)->Id);
}

// A probe with a node finds that node's own record; one without finds the
// first record of the id.
int CompareRecords(const void* a, const void* b)
{
    if (!a || !b)
        return 1;
    const TarvelInstanceIdTable::Record* x = static_cast<const TarvelInstanceIdTable::Record*>(a);
    const TarvelInstanceIdTable::Record* y = static_cast<const TarvelInstanceIdTable::Record*>(b);
    if (x->Id != y->Id)
        return 1;
    if (x->Node && y->Node && x->Node != y->Node)
        return 1;
    return 0;
}

// Buckets the record table starts with (it grows with its items).
constexpr int cRecordBuckets = 2003;
} // namespace

TarvelInstanceIdTable::TarvelInstanceIdTable()
    : _slots(nullptr), _capacity(0), _cleared(0), _held(0), _inRecords(0),
      _records(new (std::nothrow) QelHashTable(cRecordBuckets, HashRecord, CompareRecords))
{
}

TarvelInstanceIdTable::~TarvelInstanceIdTable()
{
    if (_records)
    {
        int bucket = 1, slot = 0;
        while (void* record = _records->Next(bucket, slot))
            delete static_cast<Record*>(record);
        delete _records;
    }
    std::free(_slots);
}

int TarvelInstanceIdTable::_reachSlot(int id)
{
    const unsigned int index = static_cast<unsigned int>(id);
    if (index >= cMostSlots)
        return 0;
    if (index >= _capacity)
    {
        if (index / 2 > _held + cDenseIds)
            return 0;
        unsigned int wanted = _capacity < 1024 ? 1024 : _capacity;
        while (wanted <= index)
            wanted *= 2;
        if (wanted > cMostSlots)
            wanted = cMostSlots;
        void* grown = std::realloc(_slots, sizeof(TarvelBasicNode*) * wanted);
        if (!grown)
            return 0;
        _slots = static_cast<TarvelBasicNode**>(grown);
        _capacity = wanted;
    }
    if (index >= _cleared)
    {
        // Only the slots reached are cleared: the pages of the rest stay
        // untouched until ids get there.
        std::memset(_slots + _cleared, 0, sizeof(TarvelBasicNode*) * (index + 1 - _cleared));
        _cleared = index + 1;
    }
    return 1;
}

int TarvelInstanceIdTable::Insert(int id, TarvelBasicNode* node)
{
    if (!_records)
        return 0;
    // Negative ids (never handed out) only ever go to the records.
    const unsigned int index = static_cast<unsigned int>(id);
    const int slotFree = id >= 0 && (index >= _cleared || !_slots[index]);
    Record probe = {id, nullptr};
    // A holder in the records came first: a later one must follow it.
    if (slotFree && (_inRecords == 0 || !_records->Locate(&probe)) && _reachSlot(id))
    {
        _slots[index] = node;
        ++_held;
        return 1;
    }
    Record* record = new (std::nothrow) Record;
    if (!record)
        return 0;
    record->Id = id;
    record->Node = node;
    if (!_records->Insert(record))
    {
        delete record;
        return 0;
    }
    ++_inRecords;
    ++_held;
    return 1;
}

TarvelBasicNode** TarvelInstanceIdTable::Find(int id)
{
    if (!_records)
        return nullptr;
    const unsigned int index = static_cast<unsigned int>(id);
    if (id >= 0 && index < _cleared && _slots[index])
        return &_slots[index];
    if (_inRecords == 0)
        return nullptr;
    Record probe = {id, nullptr};
    Record* record = static_cast<Record*>(_records->Locate(&probe));
    return record ? &record->Node : nullptr;
}

int TarvelInstanceIdTable::Remove(int id, TarvelBasicNode* node)
{
    if (!_records || !node)
        return 0;
    const unsigned int index = static_cast<unsigned int>(id);
    if (id >= 0 && index < _cleared && _slots[index] == node)
    {
        _slots[index] = nullptr;
        --_held;
        return 1;
    }
    if (_inRecords == 0)
        return 0;
    Record probe = {id, node};
    int bucket = 0, slot = 0;
    Record* record = static_cast<Record*>(_records->LocatePosition(&probe, bucket, slot));
    if (!record || record->Node != node)
        return 0;
    _records->RemovePosition(bucket, slot);
    delete record;
    --_inRecords;
    --_held;
    return 1;
}
