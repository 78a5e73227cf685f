#include <TarvelModel/TarvelReportRecorder.h>

#include <TarvelModel/QelHashTableMultiple.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelNotification.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelSet.h>
#include <TarvelModel/TarvelTransaction.h>

#include "TarvelOidDirectory.h"
#include "TarvelRecorderCore.h"
#include "TarvelStagedNodes.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

// One recorder: a core (the model and its operations) behind a recursive
// mutex, and, once a second thread calls it, one staging area per thread and
// a directory of the objects by OID.
//
// Staging. A thread's CreateObject builds the object in a small tree of the
// thread's own (the area's root, under a transaction of its own), under the
// area's mutex only, which no other thread wants while the owner records.
// What would touch the run's shared nodes is put off: the object gets its
// class's type, name and attributes from a copy of the class taken under the
// recorder's lock, and the links to the class and its class attributes
// (which enter their usage lists) are made when the batch moves. Nodes
// created below staged nodes stay in the area too. A flush, under the
// recorder's lock and then the area's, appends the area's objects to the
// run's object set one after the other, which enters each object in the
// execution's OID index and gives its nodes the run's ids, and makes the
// links.
//
// Searching. The directory (TarvelOidDirectory) holds every object of the
// current object set's index and every staged one, so that SearchByOid
// needs neither the recorder's lock nor any area's. What may change the
// index behind the recorder's back (a caller's hold of the lock, another
// current execution) makes it inexact; SearchByOid then searches the model
// and the areas under the locks, and fills the directory again once those
// searches have cost about a sixteenth of filling it.
//
// Lock order: the recorder's mutex, then an area's, then a directory
// shard's. A thread holding an area's mutex never waits for the recorder's.
//
// Whatever may change what a staged object copies (its class, the current
// object set, whether the run's transaction records) happens under the
// recorder's lock and moves every staged batch first; it then starts a new
// generation, and an area whose copies are of an older generation renews
// them before it stages again. The generation goes up before the batches
// move, so that an owner that takes its area after the move sees the new
// generation.

namespace
{
// Staged nodes of a thread that make it move its batch.
const int cBatchNodes = 2048;
// Threads that get an area of their own; further threads record directly.
const int cMaxAreas = 64;

using RecursiveHold = std::lock_guard<std::recursive_mutex>;
using AreaHold = std::unique_lock<std::mutex>;

// What CreateObject copies from an object class.
struct TarvelClassCopy
{
    struct Attribute
    {
        TarvelClassAttribute* Class;
        QelUnicodeString Name;
        int ValueType;
    };
    TarvelClassObject* Class;
    TarvelNode::TarvelObjectType Type;
    QelUnicodeString Name;
    std::vector<Attribute> Attributes;
};

struct TarvelStagingArea
{
    std::mutex Mutex;
    std::thread::id Owner;
    // Root of the staged objects: a named node under a transaction of its
    // own (fixed from creation on). It has no OID index: the objects enter
    // the execution's when they move, and the recorder's directory finds
    // them meanwhile.
    TarvelNode* Root = nullptr;
    TarvelTransaction* Transaction = nullptr;
    // Every node staged here (the fathers the owner may give).
    TarvelStagedNodes Nodes;
    std::vector<std::pair<TarvelObject*, TarvelClassObject*>> ClassLinks;
    std::vector<std::pair<TarvelAttribute*, TarvelClassAttribute*>> AttributeLinks;
    // The copies below are of this generation (0: none yet).
    unsigned Generation = 0;
    // The object set the batch goes to; staging is off when null.
    TarvelSet* Target = nullptr;
    std::vector<TarvelClassCopy> Classes;

    const TarvelClassCopy* FindClass(const TarvelClassObject* objectClass) const
    {
        for (const TarvelClassCopy& copy : Classes)
            if (copy.Class == objectClass)
                return &copy;
        return nullptr;
    }
};

// Recorders are told apart across their lifetimes by a serial number, so
// that a thread's cached area of a recorder that has gone is never taken for
// the area of a new recorder at the same address.
std::atomic<std::uint64_t> _xRecorderSerial{0};

// The area the calling thread used last, with the serial of its recorder.
struct TarvelAreaCache
{
    std::uint64_t Serial = 0;
    TarvelStagingArea* Area = nullptr;
};
thread_local TarvelAreaCache _tAreaCache;
} // namespace

