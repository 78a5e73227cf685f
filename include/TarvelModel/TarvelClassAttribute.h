#ifndef TARVEL_CLASS_ATTRIBUTE_H
#define TARVEL_CLASS_ATTRIBUTE_H

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>
#include <TarvelModel/TarvelNode.h>

/// The definition of one attribute in an object class: a named node with a
/// value kind and an alias, and no values. The attributes linked to it are
/// in its usage list; when it is deleted they lose the link. Type code
/// 131074. Not thread-safe.
class TARVEL_EXPORT TarvelClassAttribute : public TarvelNode
{
public:
    /// Appended under father (a new transaction when there is none); kind 0
    /// until SetValueType, empty alias.
    TarvelClassAttribute(TarvelBasicNode* father = nullptr);
    /// The node copy (status word, so the kind) and the alias.
    TarvelClassAttribute(const TarvelClassAttribute& source);
    /// The node assignment (status word and name) and the alias.
    TarvelClassAttribute& operator=(const TarvelClassAttribute& source);
    virtual ~TarvelClassAttribute();

    /// The kind as stored: 0 before the first SetValueType.
    int GetValueType() const;
    /// Stores kind (8 for a code that is not a kind) and records a data
    /// modification in every case.
    void SetValueType(int kind);
    /// A copy of the alias (the report's "alias"); empty until one is set.
    QelUnicodeString GetAlias() const;
    /// Stores alias unchanged; answers 0 and records no event.
    long SetAlias(const QelUnicodeString& alias);

    /// Debug print: the base lines, then this class's own lines (mode 0) or
    /// suffixes (modes 1 and 2); label is not used by the valued classes.
    virtual void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// "ClassAttr"; 0 unless filter has bit 4.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelNode::IsValidForPutToStream;
    /// The node's attributes, then "type" (the kind's name) and "alias"
    /// when not empty.
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// Reads "type" and "alias"; other names go to TarvelNode. Answers 0.
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

private:
    QelUnicodeString _alias;
};

#endif
