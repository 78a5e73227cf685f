#include <TarvelModel/TarvelTransaction.h>

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelNode.h>

#include "TarvelInstanceIdTable.h"
#include "TarvelRemovedNodes.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <set>

namespace
{
const int cTableBuckets = 2003;

inline int _isNamed(const TarvelBasicNode* node)
{
    return node && (node->GetType() & TarvelBasicNode::NodeCode);
}
} // namespace

// ---- Iterator ---------------------------------------------------------------

TarvelTransaction::TarvelEventTransactionIterator::TarvelEventTransactionIterator() : Bucket(1), Slot(0) {}

TarvelTransaction::TarvelEventTransactionIterator& TarvelTransaction::TarvelEventTransactionIterator::operator=(
    const TarvelEventTransactionIterator& other)
{
    Bucket = other.Bucket;
    Slot = other.Slot;
    return *this;
}

void TarvelTransaction::TarvelEventTransactionIterator::Init()
{
    Bucket = 1;
    Slot = 0;
}

// ---- Construction and destruction ---------------------------------------------

TarvelTransaction::TarvelTransaction(TarvelBasicNode* father)
    : TarvelBasicNode(father), _lastInstanceId(0), _nodesInSession(0), _order(0), _state(NoneState),
      _operationCounter(0), _operations(cTableBuckets, _computeOperationHashKey, _compareOperation), _saveDirectory(),
      _saveName(), _instanceIds(nullptr), _removedNodes(nullptr)
{
    if (!_father)
        _transaction = this;
}

TarvelTransaction::TarvelTransaction(const TarvelTransaction& source)
    : TarvelBasicNode(source), _lastInstanceId(0), _nodesInSession(0), _order(0), _state(NoneState),
      _operationCounter(0), _operations(cTableBuckets, _computeOperationHashKey, _compareOperation), _saveDirectory(),
      _saveName(), _instanceIds(nullptr), _removedNodes(nullptr)
{
    if (!_father)
        _transaction = this;
}

TarvelTransaction& TarvelTransaction::operator=(const TarvelTransaction& source)
{
    TarvelBasicNode::operator=(source);
    return *this;
}

struct TarvelTransaction::TarvelHeldIds
{
    std::set<int> Ids;
    int Last = 0;
};

TarvelTransaction::~TarvelTransaction()
{
    // Nothing is recorded from here on, not even by the link holders
    // notified while the nodes below are deleted.
    _state = NoneState;
    _freeRecords(1);
    delete _removedNodes;
    _removedNodes = nullptr;
    FreedIdHashList();
    delete _heldIds;
    _heldIds = nullptr;
    if (_transaction == this)
    {
        // The nodes below are deleted at once and unrecorded; they are
        // taken out of this transaction as the walk reaches them.
        _deleteSubtree(1);
        _transaction = nullptr;
        _freeRecords(1);
    }
}

// ---- Virtual operations ----------------------------------------------------------

int TarvelTransaction::GetType() const
{
    return TransactionCode;
}

// ---- State --------------------------------------------------------------------------

long TarvelTransaction::OpenTransaction()
{
    ++_order;
    _state = OpenState;
    _operationCounter = 0;
    return QEL_S_OK;
}

long TarvelTransaction::CloseTransaction(int)
{
    if (_state != OpenState)
        return QEL_S_FALSE;
    // A partial file that could not be written ends the journal; the
    // transaction closes all the same, and the caller learns of the gap.
    long result = QEL_S_OK;
    if (!_saveDirectory.IsNull() && !_saveName.IsNull() && _savePartialFile() != 0)
        result = QEL_E_FAIL;
    _freeRecords(1);
    delete _removedNodes;
    _removedNodes = nullptr;
    _state = CloseState;
    // Kept only for this close: nothing else leads to it.
    if (_destroyAtClose && _nodesInSession <= 0 && !_firstChild && _transaction == this)
        delete this;
    return result;
}

long TarvelTransaction::ActivateEventRecording()
{
    if (_state != StoppedState)
        return QEL_S_FALSE;
    _state = OpenState;
    return QEL_S_OK;
}

long TarvelTransaction::StopEventRecording()
{
    if (_state != OpenState)
        return QEL_S_FALSE;
    _state = StoppedState;
    return QEL_S_OK;
}

int TarvelTransaction::GetTransactionState() const
{
    return _state;
}

int TarvelTransaction::GetTransactionOrder() const
{
    return _order;
}

int TarvelTransaction::GetNumberOfNodesInSession() const
{
    return _nodesInSession;
}