struct TarvelReportRecorder::State
{
    State() : Core("TarvelReportRecorder", Root, ObjectSet, DefaultDataSource), Serial(++_xRecorderSerial)
    {
        for (std::atomic<TarvelStagingArea*>& area : Areas)
            area.store(nullptr, std::memory_order_relaxed);
    }

    TarvelNode* Root = nullptr;
    TarvelSet* ObjectSet = nullptr;
    TarvelDataSource* DefaultDataSource = nullptr;
    TarvelRecorderCore Core;
    // Guards the model (the core) and the caller's holds.
    std::recursive_mutex Mutex;
    const std::uint64_t Serial;

    // The first thread that called; a second one turns staging on.
    std::atomic<std::thread::id> FirstThread{std::thread::id()};
    std::atomic<bool> Staging{false};
    // Set while a caller holds the lock (lock()): nothing is staged then.
    std::atomic<int> Held{0};
    // Holds of the caller (changed under Mutex by its holder only).
    int HoldDepth = 0;
    std::atomic<unsigned> Generation{1};

    std::mutex AreasMutex;
    std::atomic<TarvelStagingArea*> Areas[cMaxAreas];
    std::atomic<int> AreaCount{0};

    // Objects by OID while several threads record, and the searches made on
    // the model since it was last exact (under Mutex).
    TarvelOidDirectory Directory;
    int SearchesWithoutDirectory = 0;

    // Notes the calling thread; true once a second thread has called.
    bool NoteCaller();
    // The calling thread's area, or null when it records directly.
    TarvelStagingArea* Area();
    // Renews what area copies from the model; the recorder's lock is not
    // held by the caller.
    void Renew(TarvelStagingArea* area);
    // Copies objectClass into area when the generation is still the area's.
    void CopyClass(TarvelStagingArea* area, TarvelClassObject* objectClass);
    // Moves area's batch into the run (the recorder's lock held). True when
    // something moved.
    bool Flush(TarvelStagingArea* area);
    // Under the recorder's lock: a new generation, then every batch moved.
    void FlushAll();
    // Under the recorder's lock: moves the batch of the area that holds node.
    void Settle(const TarvelNode* node);
    // Frees the areas (the model closed).
    void FreeAreas();
    // Under the recorder's lock, every batch moved: the model or its current
    // execution is another one.
    void ModelChanged()
    {
        if (Staging.load(std::memory_order_relaxed))
            FillDirectory();
        else
            Directory.Invalidate();
    }
    // Under the recorder's lock: the directory filled from the index of the
    // current object set and the staged objects, then exact.
    void FillDirectory();
    // Under the recorder's lock: appends the staged objects of type under
    // oid, and answers how many.
    int FindStaged(int type, const QelString& oid, QelListPtrTarvelNode& found);

    // Runs make(), which creates made below father, in the calling thread's
    // area when father is staged there, else on the run under the
    // recorder's lock (moving the batch that holds father first).
    template <class Node, class Make>
    long RecordBelow(TarvelNode* father, Node*& made, Make make)
    {
        if (TarvelStagingArea* area = father ? Area() : nullptr)
        {
            AreaHold areaHold(area->Mutex);
            if (area->Nodes.Contains(father))
            {
                const long result = make();
                if (made)
                    area->Nodes.Insert(made);
                const bool full = area->Nodes.Size() >= cBatchNodes;
                areaHold.unlock();
                if (full)
                {
                    RecursiveHold hold(Mutex);
                    Flush(area);
                }
                return result;
            }
        }
        RecursiveHold hold(Mutex);
        Settle(father);
        return make();
    }
};

namespace
{
// What an operation of the recorder does first: it notes the calling thread
// (a second one turns staging on), holds the recorder's lock for its scope
// and, when it reads or changes more than the objects a thread records,
// moves in first what the threads staged.
template <class State>
class Serialised
{
public:
    Serialised(State& state, bool moveStaged) : _hold(Noted(state))
    {
        if (moveStaged)
            state.FlushAll();
    }

private:
    static std::recursive_mutex& Noted(State& state)
    {
        state.NoteCaller();
        return state.Mutex;
    }
    RecursiveHold _hold;
};
} // namespace

