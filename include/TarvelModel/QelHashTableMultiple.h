#ifndef QEL_HASH_TABLE_MULTIPLE_H
#define QEL_HASH_TABLE_MULTIPLE_H

#include <TarvelModel/QelHashCodeCollec.h>
#include <TarvelModel/TarvelExport.h>

#include <cstddef>

/// Open hash table of untyped items of fixed dimension that holds several
/// items per key and lets a caller walk the items of one key (the OID index).
/// A bucket of one item keeps the item in its entry; a bucket of two or more
/// keeps a list. The table never owns, copies or destroys its items.
/// A position is (bucket, slot): the 0-based bucket and the 1-based slot.
class TARVEL_EXPORT QelHashTableMultiple : public QelHashCodeCollec
{
public:
    ///@{
    /// size 5 or less asks for 29 buckets; the dimension is the prime at least
    /// the size asked, halved while the bucket block cannot be allocated.
    QelHashTableMultiple(HashFunction hash, CompareFunction compare, int size);
    QelHashTableMultiple(const QelHashTableMultiple& other);
    ///@}
    /// Holds the items of other (same functions and dimension); unchanged when memory cannot be had.
    QelHashTableMultiple& operator=(const QelHashTableMultiple& other);
    virtual ~QelHashTableMultiple();

    /// 1 when inserted, 0 for a null item or when a bucket list cannot be
    /// allocated (table unchanged). No search for equal items is made.
    /// A growing table that holds many items (or still holds some back)
    /// only notes the item and its hash, in order: the next member that
    /// reads the table (or Settle) files the noted items, a burst of them
    /// in one pass into the dimension the table then grows to. Noted items
    /// that cannot be filed for want of memory stay noted and are still
    /// found, walked and removed (slower, never wrong).
    int Insert(void* item);
    /// Files the items Insert noted (see there); any read does the same.
    void Settle() const;
    /// The first item with the key of item and its position; null when none
    /// (bucket is then one past the probed bucket). A null item answers the
    /// first item of the whole table.
    void* LocatePosition(void* item, int& bucket, int& slot) const;
    /// The next item with the key of item after the position, or null.
    void* NextPosition(void* item, int& bucket, int& slot) const;
    ///@{
    /// The next item of the whole table after the position, or null; a walk
    /// starts at (0, 0).
    virtual void* NextItem(int& bucket, int& slot) const;
    /// The item at the position, or null when it holds none.
    void* Retrieve(int bucket, int slot) const;
    ///@}
    ///@{
    /// Removes that very item (pointer identity); answers it, or null.
    void* Remove(void* item);
    /// Removes the item at the position; answers it, or null when it holds none.
    void* RemovePosition(int bucket, int slot);
    /// Removes every item (the items themselves are untouched).
    void RemoveAll();
    ///@}

    ///@{
    /// Growth is the caller's choice, off by default: a growing table that
    /// holds more than eight items per bucket when it is searched (located
    /// in, or removed from) first takes a prime at least four times its
    /// dimension, and about a quarter of its items, and re-files its items
    /// there, those of one key in the order they were inserted, so that a
    /// search looks at a bounded number of items. An insert grows it only
    /// past 128 items per bucket. Growth moves every position. When the larger
    /// bucket block cannot be allocated the table keeps its dimension
    /// (slower, never wrong) and tries again only after its items have
    /// doubled. A fixed table keeps the dimension it was made with.
    void SetGrowing(int growing);
    int IsGrowing() const;
    ///@}

    /// The number of items held.
    int Size() const;
    /// The number of buckets.
    int Dimension() const;
    /// The number of empty buckets.
    int Unused() const;
    /// The number of items beyond the first of their bucket.
    int Collisions() const;
    /// Statistics on the standard output stream.
    void PrintStats() const;

private:
    void _allocate(int dimension);
    ///@{
    /// Sets the bucket arrays into block (of _blockBytes(dimension) bytes).
    void _place(void* block, int dimension);
    static std::size_t _blockBytes(int dimension);
    ///@}
    ///@{
    /// Writes the held-back stores into their bucket blocks. Every member
    /// that reads or changes bucket blocks calls it first.
    void _flush() const;
    void _flushStores() const;
    ///@}

    // Long buckets of a growing table (see the source).
    struct LongBucket;
    LongBucket* _longOf(int bucket) const;
    bool _makeLong(int bucket);
    void* _removeFromLong(int bucket, void* item);
    void _squeeze(int bucket);
    void _dropLong(int bucket);
    void _freeLongs();
    /// Insert without growth.
    int _insert(void* item);
    /// The same with the item's hash known.
    int _insertHashed(void* item, unsigned int hash);
    ///@{
    /// The items noted by Insert (see there): the first of them, the
    /// pending items, fill slots 1 to _pendingCount of one more bucket, at
    /// position _dimension, which a search, a walk and a removal look at
    /// after the bucket of the key.
    int _hold(void* item);
    void _filePending() const;
    void* _nextPending(const void* item, unsigned int hash, int& slot) const;
    void* _removePending(int slot);
    void _freePending();
    ///@}
    /// Files every item, the pending ones last, into a new block of
    /// dimension buckets; false (nothing changed) without the memory.
    bool _refile(int dimension);
    /// The dimension a growing table grows to.
    int _grownDimension() const;
    /// Re-files every item into a block of the next dimension, if it can.
    void _grow();
    /// Grows a growing table that holds too many items per bucket.
    void _growIfDue() const;

    HashFunction _hash;
    CompareFunction _compare;
    ///@{
    /// Per bucket, side by side in one record of the bucket block (one
    /// cache line serves a bucket): the entry (the item itself for one item,
    /// the block of item pointers for two or more), the number of items and
    /// the room of the block.
    template <class T, int Offset>
    struct BucketField
    {
        BucketField(void* block = nullptr) : Block(static_cast<unsigned char*>(block)) {}
        T& operator[](long bucket) const
        {
            return *reinterpret_cast<T*>(Block + bucket * static_cast<long>(sizeof(void*) + 2 * sizeof(int)) +
                                         Offset);
        }
        unsigned char* Block;
    };
    BucketField<void*, 0> _buckets;
    BucketField<int, sizeof(void*)> _counts;
    BucketField<int, sizeof(void*) + sizeof(int)> _rooms;
    ///@}
    // A large table adds to its blocks in batches: the room for an item is
    // had at once (so Insert still answers whether it is stored), the store
    // itself is held back and done later with its bucket's other stores,
    // so that each block is written in one go. Null until the table grows.
    struct HeldStores;
    mutable HeldStores* _held;
    ///@{
    /// Per bucket, the map of a long bucket or null; null until one is made.
    LongBucket** _longs;
    int _dimension;
    int _size;
    int _unused;
    int _growing;
    ///@}
    /// A growing table tries to grow once it holds more items than this.
    int _growFrom;
    ///@{
    /// The pending items, counted in _size: a bucket list of
    /// _pendingRoom() slots (its block also holds the room).
    mutable int _pendingCount;
    mutable void** _pending;
    int _pendingRoom() const;
    ///@}
};

#endif
