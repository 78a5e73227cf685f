#ifndef TARVEL_USAGE_LIST_H
#define TARVEL_USAGE_LIST_H

#include <cstddef>

class QelPointerSlots;
class TarvelNode;

// The users of a node (the nodes holding a link to it), in the order they
// were added, one entry per link: a user added twice has two entries.
//
// Users are notified in that order, and the order reaches transaction
// records and so the journal, so a removal must keep it. A removal takes
// the first entry of its user. In a short list it shifts the entries that
// follow; in a long one it leaves a hole, found through an index of the
// users (each user's entries chained first to last), and the holes are
// squeezed out once they outnumber the entries, so a removal costs O(1)
// amortised however long the list. Without memory for the index a long list
// falls back to the search of a short one (slower, same answers).
// Not thread-safe (one tree is used from one thread at a time).
class TarvelUsageList
{
public:
    TarvelUsageList();
    ~TarvelUsageList();
    TarvelUsageList(const TarvelUsageList&) = delete;
    TarvelUsageList& operator=(const TarvelUsageList&) = delete;

    // Adds an entry of user (not null) at the end: false without memory
    // (the list unchanged).
    bool Append(TarvelNode* user);
    // Removes the first entry of user: false when it has none.
    bool Remove(const TarvelNode* user);
    // The number of entries, holes not counted.
    int Size() const { return _live; }
    // The entry at index (from 1, holes not counted), or null.
    TarvelNode* At(int index) const;

    // Entries with holes: a walk over 0 .. Extent() - 1 skipping null meets
    // the entries in order, as At does, without squeezing the holes out.
    int Extent() const { return _count; }
    TarvelNode* Slot(int i) const { return _entries[i]; }

private:
    // Makes the index of the entries of a long list; false (and no index)
    // without memory.
    bool _buildIndex();
    void _dropIndex();
    // Squeezes the holes out (the index is made again).
    void _compact() const;

    mutable TarvelNode** _entries;
    mutable int _count;
    int _room;
    int _live;
    // Where each user's entries are, only in long lists that had a removal.
    mutable QelPointerSlots* _index;
};

#endif
