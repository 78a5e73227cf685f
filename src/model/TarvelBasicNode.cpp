#include <TarvelModel/TarvelBasicNode.h>

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelTransaction.h>

#include "TarvelOidIndexCount.h"
#include "TarvelOidIndexMove.h"

#include <optional>

// Tree membership. Every node keeps the transaction that roots its tree in
// _transaction (a transaction root points at itself), so an event reaches its
// transaction in one step. A subtree that changes tree is walked once by
// _changeTransaction; a move inside one tree touches only the links.
//
// A node whose deletion a transaction keeps is isolated (no father, no
// children, deleted status) and still points at that transaction: this is how
// it is told apart from a free root, and how a direct destruction of it can
// drop the record that owns it.

const QelUnicodeString TarvelBasicNode::cTransactionTag("Transaction");
const QelUnicodeString TarvelBasicNode::cSetTag("Set");
const QelUnicodeString TarvelBasicNode::cEngineTag("Engine");
const QelUnicodeString TarvelBasicNode::cExecutionTag("Execution");
const QelUnicodeString TarvelBasicNode::cOptionSetTag("OptionSet");
const QelUnicodeString TarvelBasicNode::cNotificationTag("Notification");
const QelUnicodeString TarvelBasicNode::cDataSourceTag("DataSource");
const QelUnicodeString TarvelBasicNode::cBaseObjectTag("BaseObject");
const QelUnicodeString TarvelBasicNode::cMappingTag("Mapping");
const QelUnicodeString TarvelBasicNode::cObjectTag("Object");
const QelUnicodeString TarvelBasicNode::cClassObjectTag("ClassObject");
const QelUnicodeString TarvelBasicNode::cMetricTag("Metric");
const QelUnicodeString TarvelBasicNode::cAttributeTag("Attribute");
const QelUnicodeString TarvelBasicNode::cOptionTag("Option");
const QelUnicodeString TarvelBasicNode::cEnumTag("Enum");
const QelUnicodeString TarvelBasicNode::cClassAttributeTag("ClassAttr");
const QelUnicodeString TarvelBasicNode::cIdTag("Id");
const QelUnicodeString TarvelBasicNode::cNameTag("Name");
const QelUnicodeString TarvelBasicNode::cSaveSeparator("_");
const QelUnicodeString TarvelBasicNode::cXmlExtension(".xml");

int TarvelBasicNode::_nMaskOptions = 0;

namespace
{
inline TarvelNode* _named(TarvelBasicNode* node)
{
    return node && (node->GetType() & TarvelBasicNode::NodeCode) ? static_cast<TarvelNode*>(node) : nullptr;
}

// The transaction that roots the tree of node: a node linked under a father
// shares its father's; a root has one only when it is a transaction itself.
// A kept node (fatherless, pointing at its keeper) has none.
inline TarvelTransaction* _treeOf(const TarvelBasicNode* node, TarvelBasicNode* father, TarvelTransaction* t)
{
    if (father || static_cast<const TarvelBasicNode*>(t) == node)
        return t;
    return nullptr;
}
} // namespace

// ---- Construction and destruction -----------------------------------------

TarvelBasicNode::TarvelBasicNode(TarvelBasicNode* father)
    : _father(nullptr), _nextSibling(nullptr), _previousSibling(nullptr), _firstChild(nullptr),
      _transaction(nullptr), _status(0)
{
    _workingArea._node = nullptr;
    if (father)
    {
        // A new node has no subtree: linking it only takes over the
        // father's transaction. The creation event stands for the link, so
        // no set modification is reported.
        _linkUnder(father, nullptr, 0);
        _transaction = father->GetCurrentTransaction();
    }
    _registerTransactionEvent(CreationEvent);
}

TarvelBasicNode::TarvelBasicNode(const TarvelBasicNode& source)
    : _father(nullptr), _nextSibling(nullptr), _previousSibling(nullptr), _firstChild(nullptr),
      _transaction(nullptr), _status(source._status & ~_ownStatusBits)
{
    _workingArea._node = nullptr;
    if (source._father)
    {
        _linkUnder(source._father, nullptr, 0);
        _transaction = source._father->GetCurrentTransaction();
    }
    _registerTransactionEvent(CreationEvent);
}

TarvelBasicNode& TarvelBasicNode::operator=(const TarvelBasicNode& source)
{
    if (this == &source)
        return *this;
    if (source._father)
        source._father->Append(this);
    _status = (source._status & ~_ownStatusBits) | (_status & _ownStatusBits);
    _registerTransactionEvent(DataModificationEvent);
    return *this;
}

