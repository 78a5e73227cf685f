#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelTransaction.h>
#include <TarvelModel/TarvelXMLStream.h>

#include "TarvelStreamTags.h"

#include <climits>
#include <new>
#include <utility>

// Serialisation slots of the node tree classes: validity under a filter mask,
// element names, the walk that puts a subtree to a writer, the attributes
// common to every node and those read back from a report.
//
// The walk. Described recursively, a node opens its element, writes its
// attributes, chooses between the empty and the children form, and then has
// each child put itself (PutToStream), which comes back into the child's
// _putToStream. Here the walk of a tree runs as one loop over a stack of
// frames, one per open element: when _putToStream is reached while a walk
// is running on the same writer, the node opens its element and pushes its
// frame instead of recursing, and the loop goes on with its first child.
// Every virtual operation is still called, in the same order and with the
// same arguments as the recursive walk calls it, so classes keep changing
// the walk through them (an object leaves its attribute children out, a
// transaction writes its records, a private node writes a block), while the
// depth of the tree costs no call stack.

namespace
{
// Filter mask bits read here.
const int cFilterPrivate = 64;
const int cFilterInClear = 0x100;
const int cFilterNoHidden = 0x40000;
const int cFilterNoInactive = 0x80000;

const QelUnicodeString cNodeElement("Node");
const QelUnicodeString cLockedAttribute("isLocked");
const QelUnicodeString cHiddenAttribute("Hidden");
const QelUnicodeString cSensitiveAttribute("Sensitive");
const QelUnicodeString cInactiveAttribute("Inactive");
const QelUnicodeString cDeletedAttribute("Deleted");
const QelUnicodeString cPrivateAttribute("Private");
const QelUnicodeString cCreateAttribute("Create");
const QelUnicodeString cChangeSetAttribute("ChangeSet");
const QelUnicodeString cDataElement("Data");
const QelUnicodeString cEncodingAttribute("encoding");
const QelUnicodeString cValueAttribute("value");
const QelUnicodeString cBlockEncoding("1");
const QelUnicodeString cTrue("T");
const TarvelAttributeTag cIdWrite("Id");
const TarvelAttributeTag cNameWrite("Name");

// A decimal id as a report holds it; INT_MAX is refused so that "id + 1"
// stays representable.
int _readId(const QelUnicodeString& value, int& id)
{
    int n = 0;
    if (!value.ConvertToNum(&n, "%d") || n == INT_MAX)
        return 0;
    id = n;
    return 1;
}

// A child that the compact object form leaves out of the walk: an
// attribute, unless it is private (a private one goes the way of private
// nodes: left out, or a block).
inline int _isAttribute(const TarvelBasicNode* node)
{
    return node->IsOfType(TarvelBasicNode::AttributeCode) && !node->IsPrivate();
}

} // namespace

// One walk of a subtree onto one writer: the stack of open elements.
class TarvelStreamWalk
{
public:
    struct Frame
    {
        TarvelBasicNode* Node = nullptr;
        // The last child put so far; null before the first.
        TarvelBasicNode* Child = nullptr;
        QelUnicodeString ElementName;
        int Filter = 0;
        int SkipAttributes = 0;
    };

    explicit TarvelStreamWalk(TarvelStreamBuffer& writer) : Writer(writer) {}
    ~TarvelStreamWalk() { delete[] Frames; }
    TarvelStreamWalk(const TarvelStreamWalk&) = delete;
    TarvelStreamWalk& operator=(const TarvelStreamWalk&) = delete;

    // The start of one node's element: its tag and attributes, the choice of
    // the form; the empty form is finished here, the children form leaves a
    // frame whose children the loop puts one after the other.
    void Enter(TarvelBasicNode* node, int mode, const QelUnicodeString& elementName, int filter, int skipAttributes)
    {
        Sum += Writer.OpenNode(elementName);
        Sum += node->PutAttributeToStream(Writer, filter);
        int children = mode == 2;
        for (TarvelBasicNode* child = node->ScanChildren(nullptr); child && !children;
             child = node->ScanChildren(child))
        {
            if (skipAttributes && _isAttribute(child))
                continue;
            children = child->IsValidForPutToStream(filter) > 0;
        }
        if (!children)
        {
            Sum += Writer.CloseNode();
            return;
        }
        // A writer that keeps a node's values as its members (JSON) takes
        // them before the member that holds the children.
        if (mode == 2 && Writer.HasValueMembers())
            Sum += node->PutNodeToStream(Writer, filter);
        Sum += Writer.StartChildren();
        if (mode == 2 && !Writer.HasValueMembers())
            Sum += node->PutNodeToStream(Writer, filter);
        if (!Push())
        {
            // No room to go down: the element is closed without its children.
            Sum += 1;
            Sum += Writer.CloseChildren();
            Sum += Writer.CloseNode(elementName);
            return;
        }
        Frame& frame = Frames[Count - 1];
        frame.Node = node;
        frame.Child = nullptr;
        // Siblings mostly share their element name, and the frame of a depth
        // is reused for each of them: the name is copied only when it differs.
        if (frame.ElementName.View() != elementName.View())
            frame.ElementName = elementName;
        frame.Filter = filter;
        frame.SkipAttributes = skipAttributes;
    }

