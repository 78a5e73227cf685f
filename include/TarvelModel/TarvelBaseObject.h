#ifndef TARVEL_BASE_OBJECT_H
#define TARVEL_BASE_OBJECT_H

#include <TarvelModel/QelString.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>
#include <TarvelModel/TarvelNode.h>

class TarvelAttribute;
class TarvelClassObject;

/// Common base of the data items of a report (objects and mappings): an object
/// type, a word of property bits, an operation text, an OID entered in the OID
/// index that serves the object, and a non-owning link to an object class.
///
/// While the class link is set the class lists this object in its usage list.
/// While the OID is not empty (and was set with index update) the object has
/// one entry in the index that serves it where it stands: its own, else the
/// nearest named ancestor's (an execution or an engine); moving the object
/// under another index owner moves the entry too.
/// Setters record a data-modification event in the transaction of the tree
/// unless stated otherwise. Type code 258. Not thread-safe.
class TARVEL_EXPORT TarvelBaseObject : public TarvelNode
{
public:
    /// Property bits; the values and the words of the property string are
    /// part of the report format.
    enum TarvelObjectProperty : unsigned int
    {
        BySelectionProperty = 0x1,       ///< "BySelection "
        ByCompletionProperty = 0x2,      ///< "ByCompletion "
        PublishProperty = 0x4,           ///< "Publish "
        FilteredProperty = 0x8,          ///< "Filtered "
        ImportProperty = 0x10,           ///< "Import "
        CreateProperty = 0x20,           ///< "Create "
        UpdateProperty = 0x40,           ///< "Update "
        DeleteProperty = 0x80,           ///< "Delete "
        IgnoreProperty = 0x100,          ///< "Ignore "
        WithOwnershipProperty = 0x200,   ///< "WithOwnership "
        WithDelegationProperty = 0x400,  ///< "WithDelegation "
        OnlyReferenceProperty = 0x800,   ///< "OnlyReference "
        WaivedProperty = 0x1000          ///< "Waived"
    };

    /// Names of the object types, indexed by TarvelObjectType ("Unknown",
    /// "Reference", "Port", "Connection", "Instance", "Representation",
    /// "RepInstance", "Entity", "Relation"). Part of the report format.
    static const QelUnicodeString cObjectTypeName[9];

    /// Appended under father (a new transaction when there is none) with node
    /// type code type (derived classes pass their own); type Unknown, no
    /// properties, OID, operation or class.
    TarvelBaseObject(TarvelBasicNode* father = nullptr, int type = 258);
    /// The node copy with type, properties, operation and class (the copy
    /// becomes a user of the class). The OID is not copied: the copy starts
    /// without one and is not indexed.
    TarvelBaseObject(const TarvelBaseObject& source);
    /// The node assignment, type, properties and operation, then
    /// SetObjectClass(source's class, 1). The OID stays.
    TarvelBaseObject& operator=(const TarvelBaseObject& source);
    /// Leaves the class's usage list and the OID index.
    ~TarvelBaseObject() override;

    // ---- Object type -----------------------------------------------------

    /// The name of type; "Unknown" for any value outside 1 to 8.
    static QelUnicodeString GetObjectTypeName(TarvelObjectType type);
    ///@{
    /// The type of a name (exact, case-sensitive); 0 for any other text.
    static TarvelObjectType GetObjectTypeFromName(const QelUnicodeString& name);
    /// The object type: Unknown until one is set or propagated from the class.
    TarvelObjectType GetObjectType() const;
    ///@}
    /// Stores the type; records no event. A code outside the object types
    /// (0 to 8) is refused and the type stays as it was.
    void SetObjectType(TarvelObjectType type);

    // ---- Operation -------------------------------------------------------

    ///@{
    /// Stores what the run did with the object; answers 0.
    long SetOperation(const QelUnicodeString& operation);
    /// A copy of the operation text (the report's "oper"); empty until one
    /// is set.
    QelUnicodeString GetOperation() const;
    ///@}

    // ---- Properties ------------------------------------------------------

