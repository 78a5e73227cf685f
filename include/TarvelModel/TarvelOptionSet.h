#ifndef TARVEL_OPTION_SET_H
#define TARVEL_OPTION_SET_H

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>
#include <TarvelModel/TarvelSet.h>

/// A group of options of an execution. Its key is its node name; its label is
/// the key translated through the message catalogs. Type code 38.
/// Not thread-safe.
class TARVEL_EXPORT TarvelOptionSet : public TarvelSet
{
public:
    ///@{
    /// Appended under father (a new transaction when there is none); empty
    /// label and filtering tag.
    TarvelOptionSet(TarvelBasicNode* father = nullptr);
    TarvelOptionSet(const TarvelOptionSet& source);
    ///@}
    /// The set assignment, label and filtering tag.
    TarvelOptionSet& operator=(const TarvelOptionSet& source);
    ~TarvelOptionSet() override;

    ///@{
    /// The name becomes key without its surrounding blanks and the label its
    /// catalog text. 0 when a translation was found, 1 when the label is the
    /// key itself. Records a data modification.
    long SetKey(const QelUnicodeString& key);
    /// A copy of the key (the node name).
    QelUnicodeString GetKey() const;
    /// A copy of the label: the key's catalog text, the key itself when no
    /// catalog translates it, or the "nls" text read from a report; empty
    /// until one is set.
    QelUnicodeString GetNlsLabel() const;
    ///@}
    ///@{
    /// Stores the tag; records a data modification and answers 0.
    long SetFilteringTag(const QelUnicodeString& tag);
    /// A copy of the filtering tag (the report's "filtering"); empty until
    /// one is set.
    QelUnicodeString GetFilteringTag() const;
    ///@}

    void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// "OptionSet"; the status-flag rule.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelSet::IsValidForPutToStream;
    /// The node's attributes, then "nls" and "filtering" when not empty.
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// Reads "filtering" and "nls" (the key is the name as read); other
    /// names go to TarvelNode. Answers 0.
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

private:
    QelUnicodeString _nlsLabel;
    QelUnicodeString _filteringTag;
};

#endif
