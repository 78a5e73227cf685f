#ifndef TARVEL_INSTANCE_ID_TABLE_H
#define TARVEL_INSTANCE_ID_TABLE_H

#include <TarvelModel/QelHashTable.h>

class TarvelBasicNode;

// The instance-id table of a transaction: which node holds which id.
//
// The ids of one tree are nearly dense (handed out by one counter, or read
// back from a report written from such a tree), so the first holder of an id
// sits in a slot of an array indexed by the id: no record, no hashing, and
// neighbouring ids in neighbouring memory. Every other holder (a second node
// with an id already held, an id far beyond the ids held) goes to a hash
// table of records in insertion order.
//
// Invariant: a filled slot holds the earliest inserted holder of its id that
// is still in the table; every other holder of that id is in the records, in
// insertion order. An empty slot means that all holders of the id (if any)
// are in the records. Lookups therefore always answer the earliest holder.
//
// Memory is had without throwing; a table that cannot get it answers as if
// the entry could not be stored.
class TarvelInstanceIdTable
{
public:
    struct Record
    {
        int Id;
        TarvelBasicNode* Node;
    };

    TarvelInstanceIdTable();
    // Frees the records and the slots (never the nodes).
    ~TarvelInstanceIdTable();
    TarvelInstanceIdTable(const TarvelInstanceIdTable&) = delete;
    TarvelInstanceIdTable& operator=(const TarvelInstanceIdTable&) = delete;

    // 1 when the table could be set up (its records' table allocated).
    int IsUsable() const { return _records != nullptr; }

    // Adds node as a holder of id (after those held before). 1 when stored,
    // 0 when memory cannot be had.
    int Insert(int id, TarvelBasicNode* node);
    // The place that names the earliest holder of id, or null when none:
    // writing through it makes another node that holder.
    TarvelBasicNode** Find(int id);
    // Drops the entry of node under id: 1 when dropped, 0 when node does
    // not hold id.
    int Remove(int id, TarvelBasicNode* node);

private:
    // Makes slot id usable (grown and cleared up to it). 0 when the id lies
    // too far beyond the ids held, or memory cannot be had.
    int _reachSlot(int id);

    TarvelBasicNode** _slots;
    // Slots allocated, and the first slot not cleared yet (slots from there
    // on are empty without having been written).
    unsigned int _capacity;
    unsigned int _cleared;
    // Holders of the slots and of the records, and of the records alone.
    unsigned int _held;
    unsigned int _inRecords;
    QelHashTable* _records;
};

#endif
