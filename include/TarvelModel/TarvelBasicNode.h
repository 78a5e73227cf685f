#ifndef TARVEL_BASIC_NODE_H
#define TARVEL_BASIC_NODE_H

#include <TarvelModel/QelString.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>

class QelListValQelUnicodeString;
class TarvelNode;
class TarvelTransaction;
class TarvelStreamBuffer;

/// Root class of every node of the report model.
///
/// A node knows its father, its siblings (a circular ring read from the
/// father's first child) and its first child; a father owns its children, so
/// deleting a node deletes its subtree. Every node also knows the transaction
/// that roots its tree, kept up to date whenever a subtree changes tree, so
/// that reporting an event costs no walk to the root.
///
/// Threads. The library starts no threads of its own, and trees share no
/// state: each tree (the nodes below one transaction, or below a root without
/// one) keeps its own instance ids, event records, OID indexes and the notes
/// its searches leave in its nodes.
/// - Safe from several threads at once: different trees, each used by one
///   thread at a time, for anything (build, move, search, save, load, journal,
///   delete); saves to different files, also of one folder, and loads of one
///   file; the constants of the report vocabulary and the static lookups
///   (GetTypeName, GetValueTypeName, GetDefaultReportStyleSheet,
///   ComputeNlsNameFromKey and the message catalogs behind national-language
///   values).
/// - Process-wide settings, shared by every tree and not guarded: the option
///   word (SetOptions), the trace mask and level (nDebugMask, nDebugLevel,
///   DefinesTraceActivation), the performance monitor (StartPerformanceMonitoring,
///   StopPerformanceMonitoring, IdentifyEndOfPerformanceStep) and the
///   environment variable "QelInstallPath". Set them before the threads that
///   use the library start, or while none of them runs; reading them from any
///   number of threads is then safe. The static facade TarvelReportService
///   is one model for the whole process, used from one thread at a time.
/// - Not safe without the caller's synchronisation: one tree used from two
///   threads at once, even when both only read (a search notes the serving
///   OID index in the nodes it passes, a save writes each node's working
///   area), and a move of a subtree between two trees while another thread
///   uses either. A tree may pass from one thread to another (through a
///   mutex, a queue or a join), after which only the new thread uses it.
class TARVEL_EXPORT TarvelBasicNode
{
public:
    /// Node type codes: one bit per kind, a kind's code is its own bit added to
    /// the code of the kind it refines. Part of the report format.
    enum TarvelNodeType
    {
        BasicNodeCode = 0x0,   ///< TarvelBasicNode, "?"
        TransactionCode = 0x1,   ///< TarvelTransaction, "Transaction"
        NodeCode = 0x2,   ///< TarvelNode, "?"
        SetCode = 0x6,   ///< TarvelSet, "Set"
        EngineCode = 0xE,   ///< TarvelEngine, "Engine"
        ExecutionCode = 0x16,   ///< TarvelExecution, "Execution"
        OptionSetCode = 0x26,   ///< TarvelOptionSet, "OptionSet"
        NotificationCode = 0x42,   ///< TarvelNotification, "Notification"
        DataSourceCode = 0x82,   ///< TarvelDataSource, "DataSource"
        BaseObjectCode = 0x102,   ///< TarvelBaseObject, "BaseObject"
        MappingCode = 0x302,   ///< TarvelMapping, "Mapping"
        ObjectCode = 0x502,   ///< TarvelObject, "Object"
        ClassObjectCode = 0x802,   ///< TarvelClassObject, "ClassObject"
        BasicMetricCode = 0x1002,   ///< TarvelBasicMetric, "?"
        MetricCode = 0x3002,   ///< TarvelMetric, "Metric"
        AttributeCode = 0x5002,   ///< TarvelAttribute, "Attribute"
        OptionCode = 0x9002,   ///< TarvelOption, "Option"
        EnumCode = 0x10002,   ///< TarvelEnum, "Enum"
        ClassAttributeCode = 0x20002   ///< TarvelClassAttribute, "ClassAttr"
    };

