#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelTransaction.h>

#include "TarvelRemovedNodes.h"

#include <cstdio>

// The report element of a transaction: its state, and while it is open one
// entry per operation record (in the order the records were created) instead
// of its children.

namespace
{
// Filter mask bit of private nodes; the entries of the listing are all
// written, so the test of the one-argument rule uses it to see past them.
const int cFilterPrivate = 64;

const QelUnicodeString cTransactionAttribute("Transaction");
const QelUnicodeString cNextOperAttribute("NextOper");
const QelUnicodeString cStatusAttribute("status");
const QelUnicodeString cDeleteAttribute("Delete");
const QelUnicodeString cCreateAttribute("Create");
const QelUnicodeString cModifyAttribute("Modify");
const QelUnicodeString cChangeSetAttribute("ChangeSet");
const QelUnicodeString cBeforeAttribute("Before");
const QelUnicodeString cIdAttribute("Id");
const QelUnicodeString cOpenName("Open");
const QelUnicodeString cCloseName("Close");
const QelUnicodeString cNoneName("None");

QelUnicodeString _decimal(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return QelUnicodeString(text);
}

// The reference to a node: the decimal text of its instance id.
QelUnicodeString _reference(const TarvelBasicNode* node)
{
    int id = -1;
    node->GetInstanceId(id);
    return _decimal(id);
}

// The sibling that a placed node precedes: its next sibling with an
// instance id, or null when it is the last one.
const TarvelBasicNode* _followingSibling(const TarvelBasicNode* node, const TarvelBasicNode* father)
{
    for (const TarvelBasicNode* next = father->ScanChildren(node); next; next = father->ScanChildren(next))
    {
        int id = -1;
        if (next->GetInstanceId(id) == 0 && id >= 1)
            return next;
    }
    return nullptr;
}

int _readNumber(const QelUnicodeString& value, int& number)
{
    int n = 0;
    if (!value.ConvertToNum(&n, "%d"))
        return 0;
    number = n;
    return 1;
}

} // namespace

int TarvelTransaction::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cTransactionTag;
    return TarvelBasicNode::IsValidForPutToStream(filter);
}

int TarvelTransaction::PutToStream(TarvelStreamBuffer& writer, int filter)
{
    QelUnicodeString elementName;
    if (IsValidForPutToStream(filter, elementName) == 0)
        return 0;
    int sum = writer.OpenNode(elementName);
    sum += PutAttributeToStream(writer, filter);
    if (_state != OpenState)
        return sum + writer.CloseNode();

    sum += writer.StartChildren();
    TarvelEventTransactionIterator it;
    for (TarvelOperationRecord* record = static_cast<TarvelOperationRecord*>(_operations.Next(it.Bucket, it.Slot));
         record; record = static_cast<TarvelOperationRecord*>(_operations.Next(it.Bucket, it.Slot)))
    {
        TarvelBasicNode* node = record->Node;
        if (!node)
            continue;
        // Every record is listed whatever the mask: the mode is not used.
        QelUnicodeString name;
        node->IsValidForPutToStream(filter, name);
        sum += writer.OpenNode(name);
        sum += node->PutAttributeToStream(writer, filter);
        TarvelBasicNode* father = node->GetAllFather();
        int placed = 0;
        if (record->Events & DeletionEvent)
            sum += writer.AddAttribute(cDeleteAttribute, 1);
        else if (record->Events & CreationEvent)
        {
            if (father)
                sum += writer.AddAttribute(cCreateAttribute, _reference(father));
            placed = father != nullptr;
        }
        else
        {
            if (record->Events & (DataModificationEvent | PropertyModificationEvent))
                sum += writer.AddAttribute(cModifyAttribute, 1);
            if ((record->Events & SetModificationEvent) && father)
            {
                sum += writer.AddAttribute(cChangeSetAttribute, _reference(father));
                placed = 1;
            }
        }
        // A created or moved node's place among its siblings: the sibling it
        // precedes (none when it is the last).
        if (placed)
            if (const TarvelBasicNode* next = _followingSibling(node, father))
                sum += writer.AddAttribute(cBeforeAttribute, _reference(next));
        // A multi-valued metric carries its values, as in the tree's walk:
        // an empty entry would lose them from the partial file.
        if (node->IsValidForPutToStream(cFilterPrivate) == 2)
        {
            if (writer.HasValueMembers())
                sum += node->PutNodeToStream(writer, filter);
            sum += writer.StartChildren();
            if (!writer.HasValueMembers())
                sum += node->PutNodeToStream(writer, filter);
            sum += writer.CloseChildren();
            sum += writer.CloseNode(name);
        }
        else
            sum += writer.CloseNode();
    }
    // Subtrees that left the tree, after every record: a node moved out of
    // such a subtree first is moved in the replay before the subtree goes.
    if (_removedNodes)
        for (const TarvelRemovedNode& removed : _removedNodes->Nodes)
        {
            sum += writer.OpenNode(removed.Element);
            sum += writer.AddAttribute(cIdAttribute, -removed.Id);
            sum += writer.AddAttribute(cDeleteAttribute, 1);
            sum += writer.CloseNode();
        }
    sum += writer.CloseChildren();
    sum += writer.CloseNode(elementName);
    return sum;
}

int TarvelTransaction::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    int sum = TarvelBasicNode::PutAttributeToStream(writer, filter);
    if (_state == OpenState)
    {
        sum += writer.AddAttribute(cTransactionAttribute, _decimal(_order));
        sum += writer.AddAttribute(cNextOperAttribute, _decimal(_operationCounter));
    }
    const QelUnicodeString& status =
        _state == OpenState ? cOpenName : _state == CloseState ? cCloseName : cNoneName;
    return sum + writer.AddAttribute(cStatusAttribute, status);
}

int TarvelTransaction::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    // Fields are written directly: reading records nothing.
    if (name == cTransactionAttribute)
    {
        _readNumber(value, _order);
        return 0;
    }
    if (name == cNextOperAttribute)
    {
        _readNumber(value, _operationCounter);
        return 0;
    }
    if (name == cStatusAttribute)
    {
        _state = value == cOpenName ? OpenState : value == cCloseName ? CloseState : NoneState;
        return 0;
    }
    return TarvelBasicNode::GetFromStream(name, value);
}
