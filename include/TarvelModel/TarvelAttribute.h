#ifndef TARVEL_ATTRIBUTE_H
#define TARVEL_ATTRIBUTE_H

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelBasicMetric.h>
#include <TarvelModel/TarvelExport.h>

class TarvelClassAttribute;

/// The value of one attribute of an object, optionally linked (not owned) to
/// the class attribute that defines it; while linked it is listed once in
/// that class attribute's usage list. Name and kind follow the class
/// attribute only when copied over (SetAttributeClass with update,
/// assignment). Type code 20482. Not thread-safe.
class TARVEL_EXPORT TarvelAttribute : public TarvelBasicMetric
{
public:
    /// Appended under father (a new transaction when there is none); unlinked.
    TarvelAttribute(TarvelBasicNode* father = nullptr);
    /// The metric copy, linked to the source's class attribute.
    TarvelAttribute(const TarvelAttribute& source);
    /// The node assignment, then the source's class attribute with its kind
    /// (under the kind rule) and name; records a data modification.
    TarvelAttribute& operator=(const TarvelAttribute& source);
    /// Gives up the link, then the metric's values.
    virtual ~TarvelAttribute();

    /// The linked class attribute (not owned), or null (also while the link
    /// holds a node that is not a class attribute, such as a placeholder read
    /// from a report).
    TarvelClassAttribute* GetAttributeClass() const;
    /// The alias of the class attribute; empty when unlinked.
    QelUnicodeString GetAlias() const;
    /// Links to attributeClass (null unlinks). With update nonzero the kind
    /// (under the kind rule: an attribute holding values keeps its kind) and
    /// the name are taken from it. Records a data modification.
    void SetAttributeClass(TarvelClassAttribute* const attributeClass, int update);

    /// The class attribute or a node value being deleted: the link or the
    /// positions pointing at it are dropped; answers 0.
    virtual int NotifyObjectDeletion(const TarvelNode* node) override;
    /// The class attribute or a node value being replaced: links and
    /// positions follow the replacement; answers 0.
    virtual int NotifyObjectReplace(const TarvelNode* old, TarvelNode* replacement) override;
    /// Debug print: the base lines, then this class's own lines (mode 0) or
    /// suffixes (modes 1 and 2); label is not used by the valued classes.
    virtual void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// "Attribute"; 0 unless filter has bit 2, else the rule of
    /// TarvelBasicMetric.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelBasicMetric::IsValidForPutToStream;
    /// The metric's attributes, then "class" (filter bit 4).
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// Reads "class" (any node may be linked: a class attribute not read
    /// yet is a placeholder); other names go to TarvelBasicMetric.
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

private:
    /// Links target (any node, null unlinks), keeping the usage lists in step;
    /// records nothing.
    void _linkAttributeClass(TarvelNode* target);

    /// Any node: a report may link a placeholder before its class attribute
    /// arrives, or a node of another class.
    TarvelNode* _attributeClass;
};

#endif