bool TarvelReportRecorder::State::NoteCaller()
{
    if (Staging.load(std::memory_order_relaxed))
        return true;
    const std::thread::id me = std::this_thread::get_id();
    std::thread::id first = FirstThread.load(std::memory_order_relaxed);
    if (first == me)
        return false;
    if (first == std::thread::id() && FirstThread.compare_exchange_strong(first, me))
        return false;
    if (first == me)
        return false;
    Staging.store(true, std::memory_order_relaxed);
    return true;
}

TarvelStagingArea* TarvelReportRecorder::State::Area()
{
    if (!NoteCaller())
        return nullptr;
    const std::thread::id me = std::this_thread::get_id();
    if (_tAreaCache.Serial == Serial)
        return _tAreaCache.Area;
    TarvelStagingArea* found = nullptr;
    const int count = AreaCount.load(std::memory_order_acquire);
    for (int i = 0; i < count && !found; ++i)
    {
        TarvelStagingArea* area = Areas[i].load(std::memory_order_acquire);
        if (area && area->Owner == me)
            found = area;
    }
    if (!found)
    {
        std::lock_guard<std::mutex> registry(AreasMutex);
        const int n = AreaCount.load(std::memory_order_relaxed);
        if (n >= cMaxAreas)
            return nullptr;
        TarvelStagingArea* area = new (std::nothrow) TarvelStagingArea();
        TarvelNode* root = area ? new (std::nothrow) TarvelNode(TarvelBasicNode::SetCode, nullptr) : nullptr;
        if (!root || !root->GetCurrentTransaction() || !area->Nodes.Valid())
        {
            if (root)
                root->Delete();
            delete area;
            return nullptr;
        }
        area->Owner = me;
        area->Root = root;
        area->Transaction = root->GetCurrentTransaction();
        Areas[n].store(area, std::memory_order_release);
        AreaCount.store(n + 1, std::memory_order_release);
        found = area;
    }
    _tAreaCache.Serial = Serial;
    _tAreaCache.Area = found;
    return found;
}

void TarvelReportRecorder::State::Renew(TarvelStagingArea* area)
{
    RecursiveHold hold(Mutex);
    AreaHold areaHold(area->Mutex);
    area->Generation = Generation.load(std::memory_order_acquire);
    area->Classes.clear();
    TarvelSet* set = Core.ObjectSet();
    TarvelTransaction* transaction = set ? set->GetCurrentTransaction() : nullptr;
    // A recording transaction journals creations: its objects are made in
    // the run, one call at a time.
    area->Target = transaction && transaction->GetTransactionState() == TarvelTransaction::OpenState ? nullptr : set;
}

void TarvelReportRecorder::State::CopyClass(TarvelStagingArea* area, TarvelClassObject* objectClass)
{
    RecursiveHold hold(Mutex);
    AreaHold areaHold(area->Mutex);
    if (area->Generation != Generation.load(std::memory_order_acquire) || area->FindClass(objectClass))
        return;
    TarvelClassCopy copy;
    copy.Class = objectClass;
    copy.Type = objectClass->GetObjectType();
    copy.Name = objectClass->GetName();
    for (TarvelNode* child = objectClass->ScanChildren(TarvelBasicNode::ClassAttributeCode, nullptr); child;
         child = objectClass->ScanChildren(TarvelBasicNode::ClassAttributeCode, child))
        if (TarvelClassAttribute* classAttribute = dynamic_cast<TarvelClassAttribute*>(child))
            copy.Attributes.push_back({classAttribute, classAttribute->GetName(), classAttribute->GetValueType()});
    area->Classes.push_back(std::move(copy));
}

bool TarvelReportRecorder::State::Flush(TarvelStagingArea* area)
{
    AreaHold areaHold(area->Mutex);
    TarvelBasicNode* first = area->Root->ScanChildren(nullptr);
    if (!first)
        return false;
    // The object set cannot go while objects are staged for it: whatever
    // deletes nodes holds the lock, and taking it moved every batch.
    TarvelSet* target = Core.ObjectSet();
    while (TarvelBasicNode* object = area->Root->ScanChildren(nullptr))
    {
        if (target)
            target->Append(object);
        else
            object->Delete();
    }
    if (target)
    {
        for (const auto& link : area->ClassLinks)
            link.first->SetObjectClass(link.second, 0);
        for (const auto& link : area->AttributeLinks)
            link.first->SetAttributeClass(link.second, 0);
    }
    area->ClassLinks.clear();
    area->AttributeLinks.clear();
    area->Nodes.Clear();
    return true;
}

