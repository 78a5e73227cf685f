#include <TarvelModel/TarvelReportService.h>

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelDataSource.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelNotification.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelOption.h>
#include <TarvelModel/TarvelOptionSet.h>
#include <TarvelModel/TarvelSet.h>
#include <TarvelModel/TarvelTransaction.h>

#include "TarvelServiceTrace.h"

#include <cstdio>
#include <new>

TarvelNode* TarvelReportService::_xTarvelModelRoot = nullptr;
TarvelSet* TarvelReportService::_xObjectSet = nullptr;
TarvelDataSource* TarvelReportService::_xDefaultDataSource = nullptr;

namespace
{
const char* const cRootName = "Root";
const char* const cObjectSetName = "ObjectSet";
const char* const cDefaultDataSourceName = "DefaultDataSource";
const char* const cDefaultRepositoryType = "Rendal";
const char* const cDefaultOptionGroup = "Default_OptionSet";
// Value kind of the texts of a multi-valued attribute.
const int cStringKind = 8;

// Keeps the facade's pointers from outliving their nodes. It is listed as a
// user of the root and of the current execution, its object set and its
// default data source, so that the deletion of any of them (directly, with an
// ancestor, or deferred by an open transaction, which takes the node out of
// the tree at once) reaches it before the node goes. A node that is replaced
// by another one is treated as gone, except the root, whose model follows
// its replacement. The watch lives in a small tree of its own, never in the
// model, so that reports never see it.
class TarvelServiceWatch : public TarvelNode
{
public:
    TarvelServiceWatch() : TarvelNode(NodeCode, nullptr), _root(nullptr), _execution(nullptr), _set(nullptr),
                           _dataSource(nullptr)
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
        TarvelReportService::_xTarvelModelRoot = root;
        return QEL_S_OK;
    }
    // Makes the three nodes current (any may be null). 0, or 0x80004005 when
    // one cannot be watched: the facade is then left without a current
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
        _set = set;
        _dataSource = dataSource;
        TarvelReportService::_xObjectSet = set;
        TarvelReportService::_xDefaultDataSource = dataSource;
        return QEL_S_OK;
    }
    void ForgetExecution()
    {
        _remove(_execution);
        _remove(_set);
        _remove(_dataSource);
        _execution = _set = _dataSource = nullptr;
        TarvelReportService::_xObjectSet = nullptr;
        TarvelReportService::_xDefaultDataSource = nullptr;
    }
    void ForgetRoot()
    {
        _remove(_root);
        _root = nullptr;
        TarvelReportService::_xTarvelModelRoot = nullptr;
    }
    void ForgetAll()
    {
        ForgetExecution();
        ForgetRoot();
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
            TarvelReportService::_xTarvelModelRoot = nullptr;
            if (replacement && _add(replacement))
            {
                _root = replacement;
                TarvelReportService::_xTarvelModelRoot = replacement;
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
            _execution = nullptr;
        if (_set == gone)
        {
            _set = nullptr;
            TarvelReportService::_xObjectSet = nullptr;
        }
        if (_dataSource == gone)
        {
            _dataSource = nullptr;
            TarvelReportService::_xDefaultDataSource = nullptr;
        }
    }

    TarvelNode* _root;
    TarvelNode* _execution;
    TarvelNode* _set;
    TarvelNode* _dataSource;
};

TarvelServiceWatch* _xWatch = nullptr;

// The watch, made on first use; null when it cannot be allocated.
TarvelServiceWatch* _watch()
{
    if (!_xWatch)
        _xWatch = new (std::nothrow) TarvelServiceWatch();
    return _xWatch;
}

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

// Gives a valued node its value read from text, or only its kind when
// setValue is 0.
long _setValueOrKind(TarvelBasicMetric* node, int valueType, const QelUnicodeString& value, int setValue)
{
    if (setValue)
        return node->SetValueAndType(valueType, value);
    node->SetValueType(valueType);
    return QEL_S_OK;
}
} // namespace

// ---- Model ------------------------------------------------------------------

