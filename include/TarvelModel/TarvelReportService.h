#ifndef TARVEL_REPORT_SERVICE_H
#define TARVEL_REPORT_SERVICE_H

#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/QelString.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>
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
class TarvelSet;

/// The static facade through which a client builds one report without
/// constructing nodes itself. It keeps one process-wide model: a root "Root"
/// (rooted in a transaction of its own), one execution per run below it, and
/// for the current execution its object set "ObjectSet" and its default data
/// source "DefaultDataSource" (repository type "Rendal"), which receive the
/// objects and the object classes created here.
///
/// The facade owns the whole model through the root. Every node it hands out
/// belongs to the tree: a caller removes one only through Delete, and never
/// keeps a pointer across CloseTarvelModel. Deleting the current execution,
/// its object set or its default data source (directly or with an ancestor)
/// leaves the facade without a current execution; deleting the root leaves it
/// without a model.
///
/// Every operation first writes its trace line ("Tarvel_XML: Start ...") to
/// the standard output when bit 0x40 of TarvelBasicNode::nDebugMask is set.
///
/// Results are the codes of QelResult.h: QEL_S_OK (0) success, QEL_S_FALSE (1)
/// nothing done, QEL_E_FAIL (0x80004005) failure, QEL_E_INVALIDARG
/// (0x80070057) a value text that its kind cannot take. Each operation below
/// lists every code it can answer; a failure is always negative. Out-parameters
/// for created nodes are set to null first and hold the new node, or null, on
/// return; a node that was created stays in the tree even when a setter called
/// on it failed.
///
/// The codes a caller passes have names: value kinds TarvelBasicNode::StringKind
/// and the others of TarvelValueKind, report formats TarvelBasicNode::XmlFormat
/// and JsonFormat, filter bits TarvelBasicNode::TarvelFilter, object types
/// TarvelNode::TarvelObjectType, severities TarvelNotification::TarvelSeverity,
/// statuses TarvelExecution::TarvelExecutionStatus. A boolean value is the text
/// "T" or "F".
///
/// Threads: the facade is one process-wide model whose pointers are read
/// without a lock; drive it from one thread at a time. A program that records
/// several runs at once, or one run from several threads, uses a
/// TarvelReportRecorder per run: recorders and the facade share nothing.
class TARVEL_EXPORT TarvelReportService
{
public:
    /// The model root, or null without a model. Read them; never assign them.
    static TarvelNode* _xTarvelModelRoot;
    /// The object set of the current execution, or null.
    static TarvelSet* _xObjectSet;
    /// The default data source of the current execution, or null.
    static TarvelDataSource* _xDefaultDataSource;

    // ---- Model -----------------------------------------------------------

    /// Creates the root "Root". QEL_S_OK; QEL_S_FALSE when a model exists
    /// already (kept); QEL_E_FAIL when the root cannot be allocated.
    static long InitTarvelModel();
    /// Deletes the whole model (the root's transaction, when open, is closed
    /// first, writing its partial file when it has save information) and sets
    /// the three pointers to null. QEL_S_OK; QEL_S_FALSE without a model.
    static long CloseTarvelModel();
    /// Lists the whole model on the standard output, one line per named node
    /// with a prefix giving its depth. QEL_S_OK; QEL_S_FALSE without a model.
    static long DumpTarvelModel();
    /// Reads the XML or JSON report fileName as the model, in place of the
    /// open one, which goes only when the whole report has been read. The
    /// report's first execution becomes current, with its "ObjectSet" set and
    /// its "DefaultDataSource" data source found by name, so that SearchByOid
    /// finds the loaded objects in that execution's OID index and the Create
    /// operations and SaveReport go on with the loaded model. message is
    /// emptied, or says why. QEL_S_OK loaded with a current execution;
    /// QEL_S_FALSE loaded (now the model) but without an execution, or with a
    /// first execution that lacks one of the two children (the pointers then
    /// hold what was found, as after SetExecutionAsCurrent); QEL_E_FAIL
    /// when the report could not be read (no file, a directory, not a
    /// report, cut short: message names the cause and the place) or no memory
    /// was left: the open model, if any, stays as it was.
    static long LoadReport(const QelUnicodeString& fileName, QelUnicodeString& message);

    // ---- Executions ------------------------------------------------------

    /// A new execution named name under the root, with its object set and
    /// default data source, made current. QEL_S_OK; QEL_E_FAIL without a
    /// model or when a node cannot be allocated.
    static long CreateExecution(const QelUnicodeString& name, TarvelExecution*& execution);
    /// Makes execution current: its first "ObjectSet" set child and its first
    /// "DefaultDataSource" data-source child become the facade's pointers.
    /// QEL_S_OK when both were found; QEL_E_FAIL for null or when one is
    /// missing (the pointers then keep what was found).
    static long SetExecutionAsCurrent(TarvelExecution* execution);
    /// A new engine named name under execution, or under the current
    /// execution when execution is null; the engine has an OID index of its
    /// own for the objects placed below it. QEL_S_OK; QEL_E_FAIL without an
    /// execution or when the engine cannot be allocated.
    static long CreateEngine(TarvelExecution* execution, const QelUnicodeString& name, TarvelEngine*& engine);

    // ---- Objects and classes ---------------------------------------------