// ---- Operation records ------------------------------------------------------------------

unsigned int TarvelTransaction::_computeOperationHashKey(const void* record)
{
    if (!record)
        return 0;
    const TarvelOperationRecord* r = static_cast<const TarvelOperationRecord*>(record);
    return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(r->Node) & 0xFFFFFFFFu);
}

int TarvelTransaction::_compareOperation(const void* a, const void* b)
{
    if (!a || !b)
        return 1;
    return static_cast<const TarvelOperationRecord*>(a)->Node == static_cast<const TarvelOperationRecord*>(b)->Node
               ? 0
               : 1;
}

long TarvelTransaction::RegisterTransactionEvent(int kind, TarvelBasicNode* node)
{
    // Only events of this tree's nodes are taken, and never a deletion: a
    // deletion record owns its node, which only the node's own Delete may
    // hand over.
    if (!node || node->GetCurrentTransaction() != this || (kind & DeletionEvent))
        return QEL_S_FALSE;
    return _record(kind, node);
}

long TarvelTransaction::_record(int kind, TarvelBasicNode* node)
{
    if (!node || _state != OpenState)
        return QEL_S_FALSE;
    TarvelOperationRecord probe = {0, 0, node};
    int bucket = 0, slot = 0;
    TarvelOperationRecord* record =
        static_cast<TarvelOperationRecord*>(_operations.LocatePosition(&probe, bucket, slot));
    if (record)
    {
        if ((record->Events & CreationEvent) && (kind & DeletionEvent))
        {
            // Created and deleted within this opening: no trace is left.
            _operations.RemovePosition(bucket, slot);
            delete record;
            return QEL_S_FALSE;
        }
        record->Events |= kind;
        return QEL_S_OK;
    }
    record = new (std::nothrow) TarvelOperationRecord;
    if (!record)
        return QEL_E_FAIL;
    record->Order = ++_operationCounter;
    record->Events = kind;
    record->Node = node;
    if (!_operations.Insert(record))
    {
        --_operationCounter;
        delete record;
        return QEL_E_FAIL;
    }
    return QEL_S_OK;
}

void TarvelTransaction::_dropRecord(const TarvelBasicNode* node, int always)
{
    if (!node || !_operations.Size())
        return;
    TarvelOperationRecord probe = {0, 0, const_cast<TarvelBasicNode*>(node)};
    int bucket = 0, slot = 0;
    TarvelOperationRecord* record =
        static_cast<TarvelOperationRecord*>(_operations.LocatePosition(&probe, bucket, slot));
    if (!record || (!always && (record->Events & DeletionEvent)))
        return;
    _operations.RemovePosition(bucket, slot);
    delete record;
}

void TarvelTransaction::_recordLeavingSubtree(TarvelBasicNode* top)
{
    if (_state != OpenState || !top)
        return;
    // A replay holds each node of the subtree where the journal last put
    // it: below the nearest ancestor that was moved during this opening, or
    // below the subtree's top. Removing the top and every node moved in
    // this opening removes the whole subtree from the replay; nodes created
    // in this opening never reached it.
    int depth = 0;
    for (TarvelBasicNode* n = top->ScanTree(nullptr, depth); n; n = top->ScanTree(n, depth))
    {
        if (n == this || !_isNamed(n))
            continue;
        TarvelOperationRecord probe = {0, 0, n};
        int bucket = 0, slot = 0;
        const TarvelOperationRecord* record =
            static_cast<const TarvelOperationRecord*>(_operations.LocatePosition(&probe, bucket, slot));
        const int events = record ? record->Events : 0;
        if (events & CreationEvent)
            continue;
        if (n != top && _isNamed(n->GetAllFather()) && !(events & SetModificationEvent))
            continue;
        const int id = static_cast<TarvelNode*>(n)->_instanceId;
        if (id < 1)
            continue;
        TarvelRemovedNode removed{id, QelUnicodeString()};
        n->IsValidForPutToStream(0, removed.Element);
        if (!_removedNodes)
            _removedNodes = new (std::nothrow) TarvelRemovedNodes();
        if (!_removedNodes)
            return;
        try
        {
            _removedNodes->Nodes.push_back(removed);
        }
        catch (...)
        {
            return;
        }
    }
}

