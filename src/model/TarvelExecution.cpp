/*
 * Holds a version text and a checked status, and sets up an OID index in both constructors, since
 * copying a node does not carry its index over.
 */
#include <TarvelModel/TarvelExecution.h>

#include <TarvelModel/QelResult.h>

#include "TarvelDomainNames.h"

// Status 0 is outside the codes SetStatus accepts, so once a code is set the setter cannot bring 0
// back.
TarvelExecution::TarvelExecution(TarvelBasicNode* father) : TarvelSet(father, ExecutionCode), _version("0.1"), _status(0)
{
    InitOidAccess();
}

TarvelExecution::TarvelExecution(const TarvelExecution& source)
    : TarvelSet(source), _version(source._version), _status(source._status)
{
    InitOidAccess();
}

TarvelExecution& TarvelExecution::operator=(const TarvelExecution& source)
{
    if (this != &source)
    {
        TarvelSet::operator=(source);
        _version = source._version;
        _status = source._status;
    }
    return *this;
}

TarvelExecution::~TarvelExecution()
{
}

QelUnicodeString TarvelExecution::GetVersion() const
{
    return _version;
}

int TarvelExecution::GetStatus() const
{
    return _status;
}

long TarvelExecution::SetStatus(int status)
{
    // For example, 2 is stored and gives QEL_S_OK, while 3 gives QEL_E_FAIL and leaves _status as
    // it was.
    const long result = TarvelDomainNames::IsStatus(status) ? QEL_S_OK : QEL_E_FAIL;
    if (result == QEL_S_OK)
        _status = status;
    _registerTransactionEvent(DataModificationEvent);
    return result;
}
