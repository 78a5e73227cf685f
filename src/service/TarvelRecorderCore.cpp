#include "TarvelRecorderCore.h"

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelDataSource.h>
#include <TarvelModel/TarvelEngine.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelNotification.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelOption.h>
#include <TarvelModel/TarvelOptionSet.h>
#include <TarvelModel/TarvelSet.h>
#include <TarvelModel/TarvelTransaction.h>

#include "TarvelModelDump.h"
#include "TarvelServiceTrace.h"

#include <cstdio>
#include <new>

namespace
{
const char* const cRootName = "Root";
const char* const cObjectSetName = "ObjectSet";
const char* const cDefaultDataSourceName = "DefaultDataSource";
const char* const cDefaultRepositoryType = "Rendal";
const char* const cDefaultOptionGroup = "Default_OptionSet";
// Value kind of the texts of a multi-valued attribute.
const int cStringKind = 8;
} // namespace

// Keeps a core's pointers from outliving their nodes. It is listed as a user
// of the root and of the current execution, its object set and its default
// data source, so that the deletion of any of them (directly, with an
// ancestor, or deferred by an open transaction, which takes the node out of
// the tree at once) reaches it before the node goes. A node that is replaced
// by another one is treated as gone, except the root, whose model follows
// its replacement. The watch lives in a small tree of its own, never in the
// model, so that reports never see it.
class TarvelServiceWatch : public TarvelNode
{
public:
    explicit TarvelServiceWatch(TarvelRecorderCore& core)
        : TarvelNode(NodeCode, nullptr), _core(core), _root(nullptr), _execution(nullptr), _set(nullptr),
          _dataSource(nullptr), _currentExecution(nullptr)
    {
    }
    ~TarvelServiceWatch() override
    {
        ForgetAll();
    }

    // 0, or 0x80004005 when the root cannot be watched (nothing is kept).
    long WatchRoot(TarvelNode* root)
    {
        ForgetRoot();
        if (!_add(root))
            return QEL_E_FAIL;
        _root = root;
        _core._root = root;
        return QEL_S_OK;
    }
    // Makes the three nodes current (any may be null). 0, or 0x80004005 when
    // one cannot be watched: the core is then left without a current
    // execution.
    long WatchExecution(TarvelExecution* execution, TarvelSet* set, TarvelDataSource* dataSource)
    {
        ForgetExecution();
        if (!_add(execution) || !_add(set) || !_add(dataSource))
        {
            _remove(execution);
            _remove(set);
            _remove(dataSource);
            return QEL_E_FAIL;
        }
        _execution = execution;
        _currentExecution = execution;
        _set = set;
        _dataSource = dataSource;
        _core._objectSet = set;
        _core._defaultDataSource = dataSource;
        return QEL_S_OK;
    }
    void ForgetExecution()
    {
        _remove(_execution);
        _remove(_set);
        _remove(_dataSource);
        _execution = _set = _dataSource = nullptr;
        _currentExecution = nullptr;
        _core._objectSet = nullptr;
        _core._defaultDataSource = nullptr;
    }
    void ForgetRoot()
    {
        _remove(_root);
        _root = nullptr;
        _core._root = nullptr;
    }
    void ForgetAll()
    {
        ForgetExecution();
        ForgetRoot();
    }
    TarvelExecution* CurrentExecution() const
    {
        return _currentExecution;
    }