void TarvelReportRecorder::State::FlushAll()
{
    const int count = AreaCount.load(std::memory_order_acquire);
    if (count == 0)
        return;
    Generation.fetch_add(1, std::memory_order_acq_rel);
    for (int i = 0; i < count; ++i)
        if (TarvelStagingArea* area = Areas[i].load(std::memory_order_acquire))
            Flush(area);
}

void TarvelReportRecorder::State::Settle(const TarvelNode* node)
{
    const int count = AreaCount.load(std::memory_order_acquire);
    if (count == 0 || !node)
        return;
    // Under the recorder's lock a node's tree changes only here, so its
    // transaction can be read.
    const TarvelTransaction* transaction = node->GetCurrentTransaction();
    for (int i = 0; i < count; ++i)
    {
        TarvelStagingArea* area = Areas[i].load(std::memory_order_acquire);
        if (area && area->Transaction == transaction)
        {
            Flush(area);
            return;
        }
    }
}

void TarvelReportRecorder::State::FreeAreas()
{
    const int count = AreaCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        TarvelStagingArea* area = Areas[i].load(std::memory_order_acquire);
        if (!area)
            continue;
        area->Root->Delete();
        delete area;
        Areas[i].store(nullptr, std::memory_order_relaxed);
    }
    AreaCount.store(0, std::memory_order_release);
}

void TarvelReportRecorder::State::FillDirectory()
{
    // Whatever happens below, no search reads what the directory held of the
    // model before.
    Directory.Invalidate();
    TarvelSet* set = Core.ObjectSet();
    QelHashTableMultiple* index = nullptr;
    if (!set)
        return;
    set->_getOidHashList(index);
    const int count = AreaCount.load(std::memory_order_acquire);
    std::vector<AreaHold> holds;
    try
    {
        holds.reserve(static_cast<std::size_t>(count));
    }
    catch (...)
    {
        return;
    }
    // No thread stages, and so enters, meanwhile.
    for (int i = 0; i < count; ++i)
        if (TarvelStagingArea* area = Areas[i].load(std::memory_order_acquire))
            holds.emplace_back(area->Mutex);
    Directory.Clear();
    bool complete = true;
    if (index)
    {
        int bucket = 0, slot = 0;
        for (void* item = index->NextItem(bucket, slot); item && complete; item = index->NextItem(bucket, slot))
            if (TarvelNode* node = dynamic_cast<TarvelNode*>(static_cast<TarvelBasicNode*>(item)))
                complete = Directory.Insert(node->GetOid(), node->GetType(), node);
    }
    for (int i = 0; i < count && complete; ++i)
        if (TarvelStagingArea* area = Areas[i].load(std::memory_order_acquire))
            for (TarvelNode* n = area->Root->ScanChildren(TarvelBasicNode::NodeCode, nullptr); n && complete;
                 n = area->Root->ScanChildren(TarvelBasicNode::NodeCode, n))
                complete = Directory.Insert(n->GetOid(), n->GetType(), n);
    if (complete)
        Directory.SetExact();
}

int TarvelReportRecorder::State::FindStaged(int type, const QelString& oid, QelListPtrTarvelNode& found)
{
    int count = 0;
    const int areas = AreaCount.load(std::memory_order_acquire);
    for (int i = 0; i < areas; ++i)
    {
        TarvelStagingArea* area = Areas[i].load(std::memory_order_acquire);
        if (!area)
            continue;
        AreaHold areaHold(area->Mutex);
        for (TarvelNode* n = area->Root->ScanChildren(type, nullptr); n; n = area->Root->ScanChildren(type, n))
            if (n->GetOid() == oid && found.Append(n))
                ++count;
    }
    return count;
}

// ---- Life cycle -----------------------------------------------------------------

TarvelReportRecorder::TarvelReportRecorder() : _state(new (std::nothrow) State())
{
}

TarvelReportRecorder::~TarvelReportRecorder()
{
    if (!_state)
        return;
    {
        RecursiveHold hold(_state->Mutex);
        _state->FlushAll();
        _state->Core.Release();
        _state->FreeAreas();
    }
    delete _state;
}

