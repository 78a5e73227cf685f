#include <TarvelModel/TarvelNode.h>

#include <TarvelModel/QelBaseUnknown.h>
#include <TarvelModel/QelHashTableMultiple.h>
#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelBaseObject.h>
#include <TarvelModel/TarvelTransaction.h>

#include <cstdlib>
#include <new>

#include "TarvelOidIndexCount.h"
#include "TarvelOidIndexMove.h"
#include "TarvelUsageList.h"

namespace
{
inline TarvelNode* _named(TarvelBasicNode* node)
{
    return node && (node->GetType() & TarvelBasicNode::NodeCode) ? static_cast<TarvelNode*>(node) : nullptr;
}

inline int _isNamedOfType(const TarvelBasicNode* node, int type)
{
    int code = node->GetType();
    return (code & TarvelBasicNode::NodeCode) && (code & type) == type;
}

// The type code of the search key below, which no node of a tree carries.
const int cOidSearchKeyCode = -0x7FFF;

// The search key of an OID lookup: a free node that answers the OID asked.
// It is never linked, indexed or seen by a transaction.
class TarvelOidSearchKey : public TarvelBasicNode
{
public:
    explicit TarvelOidSearchKey(const QelString& oid) : Oid(oid) {}
    QelString GetOid() const override { return Oid; }
    int GetType() const override { return cOidSearchKeyCode; }

    const QelString& Oid;
};

// The OID of an entry of an OID index (objects, and the search key) without
// a copy; any other node answers through GetOid into scratch.
inline const QelString& _oidOf(const TarvelBasicNode* node, QelString& scratch)
{
    const int type = node->GetType();
    if (type == cOidSearchKeyCode)
        return static_cast<const TarvelOidSearchKey*>(node)->Oid;
    // The type code alone does not make an object: a plain node may carry
    // an object's code and answer an OID of its own.
    if (type & TarvelBasicNode::NodeCode)
        if (const QelString* oid = TarvelOidIndexMove::HeldOid(static_cast<const TarvelNode*>(node)))
            return *oid;
    scratch = node->GetOid();
    return scratch;
}

// CompareNode over TarvelBasicNode* entries, so that unnamed children sort
// by their (empty) name without being taken for named nodes.
int _compareByName(const void* a, const void* b)
{
    const TarvelBasicNode* x = a ? *static_cast<TarvelBasicNode* const*>(a) : nullptr;
    const TarvelBasicNode* y = b ? *static_cast<TarvelBasicNode* const*>(b) : nullptr;
    if (!x || !y)
        return 1;
    const QelUnicodeString& nx = x->GetName();
    const QelUnicodeString& ny = y->GetName();
    if (!(nx <= ny))
        return 1;
    if (nx == ny)
        return 0;
    return -1;
}
} // namespace

struct TarvelNode::Extras
{
    TarvelUsageList* Usage = nullptr;
    QelBaseUnknown* ApplicationObject = nullptr;
    QelHashTableMultiple* OidIndex = nullptr;
    void* SideData = nullptr;
};

void* TarvelNode::_getSideData() const
{
    return _extras ? _extras->SideData : nullptr;
}

bool TarvelNode::_setSideData(void* data)
{
    Extras* extras = data ? _needExtras() : _extras;
    if (!extras)
        return !data;
    extras->SideData = data;
    return true;
}

TarvelUsageList* TarvelNode::_usageList() const
{
    return _extras ? _extras->Usage : nullptr;
}

QelHashTableMultiple* TarvelNode::_ownIndex() const
{
    return _extras ? _extras->OidIndex : nullptr;
}

TarvelNode::Extras* TarvelNode::_needExtras()
{
    if (!_extras)
        _extras = new (std::nothrow) Extras();
    return _extras;
}

// ---- Construction and destruction ---------------------------------------