    int NotifyObjectDeletion(const TarvelNode* gone) override
    {
        // The gone node empties its own usage list; removing the entries held
        // in the others keeps them exact.
        if (gone == _root)
        {
            _root = nullptr;
            ForgetAll();
        }
        else if (gone && (gone == _execution || gone == _set || gone == _dataSource))
        {
            _forgetExecutionWithout(gone);
        }
        return 0;
    }
    int NotifyObjectReplace(const TarvelNode* old, TarvelNode* replacement) override
    {
        if (old == _root)
        {
            // The children of the old root now live under the replacement.
            _root = nullptr;
            _core._root = nullptr;
            if (replacement && _add(replacement))
            {
                _root = replacement;
                _core._root = replacement;
            }
        }
        else if (old && (old == _execution || old == _set || old == _dataSource))
        {
            _forgetExecutionWithout(old);
        }
        return 0;
    }

private:
    bool _add(TarvelNode* node)
    {
        return !node || node->AddOneObjectUsage(this) == 0;
    }
    void _remove(TarvelNode* node)
    {
        if (node)
            node->SuppressObjectUsage(this);
    }
    // Forgets the gone node alone: the object set and the default data
    // source stay current without each other (the nodes of a deleted
    // execution are notified one by one as its subtree goes).
    void _forgetExecutionWithout(const TarvelNode* gone)
    {
        if (_execution == gone)
        {
            _execution = nullptr;
            _currentExecution = nullptr;
        }
        if (_set == gone)
        {
            _set = nullptr;
            _core._objectSet = nullptr;
        }
        if (_dataSource == gone)
        {
            _dataSource = nullptr;
            _core._defaultDataSource = nullptr;
        }
    }

    TarvelRecorderCore& _core;
    TarvelNode* _root;
    TarvelNode* _execution;
    TarvelNode* _set;
    TarvelNode* _dataSource;
    TarvelExecution* _currentExecution;
};

namespace
{
// Deletes the data sources of the model, innermost first, before the rest
// of it. They hold the object classes and class attributes, which every
// object and attribute links to: deleted first, each of them releases its
// users in one pass, whereas a user deleted first must look itself up in a
// usage list as long as the model.
void _deleteDataSourcesFirst(TarvelNode* root)
{
    QelListPtrTarvelNode sources(0);
    int depth = 0;
    for (TarvelNode* n = root->ScanTree(TarvelBasicNode::NodeCode, nullptr, depth); n;
         n = root->ScanTree(TarvelBasicNode::NodeCode, n, depth))
        if (n != root && n->IsOfType(TarvelBasicNode::DataSourceCode))
            sources.Append(n);
    // In reverse pre-order a nested data source goes before the one holding it.
    for (int i = sources.Size(); i >= 1; --i)
        sources[i]->Delete();
}

// The first child of father of type code type named name that is a T.
template <class T>
T* _childByName(const TarvelNode* father, int type, const QelUnicodeString& name)
{
    for (TarvelNode* c = father->ScanChildrenByName(type, name, nullptr); c;
         c = father->ScanChildrenByName(type, name, c))
        if (T* found = dynamic_cast<T*>(c))
            return found;
    return nullptr;
}

// A new node of class T under father, also handed out through made; null in
// both when there is no father or no memory for the node.
template <class T, class Father, class... Extra>
T* _newChild(Father* father, T*& made, Extra... extra)
{
    made = father ? new (std::nothrow) T(father, extra...) : nullptr;
    return made;
}

// Gives a new valued node its value read from text, or only its kind when
// setValue is 0. A text the kind refuses leaves the node without a value,
// but of the kind the caller declared, so that its report still says what
// the node is.
long _setValueOrKind(TarvelBasicMetric* node, int valueType, const QelUnicodeString& value, int setValue)
{
    if (setValue)
    {
        const long result = node->SetValueAndType(valueType, value);
        if (result != QEL_S_OK && !node->IsValueSet())
            node->SetValueType(valueType);
        return result;
    }
    node->SetValueType(valueType);
    return QEL_S_OK;
}
} // namespace

void TarvelRecorderCore::Trace(const char* operation) const
{
    if (TarvelServiceTraceOn())
    {
        std::printf("Tarvel_XML: Start %s::%s()\n", _className, operation);
        std::fflush(stdout);
    }
}

void TarvelRecorderCore::TraceListOfValues() const
{
    if (TarvelServiceTraceOn())
    {
        std::printf("Tarvel_XML: Start %s::CreateAttribute() ==> list of values\n", _className);
        std::fflush(stdout);
    }
}

void TarvelRecorderCore::TraceSearch(const QelString& oid) const
{
    if (TarvelServiceTraceOn())
    {
        std::printf("Tarvel_XML: Start %s::SearchByOid(0x%s)\n", _className, oid.CastToCharPtr());
        std::fflush(stdout);
    }
}