    /// on nonzero adds the bits of property, 0 clears them; records a data
    /// modification also when nothing changed.
    void SetProperty(TarvelObjectProperty property, unsigned char on);
    /// 1 when any bit of property is set, else 0.
    unsigned char IsPropertySupported(TarvelObjectProperty property) const;
    /// 0 when no bit of mask is set (also for mask 0), 1 when all are, -1
    /// when only some are.
    int IsAllPropertiesSet(int mask) const;
    /// Clears every bit; records a data modification.
    void ResetProperty();
    /// out = the words of the set bits in bit order (each followed by a
    /// blank except "Waived"); empty without bits.
    void ComputePropertyString(QelUnicodeString& out) const;
    /// One debug line per set bit (0x1 to 0x800) on the standard output.
    void PrintProperty() const;

    // ---- Identifier ------------------------------------------------------

    QelString GetOid() const override;
    /// Stores oid. With updateIndex nonzero the object leaves the index that
    /// serves it under its old OID and enters it under the new one; with 0 it
    /// is kept out of the index. 0 (also when oid is the current OID, which
    /// records nothing), or 0x80004005 when the index refused the entry (the
    /// OID is stored all the same).
    long SetOid(const QelString& oid, int updateIndex) override;

    // ---- Object class ----------------------------------------------------

    /// Links the class (null unlinks) and records a data modification. With
    /// propagate nonzero a class gives the object its object type and name
    /// and one new attribute per class attribute (earlier ones are kept).
    void SetObjectClass(TarvelClassObject* const objectClass, int propagate);
    /// The class, or null (also while the link holds a node that is not a
    /// class, such as a placeholder or a data source read from a report).
    TarvelClassObject* GetObjectClass() const;
    /// The first attribute child whose name equals name exactly, or null.
    TarvelAttribute* SearchAttributeByName(const QelUnicodeString& name) const;

    // ---- Links ----------------------------------------------------------

    /// The class being deleted: the link is cleared (no event); answers 0.
    int NotifyObjectDeletion(const TarvelNode* deleted) override;
    /// The class being replaced: the link follows replacement, which lists
    /// this object as a user; answers 0.
    int NotifyObjectReplace(const TarvelNode* old, TarvelNode* replacement) override;
    void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// "BaseObject"; with filter bit 0x10000 0 unless a notification lies in
    /// the subtree (the subtree type summary holds bits 2 and 64).
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelNode::IsValidForPutToStream;
    /// The node's attributes, then "Oid" (filter bit 8), "class" (filter bit
    /// 4, the class's instance id), "prop", "oper", "type" when not Unknown,
    /// and the compact form's attributes.
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// Reads "type", "prop" (bits only added), "class", "Oid" and "oper";
    /// other names go to TarvelNode. Answers 0.
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

protected:
    /// The generic walk; with bit 1 of the option word (the compact form) the
    /// attribute children are left out, their values being attributes of the
    /// object's element (_putCompactAttributes).
    int _putToStream(TarvelStreamBuffer& writer, int mode, QelUnicodeString& elementName, int filter) override;
    /// The compact form's attributes: for each set attribute child with a
    /// name, in child order, an attribute named by the child carrying its
    /// value text. A name that could not stand on the element is left out:
    /// one that is not an XML name (in XML), one that the element carries
    /// otherwise ("Id", "Name", "class", ...) or that an earlier child gave.
    /// Nothing without option bit 1. Sum of writer results.
    int _putCompactAttributes(TarvelStreamBuffer& writer, int filter);

private:
    // Moves the index entries of a subtree that changes index owner.
    friend class TarvelOidIndexMove;

    /// SetObjectClass on any node: the reader may link a node of another
    /// class; only a TarvelClassObject propagates.
    void _setObjectClass(TarvelNode* objectClass, int propagate);

    TarvelObjectType _objectType;
    unsigned int _properties;
    QelString _oid;
    QelUnicodeString _operation;
    /// Any node: a report may link a placeholder or a data source.
    TarvelNode* _objectClass;

    /// True when a non-empty OID belongs in the index that serves the object
    /// (its last SetOid asked for index update).
    bool _isOidIndexed() const { return (_statusWord() & _oidIndexedMark) != 0; }
};

#endif
