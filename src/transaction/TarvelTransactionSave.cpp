#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelTransaction.h>

#include <TarvelModel/QelFile.h>
#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/QelPath.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelXMLStream.h>

#include "TarvelStreamFile.h"
#include "TarvelVocabulary.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

// The journal of a transaction: one snapshot of the tree (name_0.xml) and one
// partial file per later opening (name_<order>.xml), all in one directory.

namespace
{
// Writer options and filter of every journal file. The snapshot uses the
// filter of the partial files, so that it holds everything they may refer to
// (classes, private nodes, objects without notifications). Journal files are
// in the full object form whatever the option word: a replay reads
// attributes back only from their own elements.
const int cJournalWriterOptions = TarvelStreamBuffer::cReportOption;
const int cJournalFilter = 127 | TarvelVocabulary::cFilterFullForm;

// name + "_" + number + ".xml".
QelUnicodeString _journalFileName(const QelUnicodeString& name, int number)
{
    QelUnicodeString digits;
    digits.BuildFromNum(number, "%d");
    QelUnicodeString file(name);
    file.Append(TarvelBasicNode::cSaveSeparator).Append(digits).Append(TarvelBasicNode::cXmlExtension);
    return file;
}

// directory joined with name + "_" + number + ".xml".
QelUnicodeString _journalPath(const QelUnicodeString& directory, const QelUnicodeString& name, int number)
{
    QelUnicodeString path(directory);
    QelMakePath(path, _journalFileName(name, number));
    return path;
}

// A name under which a journal can be kept: not empty, and a plain file name
// prefix (the cleaning looks for the journal's files in the directory only).
int _isJournalName(const QelUnicodeString& name)
{
    return !name.IsNull() && name.View().find(QelPathSeparator) == std::string::npos;
}

// When entry is one of the journal's own files, name + "_" + digits + ".xml",
// digits gets the digits (never empty) and the answer is 1.
int _journalFileDigits(std::string_view entry, std::string_view name, std::string& digits)
{
    const std::string_view separator = TarvelBasicNode::cSaveSeparator.View();
    const std::string_view extension = TarvelBasicNode::cXmlExtension.View();
    const std::size_t fixed = name.size() + separator.size() + extension.size();
    if (entry.size() <= fixed || entry.compare(0, name.size(), name) != 0 ||
        entry.compare(name.size(), separator.size(), separator) != 0 ||
        entry.compare(entry.size() - extension.size(), extension.size(), extension) != 0)
        return 0;
    digits = entry.substr(name.size() + separator.size(), entry.size() - fixed);
    for (char c : digits)
        if (c < '0' || c > '9')
            return 0;
    return 1;
}

struct TarvelJournalFile
{
    std::string Digits;      // the number, leading zeros removed ("0" for zero)
    QelUnicodeString Entry;  // the entry name in the directory
};

// Larger numbers first, so that the snapshot (0) is the last one removed.
bool _isLaterJournalFile(const TarvelJournalFile& a, const TarvelJournalFile& b)
{
    if (a.Digits.size() != b.Digits.size())
        return a.Digits.size() > b.Digits.size();
    if (a.Digits != b.Digits)
        return a.Digits > b.Digits;
    return b.Entry < a.Entry;
}

// Deletes the journal files of name in directory but the entry kept (none
// when empty), from the newest partial file down to the snapshot, and stops
// at the first file that cannot be deleted: what is left is always the
// snapshot with its oldest partial files, an older journal that still
// replays. Answers the result of the last deletion tried, that of the
// listing when there was nothing to delete.
long _removeJournalFiles(const QelUnicodeString& directory, const QelUnicodeString& name,
                         const QelUnicodeString& kept)
{
    QelListValQelUnicodeString entries;
    const int listed = QelListDirectory(directory, entries);
    if (listed < 0)
        return listed;
    std::vector<TarvelJournalFile> files;
    try
    {
        for (int i = 1; i <= entries.Size(); ++i)
        {
            std::string digits;
            std::string base;
            long pid = 0;
            if (TarvelStreamFile::TemporaryFileBase(entries[i].View(), base, pid) &&
                _journalFileDigits(base, name.View(), digits))
            {
                // The temporary file of a save of the journal that was killed.
                QelUnicodeString path(directory);
                QelMakePath(path, entries[i]);
                TarvelStreamFile::RemoveIfLeftover(path.CastToCharPtr(), pid);
                continue;
            }
            if (entries[i] == kept || !_journalFileDigits(entries[i].View(), name.View(), digits))
                continue;
            const std::size_t first = digits.find_first_not_of('0');
            digits = first == std::string::npos ? std::string("0") : digits.substr(first);
            files.push_back(TarvelJournalFile{digits, entries[i]});
        }
        std::sort(files.begin(), files.end(), _isLaterJournalFile);
    }
    catch (...)
    {
        return QEL_E_FAIL;
    }
    long result = listed;
    for (const TarvelJournalFile& file : files)
    {
        QelUnicodeString path(directory);
        QelMakePath(path, file.Entry);
        result = QelDeleteFile(path);
        if (result < 0)
            break;
    }
    return result;
}

// Writes node's subtree as a snapshot document into path (through the
// writer's own temporary file, renamed to path when complete). 0 when the
// file is complete on disk.
int _writeSnapshot(TarvelBasicNode& node, const QelUnicodeString& path)
{
    TarvelXMLStream* writer =
        new (std::nothrow) TarvelXMLStream(path, cJournalWriterOptions, TarvelStreamBuffer::cReportBufferSize);
    if (!writer)
        return 1;
    int result = writer->Reset();
    result += writer->AddHeader();
    result += node.PutToStream(*writer, cJournalFilter);
    result += writer->AddEpilog();
    if (result == 0)
        result = writer->Commit();
    delete writer;
    return result;
}
} // namespace

