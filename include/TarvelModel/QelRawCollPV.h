#ifndef QEL_RAW_COLL_PV_H
#define QEL_RAW_COLL_PV_H

#include <TarvelModel/QelCollec.h>
#include <TarvelModel/TarvelExport.h>

/// Growable list of untyped pointers, indices from 1. The list never owns the
/// pointed items. Growth never throws: an append that cannot get memory
/// answers 0 and leaves the list unchanged.
class TARVEL_EXPORT QelRawCollPV
{
public:
    /// An empty list with room for capacity pointers.
    explicit QelRawCollPV(int capacity = 0);
    QelRawCollPV(const QelRawCollPV& other);   ///< on no memory: an empty list
    virtual ~QelRawCollPV();
    /// Takes the entries of other (unchanged when memory cannot be had).
    QelRawCollPV& operator=(const QelRawCollPV& other);

    ///@{
    /// 1 when the lists hold different pointers (or the same in another
    /// order), 0 when they are equal; == is its negation.
    int operator!=(const QelRawCollPV& other) const;
    int operator==(const QelRawCollPV& other) const;
    ///@}

    ///@{
    /// Entry at index 1 to Size(); the result for an index outside that range
    /// is a shared null slot (writes to it are discarded at the next access).
    void*& operator[](int index);
    void* operator[](int index) const;
    ///@}

    ///@{
    /// 1 when appended, 0 when memory cannot be had.
    int Append(void* item);
    int Append(const QelRawCollPV& other);
    ///@}
    /// Index of the first occurrence at or after from (from < 1 counts as 1),
    /// 0 when absent.
    int Locate(const void* item, int from = 1) const;
    /// Removes the first occurrence; answers its index, 0 when absent.
    int RemoveValue(const void* item);
    ///@{
    /// Removes count entries from index, later entries moving down; answers
    /// the number removed (fewer at the end of the list, 0 for an index
    /// outside 1 to Size()).
    int RemovePosition(int index, unsigned int count);
    void RemovePosition(int index);
    ///@}
    ///@{
    /// Keeps the first occurrence of each pointer; the dropped entries are
    /// appended to removed when it is given. Answers the number dropped.
    int RemoveDuplicates(QelRawCollPV* removed = nullptr);
    /// Empties the list; handling says whether the room is kept.
    void RemoveAll(QelCollec::MemoryHandling handling = QelCollec::KeepMemory);
    ///@}

    /// The number of entries, which is also the highest valid index.
    int Size() const;
    /// Sets the size: new entries are null, a negative size empties the list.
    /// Ignored when memory cannot be had.
    void Size(int size);

protected:
    int _reserve(int capacity);

private:
    void** _items;
    int _size;
    int _capacity;
};

#endif
