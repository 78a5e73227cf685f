#ifndef QEL_HASH_TABLE_MULTIPLE_H
#define QEL_HASH_TABLE_MULTIPLE_H

#include <TarvelModel/QelHashCodeCollec.h>
#include <TarvelModel/TarvelExport.h>

/// Open hash table of untyped items that holds several items per key and lets
/// a caller walk the items of one key (the OID index). The table never owns,
/// copies or destroys its items. Not thread-safe: a table is changed by one
/// thread at a time; its const members change nothing, so several threads may
/// read a table that nobody changes.
///
/// A position is (bucket, slot): the 0-based bucket (the item's hash modulo the
/// dimension) and the 1-based slot within it. The items of a bucket keep their
/// slots in the order they were inserted. A removal moves no other item: the
/// slot it empties reads as null until an insert into that bucket squeezes
/// the emptied slots out. So a walk, with NextItem or with LocatePosition and
/// NextPosition, that removes the item just returned (by Remove or
/// RemovePosition) before its next step visits every item once. Inserts,
/// Settle and growth move positions.
///
/// A growing table of 8,192 items or more holds its inserts back: they wait,
/// in the order they came, in one more bucket after the last (at
/// Dimension()), until Settle files them into their buckets, a burst of them
/// in one pass. Every member sees them there meanwhile, but a search scans
/// all of them, so a caller that searches after a burst of inserts settles
/// the table first. The OID indexes of a model are settled by the loader
/// when the element of their owner ends and by TarvelNode::SearchByOid
/// before it probes; nothing else settles them.
class TARVEL_EXPORT QelHashTableMultiple : public QelHashCodeCollec
{
public:
    ///@{
    /// size 5 or less asks for 29 buckets; the dimension is the prime at least
    /// the size asked, halved while the buckets cannot be allocated (0, a
    /// table that holds nothing, when none can). The copy has the functions,
    /// dimension and growth of other and its items in the same buckets and
    /// order (the items held back filed, emptied slots left out); a copy that
    /// cannot have all its memory holds nothing.
    QelHashTableMultiple(HashFunction hash, CompareFunction compare, int size);
    QelHashTableMultiple(const QelHashTableMultiple& other);
    ///@}
    /// Holds the items of other instead of its own, filed by its own functions
    /// into its own dimension, which it keeps. When memory cannot be had it
    /// is left unchanged.
    QelHashTableMultiple& operator=(const QelHashTableMultiple& other);
    /// Releases the buckets; the items are untouched.
    virtual ~QelHashTableMultiple();

    /// 1 when inserted, 0 for a null item or when memory cannot be had (the
    /// table unchanged). No search for equal items is made: an item goes after
    /// the items of its key already held, in its bucket or held back.
    int Insert(void* item);
    /// Files the items held back (see above) into their buckets, growing the
    /// table first when it is due; items that cannot be filed for want of
    /// memory stay held.
    void Settle();
    /// The first item with the key of item and its position; null when none
    /// (bucket is then one past the probed bucket). A null item answers the
    /// first item of the whole table.
    void* LocatePosition(void* item, int& bucket, int& slot) const;
    /// The next item with the key of item after the position, or null.
    void* NextPosition(void* item, int& bucket, int& slot) const;
    ///@{
    /// The next item of the whole table after the position, in ascending
    /// buckets and slots (the items held back last), or null; a walk starts
    /// at (0, 0).
    virtual void* NextItem(int& bucket, int& slot) const;
    /// The item at the position, or null when it holds none.
    void* Retrieve(int bucket, int slot) const;
    ///@}
    ///@{
    /// Removes the first entry of that very item (pointer identity), in the
    /// bucket of its key or held back; answers it, or null.
    void* Remove(void* item);
    /// Removes the item at the position; answers it, or null when it holds none.
    void* RemovePosition(int bucket, int slot);
    /// Removes every item (the items themselves are untouched).
    void RemoveAll();
    ///@}

    ///@{
    /// Growth is the caller's choice, off by default. A growing table that
    /// holds more than eight items per bucket re-files its items into a
    /// dimension of four items per bucket, at least four times larger, when
    /// it is next inserted into or settled (when growth is turned on, at
    /// once), those of one key in the order they were inserted, so that a
    /// search looks at a bounded number of items. When the larger buckets
    /// cannot be allocated it keeps its dimension (slower, never wrong) and
    /// tries again once its items have doubled. A fixed table keeps the
    /// dimension it was made with and holds nothing back (turning growth off
    /// files what is held).
    void SetGrowing(int growing);
    int IsGrowing() const;
    ///@}

    /// The number of items held, those held back included.
    int Size() const;
    /// The number of buckets, the one of the items held back not counted; 0
    /// for a table that could have no buckets.
    int Dimension() const;
    /// The number of buckets that hold no item, among Dimension().
    int Unused() const;
    /// The number of items beyond the first of their bucket (items held back
    /// count among them).
    int Collisions() const;
    /// Two lines on the standard output stream: the dimension with the share
    /// of unused buckets, the items with the share in collision.
    void PrintStats() const;

private:
    struct Impl;
    Impl* _impl; ///< null when memory could not be had: the table holds nothing
};

#endif