void TarvelReportRecorder::lock()
{
    if (!_state)
        return;
    _state->NoteCaller();
    _state->Mutex.lock();
    if (_state->HoldDepth++ == 0)
    {
        _state->Held.store(1, std::memory_order_release);
        _state->FlushAll();
        // The holder may change what the directory knows.
        _state->Directory.Invalidate();
    }
}

void TarvelReportRecorder::unlock()
{
    if (!_state)
        return;
    if (--_state->HoldDepth == 0)
        _state->Held.store(0, std::memory_order_release);
    _state->Mutex.unlock();
}

long TarvelReportRecorder::Flush()
{
    if (!_state)
        return QEL_S_FALSE;
    TarvelStagingArea* area = _state->Area();
    if (!area)
        return QEL_S_FALSE;
    RecursiveHold hold(_state->Mutex);
    return _state->Flush(area) ? QEL_S_OK : QEL_S_FALSE;
}

// ---- Operations on the whole model -------------------------------------------------
//
// They move every batch into the run first, and start a new generation.

long TarvelReportRecorder::InitTarvelModel()
{
    if (!_state)
        return QEL_E_FAIL;
    Serialised call(*_state, true);
    const long result = _state->Core.InitTarvelModel();
    _state->ModelChanged();
    return result;
}

long TarvelReportRecorder::CloseTarvelModel()
{
    if (!_state)
        return QEL_S_FALSE;
    Serialised call(*_state, true);
    const long result = _state->Core.CloseTarvelModel();
    _state->ModelChanged();
    return result;
}

long TarvelReportRecorder::DumpTarvelModel()
{
    if (!_state)
        return QEL_S_FALSE;
    Serialised call(*_state, true);
    return _state->Core.DumpTarvelModel();
}

long TarvelReportRecorder::LoadReport(const QelUnicodeString& fileName, QelUnicodeString& message)
{
    if (!_state)
    {
        message = "no memory for the model";
        return QEL_E_FAIL;
    }
    Serialised call(*_state, true);
    const long result = _state->Core.LoadReport(fileName, message);
    _state->ModelChanged();
    return result;
}

long TarvelReportRecorder::CreateExecution(const QelUnicodeString& name, TarvelExecution*& execution)
{
    execution = nullptr;
    if (!_state)
        return QEL_E_FAIL;
    Serialised call(*_state, true);
    const long result = _state->Core.CreateExecution(name, execution);
    _state->ModelChanged();
    return result;
}

long TarvelReportRecorder::SetExecutionAsCurrent(TarvelExecution* execution)
{
    if (!_state)
        return QEL_E_FAIL;
    Serialised call(*_state, true);
    const long result = _state->Core.SetExecutionAsCurrent(execution);
    _state->ModelChanged();
    return result;
}

long TarvelReportRecorder::SaveReport(const QelUnicodeString& fileName, const QelUnicodeString& styleSheet, int filter,
                                      int format)
{
    if (!_state)
        return QEL_S_FALSE;
    Serialised call(*_state, true);
    return _state->Core.SaveReport(fileName, styleSheet, filter, format);
}

long TarvelReportRecorder::SaveReport(const QelUnicodeString& fileName, int filter, int format)
{
    return SaveReport(fileName, QelUnicodeString(), filter, format);
}

// ---- Operations on the run's frame ---------------------------------------------------

long TarvelReportRecorder::CreateEngine(TarvelExecution* execution, const QelUnicodeString& name,
                                        TarvelEngine*& engine)
{
    engine = nullptr;
    if (!_state)
        return QEL_E_FAIL;
    Serialised call(*_state, false);
    return _state->Core.CreateEngine(execution, name, engine);
}

long TarvelReportRecorder::CreateObjectClass(TarvelNode::TarvelObjectType type, const QelUnicodeString& name,
                                             TarvelClassObject*& objectClass, TarvelDataSource* dataSource)
{
    objectClass = nullptr;
    if (!_state)
        return QEL_E_FAIL;
    Serialised call(*_state, false);
    return _state->Core.CreateObjectClass(type, name, objectClass, dataSource);
}