TarvelServiceWatch* TarvelRecorderCore::_needWatch()
{
    if (!_watch)
        _watch = new (std::nothrow) TarvelServiceWatch(*this);
    return _watch;
}

bool TarvelRecorderCore::_makeCurrent(TarvelExecution* execution, TarvelSet* set, TarvelDataSource* dataSource)
{
    TarvelServiceWatch* watch = _needWatch();
    return watch && watch->WatchExecution(execution, set, dataSource) == QEL_S_OK;
}

TarvelExecution* TarvelRecorderCore::Execution() const
{
    return _watch ? _watch->CurrentExecution() : nullptr;
}

void TarvelRecorderCore::Release()
{
    _close();
}

// ---- Model ------------------------------------------------------------------

long TarvelRecorderCore::InitTarvelModel()
{
    Trace("InitTarvelModel");
    if (_root)
        return QEL_S_FALSE;
    TarvelServiceWatch* watch = _needWatch();
    TarvelNode* root = watch ? new (std::nothrow) TarvelNode(TarvelBasicNode::SetCode, nullptr) : nullptr;
    if (root)
    {
        root->SetName(cRootName);
        if (watch->WatchRoot(root) == QEL_S_OK)
            return QEL_S_OK;
        root->Delete();
    }
    TarvelServiceTrace("Tarvel_XML: ERROR : Initialization of Tarvel model failed\n");
    return QEL_E_FAIL;
}

void TarvelRecorderCore::_deleteModel(TarvelNode* root)
{
    // An open transaction would only keep the deleted model until a close
    // that nobody calls: it is closed first, which also writes its partial
    // file when it has save information.
    if (TarvelTransaction* transaction = root->GetCurrentTransaction())
    {
        if (transaction->GetTransactionState() == TarvelTransaction::StoppedState)
            transaction->ActivateEventRecording();
        if (transaction->GetTransactionState() == TarvelTransaction::OpenState)
            transaction->CloseTransaction(1);
    }
    _deleteDataSourcesFirst(root);
    root->Delete();
}

long TarvelRecorderCore::CloseTarvelModel()
{
    Trace("CloseTarvelModel");
    return _close();
}

long TarvelRecorderCore::_close()
{
    TarvelNode* root = _root;
    if (_watch)
    {
        _watch->ForgetAll();
        _watch->Delete();
        _watch = nullptr;
    }
    _root = nullptr;
    _objectSet = nullptr;
    _defaultDataSource = nullptr;
    if (!root)
        return QEL_S_FALSE;
    _deleteModel(root);
    return QEL_S_OK;
}

long TarvelRecorderCore::DumpTarvelModel()
{
    Trace("DumpTarvelModel");
    if (!_root)
        return QEL_S_FALSE;
    TarvelPrintModelTree(_root);
    return QEL_S_OK;
}