TarvelBasicNode::~TarvelBasicNode()
{
    if (!_father && _transaction && _transaction != this)
    {
        // Destroyed while its transaction keeps it for a recorded deletion:
        // the record must not outlive it.
        _transaction->_dropRecord(this, 1);
        _transaction = nullptr;
        return;
    }
    TarvelTransaction* t = GetCurrentTransaction();
    TarvelBasicNode::_isolateNode(t);
    _nextSibling = _previousSibling = _father = nullptr;
    if (t && t != this)
    {
        // A direct destruction is not a deferred deletion: the transaction
        // must never destroy this node a second time.
        t->_record(DeletionEvent, this);
        t->_dropRecord(this, 1);
        _destroyIfEmpty(t, this);
    }
}

int TarvelBasicNode::Delete()
{
    return _delete(1);
}

int TarvelBasicNode::_delete(int destroyEmpty)
{
    TarvelTransaction* t = GetCurrentTransaction();
    if (t == this)
    {
        // A transaction root: its destructor deletes its subtree first, so
        // the transaction is destroyed exactly once, after its nodes.
        delete this;
        return 0;
    }
    if (!t && !_father && _transaction)
    {
        // Already kept by its transaction for a recorded deletion: the
        // transaction destroys it at its close.
        return _transaction->_nodesInSession;
    }
    int r = _isolateNode(t);
    if (t)
    {
        if (t->_record(DeletionEvent, this) == QEL_S_OK)
        {
            _transaction = t; // kept: remember the keeper, which destroys it at its close
            // Recorded, so the transaction is open: left without named
            // nodes, it stays for the close of whoever opened it.
            if (destroyEmpty)
                _destroyIfEmpty(t, nullptr);
            return r;
        }
        // Cancelled creation, recording stopped or no memory: no record may
        // outlive the node.
        t->_dropRecord(this, 1);
    }
    delete this;
    if (t && destroyEmpty)
        _destroyIfEmpty(t, nullptr);
    return r;
}

void TarvelBasicNode::_destroyIfEmpty(TarvelTransaction* transaction, const TarvelBasicNode* node)
{
    if (transaction && transaction != node && transaction->_nodesInSession <= 0)
        _releaseEmpty(transaction);
}

void TarvelBasicNode::_releaseEmpty(TarvelTransaction* transaction)
{
    // Whoever opened a recording transaction holds it and closes it: the
    // close writes the partial file of the opening, carries out the
    // deferred deletions and then destroys the transaction. One that does
    // not record (never opened, closed, recording stopped) goes now.
    if (transaction->GetTransactionState() == TarvelTransaction::OpenState)
    {
        transaction->_destroyAtClose = true;
        return;
    }
    delete transaction;
}

// ---- Virtual operations with their base behaviour ---------------------------

int TarvelBasicNode::GetType() const
{
    return BasicNodeCode;
}

const QelUnicodeString& TarvelBasicNode::GetName() const
{
    static const QelUnicodeString empty;
    return empty;
}

long TarvelBasicNode::GetInstanceId(int& id) const
{
    id = -1;
    return QEL_S_FALSE;
}

QelString TarvelBasicNode::GetOid() const
{
    return QelString();
}

long TarvelBasicNode::SetOid(const QelString&, int)
{
    return QEL_E_NOTIMPL;
}

int TarvelBasicNode::NotifyObjectDeletion(const TarvelNode*)
{
    return 0;
}

int TarvelBasicNode::NotifyObjectReplace(const TarvelNode*, TarvelNode*)
{
    return 0;
}

int TarvelBasicNode::_isolateNode(TarvelTransaction* transaction)
{
    if ((_status & _isolatedMark) && !_father && !_firstChild)
        return transaction ? transaction->_nodesInSession : 0;
    // A deleted-flagged node that is still linked (copied or read from a
    // report) goes through the whole isolation.
    _deleteSubtree(0);
    TarvelTransaction* member = GetCurrentTransaction();
    _unlink();
    if (member && member != this)
        member->_leaveSession(this);
    _status |= DeletedStatus;
    _status |= _isolatedMark;
    _nextSibling = _previousSibling = _father = nullptr;
    if (_transaction != this)
        _transaction = nullptr;
    return transaction ? transaction->_nodesInSession : 0;
}

// ---- Tree links --------------------------------------------------------------

void TarvelBasicNode::_linkUnder(TarvelBasicNode* father, TarvelBasicNode* before, int asFirst)
{
    TarvelBasicNode* first = father->_firstChild;
    if (!first)
    {
        father->_firstChild = this;
        _nextSibling = _previousSibling = this;
    }
    else
    {
        TarvelBasicNode* at = (before && before->_father == father) ? before : first;
        _previousSibling = at->_previousSibling;
        _nextSibling = at;
        at->_previousSibling->_nextSibling = this;
        at->_previousSibling = this;
        if (at == first && (asFirst || before == first))
            father->_firstChild = this;
    }
    _father = father;
}