    /// Status bits of the status word (bits 0-15 hold a valued node's value
    /// kind, 0x10000 its "value set" flag).
    enum TarvelStatus
    {
        ValueTypeMask = 0x0000FFFF,   ///< the value kind of a valued node
        ValueSetStatus = 0x10000,   ///< the value is set
        LockedStatus = 0x20000,   ///< "isLocked" in a report; the library only stores, writes and prints it
        InactiveStatus = 0x40000,   ///< "Inactive"; such nodes are dropped with NoInactiveFilter
        HiddenStatus = 0x80000,   ///< "Hidden"; such nodes are dropped with NoHiddenFilter
        DummyStatus = 0x100000,   ///< placeholder of a node not read yet
        SensitiveStatus = 0x200000,   ///< "Sensitive" in a report; the library only stores, writes and prints it
        DeletedStatus = 0x400000,   ///< "Deleted": taken out of its tree
        PrivateStatus = 0x800000   ///< "Private": written as an encoded block, dropped without PrivateNodesFilter
    };

    /// Event kinds reported to the transaction of the tree (one bit each).
    enum TarvelEventKind
    {
        CreationEvent = 1,   ///< the node was created
        DeletionEvent = 2,   ///< the node was deleted
        DataModificationEvent = 4,   ///< a setter changed the node
        SetModificationEvent = 8,   ///< the node was linked under a father
        PropertyModificationEvent = 16   ///< a status changed
    };

    /// Value kinds of valued nodes and values (the valueType and kind
    /// parameters); one bit each. The names are written as the report's
    /// "type" attribute. Part of the report format.
    enum TarvelValueKind
    {
        BooleanKind = 1,       ///< "boolean": text "T" or "F"
        IntegerKind = 2,       ///< "integer": signed 32-bit, text "%d"
        FloatKind = 4,         ///< "float": double, text of the fewest digits from six that reads back exactly
        StringKind = 8,        ///< "string": the default kind
        BinaryKind = 16,       ///< "binary": bytes, text two hexadecimal digits a byte
        DateKind = 32,         ///< "date": text "%Y.%m.%d %H:%M:%S"
        TimeStampKind = 64,    ///< "timestamp": holds nothing
        FileNameKind = 128,    ///< "file": a file path
        FolderPathKind = 256,  ///< "folder": a directory path
        ObjectKind = 512,      ///< "Object": the values are object children of the metric
        NlsStringKind = 1024,  ///< "nls_string": a message-catalog key and its text
        NodeKind = 2048        ///< "Node": a node, written as its instance id
    };

    /// Bits of the report filter mask (the filter parameters of the savers
    /// and of the walk). Bits 1 and 32 have no effect.
    enum TarvelFilter
    {
        AttributesFilter = 0x2,          ///< keeps attributes and enumerations (dropped without it)
        ClassesFilter = 0x4,             ///< keeps object classes, class attributes and "class" links
        OidsFilter = 0x8,                ///< writes the OIDs of objects
        DataSourcesFilter = 0x10,        ///< keeps data sources
        PrivateNodesFilter = 0x40,       ///< keeps private nodes, as encoded blocks
        StyleSheetUrlFilter = 0x80,      ///< writes the style-sheet reference as a file:/// URL
        PrivateInClearFilter = 0x100,    ///< writes private nodes in clear instead of encoded blocks
        NotifiedObjectsFilter = 0x10000, ///< drops objects without a notification in their subtree
        SetMetricsFilter = 0x20000,      ///< drops metrics whose value is not set
        NoHiddenFilter = 0x40000,        ///< drops hidden nodes with their subtree
        NoInactiveFilter = 0x80000,      ///< drops inactive nodes with their subtree
        /// Keeps everything a report can hold: attributes and enumerations,
        /// object classes with their links, OIDs, data sources and private
        /// nodes (as encoded blocks), and drops nothing (no hidden, inactive,
        /// unset or unnotified node is left out); bits 1 to 64, the value of
        /// TransactionFileFilter.
        EverythingFilter = 127,
        TransactionFileFilter = 127,     ///< mask of the journal files (bits 1 to 64)
        CloseSaveFilter = 65563          ///< mask of the save at a transaction's close (1, 2, 8, 16, 0x10000)
    };

