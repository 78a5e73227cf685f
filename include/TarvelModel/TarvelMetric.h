#ifndef TARVEL_METRIC_H
#define TARVEL_METRIC_H

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelBasicMetric.h>
#include <TarvelModel/TarvelExport.h>

/// A measured quantity identified by a key, which is also its name, with a
/// label translated from the key through the message catalogs (a key of the
/// form catalog name, ".", message key). Not thread-safe.
class TARVEL_EXPORT TarvelMetric : public TarvelBasicMetric
{
public:
    /// Appended under father (a new transaction when there is none); empty
    /// label. Derived classes pass their own type code.
    TarvelMetric(TarvelBasicNode* father = nullptr, int type = 12290);
    /// The metric copy (kind and flag, no values) and the label.
    TarvelMetric(const TarvelMetric& source);
    /// The node assignment (status word and name) and the label.
    TarvelMetric& operator=(const TarvelMetric& source);
    /// Frees the label, then the metric's values.
    virtual ~TarvelMetric();

    /// A copy of the key (the node name).
    QelUnicodeString GetKey() const;
    /// A copy of the label: the key's catalog text, the key itself when no
    /// catalog translates it, or the "nls" text read from a report; empty
    /// until one is set.
    QelUnicodeString GetNlsLabel() const;
    /// Names the metric with key without surrounding blanks and translates
    /// it into the label; records a data modification. 0 when translated,
    /// 1 when the label is the key itself.
    long SetKey(const QelUnicodeString& key);

    /// Debug print: the base lines, then this class's own lines (mode 0) or
    /// suffixes (modes 1 and 2); label is not used by the valued classes.
    virtual void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// "Metric"; the rule of TarvelBasicMetric.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelBasicMetric::IsValidForPutToStream;
    /// The metric's attributes, then "nls" when not empty.
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// Reads "nls"; other names go to TarvelBasicMetric.
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

private:
    QelUnicodeString _nlsLabel;
};

#endif
