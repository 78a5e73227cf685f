#ifndef TARVEL_REPORT_SERVICE_H
#define TARVEL_REPORT_SERVICE_H

#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/QelString.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>
#include <TarvelModel/TarvelNode.h>

class TarvelAttribute;
class TarvelClassAttribute;
class TarvelClassObject;
class TarvelDataSource;
class TarvelExecution;
class TarvelMetric;
class TarvelNotification;
class TarvelObject;
class TarvelOption;
class TarvelSet;

// The static facade through which a client builds one report without
// constructing nodes itself. It keeps one process-wide model: a root "Root"
// (rooted in a transaction of its own), one execution per run below it, and
// for the current execution its object set "ObjectSet" and its default data
// source "DefaultDataSource" (repository type "Rendal"), which receive the
// objects and the object classes created here.
//
// The facade owns the whole model through the root. Every node it hands out
// belongs to the tree: a caller removes one only through Delete, and never
// keeps a pointer across CloseTarvelModel. Deleting the current execution,
// its object set or its default data source (directly or with an ancestor)
// leaves the facade without a current execution; deleting the root leaves it
// without a model.
//
// Every operation first writes its trace line ("Tarvel_XML: Start ...") to
// the standard output when bit 0x40 of TarvelBasicNode::nDebugMask is set.
//
// Results: 0 success, 1 nothing done, 0x80004005 failure. Out-parameters for
// created nodes are set to null first and hold the new node, or null, on
// return; a node that was created stays in the tree even when a setter called
// on it failed.
//
// Threads: none. The facade's pointers are process-wide and unguarded; drive
// the facade from one thread at a time.
class TARVEL_EXPORT TarvelReportService
{
public:
    // The model root, or null without a model. Read them; never assign them.
    static TarvelNode* _xTarvelModelRoot;
    // The object set of the current execution, or null.
    static TarvelSet* _xObjectSet;
    // The default data source of the current execution, or null.
    static TarvelDataSource* _xDefaultDataSource;

    // ---- Model -----------------------------------------------------------

    // Creates the root "Root". 1 when a model exists already (kept),
    // 0x80004005 when the root cannot be allocated.
    static long InitTarvelModel();
    // Deletes the whole model (the root's transaction, when open, is closed
    // first, writing its partial file when it has save information) and sets
    // the three pointers to null. 0, or 1 without a model.
    static long CloseTarvelModel();
    // Lists the whole model on the standard output, one line per named node
    // with a prefix giving its depth. 0, or 1 without a model.
    static long DumpTarvelModel();

    // ---- Executions ------------------------------------------------------

    // A new execution named name under the root, with its object set and
    // default data source, made current. 0x80004005 without a model or when
    // a node cannot be allocated.
    static long CreateExecution(const QelUnicodeString& name, TarvelExecution*& execution);
    // Makes execution current: its first "ObjectSet" set child and its first
    // "DefaultDataSource" data-source child become the facade's pointers. 0
    // when both were found; 0x80004005 for null or when one is missing (the
    // pointers then keep what was found).
    static long SetExecutionAsCurrent(TarvelExecution* execution);

    // ---- Objects and classes ---------------------------------------------

    // A new object in the object set, entered into the execution's OID index
    // under oid, of the given type; objectClass, when not null, gives it its
    // type, its name and one attribute per class attribute. The result of
    // SetOid; 0x80004005 without a current object set.
    static long CreateObject(TarvelNode::TarvelObjectType type, const QelString& oid, TarvelObject*& object,
                             TarvelClassObject* objectClass);
    // A new object class named name under dataSource, or under the default
    // data source when dataSource is null. 0, or 0x80004005 with neither.
    static long CreateObjectClass(TarvelNode::TarvelObjectType type, const QelUnicodeString& name,
                                  TarvelClassObject*& objectClass, TarvelDataSource* dataSource);
    // A new class attribute of value kind valueType under objectClass. 0, or
    // 0x80004005 for a null class.
    static long CreateAttributeClass(TarvelClassObject* objectClass, const QelUnicodeString& name, int valueType,
                                     TarvelClassAttribute*& classAttribute);

    // ---- Values ----------------------------------------------------------

    // A new attribute under father. With setValue nonzero the result of
    // SetValueAndType(valueType, value); otherwise only the kind is set and
    // 0 answered. 0x80004005 for a null father.
    static long CreateAttribute(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                const QelUnicodeString& value, int setValue, TarvelAttribute*& attribute);
    // A new attribute under father; with setValue nonzero it takes values as
    // a multi-valued string (the result of that setter), otherwise only its
    // name (0). 0x80004005 for a null father.
    static long CreateAttribute(TarvelNode* father, const QelUnicodeString& name,
                                const QelListValQelUnicodeString& values, int setValue, TarvelAttribute*& attribute);
    // A new metric under father, as the first CreateAttribute.
    static long CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType,
                             const QelUnicodeString& value, int setValue, TarvelMetric*& metric);
    // A new metric of value kind valueType under father, without a value. 0,
    // or 0x80004005 for a null father.
    static long CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType, TarvelMetric*& metric);
    // A new notification under father: the result of SetNotification (a
    // refused severity leaves the notification in the tree). 0x80004005 for
    // a null father.
    static long CreateNotification(TarvelNode* father, int severity, const QelUnicodeString& name,
                                   const QelUnicodeString& message, TarvelNotification*& notification);

    // ---- Options ---------------------------------------------------------

    // A new option keyed key in the option set group of execution (created
    // the first time; a group with surrounding blanks is stored stripped and
    // so gets a new set every time). With setValue nonzero the result of
    // SetValueAndType(valueType, value), else 0; the lock status is applied
    // in both cases. 0x80004005 for a null execution.
    static long CreateOption(TarvelExecution* execution, const QelUnicodeString& group, const QelUnicodeString& key,
                             int valueType, const QelUnicodeString& defaultValue, const QelUnicodeString& value,
                             int setValue, int lockStatus, TarvelOption*& option);
    // The same in the group "Default_OptionSet".
    static long CreateOption(TarvelExecution* execution, const QelUnicodeString& key, int valueType,
                             const QelUnicodeString& defaultValue, const QelUnicodeString& value, int setValue,
                             int lockStatus, TarvelOption*& option);

    // ---- Search ----------------------------------------------------------

    // Empties found, then appends the nodes of type carrying oid in the OID
    // index serving the object set. 0 when one was found, 1 when none was,
    // 0x80004005 without a current object set.
    static long SearchByOid(int type, const QelString& oid, QelListPtrTarvelNode& found);

    // ---- Reports ---------------------------------------------------------

    // Writes the whole model to fileName: JSON for format 2, XML otherwise,
    // under the report filter mask filter; an XML report refers to
    // styleSheet, or to the installed default style sheet when styleSheet is
    // empty (no reference when none is installed). 0 when the report was
    // written, 0x80004005 when it was not, 1 without a model.
    static long SaveReport(const QelUnicodeString& fileName, const QelUnicodeString& styleSheet, int filter,
                           int format);
    // The same with the default style sheet.
    static long SaveReport(const QelUnicodeString& fileName, int filter, int format);

private:
    TarvelReportService() = delete;
};

#endif