    /// Report file formats (the format parameters): JsonFormat selects JSON,
    /// every other value XML.
    enum TarvelReportFormat
    {
        XmlFormat = 1,   ///< XML report with a style-sheet reference
        JsonFormat = 2   ///< JSON report
    };

    /// Trace categories, the bits of nDebugMask. Only ServiceTrace is read by
    /// the library; the others are for callers.
    enum TarvelTraceFlag
    {
        NewDeleteTrace = 0x1,         ///< creation and deletion of objects
        SearchTrace = 0x2,            ///< search and locate operations
        XmlTrace = 0x4,               ///< report writing and loading
        GuiTrace = 0x8,               ///< a caller's user interface
        ReconciliationTrace = 0x10,   ///< reconciliation set-up
        OidTrace = 0x20,              ///< OID management
        ServiceTrace = 0x40,          ///< the report service: one line per operation
        TransactionTrace = 0x80,      ///< transactions
        MetricTrace = 0x100,          ///< metric valuation
        OptionalTrace = 0x200         ///< free for a caller's own traces
    };

    /// Bits of the process-wide option word (SetOptions).
    enum TarvelOptionBit
    {
        CompactObjectOption = 1   ///< objects write their attributes as attributes of their own element
    };

    /// A new node, linked as the last child of father when given; a creation
    /// event goes to the transaction of the tree.
    TarvelBasicNode(TarvelBasicNode* father = nullptr);
    /// A childless copy with the status word of source, linked as the last
    /// child of source's father; a creation event as above.
    TarvelBasicNode(const TarvelBasicNode& source);
    /// Moves this node under source's father (when it has one, as Append),
    /// copies the status word and reports a data modification. Children are
    /// unchanged.
    TarvelBasicNode& operator=(const TarvelBasicNode& source);

    /// Slot 0. Isolates the node (subtree deleted, unlinked) and reports its
    /// deletion. Nodes are normally removed with Delete instead.
    virtual ~TarvelBasicNode();
    /// Slot 1. Isolates the node and destroys it, unless the recording
    /// transaction keeps it until its close. Answers the number of named nodes
    /// left in the transaction's session, 0 without a transaction. The node
    /// must not be used afterwards. When no named node is left in the
    /// session, a transaction that is not recording is destroyed as well; an
    /// open one stays until its CloseTransaction, which then destroys the
    /// kept nodes and the transaction.
    virtual int Delete();
    /// Slot 2. The node type code (0 here).
    virtual int GetType() const;
    /// Slot 3. The node's name; a shared empty text for unnamed nodes.
    virtual const QelUnicodeString& GetName() const;
    /// Slot 4. id = the instance id; here id = -1 and the answer 1 (no id).
    virtual long GetInstanceId(int& id) const;
    /// Slot 5. The OID; empty for nodes without one.
    virtual QelString GetOid() const;
    /// Slot 6. Sets the OID; 0x80004001 (not offered) for nodes without one.
    virtual long SetOid(const QelString& oid, int updateIndex);
    /// Slot 7. Called on a link holder when the node it points at is deleted;
    /// 0 here.
    virtual int NotifyObjectDeletion(const TarvelNode* deleted);
    /// Slot 8. Called on a link holder when the node it points at is replaced;
    /// 0 here.
    virtual int NotifyObjectReplace(const TarvelNode* old, TarvelNode* replacement);
    /// Slot 9. Debug print on the standard output: mode 0 the detailed form,
    /// other modes one line without a final line feed.
    virtual void _print(const char* prefix, const char* label, int mode) const;

protected:
    /// Slot 10. Deletes the subtree, unlinks the node, takes it out of its
    /// transaction (id table, session count) and turns the deleted status on.
    /// Answers the nodes left in the session of transaction (0 when null).
    virtual int _isolateNode(TarvelTransaction* transaction);

public:
    /// Slot 11. Writes this node and its subtree; the sum of the writer
    /// results (0 when everything was written).
    virtual int PutToStream(TarvelStreamBuffer& writer, int filter);
    /// Slot 12. Whether the node is written under filter (status flags only):
    /// 0 not written, 1 written.
    virtual int IsValidForPutToStream(int filter) const;
    /// Slot 13. As above, and sets elementName to the node's element name.
    virtual int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const;
    /// Slot 14. Writes the node's report attributes; sum of writer results.
    virtual int PutAttributeToStream(TarvelStreamBuffer& writer, int filter);
    /// Slot 15. Writes the node's own content in the children form; 0 here.
    virtual int PutNodeToStream(TarvelStreamBuffer& writer, int filter);
    /// Slot 16. Applies one attribute read from a report; unknown names are
    /// ignored. 0 here.
    virtual int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value);

