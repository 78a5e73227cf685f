#ifndef TARVEL_CLASS_OBJECT_H
#define TARVEL_CLASS_OBJECT_H

#include <TarvelModel/TarvelExport.h>
#include <TarvelModel/TarvelNode.h>

/// A class of objects: a name, the object type its objects take, and as
/// children the class attributes (TarvelClassAttribute) that each object of
/// the class is given by TarvelBaseObject::SetObjectClass with propagation.
/// The objects linked to it are in its usage list and lose the link when it
/// is deleted. It has no OID. Type code 2050. Not thread-safe.
class TARVEL_EXPORT TarvelClassObject : public TarvelNode
{
public:
    /// Appended under father (a new transaction when there is none); type
    /// Unknown.
    TarvelClassObject(TarvelBasicNode* father = nullptr);
    /// The node copy and the object type.
    TarvelClassObject(const TarvelClassObject& source);
    /// The node assignment and the object type.
    TarvelClassObject& operator=(const TarvelClassObject& source);
    ~TarvelClassObject() override;

    /// The type that objects of the class take.
    TarvelObjectType GetObjectType() const;
    /// Stores the type its objects take; records a data modification.
    void SetObjectType(TarvelObjectType type);

    void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// "ClassObject"; 0 unless filter has bit 4.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelNode::IsValidForPutToStream;
    /// The node's attributes, then "type" ("Unknown" for type 0).
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// Reads "type"; other names go to TarvelNode. Answers 0.
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

private:
    TarvelObjectType _objectType;
};

#endif
