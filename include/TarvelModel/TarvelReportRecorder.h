#ifndef TARVEL_REPORT_RECORDER_H
#define TARVEL_REPORT_RECORDER_H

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

/// One run recorded into a model of the caller's own: the operations of
/// TarvelReportService, with the same names, parameters, results and report,
/// acting on this recorder's model instead of the process-wide one. A
/// program that records several runs at once keeps one recorder per run.
/// The destructor closes the model when it is still open. The trace lines
/// name this class ("Tarvel_XML: Start TarvelReportRecorder::...").
///
/// Threads: every member may be called from several threads at once; the
/// recorder serialises them. The nodes it hands out belong to its model: a
/// caller who uses node operations on them directly (setters, links, Delete,
/// new nodes below them) while other threads use the same recorder holds
/// the recorder's lock meanwhile, `std::lock_guard<TarvelReportRecorder>
/// hold(recorder);` (it is BasicLockable; the thread that holds the lock may
/// take it again and call the recorder's members). Recorders share nothing
/// with each other or with the static facade.
///
/// Recording from several threads: while only one thread has called a
/// recorder, every call acts on the model at once, exactly as the facade
/// does. Once a second thread has called any member, each thread records the
/// objects it creates (CreateObject), and the attributes, metrics and
/// notifications it places below them, into a staging area of its own, and
/// the recorder moves them into the run's object set in batches: when the
/// thread has staged about 2,000 nodes, when it calls Flush, and before every
/// operation that reads or changes the whole model (SaveReport,
/// DumpTarvelModel, CloseTarvelModel, LoadReport, CreateExecution,
/// SetExecutionAsCurrent, and lock()). A node handed out stays the same node
/// when it moves. SearchByOid finds staged objects too, from any thread,
/// through a directory of the objects by OID that the recorder keeps from
/// then on (about 50 bytes an object), without waiting for the recorder's
/// lock. The run holds each thread's objects in the order that thread
/// created them, batch after batch in the order the batches moved; its
/// report is the report the facade writes for the same calls made on one
/// thread in that order, each object's own nodes numbered right after it. A
/// thread that creates below an object staged by another thread first moves
/// that thread's batch. Staging stays off while the run's transaction
/// records events.
class TARVEL_EXPORT TarvelReportRecorder
{
public:
    /// A recorder without a model (InitTarvelModel makes one).
    TarvelReportRecorder();
    /// Closes the model when it is still open (without a trace line).
    ~TarvelReportRecorder();
    TarvelReportRecorder(const TarvelReportRecorder&) = delete;
    TarvelReportRecorder& operator=(const TarvelReportRecorder&) = delete;

    // ---- Model ---------------------------------------------------------------

    /// As TarvelReportService::InitTarvelModel, on this recorder's model.
    long InitTarvelModel();
    /// As TarvelReportService::CloseTarvelModel.
    long CloseTarvelModel();
    /// As TarvelReportService::DumpTarvelModel.
    long DumpTarvelModel();
    /// As TarvelReportService::LoadReport: the report replaces this
    /// recorder's model only when it has been read whole.
    long LoadReport(const QelUnicodeString& fileName, QelUnicodeString& message);
    /// Moves what the calling thread has staged into the run. QEL_S_OK when
    /// something moved; QEL_S_FALSE when the thread had nothing staged. Never
    /// needed for a correct report; it fixes where a thread's batch stands.
    long Flush();

    // ---- Executions ----------------------------------------------------------

    /// As TarvelReportService::CreateExecution.
    long CreateExecution(const QelUnicodeString& name, TarvelExecution*& execution);
    /// As TarvelReportService::SetExecutionAsCurrent.
    long SetExecutionAsCurrent(TarvelExecution* execution);
    /// As TarvelReportService::CreateEngine (null execution: the current one).
    long CreateEngine(TarvelExecution* execution, const QelUnicodeString& name, TarvelEngine*& engine);

    // ---- Objects and classes -------------------------------------------------

    /// As TarvelReportService::CreateObject.
    long CreateObject(TarvelNode::TarvelObjectType type, const QelString& oid, TarvelObject*& object,
                      TarvelClassObject* objectClass);
    /// As TarvelReportService::CreateObjectClass.
    long CreateObjectClass(TarvelNode::TarvelObjectType type, const QelUnicodeString& name,
                           TarvelClassObject*& objectClass, TarvelDataSource* dataSource);
    /// As TarvelReportService::CreateAttributeClass.
    long CreateAttributeClass(TarvelClassObject* objectClass, const QelUnicodeString& name, int valueType,
                              TarvelClassAttribute*& classAttribute);

    // ---- Values --------------------------------------------------------------

    /// As the first TarvelReportService::CreateAttribute.
    long CreateAttribute(TarvelNode* father, const QelUnicodeString& name, int valueType,
                         const QelUnicodeString& value, int setValue, TarvelAttribute*& attribute);
    /// As the TarvelReportService::CreateAttribute of a list of values.
    long CreateAttribute(TarvelNode* father, const QelUnicodeString& name, const QelListValQelUnicodeString& values,
                         int setValue, TarvelAttribute*& attribute);
    /// As the first TarvelReportService::CreateMetric.
    long CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType, const QelUnicodeString& value,
                      int setValue, TarvelMetric*& metric);
    /// As the TarvelReportService::CreateMetric without a value.
    long CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType, TarvelMetric*& metric);
    /// As TarvelReportService::CreateNotification.
    long CreateNotification(TarvelNode* father, int severity, const QelUnicodeString& name,
                            const QelUnicodeString& message, TarvelNotification*& notification);

    // ---- Options -------------------------------------------------------------

    /// As the first TarvelReportService::CreateOption.
    long CreateOption(TarvelExecution* execution, const QelUnicodeString& group, const QelUnicodeString& key,
                      int valueType, const QelUnicodeString& defaultValue, const QelUnicodeString& value, int setValue,
                      int lockStatus, TarvelOption*& option);
    /// As the TarvelReportService::CreateOption of the group
    /// "Default_OptionSet".
    long CreateOption(TarvelExecution* execution, const QelUnicodeString& key, int valueType,
                      const QelUnicodeString& defaultValue, const QelUnicodeString& value, int setValue,
                      int lockStatus, TarvelOption*& option);

    // ---- Search and reports --------------------------------------------------

    /// As TarvelReportService::SearchByOid; objects that other threads have
    /// staged and not yet moved are found too (after those of the run).
    long SearchByOid(int type, const QelString& oid, QelListPtrTarvelNode& found);
    /// As the first TarvelReportService::SaveReport; everything staged is
    /// moved into the run first.
    long SaveReport(const QelUnicodeString& fileName, const QelUnicodeString& styleSheet, int filter, int format);
    /// As the second TarvelReportService::SaveReport.
    long SaveReport(const QelUnicodeString& fileName, int filter, int format);

    // ---- The model -----------------------------------------------------------

    /// The model's root "Root", or null without a model.
    TarvelNode* GetRoot() const;
    /// The current execution, or null.
    TarvelExecution* GetExecution() const;
    /// The object set "ObjectSet" of the current execution, or null.
    TarvelSet* GetObjectSet() const;
    /// The default data source "DefaultDataSource" of the current execution,
    /// or null.
    TarvelDataSource* GetDefaultDataSource() const;

    // ---- Lock ----------------------------------------------------------------

    /// Takes the recorder's lock (waiting for it), after which the caller may
    /// use node operations on the model directly; everything staged has then
    /// been moved into the run. The holding thread may take it again.
    void lock();
    /// Gives back one hold of the lock.
    void unlock();

private:
    struct State;
    State* _state;
};

#endif