protected:
    /// Slot 17. The generic walk of one node under the given mode.
    virtual int _putToStream(TarvelStreamBuffer& writer, int mode, QelUnicodeString& elementName, int filter);
    /// The generic walk behind _putToStream, run as a loop over a stack of its
    /// own so that the depth of a tree costs no call stack; the other
    /// serialisation slots are called exactly as a recursive walk would call
    /// them. With skipAttributes the attribute children (TarvelAttribute) are
    /// neither looked at for the form nor written. Sum of writer results.
    /// Inside a running walk (a child's PutToStream reached from the walk's
    /// loop) it writes the element's start and leaves the children to the
    /// loop: an override must not rely on the subtree being written when
    /// _putToStream returns there.
    int _walkNode(TarvelStreamBuffer& writer, int mode, const QelUnicodeString& elementName, int filter,
                  int skipAttributes);

public:
    // ---- Tree links ------------------------------------------------------

    /// Makes child the last child of this node, moving it with its subtree.
    /// Ignored for null, this node itself or an ancestor of this node. A
    /// transaction that the move leaves without any node goes as after the
    /// deletion of its last named node (see Delete).
    void Append(TarvelBasicNode* const child);
    /// Places child before before among the children (first when before is
    /// null, last when before is not a child of this node). Ignored, and the
    /// transaction left empty, as with Append.
    void InsertBefore(TarvelBasicNode* const child, TarvelBasicNode* const before);
    /// Takes this node with its subtree out of its father's children; the
    /// node becomes the root of its own tree. The transaction left empty, as
    /// with Append.
    void CutFromFather();
    /// Deletes every child through its Delete, first child first.
    void RemoveAllChildren();
    /// The father when it is a named node, else null.
    TarvelNode* GetFather() const;
    /// The father, whatever its class; null for a root.
    TarvelBasicNode* GetAllFather() const;
    /// The topmost ancestor; the node itself for a root.
    TarvelBasicNode* GetRoot() const;
    /// The first child (after null) or the child after after; null after the
    /// last child and for an after that is not a child of this node.
    TarvelBasicNode* ScanChildren(const TarvelBasicNode* const after) const;
    /// One step of a pre-order walk of this node's subtree: start null gives
    /// this node (depth 0); pass each result back until null comes. depth is
    /// the distance from this node.
    TarvelBasicNode* ScanTree(TarvelBasicNode* start, int& depth) const;

    // ---- Working area ----------------------------------------------------

    ///@{
    /// One scratch field with two views sharing the same storage.
    TarvelBasicNode* GetNodeWorkingArea() const;
    void SetNodeWorkingArea(TarvelBasicNode* node);
    int GetFlag() const;
    void SetFlag(int flag);
    ///@}
    /// Clears the working area of this node and of its whole subtree.
    void ResetFlag();

    // ---- Statuses --------------------------------------------------------

    ///@{
    /// The status bit itself when on, 0 when off.
    int IsLocked() const;
    int IsInactive() const;
    int IsHidden() const;
    int IsDummy() const;
    int IsSensitive() const;
    int IsPrivate() const;
    ///@}
    ///@{
    /// Turn a status on (on nonzero) or off; a change reports a property
    /// modification, setting the state a status already has does nothing.
    void SetLockStatus(int on);
    void SetInactiveStatus(int on);
    void SetHideStatus(int on);
    void SetDummyStatus(int on);
    void SetSensitiveStatus(int on);
    void SetPrivate(int on);
    ///@}

    // ---- Types -----------------------------------------------------------

    /// 1 when every bit of code is in the node's type code (0 matches all).
    int IsOfType(int code) const;
    ///@{
    /// The name of a type code ("?" for codes without a name).
    static QelUnicodeString GetTypeName(int code);
    QelUnicodeString GetTypeName() const;
    ///@}

    // ---- Identifiers -----------------------------------------------------

    /// SetOid with an empty OID; passes its result on.
    long ResetOid(int updateIndex);

    // ---- Options (process-wide) ------------------------------------------

    ///@{
    /// The process-wide option word, stored as given (TarvelOptionBit): bit
    /// 1 selects the compact object form of the report.
    static void SetOptions(int word);
    static int GetOptions();
    ///@}
    /// The option word ANDed with bits.
    static int IsOptionActivated(int bits);

    // ---- Transactions ----------------------------------------------------

    /// The transaction that roots this node's tree, or null. Not owned.
    TarvelTransaction* GetCurrentTransaction() const;
    ///@{
    /// Open or close the transaction of the tree (TarvelTransaction); 0x80004005
    /// without one. A close of a transaction left without nodes while it was
    /// open (its last named node deleted, or moved to another tree) destroys
    /// it.
    long OpenTransaction();
    long CloseTransaction(int flag);
    ///@}
    /// Starts a journal of the tree in directory: closes the current opening,
    /// also one whose recording is stopped (a tree without a transaction
    /// gets one at its root), writes this node's subtree as the snapshot
    /// name_0.xml, removes the other files name_<digits>.xml and opens the
    /// transaction with the save information, so that every later close
    /// writes name_<order>.xml. 0 when the journal started; 0x80070057 for
    /// an empty directory or a name that is not a plain file name, nothing
    /// done; 0x80004005 when the snapshot cannot be written (the old journal
    /// is untouched) or put in place (an old partial file or the old
    /// snapshot resists; the save information of that journal is then
    /// emptied), the transaction staying closed.
    long SaveAtCloseTransaction(const QelUnicodeString& directory, const QelUnicodeString& name);
    /// Writes transaction's listing of records as the journal file path:
    /// 0 written, 1 for an empty path or a null transaction, otherwise the
    /// writer's nonzero result (nothing put in place).
    static int SaveTransactionInFile(const QelUnicodeString& path, TarvelTransaction* transaction);

    // ---- Value kinds (defined with the typed values) ---------------------

    ///@{
    /// Value kind names ("boolean", "integer", ... "Node").
    static const QelUnicodeString cBooleanTag, cIntegerTag, cFloatTag, cStringTag, cBinaryTag,
        cDateTag, cTimeStampTag, cFileNameTag, cFolderPathTag, cNlsStringTag, cNodeTag;
    ///@}
    /// The name of a value kind code; "string" for any other code.
    static QelUnicodeString GetValueTypeName(int code);
    ///@{
    /// Binary text: two hexadecimal digits per byte, written in upper case
    /// into pair[0] and pair[1] (no zero byte after them) and read in either
    /// case. Encoding answers 0; decoding 0, or 1 with byte untouched when
    /// either character is not a hexadecimal digit.
    static int EncodeBinaryCharacter(unsigned char byte, char* const pair);
    static int DecodeBinaryCharacter(const char* const pair, unsigned char& byte);
    ///@}
    /// text = the catalog text of key, a catalog name, ".", and a message key
    /// ("Units.Length"): 0. 1 with text = key when key has no such form or no
    /// catalog holds the message.
    static long ComputeNlsNameFromKey(const QelUnicodeString& key, QelUnicodeString& text);

    // ---- Vocabulary ------------------------------------------------------

    ///@{
    /// Type names, also element names of the report. cObjectTag is also the
    /// name of the object value kind.
    static const QelUnicodeString cTransactionTag, cSetTag, cEngineTag, cExecutionTag,
        cOptionSetTag, cNotificationTag, cDataSourceTag, cBaseObjectTag, cMappingTag,
        cObjectTag, cClassObjectTag, cMetricTag, cAttributeTag, cOptionTag, cEnumTag,
        cClassAttributeTag;
    ///@}
    ///@{
    /// Report attributes "Id" and "Name".
    static const QelUnicodeString cIdTag, cNameTag;
    ///@}
    ///@{
    /// Journal file names: separator "_" and extension ".xml".
    static const QelUnicodeString cSaveSeparator, cXmlExtension;
    ///@}
    /// Report file extension ".json" (the savers add no extension themselves).
    static const QelUnicodeString cJsonExtension;

    // ---- Report files ----------------------------------------------------

    /// Writes this subtree as a complete report file (format 2 JSON, any
    /// other XML); the file is replaced only when the whole report was
    /// written. 1 for an empty fileName; 0x80004005 when this node itself is
    /// filtered out (no root element: no file is made, an earlier file stays
    /// untouched); else SaveInStreamBuffer's result.
    int SaveStreamAsFile(const QelUnicodeString& fileName, int filter, const QelUnicodeString& styleSheet, int format);
    /// Writes a complete document (header, style-sheet reference when
    /// styleSheet is not empty, the subtree, epilogue) into stream and
    /// commits it. 0 on success; 0x80004005 when this node itself is
    /// filtered out (a document without a root element is no report: stream
    /// is left as it was); the nonzero sum of the writer results (nothing
    /// committed) or Commit's result otherwise.
    int SaveInStreamBuffer(TarvelStreamBuffer& stream, int filter, const QelUnicodeString& styleSheet);
    /// Appends the subtree's elements (no header) to a descriptor of QelFOpen
    /// that stays open. Answers 0 in all cases.
    int AppendReportInFile(unsigned int descriptor, int filter, int format);
    /// Appends the subtree's elements into the caller's writer and commits
    /// it. 0 on success, else the nonzero writer sum or Commit's result.
    int AppendReportInStream(TarvelStreamBuffer& stream, int filter);
    /// path = the default style sheet resources/xsl/TarvelReport.xsl: 0.
    /// Looked for below the directories of "QelInstallPath" (a ":"-separated
    /// list) first; then in the data directory beside the installed library
    /// (PREFIX/share/TarvelModel for PREFIX/lib); then, for a library
    /// used from its build tree, in its source tree, else in the data
    /// directory it was configured to be installed to. Not found: 1 with
    /// path empty.
    static long GetDefaultReportStyleSheet(QelUnicodeString& path);
    /// As GetDefaultReportStyleSheet(path), with the directories of
    /// extraDirectories (one directory per entry, in their order) searched
    /// after those of "QelInstallPath" and before the library's own places:
    /// a program installed apart from the library names its own data
    /// directory here, while the variable still overrides it. 0 with path
    /// set; 1 with path empty.
    static long GetDefaultReportStyleSheet(const QelListValQelUnicodeString& extraDirectories,
                                           QelUnicodeString& path);
    /// path = the full path of the library's data file relative, a path below
    /// its data directory such as "resources/xsl/TarvelReport.xsl" or
    /// "resources/msgcatalog/Units.nls": 0. Looked for in the places and the
    /// order of GetDefaultReportStyleSheet(extraDirectories, path), so that
    /// a program finds every installed file the way the library finds its
    /// style sheet. 1 with path empty when no place holds it;
    /// QEL_E_INVALIDARG with path empty for an empty or absolute relative,
    /// or one with an empty, "." or ".." part.
    static long FindDataFile(const QelUnicodeString& relative, const QelListValQelUnicodeString& extraDirectories,
                             QelUnicodeString& path);

    // ---- Loading ---------------------------------------------------------

    /// Reads the report in fileName into this node (a TarvelNode): an XML
    /// report when its first byte that is not white space is "<", a JSON
    /// report when it is "{"; anything else is refused. The file is opened
    /// and read once, so that a pipe or standard input ("/dev/stdin", a
    /// process substitution) loads as a file does. The root element
    /// stands for this node, the others become nodes below it or update and
    /// delete nodes of its tree by id. With suspendRecording the transaction
    /// of the tree records nothing during the load. 0 when the whole document
    /// was read; 1 when it cannot be opened or read, is not a well-formed
    /// report, nests too deep, or this node is not a TarvelNode. Nodes read
    /// before a failure stay in the tree.
    int LoadFromFile(const QelUnicodeString& fileName, int suspendRecording);
    /// The same; on failure message says why, naming the place in the file
    /// ("line 3, column 7: ..." for XML, "byte 120: ..." for JSON, "is a
    /// directory" for a directory), and is emptied on success.
    int LoadFromFile(const QelUnicodeString& fileName, int suspendRecording, QelUnicodeString& message);
    /// The form in which LoadFromFile reads the file at fileName, told as it
    /// tells it, by the first byte that is not white space (after a UTF-8
    /// byte order mark at the very start): XmlFormat for "<", JsonFormat for
    /// "{"; 0 for any other byte and for a file of nothing but white space,
    /// which LoadFromFile refuses; negative (the file service's code) when
    /// the file cannot be opened or read. What it reads of an input that can
    /// be read only once (a pipe) is gone for a later load.
    static int GetReportFormOfFile(const QelUnicodeString& fileName);

    // ---- Trace and performance monitoring (process-wide) -----------------

    /// Trace categories, one bit each; bit 0x40 switches the service trace.
    static int nDebugMask;
    /// Trace level, never negative once set.
    static int nDebugLevel;
    /// Sets mask and level (a negative level is stored as 0) and prints the
    /// activation report on the standard output.
    static void DefinesTraceActivation(int mask, int level);
    /// Starts the performance timer; answers 0.
    static long StartPerformanceMonitoring();
    /// Releases the timer; 0, or 1 when the platform reports a failure.
    static long StopPerformanceMonitoring();
    /// Measures a step: counter 0-2 since that counter's previous step end,
    /// any other counter since the start. Prints a line when print is nonzero.
    /// 0, or 0x80004005 when the timer cannot be read (outputs unchanged).
    static long IdentifyEndOfPerformanceStep(int counter, int print, const char* label, double& cpu, double& elapsed);

    // ---- Debug print -----------------------------------------------------

    /// Mode 0 detailed, 1 one line, 2 the indented subtree; other modes print
    /// nothing. Flushes the standard output.
    void Print(const char* title, int mode) const;
    /// Prints the transaction of the tree in detail, or a warning without one.
    void PrintTransaction(const char* title) const;

