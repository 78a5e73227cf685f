#ifndef TARVEL_MAPPING_H
#define TARVEL_MAPPING_H

#include <TarvelModel/TarvelBaseObject.h>
#include <TarvelModel/TarvelExport.h>

/// Ties an object, by its OID, to a data source: a base object whose class
/// link points at the data source, which finds it with SearchMappingByOid.
/// Type code 770. Not thread-safe.
class TARVEL_EXPORT TarvelMapping : public TarvelBaseObject
{
public:
    /// Appended under father (a new transaction when there is none).
    TarvelMapping(TarvelBasicNode* father = nullptr);
    /// The base object copy (without the OID).
    TarvelMapping(const TarvelMapping& source);
    /// The base object assignment (without the OID).
    TarvelMapping& operator=(const TarvelMapping& source);
    ~TarvelMapping() override;

    void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// "Mapping"; the rule of TarvelBaseObject, whose attributes it writes.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelBaseObject::IsValidForPutToStream;
};

#endif
