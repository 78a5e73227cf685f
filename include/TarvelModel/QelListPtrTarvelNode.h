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
    /// Takes the entries of other.
    QelListPtrTarvelNode& operator=(const QelListPtrTarvelNode& other);

    /// 1 when both lists hold the same nodes in the same order, else 0.
    int operator==(const QelListPtrTarvelNode& other) const;
    /// The negation of ==.
    int operator!=(const QelListPtrTarvelNode& other) const;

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
    /// Removes count entries from index; answers the number removed.
    int RemovePosition(int index, unsigned int count);
    /// Removes the entry at index.
    void RemovePosition(int index);
    /// Removes the first occurrence of node; answers its index, 0 when absent.
    int RemoveValue(const TarvelNode* node);
    /// The number of entries.
    int Size() const;
    /// Sets the number of entries; new entries are null.
    void Size(int size);
};

#endif