protected:
    /// Reports an event of kind for this node to the transaction of its tree;
    /// the transaction's answer, or 1 without a transaction.
    long _registerTransactionEvent(int kind);
    ///@{
    /// Resume or stop recording in the transaction of the tree; 1 without one.
    long _activateEventRecording();
    long _stopEventRecording();
    ///@}
    /// Computes the subtree type summary: the flag of every node of the
    /// subtree becomes the OR of the type codes of the node and all below it.
    void _valuateFlagWithTypeInfo();

    ///@{
    /// Value type field in the low 16 bits of a status word.
    static long _setValueType(int code, int& word);
    long _setValueType(int code);
    int _getValueType() const;
    static void _getTypeTagFromType(const QelUnicodeString& name, int& word);
    ///@}
    ///@{
    /// Raw access to the status word for the valued classes.
    unsigned int& _statusWord() { return _status; }
    unsigned int _statusWord() const { return _status; }
    ///@}
    ///@{
    /// The node's own marks in the top byte of the status word: they belong
    /// to this node object, never to what it records, so a copy, an
    /// assignment, a report or a listing never carries them.
    static constexpr unsigned int _ownStatusBits = 0xFF000000u;
    /// Set once the node has been isolated (deleted): the deleted status
    /// alone does not say so, as a copy or a report can carry it on a live
    /// node.
    static constexpr unsigned int _isolatedMark = 0x01000000u;
    /// Set on a TarvelBaseObject, whose OID an OID index then reads in place.
    static constexpr unsigned int _holdsOidMark = 0x02000000u;
    /// Set on a TarvelBaseObject whose non-empty OID belongs in the index
    /// that serves it (its last SetOid asked for index update).
    static constexpr unsigned int _oidIndexedMark = 0x04000000u;
    /// Turns one of the marks on or off.
    void _setOwnMark(unsigned int mark, int on)
    {
        _status = on ? (_status | mark) : (_status & ~mark);
    }
    ///@}

