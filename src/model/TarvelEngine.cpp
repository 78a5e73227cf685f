/*
 * Keeps a status checked against TarvelDomainNames and asks for an OID index at construction, so
 * that searches by OID from the engine need not rely on a node above.
 */
#include <TarvelModel/TarvelEngine.h>

#include <TarvelModel/QelResult.h>

#include "TarvelDomainNames.h"

TarvelEngine::TarvelEngine(TarvelBasicNode* father) : TarvelSet(father, EngineCode), _status(0)
{
    InitOidAccess();
}

TarvelEngine::TarvelEngine(const TarvelEngine& source) : TarvelSet(source), _status(source._status)
{
    // The TarvelNode copy starts without extras, so the source's index is not taken over and the
    // copy needs its own.
    InitOidAccess();
}

TarvelEngine& TarvelEngine::operator=(const TarvelEngine& source)
{
    if (this != &source)
    {
        TarvelSet::operator=(source);
        _status = source._status;
    }
    return *this;
}

TarvelEngine::~TarvelEngine()
{
}

int TarvelEngine::GetStatus() const
{
    return _status;
}

long TarvelEngine::SetStatus(int status)
{
    const long result = TarvelDomainNames::IsStatus(status) ? QEL_S_OK : QEL_E_FAIL;
    if (result == QEL_S_OK)
        _status = status;
    _registerTransactionEvent(DataModificationEvent);
    return result;
}
