#ifndef TARVEL_RECORDER_CORE_H
#define TARVEL_RECORDER_CORE_H

#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/QelString.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelNode.h>

class TarvelAttribute;
class TarvelClassAttribute;
class TarvelClassObject;
class TarvelDataSource;
class TarvelEngine;
class TarvelExecution;
class TarvelMetric;
class TarvelNotification;
class TarvelObject;
class TarvelOption;
class TarvelServiceWatch;
class TarvelSet;

// The operations of the report service on one model, with no locking of
// their own: the static facade drives one of these, and every recorder has
// its own behind its lock. Each operation writes its trace line naming the
// class the caller used (className).
//
// The model's root, object set and default data source are kept where the
// owner reads them (the facade's public pointers, or a recorder's fields);
// a watch listed as a user of those nodes and of the current execution
// clears them when the nodes go.
//
// Trivially destructible, so that the facade's core needs no destruction at
// the end of the process (its model is never closed for it either): a
// recorder calls Release before it goes.
class TarvelRecorderCore
{
public:
    constexpr TarvelRecorderCore(const char* className, TarvelNode*& root, TarvelSet*& objectSet,
                                 TarvelDataSource*& defaultDataSource)
        : _className(className), _root(root), _objectSet(objectSet), _defaultDataSource(defaultDataSource),
          _watch(nullptr)
    {
    }
    TarvelRecorderCore(const TarvelRecorderCore&) = delete;
    TarvelRecorderCore& operator=(const TarvelRecorderCore&) = delete;

    // Closes the model when there is one and frees the watch.
    void Release();

    long InitTarvelModel();
    long CloseTarvelModel();
    long DumpTarvelModel();
    long LoadReport(const QelUnicodeString& fileName, QelUnicodeString& message);

    long CreateExecution(const QelUnicodeString& name, TarvelExecution*& execution);
    long SetExecutionAsCurrent(TarvelExecution* execution);
    long CreateEngine(TarvelExecution* execution, const QelUnicodeString& name, TarvelEngine*& engine);

    long CreateObject(TarvelNode::TarvelObjectType type, const QelString& oid, TarvelObject*& object,
                      TarvelClassObject* objectClass);
    long CreateObjectClass(TarvelNode::TarvelObjectType type, const QelUnicodeString& name,
                           TarvelClassObject*& objectClass, TarvelDataSource* dataSource);
    long CreateAttributeClass(TarvelClassObject* objectClass, const QelUnicodeString& name, int valueType,
                              TarvelClassAttribute*& classAttribute);

    long CreateAttribute(TarvelNode* father, const QelUnicodeString& name, int valueType,
                         const QelUnicodeString& value, int setValue, TarvelAttribute*& attribute);
    long CreateAttribute(TarvelNode* father, const QelUnicodeString& name, const QelListValQelUnicodeString& values,
                         int setValue, TarvelAttribute*& attribute);
    long CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType, const QelUnicodeString& value,
                      int setValue, TarvelMetric*& metric);
    long CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType, TarvelMetric*& metric);
    long CreateNotification(TarvelNode* father, int severity, const QelUnicodeString& name,
                            const QelUnicodeString& message, TarvelNotification*& notification);

    long CreateOption(TarvelExecution* execution, const QelUnicodeString& group, const QelUnicodeString& key,
                      int valueType, const QelUnicodeString& defaultValue, const QelUnicodeString& value, int setValue,
                      int lockStatus, TarvelOption*& option);
    long CreateOption(TarvelExecution* execution, const QelUnicodeString& key, int valueType,
                      const QelUnicodeString& defaultValue, const QelUnicodeString& value, int setValue,
                      int lockStatus, TarvelOption*& option);

    long SearchByOid(int type, const QelString& oid, QelListPtrTarvelNode& found);

    long SaveReport(const QelUnicodeString& fileName, const QelUnicodeString& styleSheet, int filter, int format);
    long SaveReport(const QelUnicodeString& fileName, int filter, int format);

    TarvelNode* Root() const { return _root; }
    TarvelSet* ObjectSet() const { return _objectSet; }
    TarvelDataSource* DefaultDataSource() const { return _defaultDataSource; }
    // The current execution, or null.
    TarvelExecution* Execution() const;

    // The operations without their trace line, for a recorder that writes
    // it before it knows where the call will be carried out. The static ones
    // act on any father, a recorder's staged nodes included.
    long NewObject(TarvelNode::TarvelObjectType type, const QelString& oid, TarvelObject*& object,
                   TarvelClassObject* objectClass);
    long FindByOid(int type, const QelString& oid, QelListPtrTarvelNode& found);
    static long NewAttribute(TarvelNode* father, const QelUnicodeString& name, int valueType,
                             const QelUnicodeString& value, int setValue, TarvelAttribute*& attribute);
    static long NewNotification(TarvelNode* father, int severity, const QelUnicodeString& name,
                                const QelUnicodeString& message, TarvelNotification*& notification);
    static long NewMetric(TarvelNode* father, const QelUnicodeString& name, int valueType,
                          const QelUnicodeString& value, int setValue, TarvelMetric*& metric);
    static long NewMetric(TarvelNode* father, const QelUnicodeString& name, int valueType, TarvelMetric*& metric);
    static long NewAttribute(TarvelNode* father, const QelUnicodeString& name,
                             const QelListValQelUnicodeString& values, int setValue, TarvelAttribute*& attribute);

    // Writes "Tarvel_XML: Start <class>::<operation>()" when the service
    // trace is on; the two others write the lines of the list form of
    // CreateAttribute and of SearchByOid.
    void Trace(const char* operation) const;
    void TraceListOfValues() const;
    void TraceSearch(const QelString& oid) const;

private:
    // The watch, made on first use; null when it cannot be allocated.
    TarvelServiceWatch* _needWatch();
    // Makes execution current with what it holds (set and source may be
    // null); false when the watch could not take them.
    bool _makeCurrent(TarvelExecution* execution, TarvelSet* set, TarvelDataSource* dataSource);
    // CloseTarvelModel without its trace.
    long _close();
    // Deletes the model of root (closing an open transaction first).
    static void _deleteModel(TarvelNode* root);

    const char* _className;
    TarvelNode*& _root;
    TarvelSet*& _objectSet;
    TarvelDataSource*& _defaultDataSource;
    TarvelServiceWatch* _watch;

    friend class TarvelServiceWatch;
};

#endif