long TarvelRecorderCore::LoadReport(const QelUnicodeString& fileName, QelUnicodeString& message)
{
    if (TarvelServiceTraceOn())
    {
        std::printf("Tarvel_XML: Start %s::LoadReport(%s)\n", _className, fileName.CastToCharPtr());
        std::fflush(stdout);
    }
    message = QelUnicodeString();
    // The report is read into a root of its own: the open model stays as it
    // is until the whole report has been read.
    TarvelNode* loaded = new (std::nothrow) TarvelNode(TarvelBasicNode::SetCode, nullptr);
    TarvelServiceWatch* watch = loaded ? _needWatch() : nullptr;
    if (!watch)
    {
        if (loaded)
            loaded->Delete();
        message = "no memory for the model";
        return QEL_E_FAIL;
    }
    if (loaded->LoadFromFile(fileName, 1, message) != 0)
    {
        if (message.IsNull())
            message = "the report could not be read";
        _deleteModel(loaded);
        return QEL_E_FAIL;
    }
    TarvelNode* previous = _root;
    TarvelExecution* previousExecution = Execution();
    TarvelSet* previousSet = _objectSet;
    TarvelDataSource* previousSource = _defaultDataSource;
    watch->ForgetAll();
    if (watch->WatchRoot(loaded) != QEL_S_OK)
    {
        // The open model stays as it was; the loaded one goes.
        if (previous)
        {
            watch->WatchRoot(previous);
            watch->WatchExecution(previousExecution, previousSet, previousSource);
        }
        _deleteModel(loaded);
        message = "no memory for the model";
        return QEL_E_FAIL;
    }
    if (previous)
        _deleteModel(previous);

    // The report's first execution becomes current with its object set and
    // default data source, found by name as SetExecutionAsCurrent does.
    TarvelExecution* execution = nullptr;
    for (TarvelNode* c = loaded->ScanChildren(TarvelBasicNode::ExecutionCode, nullptr); c && !execution;
         c = loaded->ScanChildren(TarvelBasicNode::ExecutionCode, c))
        execution = dynamic_cast<TarvelExecution*>(c);
    if (!execution)
    {
        message = "the report holds no execution";
        return QEL_S_FALSE;
    }
    TarvelSet* set = _childByName<TarvelSet>(execution, TarvelBasicNode::SetCode, cObjectSetName);
    TarvelDataSource* dataSource =
        _childByName<TarvelDataSource>(execution, TarvelBasicNode::DataSourceCode, cDefaultDataSourceName);
    if (!_makeCurrent(execution, set, dataSource))
    {
        message = "no memory to make the execution current";
        return QEL_S_FALSE;
    }
    if (!set || !dataSource)
    {
        message = set ? "the first execution has no data source \"DefaultDataSource\""
                      : "the first execution has no set \"ObjectSet\"";
        return QEL_S_FALSE;
    }
    return QEL_S_OK;
}

// ---- Executions -------------------------------------------------------------

long TarvelRecorderCore::CreateExecution(const QelUnicodeString& name, TarvelExecution*& execution)
{
    Trace("CreateExecution");
    execution = nullptr;
    if (!_root)
        return QEL_E_FAIL;
    TarvelExecution* created = new (std::nothrow) TarvelExecution(_root);
    if (!created)
        return QEL_E_FAIL;
    created->SetName(name);
    execution = created;

    long result;
    TarvelSet* set = new (std::nothrow) TarvelSet(created, TarvelBasicNode::SetCode);
    if (set)
    {
        result = set->SetName(cObjectSetName);
    }
    else
    {
        TarvelServiceTrace("Tarvel_XML: ERROR : Initialization of Objects' set failed\n");
        result = QEL_E_FAIL;
    }
    TarvelDataSource* dataSource = new (std::nothrow) TarvelDataSource(created);
    if (!dataSource)
    {
        TarvelServiceTrace("Tarvel_XML: ERROR : Initialization of Default Data source failed\n");
        result = QEL_E_FAIL;
    }
    else
    {
        if (result >= 0)
            result = dataSource->SetName(cDefaultDataSourceName);
        dataSource->SetRepositoryType(cDefaultRepositoryType);
    }
    if (!_makeCurrent(created, set, dataSource))
        result = QEL_E_FAIL;
    return result;
}

long TarvelRecorderCore::SetExecutionAsCurrent(TarvelExecution* execution)
{
    Trace("SetExecutionAsCurrent");
    if (!execution)
        return QEL_E_FAIL;
    TarvelSet* set = _childByName<TarvelSet>(execution, TarvelBasicNode::SetCode, cObjectSetName);
    TarvelDataSource* dataSource =
        _childByName<TarvelDataSource>(execution, TarvelBasicNode::DataSourceCode, cDefaultDataSourceName);
    if (!_makeCurrent(execution, set, dataSource))
        return QEL_E_FAIL;
    return set && dataSource ? QEL_S_OK : QEL_E_FAIL;
}

long TarvelRecorderCore::CreateEngine(TarvelExecution* execution, const QelUnicodeString& name,
                                      TarvelEngine*& engine)
{
    Trace("CreateEngine");
    TarvelEngine* created = _newChild(execution ? execution : Execution(), engine);
    if (!created)
        return QEL_E_FAIL;
    return created->SetName(name);
}

// ---- Objects and classes ------------------------------------------------------

long TarvelRecorderCore::CreateObject(TarvelNode::TarvelObjectType type, const QelString& oid, TarvelObject*& object,
                                      TarvelClassObject* objectClass)
{
    Trace("CreateObject");
    return NewObject(type, oid, object, objectClass);
}

