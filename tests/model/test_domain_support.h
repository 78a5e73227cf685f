#ifndef TEST_DOMAIN_SUPPORT_H
#define TEST_DOMAIN_SUPPORT_H

// Helpers shared by the tests of objects, object classes and containers.

#include <TarvelModel/QelHashTableMultiple.h>
#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelTransaction.h>

#include "TarvelTreeCheck.h"

#include <string>

namespace domain_test
{

inline std::string Text(const QelUnicodeString& text)
{
    return text.CastToCharPtr();
}

// Closes and reopens the transaction of node's tree, so that the next events
// start from no record.
inline void Reopen(TarvelBasicNode* node)
{
    node->CloseTransaction(0);
    node->OpenTransaction();
}

// The number of entries of index (0 for none).
inline int EntriesOf(const QelHashTableMultiple* index)
{
    return index ? index->Size() : 0;
}

// The index that serves node (its own or an ancestor's), or null.
inline QelHashTableMultiple* ServingIndex(const TarvelNode* node)
{
    QelHashTableMultiple* index = nullptr;
    node->_getOidHashList(index);
    return index;
}

// The number of entries of index that are node itself (walks the whole
// index, so that an entry left under a stale hash is counted too).
inline int EntriesFor(const QelHashTableMultiple* index, const TarvelNode* node)
{
    if (!index)
        return 0;
    int count = 0;
    int bucket = 0;
    int slot = 0;
    for (void* item = index->NextItem(bucket, slot); item; item = index->NextItem(bucket, slot))
        if (item == node)
            ++count;
    return count;
}

// The tree below node as "Name(Child Child(Grandchild))", named nodes only.
inline std::string Shape(const TarvelNode* node)
{
    std::string out = Text(node->GetName());
    const TarvelNode* child = node->ScanChildren(nullptr);
    if (!child)
        return out;
    out += "(";
    // Iterative over one level is enough for the small fixtures; deeper
    // levels recurse through Shape, bounded by the fixture depth.
    for (bool first = true; child; child = node->ScanChildren(child), first = false)
    {
        if (!first)
            out += " ";
        out += Shape(child);
    }
    out += ")";
    return out;
}

}  // namespace domain_test

#endif