    // Puts the children of the open elements, deepest first, until the
    // element of the walk's first node is closed.
    void Run()
    {
        while (Count > 0)
        {
            const std::size_t top = Count - 1;
            TarvelBasicNode* const node = Frames[top].Node;
            TarvelBasicNode* child = node->ScanChildren(Frames[top].Child);
            if (Frames[top].SkipAttributes)
                while (child && _isAttribute(child))
                    child = node->ScanChildren(child);
            if (child)
            {
                Frames[top].Child = child;
                // May push the child's frame (Frames can move).
                Sum += child->PutToStream(Writer, Frames[top].Filter);
                continue;
            }
            Sum += Writer.CloseChildren();
            Sum += Writer.CloseNode(Frames[top].ElementName);
            // The frame is left as it is: the next push overwrites every
            // field, and its name keeps its room for the next element.
            --Count;
        }
    }

    TarvelStreamBuffer& Writer;
    int Sum = 0;

private:
    bool Push()
    {
        if (Count == Capacity)
        {
            const std::size_t capacity = Capacity == 0 ? 64 : 2 * Capacity;
            Frame* frames = new (std::nothrow) Frame[capacity];
            if (!frames)
                return false;
            for (std::size_t i = 0; i < Count; ++i)
                frames[i] = std::move(Frames[i]);
            delete[] Frames;
            Frames = frames;
            Capacity = capacity;
        }
        ++Count;
        return true;
    }

    Frame* Frames = nullptr;
    std::size_t Count = 0;
    std::size_t Capacity = 0;
};

// ---- TarvelBasicNode ----------------------------------------------------------

int TarvelBasicNode::PutToStream(TarvelStreamBuffer& writer, int filter)
{
    QelUnicodeString elementName;
    const int mode = IsValidForPutToStream(filter, elementName);
    if (mode == 0)
        return 0;
    if (IsPrivate() && !(filter & cFilterInClear) &&
        !(writer.GetBufferOptions() & TarvelStreamBuffer::cEncodingBlock))
    {
        // The node and its subtree become one compressed base64 block of XML,
        // whatever the outer writer; private nodes inside it are in clear.
        int sum = 0;
        QelUnicodeString text;
        TarvelXMLStream* block = new (std::nothrow) TarvelXMLStream(
            QelUnicodeString(), TarvelStreamBuffer::cGrowMode | TarvelStreamBuffer::cEncodingBlock,
            TarvelStreamBuffer::cReportBufferSize);
        if (block)
        {
            sum += _putToStream(*block, mode, elementName, filter);
            sum += block->GetEncodedStream(TarvelStreamBuffer::cCompressedBase64, text);
            delete block;
        }
        else
            sum += 1;
        sum += writer.OpenNode(cDataElement);
        sum += writer.AddAttribute(cEncodingAttribute, cBlockEncoding);
        sum += writer.AddAttribute(cValueAttribute, text);
        sum += writer.CloseNode();
        return sum;
    }
    return _putToStream(writer, mode, elementName, filter);
}

int TarvelBasicNode::IsValidForPutToStream(int filter) const
{
    if ((filter & cFilterNoHidden) && IsHidden())
        return 0;
    if (!(filter & cFilterPrivate) && IsPrivate())
        return 0;
    if ((filter & cFilterNoInactive) && IsInactive())
        return 0;
    return 1;
}

int TarvelBasicNode::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cNodeElement;
    return TarvelBasicNode::IsValidForPutToStream(filter);
}

