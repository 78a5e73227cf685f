#ifndef QEL_LIST_PTR_TARVEL_NODE_H
#define QEL_LIST_PTR_TARVEL_NODE_H

#include <TarvelModel/QelRawCollPV.h>
#include <TarvelModel/TarvelExport.h>

class TarvelNode;

/// Growable list of node pointers, indices from 1; never owns the nodes.
class TARVEL_EXPORT QelListPtrTarvelNode : public QelRawCollPV
{
public:
    explicit QelListPtrTarvelNode(int capacity = 0);
    QelListPtrTarvelNode(const QelListPtrTarvelNode& other);
    virtual ~QelListPtrTarvelNode();
    QelListPtrTarvelNode& operator=(const QelListPtrTarvelNode& other);

    int operator==(const QelListPtrTarvelNode& other) const;
    int operator!=(const QelListPtrTarvelNode& other) const;

    TarvelNode*& operator[](int index);
    TarvelNode* operator[](int index) const;

    int Append(TarvelNode* node);
    int Append(const QelListPtrTarvelNode& other);
    int Locate(const TarvelNode* node, int from = 1) const;
    void RemoveAll(QelCollec::MemoryHandling handling = QelCollec::KeepMemory);
    int RemoveDuplicates(QelListPtrTarvelNode* removed = nullptr);
    int RemovePosition(int index, unsigned int count);
    void RemovePosition(int index);
    int RemoveValue(const TarvelNode* node);
    int Size() const;
    void Size(int size);
};

#endif