long TarvelReportService::InitTarvelModel()
{
    TarvelServiceTrace("Tarvel_XML: Start TarvelReportService::InitTarvelModel()\n");
    if (_xTarvelModelRoot)
        return QEL_S_FALSE;
    TarvelServiceWatch* watch = _watch();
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

long TarvelReportService::CloseTarvelModel()
{
    TarvelServiceTrace("Tarvel_XML: Start TarvelReportService::CloseTarvelModel()\n");
    TarvelNode* root = _xTarvelModelRoot;
    if (_xWatch)
        _xWatch->ForgetAll();
    _xTarvelModelRoot = nullptr;
    _xObjectSet = nullptr;
    _xDefaultDataSource = nullptr;
    if (_xWatch)
    {
        _xWatch->Delete();
        _xWatch = nullptr;
    }
    if (!root)
        return QEL_S_FALSE;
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
    return QEL_S_OK;
}

// ---- Executions -------------------------------------------------------------

long TarvelReportService::CreateExecution(const QelUnicodeString& name, TarvelExecution*& execution)
{
    TarvelServiceTrace("Tarvel_XML: Start TarvelReportService::CreateExecution()\n");
    execution = nullptr;
    if (!_xTarvelModelRoot)
        return QEL_E_FAIL;
    TarvelExecution* created = new (std::nothrow) TarvelExecution(_xTarvelModelRoot);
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
    // _xWatch exists while there is a root.
    if (_xWatch->WatchExecution(created, set, dataSource) != QEL_S_OK)
        result = QEL_E_FAIL;
    return result;
}

long TarvelReportService::SetExecutionAsCurrent(TarvelExecution* execution)
{
    TarvelServiceTrace("Tarvel_XML: Start TarvelReportService::SetExecutionAsCurrent()\n");
    if (!execution)
        return QEL_E_FAIL;
    TarvelServiceWatch* watch = _watch();
    if (!watch)
        return QEL_E_FAIL;
    TarvelSet* set = _childByName<TarvelSet>(execution, TarvelBasicNode::SetCode, cObjectSetName);
    TarvelDataSource* dataSource =
        _childByName<TarvelDataSource>(execution, TarvelBasicNode::DataSourceCode, cDefaultDataSourceName);
    if (watch->WatchExecution(execution, set, dataSource) != QEL_S_OK)
        return QEL_E_FAIL;
    return set && dataSource ? QEL_S_OK : QEL_E_FAIL;
}

// ---- Objects and classes ------------------------------------------------------

long TarvelReportService::CreateObject(TarvelNode::TarvelObjectType type, const QelString& oid, TarvelObject*& object,
                                       TarvelClassObject* objectClass)
{
    TarvelServiceTrace("Tarvel_XML: Start TarvelReportService::CreateObject()\n");
    TarvelObject* created = _newChild(_xObjectSet, object);
    if (!created)
        return QEL_E_FAIL;
    long result = created->SetOid(oid, 1);
    created->SetObjectType(type);
    if (objectClass)
        created->SetObjectClass(objectClass, 1);
    return result;
}

long TarvelReportService::CreateObjectClass(TarvelNode::TarvelObjectType type, const QelUnicodeString& name,
                                            TarvelClassObject*& objectClass, TarvelDataSource* dataSource)
{
    TarvelServiceTrace("Tarvel_XML: Start TarvelReportService::CreateObjectClass()\n");
    TarvelClassObject* created = _newChild(dataSource ? dataSource : _xDefaultDataSource, objectClass);
    if (!created)
        return QEL_E_FAIL;
    long result = created->SetName(name);
    created->SetObjectType(type);
    return result;
}

long TarvelReportService::CreateAttributeClass(TarvelClassObject* objectClass, const QelUnicodeString& name,
                                               int valueType, TarvelClassAttribute*& classAttribute)
{
    TarvelServiceTrace("Tarvel_XML: Start TarvelReportService::CreateAttributeClass()\n");
    TarvelClassAttribute* created = _newChild(objectClass, classAttribute);
    if (!created)
        return QEL_E_FAIL;
    created->SetName(name);
    created->SetValueType(valueType);
    return QEL_S_OK;
}

// ---- Values -------------------------------------------------------------------

long TarvelReportService::CreateAttribute(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                          const QelUnicodeString& value, int setValue, TarvelAttribute*& attribute)
{
    TarvelServiceTrace("Tarvel_XML: Start TarvelReportService::CreateAttribute()\n");
    TarvelAttribute* created = _newChild(father, attribute);
    if (!created)
        return QEL_E_FAIL;
    created->SetName(name);
    return _setValueOrKind(created, valueType, value, setValue);
}

long TarvelReportService::CreateAttribute(TarvelNode* father, const QelUnicodeString& name,
                                          const QelListValQelUnicodeString& values, int setValue,
                                          TarvelAttribute*& attribute)
{
    TarvelServiceTrace("Tarvel_XML: Start TarvelReportService::CreateAttribute() ==> list of values\n");
    TarvelAttribute* created = _newChild(father, attribute);
    if (!created)
        return QEL_E_FAIL;
    created->SetName(name);
    if (setValue)
        return created->SetValue(values, cStringKind);
    return QEL_S_OK;
}

long TarvelReportService::CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                       const QelUnicodeString& value, int setValue, TarvelMetric*& metric)
{
    TarvelServiceTrace("Tarvel_XML: Start TarvelReportService::CreateMetric()\n");
    TarvelMetric* created = _newChild(father, metric, TarvelBasicNode::MetricCode);
    if (!created)
        return QEL_E_FAIL;
    created->SetName(name);
    return _setValueOrKind(created, valueType, value, setValue);
}