    /// A new object in the object set, entered into the execution's OID index
    /// under oid, of the given type; objectClass, when not null, gives it its
    /// type, its name and one attribute per class attribute. QEL_S_OK;
    /// QEL_E_FAIL without a current object set, when the object cannot be
    /// allocated, or when the OID index refused the entry (the object stays,
    /// with its OID, outside the index).
    static long CreateObject(TarvelNode::TarvelObjectType type, const QelString& oid, TarvelObject*& object,
                             TarvelClassObject* objectClass);
    /// A new object class named name under dataSource, or under the default
    /// data source when dataSource is null. QEL_S_OK; QEL_E_FAIL with
    /// neither, or when the class cannot be allocated.
    static long CreateObjectClass(TarvelNode::TarvelObjectType type, const QelUnicodeString& name,
                                  TarvelClassObject*& objectClass, TarvelDataSource* dataSource);
    /// A new class attribute of value kind valueType (a TarvelValueKind)
    /// under objectClass. QEL_S_OK; QEL_E_FAIL for a null class or when the
    /// class attribute cannot be allocated.
    static long CreateAttributeClass(TarvelClassObject* objectClass, const QelUnicodeString& name, int valueType,
                                     TarvelClassAttribute*& classAttribute);

    // ---- Values ----------------------------------------------------------

    /// A new attribute under father. With setValue nonzero value is read as
    /// a text of kind valueType (a TarvelValueKind), otherwise only the kind
    /// is set. QEL_S_OK; QEL_E_INVALIDARG for a text that a boolean ("T" or
    /// "F"), integer, float or binary cannot take; QEL_E_FAIL for a null
    /// father, an allocation failure, a valueType that is no kind or a date
    /// text that does not decode; QEL_S_FALSE for a message-catalog key
    /// without a translation or a kind that has no text form (timestamp,
    /// Object, Node), nothing stored. An attribute whose text was not stored
    /// still has the kind valueType (string for a code that is no kind).
    static long CreateAttribute(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                const QelUnicodeString& value, int setValue, TarvelAttribute*& attribute);
    /// A new attribute under father; with setValue nonzero it takes values as
    /// a multi-valued string, otherwise only its name. QEL_S_OK; QEL_E_FAIL
    /// for a null father or an allocation failure.
    static long CreateAttribute(TarvelNode* father, const QelUnicodeString& name,
                                const QelListValQelUnicodeString& values, int setValue, TarvelAttribute*& attribute);
    /// A new metric under father, as the first CreateAttribute, with the
    /// same codes.
    static long CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType,
                             const QelUnicodeString& value, int setValue, TarvelMetric*& metric);
    /// A new metric of value kind valueType under father, without a value.
    /// QEL_S_OK; QEL_E_FAIL for a null father or an allocation failure.
    static long CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType, TarvelMetric*& metric);
    /// A new notification of severity (a TarvelNotification::TarvelSeverity)
    /// under father. QEL_S_OK; QEL_E_FAIL for a null father, an allocation
    /// failure or a severity outside the six codes (the notification then
    /// stays in the tree without severity, name or message).
    static long CreateNotification(TarvelNode* father, int severity, const QelUnicodeString& name,
                                   const QelUnicodeString& message, TarvelNotification*& notification);

    // ---- Options ---------------------------------------------------------

    /// A new option keyed key in the option set group of execution (created
    /// the first time; a group with surrounding blanks is stored stripped and
    /// so gets a new set every time). With setValue nonzero value is read as
    /// a text of kind valueType, else only the kind is set; the lock status is
    /// applied in both cases. The codes of the first CreateAttribute
    /// (QEL_S_OK, QEL_E_INVALIDARG for a boolean text other than "T" or "F",
    /// QEL_E_FAIL, QEL_S_FALSE); QEL_E_FAIL also for a null execution.
    static long CreateOption(TarvelExecution* execution, const QelUnicodeString& group, const QelUnicodeString& key,
                             int valueType, const QelUnicodeString& defaultValue, const QelUnicodeString& value,
                             int setValue, int lockStatus, TarvelOption*& option);
    /// The same in the group "Default_OptionSet", with the same codes.
    static long CreateOption(TarvelExecution* execution, const QelUnicodeString& key, int valueType,
                             const QelUnicodeString& defaultValue, const QelUnicodeString& value, int setValue,
                             int lockStatus, TarvelOption*& option);

    // ---- Search ----------------------------------------------------------

    /// Empties found, then appends the nodes of type carrying oid in the OID
    /// index serving the object set; type is a node type code
    /// (TarvelBasicNode::ObjectCode for objects). QEL_S_OK when one was
    /// found; QEL_S_FALSE when none was; QEL_E_FAIL without a current object
    /// set.
    static long SearchByOid(int type, const QelString& oid, QelListPtrTarvelNode& found);

    // ---- Reports ---------------------------------------------------------

    /// Writes the whole model to fileName: JSON for format JsonFormat, XML
    /// otherwise, under the report filter mask filter (bits of
    /// TarvelBasicNode::TarvelFilter); an XML report refers to styleSheet, or
    /// to the default style sheet (GetDefaultReportStyleSheet) when styleSheet
    /// is empty (no reference when none is found). QEL_S_OK when the report
    /// was written; QEL_E_FAIL when it was not (an empty file name included);
    /// QEL_S_FALSE without a model.
    static long SaveReport(const QelUnicodeString& fileName, const QelUnicodeString& styleSheet, int filter,
                           int format);
    /// The same with the default style sheet, with the same codes.
    static long SaveReport(const QelUnicodeString& fileName, int filter, int format);

private:
    TarvelReportService() = delete;
};

#endif
