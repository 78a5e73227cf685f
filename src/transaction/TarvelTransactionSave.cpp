#include <TarvelModel/TarvelTransaction.h>

#include <TarvelModel/QelResult.h>

// Save information of the journal kept by a transaction.

long TarvelTransaction::SetTransactionSaveInformation(const QelUnicodeString& directory, const QelUnicodeString& name)
{
    _saveDirectory = directory;
    _saveName = name;
    return QEL_S_FALSE;
}

long TarvelTransaction::GetTransactionSaveInformation(QelUnicodeString& directory, QelUnicodeString& name)
{
    directory = _saveDirectory;
    name = _saveName;
    return QEL_S_OK;
}

long TarvelTransaction::_savePartialFile()
{
    // filled when the writers land: the partial save file of this opening
    // (directory joined with name + "_" + order + ".xml").
    return QEL_S_OK;
}
