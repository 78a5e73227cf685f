#ifndef TARVEL_OPTION_H
#define TARVEL_OPTION_H

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>
#include <TarvelModel/TarvelMetric.h>

/// An option of an execution: a metric with a default value (kept as text,
/// never converted or compared with the value kind) and a filtering tag.
/// Type code 36866, which does not contain the metric bit. Not thread-safe.
class TARVEL_EXPORT TarvelOption : public TarvelMetric
{
public:
    /// Appended under father (a new transaction when there is none); empty
    /// default value and filtering tag.
    TarvelOption(TarvelBasicNode* father = nullptr);
    /// The metric copy and assignment with both texts.
    TarvelOption(const TarvelOption& source);
    /// The metric assignment with both texts.
    TarvelOption& operator=(const TarvelOption& source);
    virtual ~TarvelOption();

    ///@{
    /// Copies of the default value and the filtering tag (the report's
    /// "default" and "filtering"), as stored; empty until set.
    QelUnicodeString GetDefaultValue() const;
    QelUnicodeString GetFilteringTag() const;
    ///@}
    ///@{
    /// Store the text unchanged and record a data modification; answer 0.
    long SetDefaultValue(const QelUnicodeString& value);
    long SetFilteringTag(const QelUnicodeString& tag);
    ///@}

    /// Debug print: the base lines, then this class's own lines (mode 0) or
    /// suffixes (modes 1 and 2); label is not used by the valued classes.
    virtual void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// "Option"; the rule of TarvelBasicMetric.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelMetric::IsValidForPutToStream;
    /// The metric's attributes, then "default" and "filtering" when not
    /// empty.
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// Reads "default" and "filtering"; other names go to TarvelMetric.
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

private:
    QelUnicodeString _defaultValue;
    QelUnicodeString _filteringTag;
};

#endif