int TarvelBasicNode::PutAttributeToStream(TarvelStreamBuffer& writer, int)
{
    // Flags are written only when set, so they always read "T" (true).
    static const struct
    {
        unsigned int Bit;
        const QelUnicodeString* Name;
    } flags[] = {{LockedStatus, &cLockedAttribute},       {HiddenStatus, &cHiddenAttribute},
                 {SensitiveStatus, &cSensitiveAttribute}, {InactiveStatus, &cInactiveAttribute},
                 {DeletedStatus, &cDeletedAttribute},     {PrivateStatus, &cPrivateAttribute}};
    // Most nodes carry none of the flags.
    if (!(_status & (LockedStatus | HiddenStatus | SensitiveStatus | InactiveStatus | DeletedStatus | PrivateStatus)))
        return 0;
    int sum = 0;
    for (const auto& flag : flags)
        if (_status & flag.Bit)
            sum += writer.AddAttribute(*flag.Name, static_cast<unsigned char>(1));
    return sum;
}

int TarvelBasicNode::PutNodeToStream(TarvelStreamBuffer&, int)
{
    return 0;
}

int TarvelBasicNode::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    // Read flags change the status word directly: loading records nothing.
    unsigned int bit = 0;
    if (name == cLockedAttribute)
        bit = LockedStatus;
    else if (name == cHiddenAttribute)
        bit = HiddenStatus;
    else if (name == cSensitiveAttribute)
        bit = SensitiveStatus;
    else if (name == cInactiveAttribute)
        bit = InactiveStatus;
    else if (name == cDeletedAttribute)
        bit = DeletedStatus;
    else if (name == cPrivateAttribute)
        bit = PrivateStatus;
    if (!bit)
        return 0;
    if (value == cTrue)
        _status |= bit;
    else
        _status &= ~bit;
    return 0;
}

int TarvelBasicNode::_putToStream(TarvelStreamBuffer& writer, int mode, QelUnicodeString& elementName, int filter)
{
    return _walkNode(writer, mode, elementName, filter, 0);
}

int TarvelBasicNode::_walkNode(TarvelStreamBuffer& writer, int mode, const QelUnicodeString& elementName, int filter,
                               int skipAttributes)
{
    TarvelStreamWalk* running = static_cast<TarvelStreamWalk*>(writer.ActiveWalk);
    if (running)
    {
        // Reached from the loop of the running walk (through a child's
        // PutToStream): the loop puts this node's children.
        const int before = running->Sum;
        running->Enter(this, mode, elementName, filter, skipAttributes);
        // What the element's start added goes to the walk's sum only once.
        const int added = running->Sum - before;
        running->Sum = before;
        return added;
    }
    TarvelStreamWalk walk(writer);
    writer.ActiveWalk = &walk;
    walk.Enter(this, mode, elementName, filter, skipAttributes);
    walk.Run();
    writer.ActiveWalk = nullptr;
    return walk.Sum;
}

// ---- TarvelNode -------------------------------------------------------------------

int TarvelNode::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    // "Id" and "Name" come before the status flags of the base.
    const int deleted = (_statusWord() & DeletedStatus) != 0;
    const int id = deleted ? -_instanceId : _instanceId;
    int sum = _name.IsNull() ? TarvelTaggedWrite::Integer(writer, cIdWrite, id)
                             : TarvelTaggedWrite::IntegerAndText(writer, cIdWrite, id, cNameWrite, _name);
    return sum + TarvelBasicNode::PutAttributeToStream(writer, filter);
}

int TarvelNode::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    if (name == cNameTag)
    {
        _name = value;
        return 0;
    }
    if (name == cIdTag)
    {
        int id = 0;
        if (_readId(value, id) && id >= 1 && id != _instanceId)
        {
            TarvelTransaction* t = GetCurrentTransaction();
            // The record under the former id would outlive the node.
            if (t)
                t->RemoveFromNodeIdList(this);
            _instanceId = id;
            if (t)
                t->ReplaceOneNodeId(id, this);
        }
        return 0;
    }
    if (name == cCreateAttribute || name == cChangeSetAttribute)
    {
        int id = 0;
        TarvelTransaction* t = GetCurrentTransaction();
        if (t && _readId(value, id))
        {
            TarvelNode* father = nullptr;
            t->SearchOneNodeId(id, father, 1);
            if (father)
                father->Append(this);
        }
        return 0;
    }
    return TarvelBasicNode::GetFromStream(name, value);
}