void TarvelBasicNode::_unlink()
{
    if (!_father)
        return;
    if (_nextSibling == this)
        _father->_firstChild = nullptr;
    else
    {
        if (_father->_firstChild == this)
            _father->_firstChild = _nextSibling;
        _previousSibling->_nextSibling = _nextSibling;
        _nextSibling->_previousSibling = _previousSibling;
    }
    _nextSibling = _previousSibling = _father = nullptr;
}

int TarvelBasicNode::_isInSubtreeOf(const TarvelBasicNode* node) const
{
    for (const TarvelBasicNode* n = this; n; n = n->_father)
        if (n == node)
            return 1;
    return 0;
}

void TarvelBasicNode::_moveUnder(TarvelBasicNode* child, TarvelBasicNode* before, int insert)
{
    if (!child || child == this)
        return;
    // A node kept for a recorded deletion belongs to its transaction.
    if (!child->_father && child->_transaction && child->_transaction != child)
        return;
    TarvelTransaction* oldT = child->GetCurrentTransaction();
    TarvelTransaction* newT = GetCurrentTransaction();
    // Only a child with children can be an ancestor of this node, and only
    // when both are in the same tree; a child of this node never is.
    if (child->_firstChild && child->_father != this && oldT == newT && _isInSubtreeOf(child))
        return;
    // Named nodes moved into a tree without a transaction (a cut-out
    // subtree) would keep ids of their old tree: the tree gets its own.
    if (!newT && (_named(child) || child->_firstChild))
    {
        newT = _treeTransaction();
        oldT = child->GetCurrentTransaction();
    }
    {
        // OID entries follow the subtree. Without an index in either tree
        // there are none, and the move costs no walk up to a serving index.
        // The guard ends before oldT may be destroyed below.
        std::optional<TarvelOidIndexMove> oidEntries;
        if (TarvelOidTreeState::MayHoldIndexes(oldT) || TarvelOidTreeState::MayHoldIndexes(newT))
            oidEntries.emplace(child, this, oldT, newT);
        child->_unlink();
        if (insert)
            child->_linkUnder(this, before, before ? 0 : 1);
        else
            child->_linkUnder(this, nullptr, 0);
        if (oldT != newT)
            child->_changeTransaction(oldT, newT);
        child->_registerTransactionEvent(SetModificationEvent);
    }
    // Every node of its tree moved away: left as a deletion leaves it.
    if (oldT && oldT != newT && oldT != child && !oldT->_firstChild && oldT->_nodesInSession <= 0)
        _releaseEmpty(oldT);
}

void TarvelBasicNode::Append(TarvelBasicNode* const child)
{
    _moveUnder(child, nullptr, 0);
}

void TarvelBasicNode::InsertBefore(TarvelBasicNode* const child, TarvelBasicNode* const before)
{
    _moveUnder(child, before, 1);
}

void TarvelBasicNode::CutFromFather()
{
    if (!_father)
        return;
    TarvelTransaction* oldT = GetCurrentTransaction();
    // A transaction cut out of a tree becomes the root transaction of its
    // subtree; any other node leaves its subtree without one.
    TarvelTransaction* newT = dynamic_cast<TarvelTransaction*>(this);
    {
        // OID entries leave the index above, which only a tree that may
        // hold indexes has. The guard ends before oldT may be destroyed.
        std::optional<TarvelOidIndexMove> oidEntries;
        if (TarvelOidTreeState::MayHoldIndexes(oldT))
            oidEntries.emplace(this, nullptr, oldT, newT);
        _unlink();
        if (oldT != newT)
            _changeTransaction(oldT, newT);
        _registerTransactionEvent(SetModificationEvent);
    }
    if (oldT && oldT != newT && !oldT->_firstChild && oldT->_nodesInSession <= 0)
        _releaseEmpty(oldT);
}

TarvelTransaction* TarvelBasicNode::_treeTransaction()
{
    if (TarvelTransaction* t = GetCurrentTransaction())
        return t;
    // Only a named root (a subtree cut out of its tree) takes a transaction
    // above it: an unnamed root stays the caller's, with none above it.
    TarvelBasicNode* root = GetRoot();
    if (!_named(root))
        return nullptr;
    TarvelTransaction* t = new (std::nothrow) TarvelTransaction();
    if (!t)
        return nullptr;
    // A tree of its own, as any other: its nodes take ids of the new
    // transaction, so that no two of them share one.
    root->_linkUnder(t, nullptr, 0);
    root->_changeTransaction(nullptr, t);
    return t;
}

