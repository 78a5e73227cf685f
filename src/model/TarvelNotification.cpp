/*
 * Implements a tree node that adds a severity and a message to the name kept by its base class;
 * the three are set in one call and read back in one call.
 */
#include <TarvelModel/TarvelNotification.h>

#include <TarvelModel/QelResult.h>

#include "TarvelDomainNames.h"

TarvelNotification::TarvelNotification(TarvelBasicNode* father) : TarvelNode(NotificationCode, father), _severity(0)
{
}

TarvelNotification::TarvelNotification(const TarvelNotification& source)
    : TarvelNode(source), _message(source._message), _severity(source._severity)
{
}

TarvelNotification& TarvelNotification::operator=(const TarvelNotification& source)
{
    if (this != &source)
    {
        TarvelNode::operator=(source);
        _message = source._message;
        _severity = source._severity;
    }
    return *this;
}

TarvelNotification::~TarvelNotification()
{
}

long TarvelNotification::SetNotification(int severity, const QelUnicodeString& name, const QelUnicodeString& message)
{
    // Checked before anything is stored, so a refused severity leaves the previous severity, name
    // and message in place.
    if (!TarvelDomainNames::IsSeverity(severity))
    {
        _registerTransactionEvent(DataModificationEvent);
        return QEL_E_FAIL;
    }
    _severity = severity;
    // The name's own data modification merges with the one below in the
    // record of this node.
    SetName(name);
    _message = message;
    _registerTransactionEvent(DataModificationEvent);
    return QEL_S_OK;
}

long TarvelNotification::GetNotification(int& severity, QelUnicodeString& name, QelUnicodeString& message) const
{
    // A node built with only a father reports severity 0 until SetNotification succeeds or another
    // notification is assigned to it.
    severity = _severity;
    name = GetName();
    message = _message;
    return QEL_S_OK;
}