TarvelNode::TarvelNode(int type, TarvelBasicNode* father)
    : TarvelBasicNode(father), _type(type | NodeCode), _instanceId(0), _servingGeneration(0), _serving(nullptr),
      _extras(nullptr), _name()
{
    // The named-node bit is what tells a named node from the others
    // everywhere in the library: a code given without it still gets it.
    if (TarvelTransaction* t = GetCurrentTransaction())
    {
        // The base part reported the creation to this same transaction; a
        // second report would only merge into that record.
        t->_join(this);
        return;
    }
    // Under a tree without a transaction (a cut-out subtree), the node stays
    // a child of its father: the tree gets a transaction, which takes this
    // node into its session with the others.
    if (_father && _treeTransaction())
        return;
    _joinNewTransaction();
}

TarvelNode::TarvelNode(const TarvelNode& source)
    : TarvelBasicNode(source), _type(source._type), _instanceId(0), _servingGeneration(0), _serving(nullptr),
      _extras(nullptr), _name()
{
    if (TarvelTransaction* t = GetCurrentTransaction())
    {
        t->_join(this); // the creation was reported by the base part
        return;
    }
    if (_father && _treeTransaction())
        return;
    _joinNewTransaction();
}

void TarvelNode::_joinNewTransaction()
{
    TarvelTransaction* t = new (std::nothrow) TarvelTransaction();
    if (!t)
        return; // stays where it is, in a tree without a transaction
    // The node has no subtree yet: linking it under the new transaction
    // only takes it away from a father without one.
    _unlink();
    _linkUnder(t, nullptr, 0);
    _transaction = t;
    t->_join(this);
    _registerTransactionEvent(CreationEvent); // not recorded: never opened
}

TarvelNode& TarvelNode::operator=(const TarvelNode& source)
{
    if (this == &source)
        return *this;
    TarvelBasicNode::operator=(source);
    _name = source._name;
    _registerTransactionEvent(DataModificationEvent);
    return *this;
}

TarvelNode::~TarvelNode()
{
    if (!_father && _transaction)
    {
        // Destroyed while kept for a recorded deletion (already isolated).
        _transaction->_dropRecord(this, 1);
        _transaction = nullptr;
    }
    else
    {
        TarvelTransaction* t = GetCurrentTransaction();
        TarvelNode::_isolateNode(t);
        if (t)
        {
            t->_record(DeletionEvent, this);
            t->_dropRecord(this, 1);
            _destroyIfEmpty(t, this);
        }
    }
    // Anything attached after the isolation goes too.
    Extras* extras = _extras;
    if (!extras)
        return;
    _extras = nullptr;
    delete extras->Usage;
    if (extras->OidIndex)
    {
        delete extras->OidIndex;
        TarvelTransaction* tree = GetCurrentTransaction();
        TarvelOidTreeState::IndexOut(tree);
        TarvelOidTreeState::ServingChanged(tree);
    }
    if (extras->ApplicationObject)
        extras->ApplicationObject->Release();
    delete extras;
}

int TarvelNode::_isolateNode(TarvelTransaction* transaction)
{
    if (!((_statusWord() & _isolatedMark) && !_father && !_firstChild))
    {
        if (TarvelUsageList* users = _usageList())
        {
            // The list is taken away first so that a holder that forgets
            // itself while notified cannot disturb the loop.
            _extras->Usage = nullptr;
            const int extent = users->Extent();
            for (int i = 0; i < extent; ++i)
                if (TarvelNode* user = users->Slot(i))
                    user->NotifyObjectDeletion(this);
            delete users;
        }
        ResetOid(1);
        if (QelHashTableMultiple* index = _ownIndex())
        {
            _extras->OidIndex = nullptr;
            delete index;
            // Notes below may name it until the subtree is gone.
            TarvelTransaction* tree = GetCurrentTransaction();
            TarvelOidTreeState::IndexOut(tree);
            TarvelOidTreeState::ServingChanged(tree);
        }
        _servingGeneration = 0;
        SetApplicationObject(nullptr);
    }
    return TarvelBasicNode::_isolateNode(transaction);
}

// ---- Name and identity ----------------------------------------------------

int TarvelNode::GetType() const
{
    return _type;
}

const QelUnicodeString& TarvelNode::GetName() const
{
    return _name;
}