void TarvelBasicNode::_changeTransaction(TarvelTransaction* oldT, TarvelTransaction* newT)
{
    // The old tree's journal must remove the subtree, whose records go.
    if (oldT && oldT != newT)
        oldT->_recordLeavingSubtree(this);
    int depth = 0;
    for (TarvelBasicNode* n = ScanTree(nullptr, depth); n; n = ScanTree(n, depth))
    {
        if (oldT && n != oldT)
        {
            oldT->_leaveSession(n);
            oldT->_dropRecord(n, 0);
        }
        n->_transaction = newT;
        if (TarvelNode* named = _named(n))
        {
            // Its OID index goes with it; its note of a serving index was
            // dated by the old tree.
            named->_servingGeneration = 0;
            if (named->_ownIndex())
            {
                TarvelOidTreeState::IndexOut(oldT);
                TarvelOidTreeState::IndexIn(newT);
            }
            if (newT)
            {
                newT->_join(named);
                // New to the tree: its journal creates it (the walk goes
                // down, so each node's father is recorded before it).
                newT->RegisterTransactionEvent(CreationEvent, named);
            }
        }
    }
}

void TarvelBasicNode::RemoveAllChildren()
{
    // The children are deleted without destroying a transaction left empty:
    // this node may be the transaction, or an unnamed node under it.
    while (_firstChild)
        _firstChild->_delete(0);
}

void TarvelBasicNode::_deleteSubtree(int detach)
{
    TarvelBasicNode* n = this;
    for (;;)
    {
        while (n->_firstChild)
            n = n->_firstChild;
        if (n == this)
            return;
        TarvelBasicNode* father = n->_father;
        if (detach)
            n->_transaction = nullptr;
        n->_delete(0);
        n = father;
    }
}

TarvelNode* TarvelBasicNode::GetFather() const
{
    return _named(_father);
}

TarvelBasicNode* TarvelBasicNode::GetAllFather() const
{
    return _father;
}

TarvelBasicNode* TarvelBasicNode::GetRoot() const
{
    const TarvelBasicNode* n = this;
    while (n->_father)
        n = n->_father;
    return const_cast<TarvelBasicNode*>(n);
}

TarvelBasicNode* TarvelBasicNode::ScanChildren(const TarvelBasicNode* const after) const
{
    if (!after)
        return _firstChild;
    if (after->_father != this || after->_nextSibling == _firstChild)
        return nullptr;
    return after->_nextSibling;
}

TarvelBasicNode* TarvelBasicNode::ScanTree(TarvelBasicNode* start, int& depth) const
{
    if (!start)
    {
        depth = 0;
        return const_cast<TarvelBasicNode*>(this);
    }
    if (start->_firstChild)
    {
        ++depth;
        return start->_firstChild;
    }
    const TarvelBasicNode* n = start;
    for (;;)
    {
        if (n == this)
            break;
        TarvelBasicNode* father = n->_father;
        if (!father)
            break;
        if (n->_nextSibling != father->_firstChild)
            return n->_nextSibling;
        n = father;
        if (n != this)
            --depth;
    }
    depth = 0;
    return nullptr;
}

// ---- Working area -------------------------------------------------------------

TarvelBasicNode* TarvelBasicNode::GetNodeWorkingArea() const
{
    return _workingArea._node;
}

void TarvelBasicNode::SetNodeWorkingArea(TarvelBasicNode* node)
{
    _workingArea._node = node;
}

int TarvelBasicNode::GetFlag() const
{
    return _workingArea._flag;
}

void TarvelBasicNode::SetFlag(int flag)
{
    _workingArea._flag = flag;
}

void TarvelBasicNode::ResetFlag()
{
    int depth = 0;
    for (TarvelBasicNode* n = ScanTree(nullptr, depth); n; n = ScanTree(n, depth))
        n->_workingArea._node = nullptr;
}

void TarvelBasicNode::_valuateFlagWithTypeInfo()
{
    TarvelBasicNode* n = this;
    n->SetFlag(n->GetType());
    for (;;)
    {
        if (n->_firstChild)
        {
            n = n->_firstChild;
            n->SetFlag(n->GetType());
            continue;
        }
        // n and its subtree are done: fold it into its father, then go on
        // with the next sibling or climb.
        for (;;)
        {
            if (n == this)
                return;
            TarvelBasicNode* father = n->_father;
            father->SetFlag(father->GetFlag() | n->GetFlag());
            if (n->_nextSibling != father->_firstChild)
            {
                n = n->_nextSibling;
                n->SetFlag(n->GetType());
                break;
            }
            n = father;
        }
    }
}

