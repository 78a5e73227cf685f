#ifndef TARVEL_TRANSACTION_H
#define TARVEL_TRANSACTION_H

#include <TarvelModel/QelHashTable.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelExport.h>

class TarvelInstanceIdTable;
class TarvelNode;

/// The node that roots every tree of named nodes (type code 1, no name).
///
/// It counts the named nodes of its tree (its session) and gives each its
/// instance id; while open it keeps one record per node with the union of the
/// node's event kinds. A deletion it records is deferred: the node leaves the
/// tree at once and is destroyed at the close (or with the transaction). Its
/// instance-id table lets the report loader resolve references between nodes,
/// placeholders included. Records are walked in the order of their creation.
///
/// The transaction lives as long as named nodes remain in its session. When
/// its last named node is deleted or destroyed, or every node of its tree
/// moves to other trees, while it is not recording, it is destroyed at once;
/// while it is open, it stays (empty) until its CloseTransaction, which
/// destroys it. A tree and its transaction are used from one thread at a time
/// (see TarvelBasicNode).
class TARVEL_EXPORT TarvelTransaction : public TarvelBasicNode
{
public:
    /// States of a transaction; the printed names are "None", "Open", "Close"
    /// and "Unknown".
    enum TarvelTransactionState
    {
        NoneState = 0,       ///< never opened; nothing is recorded
        OpenState = 1,       ///< open and recording
        CloseState = 2,      ///< closed; nothing is recorded
        StoppedState = 4     ///< open with recording stopped
    };

    /// Position of a walk over the recorded events; a new or Init-ed iterator
    /// starts at the first record.
    struct TARVEL_EXPORT TarvelEventTransactionIterator
    {
        /// At the first record.
        TarvelEventTransactionIterator();
        /// Takes the position of other.
        TarvelEventTransactionIterator& operator=(const TarvelEventTransactionIterator& other);
        /// Back to the first record.
        void Init();

        /// Position in the operation table: bucket.
        int Bucket;
        /// Position in the operation table: slot.
        int Slot;
    };

    /// A transaction in state 0 (normally without father).
    TarvelTransaction(TarvelBasicNode* father = nullptr);
    /// A fresh transaction placed like a TarvelBasicNode copy; nothing of
    /// source's counters, records or tables is copied.
    TarvelTransaction(const TarvelTransaction& source);
    /// The TarvelBasicNode assignment only.
    TarvelTransaction& operator=(const TarvelTransaction& source);
    /// Frees the records (destroying the nodes whose deletion it kept) and
    /// the id table, then deletes the nodes still below it, unrecorded.
    ~TarvelTransaction() override;

    /// Answers 1.
    int GetType() const override;
    void _print(const char* prefix, const char* label, int mode) const override;
    int PutToStream(TarvelStreamBuffer& writer, int filter) override;
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelBasicNode::IsValidForPutToStream;
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

    // ---- State -----------------------------------------------------------

    /// Order + 1, state open, operation counter 0; answers 0.
    long OpenTransaction();
    /// Writes the partial save file (with save information), destroys the
    /// nodes of recorded deletions, drops every record, state closed.
    /// 0, or 1 when the transaction is not open (nothing changes); 0x80004005
    /// when the partial file could not be written (closed all the same, the
    /// journal ends there). A transaction whose last named node was deleted,
    /// or whose nodes all moved to other trees, while it was open (it was
    /// kept for this close) and that has no node left below it is destroyed
    /// by the close, whatever the answer: the pointer is gone once the call
    /// returns.
    long CloseTransaction(int flag);
    /// Open with recording stopped -> open: 0; any other state: 1.
    long ActivateEventRecording();
    ///@{
    /// Open -> open with recording stopped: 0; any other state: 1.
    long StopEventRecording();
    /// The state (a TarvelTransactionState).
    int GetTransactionState() const;
    /// The number of openings so far (the order of the next partial journal file).
    int GetTransactionOrder() const;
    ///@}
    /// The number of named nodes in the session: those of its tree, a node
    /// whose deletion is kept for the close no longer counted.
    int GetNumberOfNodesInSession() const;

    // ---- Events ----------------------------------------------------------

    /// Records an event of kind for node, a node of this transaction's tree.
    /// 0 recorded; 1 nothing recorded (not open, not a node of this tree, or
    /// a deletion, which only the node's own Delete reports); 0x80004005
    /// when the record cannot be allocated.
    long RegisterTransactionEvent(int kind, TarvelBasicNode* node);
    /// The next record after it: 0 with its order, events and node (null for
    /// an unnamed node); 1 after the last; 0x80004005 when not open.
    long GetNextEvent(TarvelEventTransactionIterator& it, int& order, int& events, TarvelNode*& node);

    // ---- Session and instance ids ----------------------------------------