long TarvelNode::GetInstanceId(int& id) const
{
    id = _instanceId;
    return QEL_S_OK;
}

long TarvelNode::SetName(const QelUnicodeString& name)
{
    _name = name;
    _registerTransactionEvent(DataModificationEvent);
    return QEL_S_OK;
}

int TarvelNode::GetNumberOfNodesInSession() const
{
    TarvelTransaction* t = GetCurrentTransaction();
    return t ? t->GetNumberOfNodesInSession() : -1;
}

// ---- Children and walks -----------------------------------------------------

QelListPtrTarvelNode* TarvelNode::GetChildren(int type) const
{
    QelListPtrTarvelNode* list = new (std::nothrow) QelListPtrTarvelNode(0);
    if (!list)
        return nullptr;
    for (TarvelNode* c = ScanChildren(type, nullptr); c; c = ScanChildren(type, c))
        list->Append(c);
    return list;
}

TarvelNode* TarvelNode::ScanChildren(int type, const TarvelNode* const after) const
{
    TarvelBasicNode* c = TarvelBasicNode::ScanChildren(after);
    if (after && !c)
        return nullptr;
    while (c)
    {
        if (_isNamedOfType(c, type))
            return static_cast<TarvelNode*>(c);
        c = c->_nextSibling != _firstChild ? c->_nextSibling : nullptr;
    }
    return nullptr;
}

TarvelNode* TarvelNode::ScanChildren(const TarvelNode* const after) const
{
    return ScanChildren(NodeCode, after);
}

TarvelNode* TarvelNode::ScanChildrenByName(int type, const QelUnicodeString& name, const TarvelNode* const after) const
{
    for (TarvelNode* c = ScanChildren(type, after); c; c = ScanChildren(type, c))
        if (c->GetName() == name)
            return c;
    return nullptr;
}

TarvelNode* TarvelNode::ScanTree(int type, TarvelNode* start, int& depth) const
{
    TarvelNode* root = const_cast<TarvelNode*>(this);
    if (!start)
    {
        depth = 0;
        if (_isNamedOfType(this, type))
            return root;
        start = root;
    }
    if (TarvelNode* child = start->ScanChildren(type, nullptr))
    {
        ++depth;
        return child;
    }
    TarvelNode* n = start;
    for (;;)
    {
        if (n == root)
            break;
        TarvelNode* father = n->GetFather();
        if (!father)
            break;
        if (TarvelNode* next = father->ScanChildren(type, n))
            return next;
        n = father;
        if (n == root)
            break;
        --depth;
    }
    depth = 0;
    return nullptr;
}

// ---- Usage links --------------------------------------------------------------

int TarvelNode::AddOneObjectUsage(TarvelNode* user)
{
    if (!user)
        return 1;
    Extras* extras = _needExtras();
    if (!extras)
        return 1;
    if (!extras->Usage)
    {
        extras->Usage = new (std::nothrow) TarvelUsageList();
        if (!extras->Usage)
            return 1;
    }
    return extras->Usage->Append(user) ? 0 : 1;
}

int TarvelNode::SuppressObjectUsage(TarvelNode* user)
{
    TarvelUsageList* users = _usageList();
    if (!user || !users)
        return 1;
    users->Remove(user);
    return 0;
}

TarvelNode* TarvelNode::GetUsageObject(int index) const
{
    const TarvelUsageList* users = _usageList();
    return users ? users->At(index) : nullptr;
}

int TarvelNode::GetObjectCounter(int type) const
{
    const TarvelUsageList* users = _usageList();
    if (!users)
        return 0;
    if (type == NodeCode)
        return users->Size();
    int count = 0;
    const int extent = users->Extent();
    for (int i = 0; i < extent; ++i)
    {
        TarvelNode* user = users->Slot(i);
        if (user && user->IsOfType(type))
            ++count;
    }
    return count;
}

