#ifndef TARVEL_ENUM_H
#define TARVEL_ENUM_H

#include <TarvelModel/TarvelBasicMetric.h>
#include <TarvelModel/TarvelExport.h>

/// An enumeration constraint: a metric-like node, child of the metric it
/// constrains, whose values are the allowed values (stored, not enforced).
/// Made by TarvelBasicMetric::AddEnumConstraint. Type code 0x10002.
/// Not thread-safe.
class TARVEL_EXPORT TarvelEnum : public TarvelBasicMetric
{
public:
    /// Appended under father (a new transaction when there is none); kind 8,
    /// no values.
    TarvelEnum(TarvelBasicNode* father = nullptr);
    /// The metric copy (kind and value-set flag, no values).
    TarvelEnum(const TarvelEnum& source);
    /// The metric assignment (status word and name; values and, while it
    /// holds values, its kind stay).
    TarvelEnum& operator=(const TarvelEnum& source);
    ~TarvelEnum() override;

    void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// "Enum"; 0 unless filter has bit 2, else the rule of TarvelBasicMetric.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelBasicMetric::IsValidForPutToStream;
};

#endif
