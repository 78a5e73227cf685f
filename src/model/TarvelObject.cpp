#include <TarvelModel/TarvelObject.h>

#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelNotification.h>

#include "TarvelLinkKinds.h"

#include <new>

// The sizes the memory of a large run rests on (x86-64 with glibc, whose
// malloc hands out chunks of the request plus 8 bytes, rounded up to 16): an
// object, each of its attributes and its notifications. A member added to a
// node class shows in every node of a report; these make it a deliberate
// choice.
#if defined(__x86_64__) && defined(__GLIBC__)
static_assert(sizeof(TarvelBasicNode) == 64, "the base part: links, working area, transaction, status");
static_assert(sizeof(TarvelNode) == 104, "a named node fills the base part's last four bytes");
static_assert(sizeof(TarvelObject) == 168, "an object fits a 176-byte chunk");
static_assert(sizeof(TarvelAttribute) == 136, "an attribute fits a 144-byte chunk");
static_assert(sizeof(TarvelNotification) == 128, "a notification fits a 144-byte chunk");
#endif

TarvelObject::TarvelObject(TarvelBasicNode* father) : TarvelBaseObject(father, ObjectCode), _links(nullptr)
{
}

TarvelObject::TarvelObject(const TarvelObject& source) : TarvelBaseObject(source), _links(nullptr)
{
    _relink(1, source._from());
    _relink(0, source._to());
}

TarvelObject& TarvelObject::operator=(const TarvelObject& source)
{
    if (this == &source)
        return *this;
    TarvelBaseObject::operator=(source);
    if (_from() != source._from())
    {
        _relink(1, source._from());
        _registerTransactionEvent(DataModificationEvent);
    }
    if (_to() != source._to())
    {
        _relink(0, source._to());
        _registerTransactionEvent(DataModificationEvent);
    }
    return *this;
}

TarvelObject::~TarvelObject()
{
    _relink(1, nullptr);
    _relink(0, nullptr);
    delete _links;
}

bool TarvelObject::_relink(int from, TarvelNode* target)
{
    if (!_links)
    {
        if (!target)
            return true;
        _links = new (std::nothrow) Links();
        if (!_links)
            return false;
    }
    TarvelNode*& link = from ? _links->From : _links->To;
    if (link)
        link->SuppressObjectUsage(this);
    link = target;
    if (link)
        link->AddOneObjectUsage(this);
    return true;
}

TarvelObject* TarvelObject::GetFromObject() const
{
    return dynamic_cast<TarvelObject*>(_from());
}

TarvelObject* TarvelObject::GetToObject() const
{
    return dynamic_cast<TarvelObject*>(_to());
}

void TarvelObject::SetFromObject(TarvelObject* const from)
{
    if (from == _from())
        return;
    _relink(1, from);
    _registerTransactionEvent(DataModificationEvent);
}

void TarvelObject::SetToObject(TarvelObject* const to)
{
    if (to == _to())
        return;
    _relink(0, to);
    _registerTransactionEvent(DataModificationEvent);
}

int TarvelObject::GetObjectUsageByFrom(QelListPtrTarvelNode& out) const
{
    out.RemoveAll();
    int appended = 0;
    const int users = GetObjectCounter(NodeCode);
    for (int i = 1; i <= users; ++i)
    {
        TarvelNode* user = GetUsageObject(i);
        const TarvelObject* object = user && user->IsOfType(ObjectCode) ? dynamic_cast<const TarvelObject*>(user) : nullptr;
        if (object && object->_from() == this)
        {
            out.Append(user);
            ++appended;
        }
    }
    return appended;
}

int TarvelObject::GetObjectUsageByTo(QelListPtrTarvelNode& out) const
{
    out.RemoveAll();
    int appended = 0;
    const int users = GetObjectCounter(NodeCode);
    for (int i = 1; i <= users; ++i)
    {
        TarvelNode* user = GetUsageObject(i);
        const TarvelObject* object = user && user->IsOfType(ObjectCode) ? dynamic_cast<const TarvelObject*>(user) : nullptr;
        if (object && object->_to() == this)
        {
            out.Append(user);
            ++appended;
        }
    }
    return appended;
}

long TarvelObject::OrganizeObjectHierachy(TarvelNode* root, int mode)
{
    if (!root)
        return QEL_E_FAIL;
    root->ResetFlag();

    // Chain the objects through their working areas, each to the one found
    // before it, so that the chain runs backwards through the pre-order and
    // no move can disturb the walk.
    TarvelObject* last = nullptr;
    int depth = 0;
    for (TarvelNode* node = root->ScanTree(0, nullptr, depth); node; node = root->ScanTree(0, node, depth))
    {
        TarvelObject* object = node->IsOfType(ObjectCode) ? dynamic_cast<TarvelObject*>(node) : nullptr;
        if (object)
        {
            object->SetNodeWorkingArea(last);
            last = object;
        }
    }

    for (TarvelObject* object = last; object;)
    {
        const TarvelObjectType type = object->GetObjectType();
        const bool entityOrRelation = type == Entity || type == Relation;
        const bool fromRule = entityOrRelation ? (mode & 0x4) != 0 : (mode & 0x1) != 0;
        const bool toRule = entityOrRelation ? (mode & 0x8) != 0 : (mode & 0x2) != 0;
        // Append refuses a move under the moved node's own subtree (a from
        // object inside it, a to object above it): the node then stays.
        if (fromRule)
        {
            TarvelObject* from = object->GetFromObject();
            if (from)
                from->Append(object);
        }
        else if (toRule)
        {
            TarvelObject* to = object->GetToObject();
            if (to)
                object->Append(to);
        }
        // Cleared on the way: an object that left root's subtree would keep
        // a pointer into the chain after the final reset.
        TarvelObject* next = static_cast<TarvelObject*>(object->GetNodeWorkingArea());
        object->SetNodeWorkingArea(nullptr);
        object = next;
    }

    root->ResetFlag();
    return QEL_S_OK;
}

int TarvelObject::NotifyObjectDeletion(const TarvelNode* deleted)
{
    // The deleted node discards its usage list itself.
    if (deleted && _links)
    {
        if (_links->From == deleted)
            _links->From = nullptr;
        if (_links->To == deleted)
            _links->To = nullptr;
    }
    return TarvelBaseObject::NotifyObjectDeletion(deleted);
}

int TarvelObject::NotifyObjectReplace(const TarvelNode* old, TarvelNode* replacement)
{
    if (old && _links)
    {
        // A replacement that is not an object leaves the link unset.
        TarvelNode* const target = TarvelObjectLinkOf(replacement);
        if (_links->From == old)
        {
            _links->From = target;
            if (target)
                target->AddOneObjectUsage(this);
        }
        if (_links->To == old)
        {
            _links->To = target;
            if (target)
                target->AddOneObjectUsage(this);
        }
    }
    return TarvelBaseObject::NotifyObjectReplace(old, replacement);
}