int TarvelNode::GetUsageObjectByType(int type, QelListPtrTarvelNode& found) const
{
    found.RemoveAll();
    const TarvelUsageList* users = _usageList();
    if (!users)
        return 0;
    int count = 0;
    const int extent = users->Extent();
    for (int i = 0; i < extent; ++i)
    {
        TarvelNode* user = users->Slot(i);
        if (user && (type == NodeCode || user->IsOfType(type)) && found.Append(user))
            ++count;
    }
    return count;
}

int TarvelNode::GetPointingNode(int type, QelListPtrTarvelNode& found, int& count) const
{
    count = GetUsageObjectByType(type, found);
    return 0;
}

long TarvelNode::ReplaceOneNodebyAnother(TarvelNode* old, TarvelNode* replacement)
{
    if (!old || !replacement)
        return QEL_E_FAIL;
    if (old == replacement)
        return QEL_S_OK;
    if (TarvelUsageList* users = old->_usageList())
    {
        old->_extras->Usage = nullptr;
        const int extent = users->Extent();
        for (int i = 0; i < extent; ++i)
            if (TarvelNode* user = users->Slot(i))
                user->NotifyObjectReplace(old, replacement);
        delete users;
    }
    if (old->_extras)
    {
        delete old->_extras->Usage; // a holder may have listed itself again
        old->_extras->Usage = nullptr;
    }
    // Each child moves to the end of replacement's children. A child that
    // holds replacement in its subtree cannot move and stays.
    TarvelBasicNode* c = old->_firstChild;
    while (c)
    {
        TarvelBasicNode* following = c->_nextSibling != old->_firstChild ? c->_nextSibling : nullptr;
        replacement->Append(c);
        c = following;
    }
    return QEL_S_OK;
}

// ---- Ordering -------------------------------------------------------------------

int TarvelNode::CompareNode(const void* a, const void* b)
{
    const TarvelNode* x = a ? *static_cast<TarvelNode* const*>(a) : nullptr;
    const TarvelNode* y = b ? *static_cast<TarvelNode* const*>(b) : nullptr;
    if (!x || !y)
        return 1;
    if (!(x->GetName() <= y->GetName()))
        return 1;
    if (x->GetName() == y->GetName())
        return 0;
    return -1;
}

void TarvelNode::OrderDirectChildren()
{
    int count = 0;
    for (TarvelBasicNode* c = TarvelBasicNode::ScanChildren(nullptr); c; c = TarvelBasicNode::ScanChildren(c))
        ++count;
    if (count < 2)
        return;
    TarvelBasicNode** children = new (std::nothrow) TarvelBasicNode*[count];
    if (!children)
        return;
    int i = 0;
    for (TarvelBasicNode* c = TarvelBasicNode::ScanChildren(nullptr); c; c = TarvelBasicNode::ScanChildren(c))
        children[i++] = c;
    std::qsort(children, static_cast<size_t>(count), sizeof(TarvelBasicNode*), _compareByName);
    for (i = count - 1; i >= 0; --i)
        InsertBefore(children[i], nullptr);
    delete[] children;
}

void TarvelNode::OrderTree()
{
    TarvelNode* n = this;
    for (;;)
    {
        n->OrderDirectChildren();
        if (TarvelNode* child = n->ScanChildren(NodeCode, nullptr))
        {
            n = child;
            continue;
        }
        for (;;)
        {
            if (n == this)
                return;
            TarvelNode* father = n->GetFather();
            if (!father)
                return;
            if (TarvelNode* next = father->ScanChildren(NodeCode, n))
            {
                n = next;
                break;
            }
            n = father;
        }
    }
}

// ---- OID index ----------------------------------------------------------------------

int TarvelNode::InitOidAccess()
{
    if (!_ownIndex())
    {
        Extras* extras = _needExtras();
        QelHashTableMultiple* index =
            extras ? new (std::nothrow) QelHashTableMultiple(ComputeHashOid, CompareOid, 2003) : nullptr;
        if (index)
        {
            extras->OidIndex = index;
            // Grows with the objects it holds, so that a search stays short.
            index->SetGrowing(1);
            TarvelOidTreeState::IndexIn(GetCurrentTransaction());
        }
        // Entries below now belong here; the notes of serving indexes go
        // out of date there, once the index serving the father is found.
        TarvelOidIndexMove::IndexCreated(this);
    }
    return _ownIndex() ? 0 : 1;
}