long TarvelReportRecorder::CreateAttributeClass(TarvelClassObject* objectClass, const QelUnicodeString& name,
                                                int valueType, TarvelClassAttribute*& classAttribute)
{
    classAttribute = nullptr;
    if (!_state)
        return QEL_E_FAIL;
    Serialised call(*_state, false);
    // Staged objects keep the class as it was when they were made; those
    // made from now on take the new class attribute.
    _state->Generation.fetch_add(1, std::memory_order_acq_rel);
    return _state->Core.CreateAttributeClass(objectClass, name, valueType, classAttribute);
}

long TarvelReportRecorder::CreateOption(TarvelExecution* execution, const QelUnicodeString& group,
                                        const QelUnicodeString& key, int valueType,
                                        const QelUnicodeString& defaultValue, const QelUnicodeString& value,
                                        int setValue, int lockStatus, TarvelOption*& option)
{
    option = nullptr;
    if (!_state)
        return QEL_E_FAIL;
    Serialised call(*_state, false);
    return _state->Core.CreateOption(execution, group, key, valueType, defaultValue, value, setValue, lockStatus,
                                     option);
}

long TarvelReportRecorder::CreateOption(TarvelExecution* execution, const QelUnicodeString& key, int valueType,
                                        const QelUnicodeString& defaultValue, const QelUnicodeString& value,
                                        int setValue, int lockStatus, TarvelOption*& option)
{
    option = nullptr;
    if (!_state)
        return QEL_E_FAIL;
    Serialised call(*_state, false);
    return _state->Core.CreateOption(execution, key, valueType, defaultValue, value, setValue, lockStatus, option);
}

// ---- Objects and what is recorded below them ------------------------------------------

long TarvelReportRecorder::CreateObject(TarvelNode::TarvelObjectType type, const QelString& oid,
                                        TarvelObject*& object, TarvelClassObject* objectClass)
{
    object = nullptr;
    if (!_state)
        return QEL_E_FAIL;
    _state->Core.Trace("CreateObject");
    if (TarvelStagingArea* area = _state->Area())
    {
        for (;;)
        {
            AreaHold areaHold(area->Mutex);
            if (_state->Held.load(std::memory_order_acquire))
                break;
            if (area->Generation != _state->Generation.load(std::memory_order_acquire))
            {
                areaHold.unlock();
                _state->Renew(area);
                continue;
            }
            if (!area->Target)
                break;
            const TarvelClassCopy* copy = objectClass ? area->FindClass(objectClass) : nullptr;
            if (objectClass && !copy)
            {
                areaHold.unlock();
                _state->CopyClass(area, objectClass);
                continue;
            }
            TarvelObject* created = new (std::nothrow) TarvelObject(area->Root);
            if (!created)
                return QEL_E_FAIL;
            area->Nodes.Insert(created);
            const long result = created->SetOid(oid, 1);
            created->SetObjectType(type);
            if (copy)
            {
                // What SetObjectClass(objectClass, 1) gives the object, but
                // the links, which wait for the move.
                created->SetObjectType(copy->Type);
                for (const TarvelClassCopy::Attribute& classAttribute : copy->Attributes)
                {
                    TarvelAttribute* attribute = new (std::nothrow) TarvelAttribute(created);
                    if (!attribute)
                        continue;
                    attribute->SetValueType(classAttribute.ValueType);
                    attribute->SetName(classAttribute.Name);
                    area->Nodes.Insert(attribute);
                    area->AttributeLinks.emplace_back(attribute, classAttribute.Class);
                }
                created->SetName(copy->Name);
                area->ClassLinks.emplace_back(created, copy->Class);
            }
            _state->Directory.Insert(oid, created->GetType(), created);
            object = created;
            const bool full = area->Nodes.Size() >= cBatchNodes;
            areaHold.unlock();
            if (full)
            {
                RecursiveHold hold(_state->Mutex);
                _state->Flush(area);
            }
            return result;
        }
    }
    RecursiveHold hold(_state->Mutex);
    const long result = _state->Core.NewObject(type, oid, object, objectClass);
    if (object && _state->Staging.load(std::memory_order_relaxed))
        _state->Directory.Insert(oid, object->GetType(), object);
    return result;
}

