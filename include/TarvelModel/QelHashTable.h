#ifndef QEL_HASH_TABLE_H
#define QEL_HASH_TABLE_H

#include <TarvelModel/QelHashCodeCollec.h>
#include <TarvelModel/TarvelExport.h>

/// Hash table of untyped items keyed by a caller's hash and compare functions.
/// The table grows as needed, so insert, locate and remove keep a constant
/// average cost; the bucket count given is only its starting size. Items equal
/// to one already held may be inserted again: lookups find the first one
/// inserted. The table never owns its items.
///
/// A position (bucket, slot) is an opaque cursor. Next walks every item in the
/// order of insertion, starting from (1, 0); the walk stays valid when the item
/// just returned is removed (by Remove or RemovePosition at that cursor) before
/// the next call. Inserting during a walk is allowed: new items come last.
class TARVEL_EXPORT QelHashTable : public QelHashCodeCollec
{
public:
    /// An empty table starting with buckets buckets, keyed by hash and compare.
    QelHashTable(int buckets, HashFunction hash, CompareFunction compare);
    ~QelHashTable() override;
    QelHashTable(const QelHashTable&) = delete;
    QelHashTable& operator=(const QelHashTable&) = delete;

    /// 1 when inserted; 0 for a null item or when memory cannot be had.
    int Insert(void* item);
    /// The first held item equal to item, or null.
    void* Locate(const void* item) const;
    /// As Locate, and sets the position to that item (untouched when absent).
    void* LocatePosition(const void* item, int& bucket, int& slot) const;
    /// The next item after the position in insertion order, or null at the end
    /// (a negative bucket starts again from the beginning).
    void* Next(int& bucket, int& slot) const;
    /// Removes the first held item equal to item; answers it, or null.
    void* Remove(const void* item);
    /// Removes the item at the position (as set by Next or LocatePosition);
    /// answers it, or null when that position holds nothing.
    void* RemovePosition(int bucket, int slot);
    /// Removes every item (the items themselves are untouched).
    void RemoveAll();
    /// The number of items held, each of equal items counted.
    int Size() const;

private:
    struct Impl;
    Impl* _impl;   ///< null when memory could not be had: the table holds nothing
};

#endif