void TarvelTransaction::_freeRecords(int destroyKept)
{
    TarvelEventTransactionIterator it;
    while (TarvelOperationRecord* record = static_cast<TarvelOperationRecord*>(_operations.Next(it.Bucket, it.Slot)))
    {
        _operations.RemovePosition(it.Bucket, it.Slot);
        TarvelBasicNode* node = record->Node;
        int kept = node && (record->Events & DeletionEvent);
        delete record;
        if (kept && destroyKept)
        {
            // Out of the tree since its deletion: no transaction holds it.
            node->_transaction = nullptr;
            delete node;
        }
    }
    _operations.RemoveAll();
}

long TarvelTransaction::GetNextEvent(TarvelEventTransactionIterator& it, int& order, int& events, TarvelNode*& node)
{
    order = 0;
    events = 0;
    node = nullptr;
    if (_state != OpenState)
        return QEL_E_FAIL;
    TarvelOperationRecord* record = static_cast<TarvelOperationRecord*>(_operations.Next(it.Bucket, it.Slot));
    if (!record)
        return QEL_S_FALSE;
    order = record->Order;
    events = record->Events;
    if (_isNamed(record->Node))
        node = static_cast<TarvelNode*>(record->Node);
    return QEL_S_OK;
}

// ---- Session ----------------------------------------------------------------------------------

int TarvelTransaction::AddNewInstance()
{
    ++_nodesInSession;
    _destroyAtClose = false; // its tree leads to it again
    // INT_MAX itself is never an id: "id + 1" must stay representable.
    if (_lastInstanceId < INT_MAX - 1)
        return ++_lastInstanceId;
    return _takeFreeId();
}

int TarvelTransaction::_takeFreeId()
{
    try
    {
        if (!_heldIds)
        {
            // The counter is at its end: ids still free are found among those
            // the nodes of the tree, and the nodes kept for their deletion,
            // hold. Built once; ids taken or read later are added.
            std::unique_ptr<TarvelHeldIds> held(new TarvelHeldIds);
            int depth = 0;
            for (TarvelBasicNode* n = ScanTree(nullptr, depth); n; n = ScanTree(n, depth))
                if (_isNamed(n))
                    held->Ids.insert(static_cast<TarvelNode*>(n)->_instanceId);
            TarvelEventTransactionIterator it;
            while (const TarvelOperationRecord* record =
                       static_cast<const TarvelOperationRecord*>(_operations.Next(it.Bucket, it.Slot)))
                if (_isNamed(record->Node))
                    held->Ids.insert(static_cast<TarvelNode*>(record->Node)->_instanceId);
            _heldIds = held.release();
        }
        int id = _heldIds->Last;
        for (auto at = _heldIds->Ids.upper_bound(id);; ++at)
        {
            if (id >= INT_MAX - 1)
                return 0;   // every id is held: the node goes without one
            ++id;
            if (at == _heldIds->Ids.end() || *at != id)
                break;
        }
        _heldIds->Ids.insert(id);
        _heldIds->Last = id;
        return id;
    }
    catch (...)
    {
        return 0;
    }
}

int TarvelTransaction::RemoveInstance(TarvelBasicNode* node)
{
    if (_isNamed(node))
        --_nodesInSession;
    return _nodesInSession;
}

void TarvelTransaction::_join(TarvelNode* node)
{
    if (_isNamed(node))
        node->_instanceId = AddNewInstance();
}

void TarvelTransaction::_leaveSession(TarvelBasicNode* node)
{
    if (!_isNamed(node))
        return;
    if (_instanceIds)
        RemoveFromNodeIdList(static_cast<TarvelNode*>(node));
    --_nodesInSession;
}

// ---- Instance ids ------------------------------------------------------------------------------

unsigned int TarvelTransaction::_computeInstanceIdHashKey(const void* record)
{
    if (!record)
        return 0;
    return static_cast<unsigned int>(static_cast<const TarvelInstanceIdRecord*>(record)->Id);
}

int TarvelTransaction::_compareSInstanceId(const void* a, const void* b)
{
    if (!a || !b)
        return 1;
    const TarvelInstanceIdRecord* x = static_cast<const TarvelInstanceIdRecord*>(a);
    const TarvelInstanceIdRecord* y = static_cast<const TarvelInstanceIdRecord*>(b);
    if (x->Id != y->Id)
        return 1;
    // A search key with a node finds that node's own record, so that the
    // record of a node is found even if another node carries the same id.
    if (x->Node && y->Node && x->Node != y->Node)
        return 1;
    return 0;
}