private:
    friend class TarvelNode;
    friend class TarvelTransaction;
    // The loader gives a cut-out target's tree its transaction.
    friend class TarvelXMLHandler;
    // Reads the links to check the tree invariants from outside the class.
    friend struct TarvelTreeInspector;

    /// Links this node as the last child, or before before (null: first), of
    /// father without any event or change of transaction.
    void _linkUnder(TarvelBasicNode* father, TarvelBasicNode* before, int asFirst);
    /// Takes this node out of its father's ring without any event.
    void _unlink();
    /// True when this node lies in the subtree of node (node included).
    int _isInSubtreeOf(const TarvelBasicNode* node) const;
    /// Common end of Append and InsertBefore.
    void _moveUnder(TarvelBasicNode* child, TarvelBasicNode* before, int asFirst);
    /// Moves the membership of this subtree from oldT to newT.
    void _changeTransaction(TarvelTransaction* oldT, TarvelTransaction* newT);
    /// The transaction of this node's tree; a tree without one whose root is
    /// a named node (a cut-out subtree) gets a new one above its root first,
    /// which takes every named node of the tree into its session. Null for
    /// an unnamed root, or when it cannot be allocated.
    TarvelTransaction* _treeTransaction();
    /// Deletes every node below this one, leaves first. With detach the nodes
    /// are first taken out of any transaction (used while one is destroyed).
    void _deleteSubtree(int detach);
    /// Delete; with destroyEmpty 0 a transaction left empty is not destroyed
    /// (the subtree deletion of an ancestor still runs).
    int _delete(int destroyEmpty);
    /// Destroys transaction when its session is empty and it is not node.
    static void _destroyIfEmpty(TarvelTransaction* transaction, const TarvelBasicNode* node);
    /// A transaction left without named nodes by a deletion, or without any
    /// node by moves and cuts: destroyed now, or, while it records, marked
    /// for destruction at its close.
    static void _releaseEmpty(TarvelTransaction* transaction);
    void _setStatus(unsigned int bit, int on);

    TarvelBasicNode* _father;
    TarvelBasicNode* _nextSibling;
    TarvelBasicNode* _previousSibling;
    TarvelBasicNode* _firstChild;
    union
    {
        TarvelBasicNode* _node;
        int _flag;
    } _workingArea;
    /// The transaction that roots this node's tree (itself for a transaction
    /// root), null when the tree has none.
    TarvelTransaction* _transaction;
    /// The status word. Its top byte holds the node's own marks
    /// (_ownStatusBits), which are never copied, written or shown. Declared
    /// last so that a derived class's first members fill the rest of the
    /// node's last eight bytes.
    unsigned int _status;

    static int _nMaskOptions;
    static unsigned int _xTimerId;
    static double _dCpuTime[3];
    static double _dEllapsedTime[3];
};

#endif
