#ifndef QEL_LIST_PTR_TARVEL_NODE_H
#define QEL_LIST_PTR_TARVEL_NODE_H

#include <TarvelModel/QelRawCollPV.h>
#include <TarvelModel/TarvelExport.h>

class TarvelNode;

/// Growable list of node pointers, indices from 1; never owns the nodes.
class TARVEL_EXPORT QelListPtrTarvelNode : public QelRawCollPV
{
public:
    /// An empty list with room for capacity nodes.
    explicit QelListPtrTarvelNode(int capacity = 0);
    /// A copy of other (empty when memory cannot be had).
    QelListPtrTarvelNode(const QelListPtrTarvelNode& other);
    virtual ~QelListPtrTarvelNode();
    /// Takes the entries of other (unchanged when memory cannot be had).
    QelListPtrTarvelNode& operator=(const QelListPtrTarvelNode& other);

    ///@{
    /// Compare entry by entry, by pointer: == answers 1 when both lists hold
    /// the same nodes in the same order (two empty lists are equal), != answers
    /// 1 when they differ in length or in any entry; the other answers 0.
    int operator==(const QelListPtrTarvelNode& other) const;
    int operator!=(const QelListPtrTarvelNode& other) const;
    ///@}

    /// Entry at index 1 to Size(); outside that range a shared null slot.
    TarvelNode*& operator[](int index);
    /// Entry at index 1 to Size(); null outside that range.
    TarvelNode* operator[](int index) const;

    /// Appends node: 1, or 0 when memory cannot be had.
    int Append(TarvelNode* node);
    /// Appends the entries of other: 1, or 0 when memory cannot be had.
    int Append(const QelListPtrTarvelNode& other);
    /// Index of the first occurrence of node at or after from, 0 when absent.
    int Locate(const TarvelNode* node, int from = 1) const;
    /// Empties the list; handling says whether the room is kept.
    void RemoveAll(QelCollec::MemoryHandling handling = QelCollec::KeepMemory);
    /// Keeps the first occurrence of each node (the dropped entries go to removed when given); answers the number dropped.
    int RemoveDuplicates(QelListPtrTarvelNode* removed = nullptr);
    /// Removes count entries from index, later entries moving down; answers
    /// the number removed (fewer at the end of the list, 0 for an index
    /// outside 1 to Size()).
    int RemovePosition(int index, unsigned int count);
    /// Removes the entry at index; an index outside 1 to Size() does nothing.
    void RemovePosition(int index);
    /// Removes the first occurrence of node; answers its index, 0 when absent.
    int RemoveValue(const TarvelNode* node);
    /// The number of entries, which is also the highest valid index.
    int Size() const;
    /// Sets the number of entries: new entries are null, a negative size
    /// empties the list; ignored when memory cannot be had.
    void Size(int size);
};

#endif