long TarvelTransaction::FreedIdHashList()
{
    if (!_instanceIds)
        return QEL_S_FALSE;
    // A node made during the load for an element without "Id" kept the id
    // its creation gave it; when the report then gave that id to another
    // node (the one the table names), it takes a new one, so that no two
    // nodes of the tree share an id.
    int depth = 0;
    for (TarvelBasicNode* n = ScanTree(nullptr, depth); n; n = ScanTree(n, depth))
    {
        if (!_isNamed(n))
            continue;
        TarvelNode* node = static_cast<TarvelNode*>(n);
        TarvelBasicNode** holder = node->_instanceId >= 1 ? _instanceIds->Find(node->_instanceId) : nullptr;
        if (holder && *holder != node)
            node->_instanceId = _lastInstanceId < INT_MAX - 1 ? ++_lastInstanceId : _takeFreeId();
    }
    delete _instanceIds;
    _instanceIds = nullptr;
    return QEL_S_OK;
}

long TarvelTransaction::InitIdHashList()
{
    long result = FreedIdHashList();
    _instanceIds = new (std::nothrow) TarvelInstanceIdTable();
    if (_instanceIds && !_instanceIds->IsUsable())
    {
        delete _instanceIds;
        _instanceIds = nullptr;
    }
    if (!_instanceIds)
        return QEL_E_FAIL;
    int depth = 0;
    for (TarvelBasicNode* n = ScanTree(nullptr, depth); n; n = ScanTree(n, depth))
    {
        // Unnamed nodes carry no id (-1) and are never looked up.
        if (!_isNamed(n))
            continue;
        int id = 0;
        n->GetInstanceId(id);
        if (!_instanceIds->Insert(id, n))
            result = QEL_E_FAIL;
    }
    return result;
}

void TarvelTransaction::_raiseLastInstanceId(int id)
{
    if (_lastInstanceId < id)
        _lastInstanceId = id + 1;
    if (_heldIds)
    {
        try
        {
            _heldIds->Ids.insert(id);
        }
        catch (...)
        {
        }
    }
}

long TarvelTransaction::SearchOneNodeId(int id, TarvelNode*& node, int createPlaceholder)
{
    node = nullptr;
    // INT_MAX is refused so that "id + 1" stays representable.
    if (!_instanceIds || id < 1 || id == INT_MAX)
        return QEL_E_FAIL;
    long result = QEL_S_OK;
    if (TarvelBasicNode** holder = _instanceIds->Find(id))
    {
        node = static_cast<TarvelNode*>(*holder);
    }
    else
    {
        result = QEL_S_FALSE;
        if (createPlaceholder)
        {
            // The placeholder lives in this transaction's tree, counted in
            // its session, so that nodes moved under it keep their ids.
            TarvelNode* placeholder = new (std::nothrow) TarvelNode(NodeCode, this);
            if (!placeholder)
                result = QEL_E_FAIL;
            else
            {
                if (!_instanceIds->Insert(id, placeholder))
                    result = QEL_E_FAIL;
                placeholder->_instanceId = id;
                placeholder->SetDummyStatus(1);
                node = placeholder;
            }
        }
    }
    _raiseLastInstanceId(id);
    return result;
}

long TarvelTransaction::ReplaceOneNodeId(int id, TarvelNode* node)
{
    if (id < 1 || id == INT_MAX || !node)
        return QEL_S_FALSE;
    // An id read from a report must never be handed out again later, also
    // when no load keeps a table.
    _raiseLastInstanceId(id);
    if (!_instanceIds)
        return QEL_S_FALSE;
    TarvelBasicNode** holder = _instanceIds->Find(id);
    if (!holder)
        return _instanceIds->Insert(id, node) ? QEL_S_OK : QEL_E_FAIL;
    TarvelBasicNode* previous = *holder;
    if (previous == node)
        return QEL_S_OK;
    *holder = node;
    if (!_isNamed(previous))
        return QEL_S_OK;
    TarvelNode* old = static_cast<TarvelNode*>(previous);
    long result = TarvelNode::ReplaceOneNodebyAnother(old, node);
    // A child that holds node in its subtree (node read below the
    // placeholder) could not move below node: it takes the placeholder's
    // place, so that deleting the placeholder never takes node along.
    while (TarvelBasicNode* child = old->_firstChild)
    {
        if (old->_father)
            old->_father->InsertBefore(child, old);
        else
            child->CutFromFather();
    }
    // This transaction may be destroyed with it (it must not be touched
    // afterwards).
    old->Delete();
    return result;
}

long TarvelTransaction::RemoveFromNodeIdList(TarvelNode* node)
{
    if (!_instanceIds || !node)
        return QEL_S_FALSE;
    int id = 0;
    node->GetInstanceId(id);
    return _instanceIds->Remove(id, node) ? QEL_S_OK : QEL_S_FALSE;
}