long TarvelReportService::CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                       TarvelMetric*& metric)
{
    TarvelServiceTrace("Tarvel_XML: Start TarvelReportService::CreateMetric()\n");
    TarvelMetric* created = _newChild(father, metric, TarvelBasicNode::MetricCode);
    if (!created)
        return QEL_E_FAIL;
    created->SetName(name);
    created->SetValueType(valueType);
    return QEL_S_OK;
}

long TarvelReportService::CreateNotification(TarvelNode* father, int severity, const QelUnicodeString& name,
                                             const QelUnicodeString& message, TarvelNotification*& notification)
{
    TarvelServiceTrace("Tarvel_XML: Start TarvelReportService::CreateNotification()\n");
    TarvelNotification* created = _newChild(father, notification);
    if (!created)
        return QEL_E_FAIL;
    return created->SetNotification(severity, name, message);
}

// ---- Options --------------------------------------------------------------------

long TarvelReportService::CreateOption(TarvelExecution* execution, const QelUnicodeString& group,
                                       const QelUnicodeString& key, int valueType,
                                       const QelUnicodeString& defaultValue, const QelUnicodeString& value,
                                       int setValue, int lockStatus, TarvelOption*& option)
{
    if (TarvelServiceTraceOn())
    {
        std::printf("Tarvel_XML: Start TarvelReportService::CreateOption(Group: <%s> , Option: <%s>)\n",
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

long TarvelReportService::CreateOption(TarvelExecution* execution, const QelUnicodeString& key, int valueType,
                                       const QelUnicodeString& defaultValue, const QelUnicodeString& value,
                                       int setValue, int lockStatus, TarvelOption*& option)
{
    TarvelServiceTrace("Tarvel_XML: Start TarvelReportService::CreateOption()\n");
    return CreateOption(execution, cDefaultOptionGroup, key, valueType, defaultValue, value, setValue, lockStatus,
                        option);
}

// ---- Search -----------------------------------------------------------------------

long TarvelReportService::SearchByOid(int type, const QelString& oid, QelListPtrTarvelNode& found)
{
    if (TarvelServiceTraceOn())
    {
        std::printf("Tarvel_XML: Start TarvelReportService::SearchByOid(0x%s)\n", oid.CastToCharPtr());
        std::fflush(stdout);
    }
    found.RemoveAll();
    if (!_xObjectSet)
        return QEL_E_FAIL;
    return _xObjectSet->SearchByOid(type, oid, found) == QEL_S_OK ? QEL_S_OK : QEL_S_FALSE;
}
