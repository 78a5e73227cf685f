#include <TarvelModel/TarvelObject.h>

#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelResult.h>

#include "TarvelLinkKinds.h"

TarvelObject::TarvelObject(TarvelBasicNode* father)
    : TarvelBaseObject(father, ObjectCode), _fromObject(nullptr), _toObject(nullptr)
{
}

TarvelObject::TarvelObject(const TarvelObject& source)
    : TarvelBaseObject(source), _fromObject(source._fromObject), _toObject(source._toObject)
{
    if (_fromObject)
        _fromObject->AddOneObjectUsage(this);
    if (_toObject)
        _toObject->AddOneObjectUsage(this);
}

TarvelObject& TarvelObject::operator=(const TarvelObject& source)
{
    if (this == &source)
        return *this;
    TarvelBaseObject::operator=(source);
    if (_fromObject != source._fromObject)
    {
        _relink(_fromObject, source._fromObject);
        _registerTransactionEvent(DataModificationEvent);
    }
    if (_toObject != source._toObject)
    {
        _relink(_toObject, source._toObject);
        _registerTransactionEvent(DataModificationEvent);
    }
    return *this;
}

TarvelObject::~TarvelObject()
{
    _relink(_fromObject, nullptr);
    _relink(_toObject, nullptr);
}

void TarvelObject::_relink(TarvelNode*& link, TarvelNode* target)
{
    if (link)
        link->SuppressObjectUsage(this);
    link = target;
    if (link)
        link->AddOneObjectUsage(this);
}

TarvelObject* TarvelObject::GetFromObject() const
{
    return dynamic_cast<TarvelObject*>(_fromObject);
}

TarvelObject* TarvelObject::GetToObject() const
{
    return dynamic_cast<TarvelObject*>(_toObject);
}

void TarvelObject::SetFromObject(TarvelObject* const from)
{
    if (from == _fromObject)
        return;
    _relink(_fromObject, from);
    _registerTransactionEvent(DataModificationEvent);
}

void TarvelObject::SetToObject(TarvelObject* const to)
{
    if (to == _toObject)
        return;
    _relink(_toObject, to);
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
        if (object && object->_fromObject == this)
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
        if (object && object->_toObject == this)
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
    if (deleted)
    {
        if (_fromObject == deleted)
            _fromObject = nullptr;
        if (_toObject == deleted)
            _toObject = nullptr;
    }
    return TarvelBaseObject::NotifyObjectDeletion(deleted);
}

int TarvelObject::NotifyObjectReplace(const TarvelNode* old, TarvelNode* replacement)
{
    if (old)
    {
        // A replacement that is not an object leaves the link unset.
        TarvelNode* const target = TarvelObjectLinkOf(replacement);
        if (_fromObject == old)
        {
            _fromObject = target;
            if (target)
                target->AddOneObjectUsage(this);
        }
        if (_toObject == old)
        {
            _toObject = target;
            if (target)
                target->AddOneObjectUsage(this);
        }
    }
    return TarvelBaseObject::NotifyObjectReplace(old, replacement);
}