long TarvelRecorderCore::NewObject(TarvelNode::TarvelObjectType type, const QelString& oid, TarvelObject*& object,
                                   TarvelClassObject* objectClass)
{
    TarvelObject* created = _newChild(_objectSet, object);
    if (!created)
        return QEL_E_FAIL;
    long result = created->SetOid(oid, 1);
    created->SetObjectType(type);
    if (objectClass)
        created->SetObjectClass(objectClass, 1);
    return result;
}

long TarvelRecorderCore::CreateObjectClass(TarvelNode::TarvelObjectType type, const QelUnicodeString& name,
                                           TarvelClassObject*& objectClass, TarvelDataSource* dataSource)
{
    Trace("CreateObjectClass");
    TarvelClassObject* created = _newChild(dataSource ? dataSource : _defaultDataSource, objectClass);
    if (!created)
        return QEL_E_FAIL;
    long result = created->SetName(name);
    created->SetObjectType(type);
    return result;
}

long TarvelRecorderCore::CreateAttributeClass(TarvelClassObject* objectClass, const QelUnicodeString& name,
                                              int valueType, TarvelClassAttribute*& classAttribute)
{
    Trace("CreateAttributeClass");
    TarvelClassAttribute* created = _newChild(objectClass, classAttribute);
    if (!created)
        return QEL_E_FAIL;
    created->SetName(name);
    created->SetValueType(valueType);
    return QEL_S_OK;
}

// ---- Values -------------------------------------------------------------------

long TarvelRecorderCore::NewAttribute(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                      const QelUnicodeString& value, int setValue, TarvelAttribute*& attribute)
{
    TarvelAttribute* created = _newChild(father, attribute);
    if (!created)
        return QEL_E_FAIL;
    created->SetName(name);
    return _setValueOrKind(created, valueType, value, setValue);
}

long TarvelRecorderCore::NewAttribute(TarvelNode* father, const QelUnicodeString& name,
                                      const QelListValQelUnicodeString& values, int setValue,
                                      TarvelAttribute*& attribute)
{
    TarvelAttribute* created = _newChild(father, attribute);
    if (!created)
        return QEL_E_FAIL;
    created->SetName(name);
    if (setValue)
        return created->SetValue(values, cStringKind);
    return QEL_S_OK;
}

long TarvelRecorderCore::NewMetric(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                   const QelUnicodeString& value, int setValue, TarvelMetric*& metric)
{
    TarvelMetric* created = _newChild(father, metric, TarvelBasicNode::MetricCode);
    if (!created)
        return QEL_E_FAIL;
    created->SetName(name);
    return _setValueOrKind(created, valueType, value, setValue);
}

long TarvelRecorderCore::NewMetric(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                   TarvelMetric*& metric)
{
    TarvelMetric* created = _newChild(father, metric, TarvelBasicNode::MetricCode);
    if (!created)
        return QEL_E_FAIL;
    created->SetName(name);
    created->SetValueType(valueType);
    return QEL_S_OK;
}

long TarvelRecorderCore::NewNotification(TarvelNode* father, int severity, const QelUnicodeString& name,
                                         const QelUnicodeString& message, TarvelNotification*& notification)
{
    TarvelNotification* created = _newChild(father, notification);
    if (!created)
        return QEL_E_FAIL;
    return created->SetNotification(severity, name, message);
}

long TarvelRecorderCore::CreateAttribute(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                         const QelUnicodeString& value, int setValue, TarvelAttribute*& attribute)
{
    Trace("CreateAttribute");
    return NewAttribute(father, name, valueType, value, setValue, attribute);
}

long TarvelRecorderCore::CreateAttribute(TarvelNode* father, const QelUnicodeString& name,
                                         const QelListValQelUnicodeString& values, int setValue,
                                         TarvelAttribute*& attribute)
{
    TraceListOfValues();
    return NewAttribute(father, name, values, setValue, attribute);
}

long TarvelRecorderCore::CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                      const QelUnicodeString& value, int setValue, TarvelMetric*& metric)
{
    Trace("CreateMetric");
    return NewMetric(father, name, valueType, value, setValue, metric);
}