long TarvelReportRecorder::CreateAttribute(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                           const QelUnicodeString& value, int setValue, TarvelAttribute*& attribute)
{
    attribute = nullptr;
    if (!_state)
        return QEL_E_FAIL;
    _state->Core.Trace("CreateAttribute");
    return _state->RecordBelow(father, attribute, [&]() {
        return TarvelRecorderCore::NewAttribute(father, name, valueType, value, setValue, attribute);
    });
}

long TarvelReportRecorder::CreateAttribute(TarvelNode* father, const QelUnicodeString& name,
                                           const QelListValQelUnicodeString& values, int setValue,
                                           TarvelAttribute*& attribute)
{
    attribute = nullptr;
    if (!_state)
        return QEL_E_FAIL;
    _state->Core.TraceListOfValues();
    return _state->RecordBelow(father, attribute, [&]() {
        return TarvelRecorderCore::NewAttribute(father, name, values, setValue, attribute);
    });
}

long TarvelReportRecorder::CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                        const QelUnicodeString& value, int setValue, TarvelMetric*& metric)
{
    metric = nullptr;
    if (!_state)
        return QEL_E_FAIL;
    _state->Core.Trace("CreateMetric");
    return _state->RecordBelow(father, metric, [&]() {
        return TarvelRecorderCore::NewMetric(father, name, valueType, value, setValue, metric);
    });
}

long TarvelReportRecorder::CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                        TarvelMetric*& metric)
{
    metric = nullptr;
    if (!_state)
        return QEL_E_FAIL;
    _state->Core.Trace("CreateMetric");
    return _state->RecordBelow(father, metric,
                               [&]() { return TarvelRecorderCore::NewMetric(father, name, valueType, metric); });
}

long TarvelReportRecorder::CreateNotification(TarvelNode* father, int severity, const QelUnicodeString& name,
                                              const QelUnicodeString& message, TarvelNotification*& notification)
{
    notification = nullptr;
    if (!_state)
        return QEL_E_FAIL;
    _state->Core.Trace("CreateNotification");
    return _state->RecordBelow(father, notification, [&]() {
        return TarvelRecorderCore::NewNotification(father, severity, name, message, notification);
    });
}

// ---- Search ---------------------------------------------------------------------------

long TarvelReportRecorder::SearchByOid(int type, const QelString& oid, QelListPtrTarvelNode& found)
{
    found.RemoveAll();
    if (!_state)
        return QEL_E_FAIL;
    _state->Core.TraceSearch(oid);
    if (_state->NoteCaller())
    {
        const int inDirectory = _state->Directory.Find(type, oid, found);
        if (inDirectory >= 0)
            return inDirectory ? QEL_S_OK : QEL_S_FALSE;
    }
    RecursiveHold hold(_state->Mutex);
    const long result = _state->Core.FindByOid(type, oid, found);
    if (result == QEL_E_FAIL || _state->AreaCount.load(std::memory_order_acquire) == 0)
        return result;
    _state->FindStaged(type, oid, found);
    // Searching the model costs the lock; once the searches have cost about
    // a sixteenth of filling the directory, it is filled.
    QelHashTableMultiple* index = nullptr;
    if (TarvelSet* set = _state->Core.ObjectSet())
        set->_getOidHashList(index);
    if (!_state->Held.load(std::memory_order_acquire) &&
        ++_state->SearchesWithoutDirectory > (index ? index->Size() : 0) / 16)
    {
        _state->SearchesWithoutDirectory = 0;
        _state->FillDirectory();
    }
    return found.Size() ? QEL_S_OK : QEL_S_FALSE;
}

// ---- The model ------------------------------------------------------------------------

TarvelNode* TarvelReportRecorder::GetRoot() const
{
    if (!_state)
        return nullptr;
    Serialised call(*_state, false);
    return _state->Core.Root();
}

TarvelExecution* TarvelReportRecorder::GetExecution() const
{
    if (!_state)
        return nullptr;
    Serialised call(*_state, false);
    return _state->Core.Execution();
}

TarvelSet* TarvelReportRecorder::GetObjectSet() const
{
    if (!_state)
        return nullptr;
    Serialised call(*_state, false);
    return _state->Core.ObjectSet();
}

TarvelDataSource* TarvelReportRecorder::GetDefaultDataSource() const
{
    if (!_state)
        return nullptr;
    Serialised call(*_state, false);
    return _state->Core.DefaultDataSource();
}
