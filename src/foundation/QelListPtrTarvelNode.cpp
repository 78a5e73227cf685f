/*
 * Gives a list of TarvelNode pointers a typed face over QelRawCollPV, which handles them as void
 * pointers. The methods here convert arguments and results and leave storage and searching to the
 * base. No node is dereferenced, copied or deleted in this code; only addresses pass through.
 */
#include <TarvelModel/QelListPtrTarvelNode.h>

// TarvelNode is only declared here: the pointers pass through the untyped
// base list unchanged.

QelListPtrTarvelNode::QelListPtrTarvelNode(int capacity) : QelRawCollPV(capacity)
{
}

QelListPtrTarvelNode::QelListPtrTarvelNode(const QelListPtrTarvelNode& other) : QelRawCollPV(other)
{
}

QelListPtrTarvelNode::~QelListPtrTarvelNode()
{
}

QelListPtrTarvelNode& QelListPtrTarvelNode::operator=(const QelListPtrTarvelNode& other)
{
    QelRawCollPV::operator=(other);
    return *this;
}

int QelListPtrTarvelNode::operator==(const QelListPtrTarvelNode& other) const
{
    // Built on the base's inequality so that the two operators cannot disagree, and reduced to 0
    // or 1.
    return QelRawCollPV::operator!=(other) ? 0 : 1;
}

int QelListPtrTarvelNode::operator!=(const QelListPtrTarvelNode& other) const
{
    return QelRawCollPV::operator!=(other);
}

TarvelNode*& QelListPtrTarvelNode::operator[](int index)
{
    // The reference is to the slot in the base list, so assigning through it replaces the stored
    // pointer. A static_cast cannot turn a void*& into a TarvelNode*&.
    return reinterpret_cast<TarvelNode*&>(QelRawCollPV::operator[](index));
}

TarvelNode* QelListPtrTarvelNode::operator[](int index) const
{
    return static_cast<TarvelNode*>(QelRawCollPV::operator[](index));
}

int QelListPtrTarvelNode::Append(TarvelNode* node)
{
    return QelRawCollPV::Append(static_cast<void*>(node));
}

int QelListPtrTarvelNode::Append(const QelListPtrTarvelNode& other)
{
    return QelRawCollPV::Append(static_cast<const QelRawCollPV&>(other));
}

int QelListPtrTarvelNode::Locate(const TarvelNode* node, int from) const
{
    return QelRawCollPV::Locate(static_cast<const void*>(node), from);
}

void QelListPtrTarvelNode::RemoveAll(QelCollec::MemoryHandling handling)
{
    QelRawCollPV::RemoveAll(handling);
}

int QelListPtrTarvelNode::RemoveDuplicates(QelListPtrTarvelNode* removed)
{
    return QelRawCollPV::RemoveDuplicates(removed);
}

int QelListPtrTarvelNode::RemovePosition(int index, unsigned int count)
{
    return QelRawCollPV::RemovePosition(index, count);
}

void QelListPtrTarvelNode::RemovePosition(int index)
{
    QelRawCollPV::RemovePosition(index);
}

int QelListPtrTarvelNode::RemoveValue(const TarvelNode* node)
{
    return QelRawCollPV::RemoveValue(static_cast<const void*>(node));
}

int QelListPtrTarvelNode::Size() const
{
    // The base name must be spelled out: a bare Size() would find this method again and recurse
    // without end.
    return QelRawCollPV::Size();
}

void QelListPtrTarvelNode::Size(int size)
{
    QelRawCollPV::Size(size);
}
