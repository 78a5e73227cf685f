/*
 * Stores a repository type and finds mappings by OID among the nodes listed as users of this one,
 * not among its children.
 */
#include <TarvelModel/TarvelDataSource.h>

#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelResult.h>

TarvelDataSource::TarvelDataSource(TarvelBasicNode* father) : TarvelNode(DataSourceCode, father)
{
}

TarvelDataSource::TarvelDataSource(const TarvelDataSource& source)
    : TarvelNode(source), _repositoryType(source._repositoryType)
{
}

TarvelDataSource& TarvelDataSource::operator=(const TarvelDataSource& source)
{
    if (this != &source)
    {
        TarvelNode::operator=(source);
        _repositoryType = source._repositoryType;
    }
    return *this;
}

TarvelDataSource::~TarvelDataSource()
{
}

void TarvelDataSource::SetRepositoryType(const QelUnicodeString& type)
{
    _repositoryType = type;
    _registerTransactionEvent(DataModificationEvent);
}

QelUnicodeString TarvelDataSource::GetRepositoryType() const
{
    return _repositoryType;
}

long TarvelDataSource::SearchMappingByOid(const QelString& oid, QelListPtrTarvelNode& out) const
{
    out.RemoveAll();
    // NodeCode counts every user, as GetUsageObject needs a position in the whole list, starting
    // at 1. Counting mappings alone would stop early: with two other users ahead of one mapping,
    // the loop would end at 1 and miss position 3.
    const int users = GetObjectCounter(NodeCode);
    for (int i = 1; i <= users; ++i)
    {
        TarvelNode* user = GetUsageObject(i);
        if (user && user->GetType() == MappingCode && user->GetOid() == oid)
            out.Append(user);
    }
    // Finding nothing is also a success, so the caller has to look at out.
    return QEL_S_OK;
}
