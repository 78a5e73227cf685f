#ifndef TARVEL_NODE_H
#define TARVEL_NODE_H

#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelExport.h>

class QelBaseUnknown;
class QelHashTableMultiple;
class QelListPtrTarvelNode;
class TarvelUsageList;

/// A named node: the base of every domain node and, as a plain TarvelNode, the
/// model root and the placeholder of a node not read yet.
///
/// A named node always lives in a tree rooted in a TarvelTransaction: one
/// created alone, or under a tree without a transaction, is placed under a new
/// transaction of its own. The transaction counts it and gives it its instance
/// id. The walks and searches of this class hand out named nodes only.
class TARVEL_EXPORT TarvelNode : public TarvelBasicNode
{
public:
    /// Object types; the values (and the names kept by TarvelBaseObject) are
    /// part of the report format.
    enum TarvelObjectType
    {
        Unknown = 0,   ///< "Unknown"
        Reference = 1,   ///< "Reference"
        Port = 2,   ///< "Port"
        Connection = 3,   ///< "Connection"
        Instance = 4,   ///< "Instance"
        Representation = 5,   ///< "Representation"
        RepInstance = 6,   ///< "RepInstance"
        Entity = 7,   ///< "Entity"
        Relation = 8   ///< "Relation"
    };

    /// A node of type code type, the last child of father when father's tree
    /// has a transaction, else alone under a new transaction; it takes the
    /// next instance id of that transaction and reports its creation.
    TarvelNode(int type = 2, TarvelBasicNode* father = nullptr);
    /// A node of source's type code and status word, with an empty name and no
    /// links, placed like a new node under source's father; a new instance id.
    TarvelNode(const TarvelNode& source);
    /// Moves this node under source's father, copies the status word and the
    /// name (not the type code) and reports a data modification.
    TarvelNode& operator=(const TarvelNode& source);
    /// Isolates the node (users notified, OID index and application object
    /// released, subtree deleted, unlinked) and reports its deletion.
    ~TarvelNode() override;

    int GetType() const override;
    const QelUnicodeString& GetName() const override;
    /// id = the instance id; answers 0.
    long GetInstanceId(int& id) const override;
    void _print(const char* prefix, const char* label, int mode) const override;

protected:
    int _isolateNode(TarvelTransaction* transaction) override;

public:
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// Reads "Name", "Id", "Create" and "ChangeSet"; other names go to the base.
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

    // ---- Name and identity -----------------------------------------------

    /// Stores the name and reports a data modification; answers 0.
    long SetName(const QelUnicodeString& name);
    /// The named nodes counted by the transaction of the tree; -1 without one.
    int GetNumberOfNodesInSession() const;

    // ---- Children and walks (named nodes only) ---------------------------

    /// A new list (owned by the caller) of the named direct children of type
    /// type, in order; null when it cannot be allocated.
    QelListPtrTarvelNode* GetChildren(int type) const;
    /// The first named child of type after after (from the first child when
    /// after is null); null when none is left or after is not a child.
    TarvelNode* ScanChildren(int type, const TarvelNode* const after) const;
    /// The same for every named child.
    TarvelNode* ScanChildren(const TarvelNode* const after) const;
    /// The first named child of type after after whose name equals name.
    TarvelNode* ScanChildrenByName(int type, const QelUnicodeString& name, const TarvelNode* const after) const;
    ///@{
    /// One step of a pre-order walk of the named nodes of type below this
    /// node reached through nodes of type; start null first, then each result.
    TarvelNode* ScanTree(int type, TarvelNode* start, int& depth) const;
    using TarvelBasicNode::ScanTree;
    ///@}

    // ---- Usage links -----------------------------------------------------