// ---- Statuses -------------------------------------------------------------------

int TarvelBasicNode::IsLocked() const
{
    return static_cast<int>(_status & LockedStatus);
}

int TarvelBasicNode::IsInactive() const
{
    return static_cast<int>(_status & InactiveStatus);
}

int TarvelBasicNode::IsHidden() const
{
    return static_cast<int>(_status & HiddenStatus);
}

int TarvelBasicNode::IsDummy() const
{
    return static_cast<int>(_status & DummyStatus);
}

int TarvelBasicNode::IsSensitive() const
{
    return static_cast<int>(_status & SensitiveStatus);
}

int TarvelBasicNode::IsPrivate() const
{
    return static_cast<int>(_status & PrivateStatus);
}

void TarvelBasicNode::_setStatus(unsigned int bit, int on)
{
    if (((_status & bit) != 0) == (on != 0))
        return;
    _status ^= bit;
    _registerTransactionEvent(PropertyModificationEvent);
}

void TarvelBasicNode::SetLockStatus(int on)
{
    _setStatus(LockedStatus, on);
}

void TarvelBasicNode::SetInactiveStatus(int on)
{
    _setStatus(InactiveStatus, on);
}

void TarvelBasicNode::SetHideStatus(int on)
{
    _setStatus(HiddenStatus, on);
}

void TarvelBasicNode::SetDummyStatus(int on)
{
    _setStatus(DummyStatus, on);
}

void TarvelBasicNode::SetSensitiveStatus(int on)
{
    _setStatus(SensitiveStatus, on);
}

void TarvelBasicNode::SetPrivate(int on)
{
    _setStatus(PrivateStatus, on);
}

// ---- Types ------------------------------------------------------------------------

int TarvelBasicNode::IsOfType(int code) const
{
    return (GetType() & code) == code ? 1 : 0;
}

QelUnicodeString TarvelBasicNode::GetTypeName(int code)
{
    switch (code)
    {
    case TransactionCode: return cTransactionTag;
    case SetCode: return cSetTag;
    case EngineCode: return cEngineTag;
    case ExecutionCode: return cExecutionTag;
    case OptionSetCode: return cOptionSetTag;
    case NotificationCode: return cNotificationTag;
    case DataSourceCode: return cDataSourceTag;
    case BaseObjectCode: return cBaseObjectTag;
    case MappingCode: return cMappingTag;
    case ObjectCode: return cObjectTag;
    case ClassObjectCode: return cClassObjectTag;
    case MetricCode: return cMetricTag;
    case AttributeCode: return cAttributeTag;
    case OptionCode: return cOptionTag;
    case EnumCode: return cEnumTag;
    case ClassAttributeCode: return cClassAttributeTag;
    default: return QelUnicodeString("?");
    }
}

QelUnicodeString TarvelBasicNode::GetTypeName() const
{
    return GetTypeName(GetType());
}

long TarvelBasicNode::ResetOid(int updateIndex)
{
    return SetOid(QelString(), updateIndex);
}

// ---- Options --------------------------------------------------------------------------

void TarvelBasicNode::SetOptions(int word)
{
    _nMaskOptions = word;
}

int TarvelBasicNode::GetOptions()
{
    return _nMaskOptions;
}

int TarvelBasicNode::IsOptionActivated(int bits)
{
    return _nMaskOptions & bits;
}

// ---- Transactions ------------------------------------------------------------------------

TarvelTransaction* TarvelBasicNode::GetCurrentTransaction() const
{
    return _treeOf(this, _father, _transaction);
}

long TarvelBasicNode::OpenTransaction()
{
    TarvelTransaction* t = GetCurrentTransaction();
    return t ? t->OpenTransaction() : QEL_E_FAIL;
}

long TarvelBasicNode::CloseTransaction(int flag)
{
    TarvelTransaction* t = GetCurrentTransaction();
    return t ? t->CloseTransaction(flag) : QEL_E_FAIL;
}

long TarvelBasicNode::_activateEventRecording()
{
    TarvelTransaction* t = GetCurrentTransaction();
    return t ? t->ActivateEventRecording() : QEL_S_FALSE;
}

long TarvelBasicNode::_stopEventRecording()
{
    TarvelTransaction* t = GetCurrentTransaction();
    return t ? t->StopEventRecording() : QEL_S_FALSE;
}

long TarvelBasicNode::_registerTransactionEvent(int kind)
{
    TarvelTransaction* t = GetCurrentTransaction();
    return t ? t->_record(kind, this) : QEL_S_FALSE;
}