long TarvelRecorderCore::CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                      TarvelMetric*& metric)
{
    Trace("CreateMetric");
    return NewMetric(father, name, valueType, metric);
}

long TarvelRecorderCore::CreateNotification(TarvelNode* father, int severity, const QelUnicodeString& name,
                                            const QelUnicodeString& message, TarvelNotification*& notification)
{
    Trace("CreateNotification");
    return NewNotification(father, severity, name, message, notification);
}

// ---- Options --------------------------------------------------------------------

long TarvelRecorderCore::CreateOption(TarvelExecution* execution, const QelUnicodeString& group,
                                      const QelUnicodeString& key, int valueType, const QelUnicodeString& defaultValue,
                                      const QelUnicodeString& value, int setValue, int lockStatus,
                                      TarvelOption*& option)
{
    if (TarvelServiceTraceOn())
    {
        std::printf("Tarvel_XML: Start %s::CreateOption(Group: <%s> , Option: <%s>)\n", _className,
                    group.CastToCharPtr(), key.CastToCharPtr());
        std::fflush(stdout);
    }
    option = nullptr;
    if (!execution)
        return QEL_E_FAIL;
    // The group is compared as given while SetKey stores it stripped.
    TarvelOptionSet* optionSet = _childByName<TarvelOptionSet>(execution, TarvelBasicNode::OptionSetCode, group);
    if (!optionSet)
    {
        optionSet = new (std::nothrow) TarvelOptionSet(execution);
        if (!optionSet)
            return QEL_E_FAIL;
        optionSet->SetKey(group);
    }
    TarvelOption* created = _newChild(optionSet, option);
    if (!created)
        return QEL_E_FAIL;
    created->SetKey(key);
    created->SetDefaultValue(defaultValue);
    const long result = _setValueOrKind(created, valueType, value, setValue);
    created->SetLockStatus(lockStatus);
    return result;
}

long TarvelRecorderCore::CreateOption(TarvelExecution* execution, const QelUnicodeString& key, int valueType,
                                      const QelUnicodeString& defaultValue, const QelUnicodeString& value,
                                      int setValue, int lockStatus, TarvelOption*& option)
{
    Trace("CreateOption");
    return CreateOption(execution, cDefaultOptionGroup, key, valueType, defaultValue, value, setValue, lockStatus,
                        option);
}

// ---- Search -----------------------------------------------------------------------

long TarvelRecorderCore::SearchByOid(int type, const QelString& oid, QelListPtrTarvelNode& found)
{
    TraceSearch(oid);
    return FindByOid(type, oid, found);
}

long TarvelRecorderCore::FindByOid(int type, const QelString& oid, QelListPtrTarvelNode& found)
{
    found.RemoveAll();
    if (!_objectSet)
        return QEL_E_FAIL;
    return _objectSet->SearchByOid(type, oid, found) == QEL_S_OK ? QEL_S_OK : QEL_S_FALSE;
}

// ---- Reports -------------------------------------------------------------------

long TarvelRecorderCore::SaveReport(const QelUnicodeString& fileName, const QelUnicodeString& styleSheet, int filter,
                                    int format)
{
    if (TarvelServiceTraceOn())
    {
        std::printf("Tarvel_XML: Start %s::SaveReport(%s) / Filter: 0x%8X\n", _className, fileName.CastToCharPtr(),
                    static_cast<unsigned int>(filter));
        std::fflush(stdout);
    }
    if (!_root)
        return QEL_S_FALSE;
    // Without a sheet of the caller's the installed one is used; when none is
    // installed the report simply carries no reference.
    QelUnicodeString sheet(styleSheet);
    if (sheet.IsNull())
        TarvelBasicNode::GetDefaultReportStyleSheet(sheet);
    // A report that was not written is a failure, whatever the writer or the
    // style-sheet lookup answered.
    return _root->SaveStreamAsFile(fileName, filter, sheet, format) == 0 ? QEL_S_OK : QEL_E_FAIL;
}

long TarvelRecorderCore::SaveReport(const QelUnicodeString& fileName, int filter, int format)
{
    return SaveReport(fileName, QelUnicodeString(), filter, format);
}