unsigned int TarvelNode::ComputeHashOid(const void* node)
{
    if (!node)
        return 0;
    QelString scratch;
    return _oidOf(static_cast<const TarvelBasicNode*>(node), scratch).ComputeHashKey();
}

int TarvelNode::CompareOid(const void* a, const void* b)
{
    if (!a || !b)
        return 1;
    if (a == b)
        return 0;
    const TarvelBasicNode* x = static_cast<const TarvelBasicNode*>(a);
    const TarvelBasicNode* y = static_cast<const TarvelBasicNode*>(b);
    QelString scratchX, scratchY;
    return _oidOf(x, scratchX) == _oidOf(y, scratchY) ? 0 : 1;
}

QelHashTableMultiple* TarvelNode::_servingFrom(const TarvelNode* node)
{
    if (!node)
        return nullptr;
    // The climb stays in node's tree, whose generation dates the notes.
    const unsigned int generation = TarvelOidTreeState::Generation(node->_father ? node->_transaction : nullptr);
    QelHashTableMultiple* index = nullptr;
    const TarvelNode* n = node;
    for (; n; n = n->GetFather())
    {
        if (QelHashTableMultiple* own = n->_ownIndex())
        {
            index = own;
            break;
        }
        if (generation != 0 && n->_servingGeneration == generation)
        {
            index = n->_serving;
            break;
        }
    }
    if (generation == 0)
        return index; // a tree without a transaction keeps no notes
    // Noted on the way, so that the next look-up from below stops early:
    // a chain built downwards then costs one step per node.
    for (const TarvelNode* m = node; m != n; m = m->GetFather())
    {
        m->_serving = index;
        m->_servingGeneration = generation;
    }
    return index;
}

long TarvelNode::_getOidHashList(QelHashTableMultiple*& index) const
{
    if (QelHashTableMultiple* own = _ownIndex())
    {
        index = own;
        return 1;
    }
    index = _servingFrom(GetFather());
    return index ? 0 : 1;
}

long TarvelNode::SearchByOid(int type, const QelString& oid, QelListPtrTarvelNode& found) const
{
    found.RemoveAll();
    QelHashTableMultiple* index = nullptr;
    _getOidHashList(index);
    if (!index)
        return 1;
    // Objects the index holds back (a burst of them just entered) are
    // filed first, so that the search is one probe.
    index->Settle();
    TarvelOidSearchKey key(oid);
    int bucket = 0, slot = 0;
    for (void* item = index->LocatePosition(&key, bucket, slot); item; item = index->NextPosition(&key, bucket, slot))
    {
        TarvelNode* node = _named(static_cast<TarvelBasicNode*>(item));
        if (node && node->IsOfType(type))
            found.Append(node);
    }
    return found.Size() ? 0 : 1;
}

TarvelNode* TarvelNode::SearchByOid(const QelString& oid) const
{
    QelListPtrTarvelNode found(0);
    if (SearchByOid(NodeCode, oid, found) != 0)
        return nullptr;
    return static_cast<const QelListPtrTarvelNode&>(found)[1];
}

// ---- Application object ----------------------------------------------------------------

long TarvelNode::SetApplicationObject(QelBaseUnknown* object)
{
    Extras* extras = object ? _needExtras() : _extras;
    if (!extras)
        return object ? QEL_E_FAIL : QEL_S_OK; // no memory to hold it
    // The new reference is taken first: setting the object held keeps it.
    if (object)
        object->AddRef();
    QelBaseUnknown* previous = extras->ApplicationObject;
    extras->ApplicationObject = object;
    if (previous)
        previous->Release();
    return QEL_S_OK;
}

long TarvelNode::GetApplicationObject(QelBaseUnknown** object) const
{
    if (!object)
        return QEL_E_FAIL;
    *object = _extras ? _extras->ApplicationObject : nullptr;
    if (!*object)
        return QEL_E_FAIL;
    (*object)->AddRef();
    return QEL_S_OK;
}