// ---- Save information ----------------------------------------------------------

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

// ---- Journal files ---------------------------------------------------------------

long TarvelTransaction::_savePartialFile()
{
    if (_saveDirectory.IsNull() || _saveName.IsNull())
        return QEL_S_FALSE;
    const int result = SaveTransactionInFile(_journalPath(_saveDirectory, _saveName, _order), this);
    if (result != 0)
    {
        // The events of this opening are lost to the journal; partial files
        // after the gap would replay into a wrong model. The journal ends
        // with its last complete file, until a new snapshot starts another.
        _saveDirectory = QelUnicodeString();
        _saveName = QelUnicodeString();
    }
    return result;
}

long TarvelTransaction::CleanPartialSaveFiles(const QelUnicodeString& directory, const QelUnicodeString& name)
{
    if (directory.IsNull() || name.IsNull())
        return QEL_S_FALSE;
    return _removeJournalFiles(directory, name, QelUnicodeString());
}

int TarvelBasicNode::SaveTransactionInFile(const QelUnicodeString& path, TarvelTransaction* transaction)
{
    if (path.IsNull() || !transaction)
        return QEL_S_FALSE;
    TarvelXMLStream* writer =
        new (std::nothrow) TarvelXMLStream(path, cJournalWriterOptions, TarvelStreamBuffer::cReportBufferSize);
    if (!writer)
        return QEL_S_FALSE;
    writer->Reset();
    int result = writer->AddHeader();
    if (result == 0)
        result = transaction->PutToStream(*writer, cJournalFilter);
    result += writer->AddEpilog();
    if (result == 0)
        result = writer->Commit();
    delete writer;
    return result;
}

long TarvelBasicNode::SaveAtCloseTransaction(const QelUnicodeString& directory, const QelUnicodeString& name)
{
    // Without a directory the snapshot would land in the working directory
    // and no partial file would ever follow it.
    if (directory.IsNull() || !_isJournalName(name))
        return QEL_E_INVALIDARG;

    // End the current opening; its partial file goes to the journal it
    // belongs to. An opening whose recording is stopped is an opening too:
    // its records must not leak into the first opening of the new journal.
    long closed = QEL_S_OK;
    TarvelTransaction* transaction = GetCurrentTransaction();
    if (transaction)
    {
        if (transaction->GetTransactionState() == TarvelTransaction::StoppedState)
            transaction->ActivateEventRecording();
        // The journal goes on with this transaction, whatever its tree holds.
        transaction->_destroyAtClose = false;
        closed = transaction->CloseTransaction(1);
    }
    else
    {
        transaction = new (std::nothrow) TarvelTransaction();
        if (!transaction)
            return QEL_E_FAIL;
        transaction->Append(GetRoot());
    }

    // The new snapshot is complete on disk under a name of its own before
    // anything of the old journal goes; a snapshot that fails (a full disk)
    // leaves the old journal as it was.
    // A snapshot reached through a symbolic link replaces the file the link
    // names. One that the process may not write, or that is not a regular
    // file, is not replaced: the save then fails as a rename that cannot
    // take the name does.
    const QelUnicodeString named = _journalPath(directory, name, 0);
    QelUnicodeString snapshot;
    int inPlace = 0;
    const bool refused = TarvelStreamFile::ResolveSaveTarget(named, snapshot, inPlace) != 0 || inPlace != 0;
    if (refused)
        snapshot = named;
    QelUnicodeString pending;
    // The descriptor holds the lock that marks the pending file as in use
    // until it is renamed or removed.
    unsigned int pendingDescriptor = 0xFFFFFFFFu;
    if (TarvelStreamFile::CreateTemporaryFile(snapshot, pending, &pendingDescriptor) != 0)
        return QEL_E_FAIL;
    _valuateFlagWithTypeInfo();
    if (_writeSnapshot(*this, pending) != 0)
    {
        QelDeleteFile(pending);
        QelFClose(pendingDescriptor);
        return QEL_E_FAIL;
    }
    // The old partial files go newest first; the old snapshot is replaced
    // in one step by the rename. A partial file left behind would replay
    // onto the new snapshot, so the snapshot is not put in place then.
    if (_removeJournalFiles(directory, name, _journalFileName(name, 0)) < 0 || refused ||
        QelRenameFile(pending, snapshot) < 0)
    {
        QelDeleteFile(pending);
        QelFClose(pendingDescriptor);
        // The old journal lost partial files: continuing it would leave a
        // gap.
        QelUnicodeString oldDirectory, oldName;
        transaction->GetTransactionSaveInformation(oldDirectory, oldName);
        if (oldDirectory == directory && oldName == name)
            transaction->SetTransactionSaveInformation(QelUnicodeString(), QelUnicodeString());
        return QEL_E_FAIL;
    }
    QelFClose(pendingDescriptor);
    QelSyncDirectory(directory);

    transaction->SetTransactionSaveInformation(directory, name);
    long opened = transaction->OpenTransaction();
    return opened == QEL_S_OK ? opened : closed;
}
