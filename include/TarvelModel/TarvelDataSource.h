#ifndef TARVEL_DATA_SOURCE_H
#define TARVEL_DATA_SOURCE_H

#include <TarvelModel/QelString.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>
#include <TarvelModel/TarvelNode.h>

class QelListPtrTarvelNode;

/// A repository that a run read or wrote; object classes hang below it, and
/// mappings whose class link points at it are its users. Type code 130.
/// Not thread-safe.
class TARVEL_EXPORT TarvelDataSource : public TarvelNode
{
public:
    ///@{
    /// Appended under father (a new transaction when there is none); empty
    /// repository type.
    TarvelDataSource(TarvelBasicNode* father = nullptr);
    TarvelDataSource(const TarvelDataSource& source);
    ///@}
    /// The node assignment and the repository type.
    TarvelDataSource& operator=(const TarvelDataSource& source);
    ~TarvelDataSource() override;

    ///@{
    /// Stores the type text; records a data modification.
    void SetRepositoryType(const QelUnicodeString& type);
    /// A copy of the repository type (the report's "type"); empty until one
    /// is set.
    QelUnicodeString GetRepositoryType() const;
    ///@}
    /// Empties out and appends, in usage order, each user of this data source
    /// of node type exactly 770 (a mapping) whose OID equals oid. Answers 0,
    /// found or not.
    long SearchMappingByOid(const QelString& oid, QelListPtrTarvelNode& out) const;

    void _print(const char* prefix, const char* label, int mode) const override;

    // ---- Report vocabulary -------------------------------------------------

    /// "DataSource"; 0 unless filter has bit 16.
    int IsValidForPutToStream(int filter, QelUnicodeString& elementName) const override;
    using TarvelNode::IsValidForPutToStream;
    /// The node's attributes, then "type" (the repository type, also empty).
    int PutAttributeToStream(TarvelStreamBuffer& writer, int filter) override;
    /// Reads "type"; other names go to TarvelNode. Answers 0.
    int GetFromStream(const QelUnicodeString& name, QelUnicodeString& value) override;

private:
    QelUnicodeString _repositoryType;
};

#endif