    /// Lists user as holding one more link to this node. 0, or 1 when user is
    /// null or the list cannot be created.
    int AddOneObjectUsage(TarvelNode* user);
    /// Removes one entry of user. 0, or 1 for a null user or without a list.
    int SuppressObjectUsage(TarvelNode* user);
    /// The user listed at index (from 1, in usage order), or null outside
    /// the list.
    TarvelNode* GetUsageObject(int index) const;
    /// The number of entries of type (every entry for type 2).
    int GetObjectCounter(int type) const;
    /// Empties found, appends the entries of type; answers how many.
    int GetUsageObjectByType(int type, QelListPtrTarvelNode& found) const;
    /// The same, the number in count; answers 0.
    int GetPointingNode(int type, QelListPtrTarvelNode& found, int& count) const;
    /// Redirects the users of old to replacement and moves old's children
    /// under replacement; old stays, childless and unused, for the caller to
    /// delete. 0, or 0x80004005 for a null argument.
    static long ReplaceOneNodebyAnother(TarvelNode* old, TarvelNode* replacement);

    // ---- Ordering --------------------------------------------------------

    /// qsort comparison of two TarvelNode* entries by name (-1, 0, 1; 1 when
    /// either is null).
    static int CompareNode(const void* a, const void* b);
    /// Sorts the direct children by name (not stable).
    void OrderDirectChildren();
    /// Sorts the children of this node and of every named node below it.
    void OrderTree();

    // ---- OID index -------------------------------------------------------

    /// Creates this node's OID index when it has none: 0 when one exists
    /// afterwards, 1 when it cannot be created. Its items are node pointers.
    int InitOidAccess();
    /// index = the index serving this node: its own, else the nearest named
    /// ancestor's. 0 when an ancestor's was found, 1 otherwise.
    long _getOidHashList(QelHashTableMultiple*& index) const;
    /// Empties found and appends the nodes of type carrying oid from the
    /// serving index, which first files the objects it holds back
    /// (QelHashTableMultiple::Settle). 0 when one was found, 1 otherwise.
    long SearchByOid(int type, const QelString& oid, QelListPtrTarvelNode& found) const;
    /// The first node carrying oid, or null.
    TarvelNode* SearchByOid(const QelString& oid) const;

    // ---- Application object ----------------------------------------------

    /// Holds object with one added reference, releasing the one held before;
    /// null only releases. Answers 0.
    long SetApplicationObject(QelBaseUnknown* object);
    /// object = the held object with one added reference (the caller releases
    /// it) and 0; null and 0x80004005 when none is held.
    long GetApplicationObject(QelBaseUnknown** object) const;

protected:
    /// The hash function of the OID indexes: the hash of the node's OID (0
    /// for null).
    static unsigned int ComputeHashOid(const void* node);
    ///@{
    /// Data a subclass keeps for a while beside the node (owned by the
    /// subclass, which gives it up before it goes): null when none. Setting
    /// it answers false without memory for it (nothing changes).
    void* _getSideData() const;
    bool _setSideData(void* data);
    ///@}
    /// The compare function of the OID indexes: 0 when both nodes carry the
    /// same OID, 1 otherwise and for a null node.
    static int CompareOid(const void* a, const void* b);

private:
    friend class TarvelBasicNode;
    friend class TarvelTransaction;
    friend class TarvelOidIndexMove;
    friend class TarvelBaseObject;

    /// Places a node built without a transaction under a new one.
    void _joinNewTransaction();

    // What few nodes have (users, an application object, an OID index of
    // their own), held apart so that the others do not pay for it; null
    // until one of them is set.
    struct Extras;
    // The four-byte members come first: they fill the end of the base part.
    int _type;
    int _instanceId;
    ///@{
    /// The index serving this node's subtree (its own, else the nearest
    /// named ancestor's, or null) as found at _servingGeneration; any change
    /// of which index serves which nodes starts a new generation.
    mutable unsigned int _servingGeneration;
    mutable QelHashTableMultiple* _serving;
    ///@}
    Extras* _extras;
    QelUnicodeString _name;

    /// True for a TarvelBaseObject, whose OID an OID index then reads in place.
    bool _holdsOid() const { return (_statusWord() & _holdsOidMark) != 0; }

    TarvelUsageList* _usageList() const;
    QelHashTableMultiple* _ownIndex() const;
    /// The extras, made when missing; null without memory.
    Extras* _needExtras();

    /// The index serving node's subtree, from the nodes' notes where they
    /// are of this generation, noting it on the way up.
    static QelHashTableMultiple* _servingFrom(const TarvelNode* node);
};

#endif
