#include <TarvelModel/TarvelBasicNode.h>

#include <TarvelModel/QelFile.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelTransaction.h>
#include <TarvelModel/TarvelXMLHandler.h>

#include "TarvelJsonReader.h"

#include <new>

int TarvelBasicNode::LoadFromFile(const QelUnicodeString& fileName, int suspendRecording)
{
    QelUnicodeString message;
    return LoadFromFile(fileName, suspendRecording, message);
}

int TarvelBasicNode::LoadFromFile(const QelUnicodeString& fileName, int suspendRecording, QelUnicodeString& message)
{
    message = "";
    // The loaded nodes are found again by the ids of the target's
    // transaction: a cut-out target's tree gets one first.
    if (IsOfType(NodeCode))
        _treeTransaction();
    TarvelBasicNode* root = GetRoot();
    TarvelTransaction* transaction =
        (suspendRecording && root && root->GetType() == TransactionCode) ? dynamic_cast<TarvelTransaction*>(root) : nullptr;
    // Only a recording that this load stopped is resumed afterwards: one the
    // caller had stopped stays stopped.
    const int stopped = transaction && transaction->StopEventRecording() == QEL_S_OK;

    long result = QEL_E_FAIL;
    if (TarvelNode* target = IsOfType(NodeCode) ? dynamic_cast<TarvelNode*>(this) : nullptr)
    {
        TarvelXMLHandler* handler = new (std::nothrow) TarvelXMLHandler();
        if (handler)
        {
            result = handler->ParseStream(TarvelXMLHandler::cFileLoad, fileName,
                                          QelUnicodeString("TarvelFileNodeReader"), target);
            if (result < 0)
                message = handler->GetErrorMessage();
            handler->Release();
        }
    }

    if (stopped)
        transaction->ActivateEventRecording();
    // The readers give no message when the file cannot be read, or when the
    // handler stopped an XML parse.
    QelFileStatus status{};
    if (result < 0 && message.View().empty())
        message = !IsOfType(NodeCode) ? "the target is not a TarvelNode"
                  : QelFileStat(fileName, status, 1) >= 0 && (status.mode & 0xF000) == 0x4000
                      ? "is a directory"
                  : result == QEL_E_FAIL ? "the loader stopped the read (nesting past its limit, or no memory)"
                                             : "the file cannot be opened or read";
    return result < 0 ? 1 : 0;
}

int TarvelBasicNode::GetReportFormOfFile(const QelUnicodeString& fileName)
{
    unsigned long long offset = 0;
    const int form = TarvelJsonReader::FormOfFile(fileName, offset);
    if (form < 0)
        return form;
    return form == TarvelJsonReader::cXmlReport ? XmlFormat : form == TarvelJsonReader::cJsonReport ? JsonFormat : 0;
}