    /// The next instance id; counts one node into the session. Once the
    /// counter has reached its end (INT_MAX - 1), the smallest ids that no
    /// node of the tree holds are taken in turn; 0 (no id) when none is left.
    int AddNewInstance();
    /// Counts a named node out of the session; answers the nodes left.
    int RemoveInstance(TarvelBasicNode* node);
    /// Rebuilds the id table from the whole tree. 1 when there was none
    /// before, 0 when one was replaced, 0x80004005 on failure.
    long InitIdHashList();
    /// Frees the id table: 0, or 1 when there was none.
    long FreedIdHashList();
    /// node = the node registered under id: 0. Not registered: 1, with a
    /// placeholder made in this tree when createPlaceholder is nonzero.
    /// 0x80004005 without a table or for an id outside 1 to INT_MAX - 1.
    long SearchOneNodeId(int id, TarvelNode*& node, int createPlaceholder);
    /// Makes node the holder of id; a node that held it before (a
    /// placeholder) hands its users and children to node and is deleted.
    /// 0 done (or the replacement's answer), 1 without a table or for a bad
    /// id or null node, 0x80004005 when the record cannot be stored.
    long ReplaceOneNodeId(int id, TarvelNode* node);
    /// Drops node's id record: 0, or 1 when there is none.
    long RemoveFromNodeIdList(TarvelNode* node);

    // ---- Save information ------------------------------------------------

    /// Stores the directory and name of the journal; answers 1.
    long SetTransactionSaveInformation(const QelUnicodeString& directory, const QelUnicodeString& name);
    /// Copies them out; answers 0.
    long GetTransactionSaveInformation(QelUnicodeString& directory, QelUnicodeString& name);
    /// Deletes the journal files of name in directory, name_<digits>.xml and
    /// nothing else, the newest first and the snapshot last; stops at a file
    /// that cannot be deleted. 1 for an empty directory or name; otherwise
    /// the result of the last deletion tried, or of the listing of the
    /// directory when there was nothing to delete (negative when it cannot
    /// be read).
    static long CleanPartialSaveFiles(const QelUnicodeString& directory, const QelUnicodeString& name);

protected:
    static unsigned int _computeOperationHashKey(const void* record);
    static int _compareOperation(const void* a, const void* b);
    static unsigned int _computeInstanceIdHashKey(const void* record);
    static int _compareSInstanceId(const void* a, const void* b);

    /// Writes the partial save file of the closing opening. A file that
    /// cannot be written ends the journal: the save information is emptied,
    /// so that no later partial file follows the gap.
    long _savePartialFile();

private:
    friend class TarvelBasicNode;
    friend class TarvelNode;
    friend class TarvelOidTreeState;

    struct TarvelOperationRecord
    {
        int Order;
        int Events;
        TarvelBasicNode* Node;   ///< owned while Events holds the deletion kind
    };
    struct TarvelInstanceIdRecord
    {
        int Id;
        TarvelBasicNode* Node;
    };

    /// RegisterTransactionEvent without the membership checks.
    long _record(int kind, TarvelBasicNode* node);
    /// Drops the record of node; one of a kept deletion only with always.
    void _dropRecord(const TarvelBasicNode* node, int always);
    /// Takes a named node into the session: a fresh id, counted.
    void _join(TarvelNode* node);
    /// Takes a node out of the session (id record, count).
    void _leaveSession(TarvelBasicNode* node);
    /// Drops every record; with destroyKept the nodes whose deletion was
    /// kept for the close are destroyed as well.
    void _freeRecords(int destroyKept);
    /// Raises the last instance id above an id read from a report.
    void _raiseLastInstanceId(int id);
    /// Records that top and its subtree leave this tree while it is open, so
    /// that the listing removes them from a replay (TarvelRemovedNodes.h).
    void _recordLeavingSubtree(TarvelBasicNode* top);

    int _lastInstanceId;
    int _nodesInSession;
    int _order;
    int _state;
    int _operationCounter;
    QelHashTable _operations;
    QelUnicodeString _saveDirectory;
    QelUnicodeString _saveName;
    /// Which node holds which instance id (during a load), or null.
    TarvelInstanceIdTable* _instanceIds;
    class TarvelRemovedNodes* _removedNodes;   ///< owned; null while none left
    // Once the counter has reached its end: the ids held in the tree and the
    // last free id handed out, or null before.
    struct TarvelHeldIds;
    TarvelHeldIds* _heldIds = nullptr;
    /// The next id no node holds, 0 when none is left.
    int _takeFreeId();

    // What the OID indexes of this tree keep of it, so that trees share
    // nothing: the indexes owned by its nodes, the generation of the
    // serving-index notes of its nodes (never 0) and the moves of its
    // nodes in progress.
    int _oidIndexes = 0;
    unsigned int _oidServingGeneration = 1;
    int _oidOpenMoves = 0;
    /// Left without nodes (deleted, moved or cut away) while it was
    /// recording: kept for the close, which destroys it when nothing has
    /// joined its tree since.
    bool _destroyAtClose = false;
};

#endif
