/*
 * Gathers report text in one block of memory and moves it to a file when the block runs short or
 * the report is committed. FileState tells who owns the file and how far it has come, and it
 * steers the flush, Commit, Abort and the destructor. For a file given by name, the first flush
 * opens a temporary file, and Commit syncs it, closes it and renames it over the target; a FIFO or
 * device is written in place instead. A descriptor handed in by the caller is written to but not
 * closed here. The base64 coders work on memory alone and serve GetEncodedStream and DecodeStream.
 */
#include <TarvelModel/TarvelStreamBuffer.h>

#include <TarvelModel/QelCompression.h>
#include <TarvelModel/QelFile.h>
#include <TarvelModel/QelPath.h>
#include <TarvelModel/QelString.h>
#include <TarvelModel/TarvelJsonStream.h>
#include <TarvelModel/TarvelXMLStream.h>

#include "TarvelStreamFile.h"
#include "TarvelStreamText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <typeinfo>

namespace
{

// Held by Descriptor while no file is open. The code tests cFileOpen in FileState, not this value,
// to learn whether there is a file.
constexpr unsigned int cNoDescriptor = 0xFFFFFFFFu;
// The storage never grows past 2^31 bytes.
constexpr unsigned long long cLargestCapacity = 0x80000000ull;
// How much of an owned file is written before its pages are started
// towards the disk.
constexpr unsigned long long cWriteBackStep = 1ull << 20;
// Compression level of encoded blocks; a module-wide setting that nothing changes.
constexpr int _nCompressionLevel = 3;
// Result of the base64 coders when their array cannot be allocated.
constexpr int cBase64NoMemory = 36;

// The position of a character is its six-bit value, so the encoder indexes this string directly
// and BuildBase64Values inverts it.
constexpr char cBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of the alphabet with one slot for each byte value, so the decoder can index it with any
// input byte without a range check.
struct TarvelBase64Values
{
    unsigned char Value[256];
};

// Run by the compiler to fill cBase64Values. 'A' gets 0, 'a' gets 26 and '/' gets 63; the padding
// sign '=' keeps 0, so it adds no bits when a last group is decoded.
constexpr TarvelBase64Values BuildBase64Values()
{
    TarvelBase64Values v{};   // characters outside the alphabet count as 0
    for (int i = 0; i < 64; ++i)
        v.Value[static_cast<unsigned char>(cBase64Alphabet[i])] = static_cast<unsigned char>(i);
    return v;
}

constexpr TarvelBase64Values cBase64Values = BuildBase64Values();

// Gives null for length 0 as well as for a failed allocation. The upper limit keeps each size
// within unsigned int, the type in which the coders report lengths. The array belongs to the
// caller, who frees it with delete[].
unsigned char* AllocateArray(unsigned long long length)
{
    if (length == 0 || length > 0xFFFFFFFFull)
        return nullptr;
    return new (std::nothrow) unsigned char[static_cast<std::size_t>(length)];
}

} // namespace

const QelUnicodeString TarvelStreamBuffer::cXmlUtf8Header("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
const QelUnicodeString TarvelStreamBuffer::cStartXmlDirective("<?");
const QelUnicodeString TarvelStreamBuffer::cEndXmlDirective("?>\n");
// Ends inside the href value: the address and a closing quote have to follow before the directive
// is ended.
const QelUnicodeString TarvelStreamBuffer::cXslFileHeader("xml-stylesheet type=\"text/xsl\" href=\"");
const QelUnicodeString TarvelStreamBuffer::cStartXmlComment("<!-- ");
const QelUnicodeString TarvelStreamBuffer::cEndXmlComment(" -->\n");
const QelUnicodeString TarvelStreamBuffer::cLessThan("<");
const QelUnicodeString TarvelStreamBuffer::cGreaterThan(">");
const QelUnicodeString TarvelStreamBuffer::cEndXMLNode(">\n");
const QelUnicodeString TarvelStreamBuffer::cEndSimpleXmlNode("/>\n");
const QelUnicodeString TarvelStreamBuffer::cStartEndXmlNode("</");
const QelUnicodeString TarvelStreamBuffer::cBlank(" ");
const QelUnicodeString TarvelStreamBuffer::cStartAttrValue("=\"");
const QelUnicodeString TarvelStreamBuffer::cEndAttrValue("\"");
const QelUnicodeString TarvelStreamBuffer::cAmpersand("&");
const QelUnicodeString TarvelStreamBuffer::cApostrophe("'");
const QelUnicodeString TarvelStreamBuffer::cDoubleQuote("\"");
const QelUnicodeString TarvelStreamBuffer::cCarriageReturn("\r");
const QelUnicodeString TarvelStreamBuffer::cNewLine("\n");
const QelUnicodeString TarvelStreamBuffer::cTab("\t");
const QelUnicodeString TarvelStreamBuffer::cReplaceAmpersand("&amp;");
const QelUnicodeString TarvelStreamBuffer::cReplaceLessThan("&lt;");
const QelUnicodeString TarvelStreamBuffer::cReplaceGreaterThan("&gt;");
// An XML parser turns a literal tab or line break in an attribute value into a blank. Written as a
// character reference, it is read back unchanged.
const QelUnicodeString TarvelStreamBuffer::cReplaceCarriageReturn("&#xD;");
const QelUnicodeString TarvelStreamBuffer::cReplaceNewLine("&#xA;");
const QelUnicodeString TarvelStreamBuffer::cReplaceTab("&#x9;");
const QelUnicodeString TarvelStreamBuffer::cReplaceDoubleQuote("&quot;");
const QelUnicodeString TarvelStreamBuffer::cReplaceApostrophe("&apos;");
const QelUnicodeString TarvelStreamBuffer::usXmlTrueTag("T");
const QelUnicodeString TarvelStreamBuffer::usXmlFalseTag("F");
const QelUnicodeString TarvelStreamBuffer::usJsonBeginObject("{");
const QelUnicodeString TarvelStreamBuffer::usJsonEndObject("}");
const QelUnicodeString TarvelStreamBuffer::usJsonBeginArray("[");
const QelUnicodeString TarvelStreamBuffer::usJsonEndArray("]");
const QelUnicodeString TarvelStreamBuffer::usJsonNameSeparator(":");
const QelUnicodeString TarvelStreamBuffer::usJsonValueSeparator(",");
const QelUnicodeString TarvelStreamBuffer::usJsonStringDelimiter("\"");
const QelUnicodeString TarvelStreamBuffer::usQuotationMark("\"");
const QelUnicodeString TarvelStreamBuffer::usJsonTrueTag("true");
const QelUnicodeString TarvelStreamBuffer::usJsonFalseTag("false");
const QelUnicodeString TarvelStreamBuffer::usClassName("class");
const QelUnicodeString TarvelStreamBuffer::usChildListName("children");
const QelUnicodeString TarvelStreamBuffer::usReverseSolidus("\\");
const QelUnicodeString TarvelStreamBuffer::usSolidus("/");
const QelUnicodeString TarvelStreamBuffer::usBackspace("\b");
const QelUnicodeString TarvelStreamBuffer::usFormFeed("\f");
const QelUnicodeString TarvelStreamBuffer::usLineFeed("\n");
const QelUnicodeString TarvelStreamBuffer::usCarriageReturn("\r");
const QelUnicodeString TarvelStreamBuffer::usTab("\t");
const QelUnicodeString TarvelStreamBuffer::usEscapeReverseSolidus("\\\\");
const QelUnicodeString TarvelStreamBuffer::usEscapeQuotationMark("\\\"");
// JSON allows a solidus to be escaped but does not demand it, unlike the reverse solidus and the
// quotation mark.
const QelUnicodeString TarvelStreamBuffer::usEscapeSolidus("\\/");
const QelUnicodeString TarvelStreamBuffer::usEscapeBackspace("\\b");
const QelUnicodeString TarvelStreamBuffer::usEscapeFormFeed("\\f");
const QelUnicodeString TarvelStreamBuffer::usEscapeLineFeed("\\n");
const QelUnicodeString TarvelStreamBuffer::usEscapeCarriageReturn("\\r");
const QelUnicodeString TarvelStreamBuffer::usEscapeTab("\\t");
const QelUnicodeString TarvelStreamBuffer::usJsonBeginComment("/*");
const QelUnicodeString TarvelStreamBuffer::usJsonEndComment("*/");
const QelUnicodeString TarvelStreamBuffer::usCopyRight("Generated by TarvelModel");

// Opens nothing: the file is made by the first flush, so a buffer that never receives text leaves
// the disk untouched. If bufferSize is not positive or the allocation fails, Storage stays null
// and Capacity 0, and _makeRoom then refuses any text with 1.
TarvelStreamBuffer::TarvelStreamBuffer(const QelUnicodeString& fileName, int options, int bufferSize)
    : FileName(fileName), Descriptor(cNoDescriptor), FileState(cFileOwned), Options(options), UsedLength(0),
      Capacity(0), Storage(nullptr)
{
    if (bufferSize > 0)
        Storage = static_cast<char*>(std::malloc(static_cast<std::size_t>(bufferSize)));
    if (Storage != nullptr)
    {
        Capacity = static_cast<unsigned int>(bufferSize);
        Storage[0] = 0;
    }
}

// Starts as open but not owned, so the flush writes straight to the descriptor, while the
// destructor and Commit leave it open for the caller.
TarvelStreamBuffer::TarvelStreamBuffer(unsigned int descriptor, int options, int bufferSize)
    : Descriptor(descriptor), FileState(cFileOpen), Options(options), UsedLength(0), Capacity(0), Storage(nullptr)
{
    if (bufferSize > 0)
        Storage = static_cast<char*>(std::malloc(static_cast<std::size_t>(bufferSize)));
    if (Storage != nullptr)
    {
        Capacity = static_cast<unsigned int>(bufferSize);
        Storage[0] = 0;
    }
}

// Does not flush. Text still in memory is lost unless Commit ran before, and this holds for a
// caller's descriptor too.
TarvelStreamBuffer::~TarvelStreamBuffer()
{
    // An owned file that was not committed is an unfinished report: it must
    // not stay beside, let alone in place of, the last good one.
    if ((FileState & cFileOwned) != 0)
        _dropTemporaryFile();
    std::free(Storage);
    Storage = nullptr;
    UsedLength = 0;
    FileState = 0;
}

// May be called with no file open; it then just clears the flags. cFileOwned and cFileFailed are
// left alone: the callers decide whether the buffer starts afresh or stays barred after a failed
// write.
void TarvelStreamBuffer::_dropTemporaryFile()
{
    // The cleaning up of a failed save keeps the failure's cause in errno.
    const int cause = errno;
    if ((FileState & cFileOpen) != 0)
    {
        // The file is closed before it is deleted, since some platforms refuse to delete an open
        // file.
        QelFClose(Descriptor);
        // What went into a file written in place cannot be taken back.
        if ((FileState & cFileInPlace) == 0)
            QelDeleteFile(TemporaryName);
    }
    Descriptor = cNoDescriptor;
    FileState &= ~(cFileOpen | cFileWritten | cFileInPlace);
    errno = cause;
}

// Called by the flush when there is first something to write, and by SaveBytesAsFile for an empty
// file. On failure cFileOpen stays unset, so Descriptor is not used.
int TarvelStreamBuffer::_openTemporaryFile()
{
    if (FileName.IsNull())
        return 1;
    int inPlace = 0;
    if (TarvelStreamFile::ResolveSaveTarget(FileName, TargetName, inPlace) != 0)
        return 1;
    unsigned int descriptor = cNoDescriptor;
    if (inPlace)
    {
        // A FIFO or a device is not replaced: its reader gets the report.
        if (TarvelStreamFile::OpenInPlace(TargetName, descriptor) != 0)
            return 1;
        // Set only after the open succeeded. From here on Commit skips sync and rename, and
        // _dropTemporaryFile closes without deleting.
        FileState |= cFileInPlace;
    }
    else
    {
        // Runs before the new temporary file exists, so the clean-up cannot meet the file about to
        // be written.
        TarvelStreamFile::RemoveLeftoverFiles(TargetName);
        if (TarvelStreamFile::CreateTemporaryFile(TargetName, TemporaryName, &descriptor) != 0)
            return 1;
    }
    Descriptor = descriptor;
    FileState |= cFileOpen;
    // Both counters are offsets into the file just opened, so they restart with it; old values
    // would start the write-back at a wrong place.
    WrittenBytes = 0;
    WriteBackStart = 0;
    return 0;
}

// Doubles the capacity until it is strictly greater than needed. From 65536 with 200000 needed it
// goes to 131072 and then 262144. If even the largest capacity is too small, or realloc fails, it
// returns 1 and the old block with its text stays valid. On success the block may have moved, so
// pointers into Storage taken earlier must not be used again.
int TarvelStreamBuffer::_bufferReallocation(unsigned long long needed)
{
    unsigned long long capacity = Capacity;
    // Doubling zero gives zero, so without this test the loop below would never end.
    if (capacity == 0)
        return 1;
    while (capacity <= needed && capacity * 2 <= cLargestCapacity)
        capacity *= 2;
    if (capacity <= needed)
        return 1;
    char* grown = static_cast<char*>(std::realloc(Storage, static_cast<std::size_t>(capacity)));
    if (grown == nullptr)
        return 1;
    Storage = grown;
    Capacity = static_cast<unsigned int>(capacity);
    return 0;
}

// Writes out the whole block and empties it. An empty buffer is a success that opens no file.
// Without an open file, only an owned buffer that has not failed may open one.
int TarvelStreamBuffer::_flushBufferOnDisk()
{
    if (UsedLength == 0)
        return 0;
    if ((FileState & cFileOpen) == 0)
    {
        // After a failed write the report is incomplete: nothing more goes
        // to disk for it until Commit, Abort or Reset starts afresh.
        if ((FileState & cFileOwned) == 0 || (FileState & cFileFailed) != 0)
            return 1;
        if (_openTemporaryFile() != 0)
            return 1;
    }
    int result = 0;
    unsigned int written = 0;
    // A short write counts as a failure, the same as an error: the rest is not tried again.
    if (QelFWrite(Descriptor, Storage, UsedLength, written) < 0 || written != UsedLength)
        result = 1;
    else
    {
        FileState |= cFileWritten;
        if ((FileState & cFileOwned) != 0)
        {
            // The temporary file is synced at Commit anyway: its pages start
            // towards the disk while the rest of the report is written.
            WrittenBytes += written;
            // Waits until a full step has gathered rather than calling at each flush. With flushes
            // of 65536 bytes, the sixteenth reaches 1048576 and starts the write-back of that
            // range.
            if (WrittenBytes - WriteBackStart >= cWriteBackStep)
            {
                QelFStartWriteBack(Descriptor, WriteBackStart, WrittenBytes - WriteBackStart);
                WriteBackStart = WrittenBytes;
            }
        }
    }
    // The buffer is emptied even when the write failed, so that text is gone. For an owned file
    // cFileFailed remembers this; for a caller's descriptor the return value is the only sign.
    UsedLength = 0;
    Storage[0] = 0;
    if (result != 0 && (FileState & cFileOwned) != 0)
    {
        _dropTemporaryFile();
        FileState |= cFileFailed;
    }
    return result;
}

// Finds space for a text of the given number of characters and returns its start in place. The
// pointer holds only until the next call that may flush or grow. The text is not counted in
// UsedLength yet; the caller does that after writing it.
int TarvelStreamBuffer::_makeRoom(unsigned long long characters, char*& place)
{
    // A UTF-8 character takes at most 4 bytes, and 4 more are kept as a margin: 10 characters ask
    // for 44 bytes. With 70 of 100 bytes used, 114 is too much and the buffer is flushed or grown,
    // although plain ASCII would have fitted.
    const unsigned long long estimate = 4 * characters + 4;
    if (UsedLength + estimate >= Capacity)
    {
        // In grow mode the text is kept in memory as long as possible, and the disk is used only
        // when the block cannot grow. Otherwise the order is reversed: flush first, and grow only
        // for a text that is too long even for an empty buffer.
        if ((Options & cGrowMode) != 0)
        {
            const int grown = _bufferReallocation(UsedLength + estimate);
            if (grown != 0)
            {
                if (Storage == nullptr)
                    return grown;
                const int flushed = _flushBufferOnDisk();
                if (flushed != 0)
                    return flushed;
            }
        }
        else
        {
            const int flushed = _flushBufferOnDisk();
            if (flushed != 0)
                return flushed;
            // UsedLength is 0 after the flush. In a block of 100 bytes, 30 characters ask for 124,
            // so the block is doubled to 200.
            if (estimate >= Capacity && _bufferReallocation(UsedLength + estimate) != 0)
                return 1;
        }
    }
    // Needed after a flush in grow mode: the buffer is empty then, but the text may still be
    // longer than the whole block that could not grow.
    if (Storage == nullptr || UsedLength + estimate >= Capacity)
        return 1;
    place = Storage + UsedLength;
    return 0;
}

// Appends a run of pieces, each either as it is or escaped in its own form. There are two ways:
// one pass when the bounds show that the run fits, otherwise one piece at a time. Both must give
// the same bytes.
int TarvelStreamBuffer::_appendPieces(TarvelStreamPieces& pieces)
{
    using namespace TarvelStreamText;
    // An escaped byte gives at most 6 bytes ("&quot;", "\u001F"), hence at
    // most 6 characters; a text as it is has no more characters than bytes.
    // When even these bounds leave every piece fitting strictly where the one
    // before it ends, appending them one by one would neither flush nor
    // grow: they are written in one pass.
    const int count = pieces.Count;
    const TarvelStreamPiece* const items = pieces.Items;
    // Bounds are cheap to compare, whereas exact counts need a walk through each text. The last
    // two terms repeat the estimate made by _makeRoom, here for the largest piece, so that this
    // shortcut is not taken where the slow way would flush or grow.
    if (UsedLength + pieces.Bound + 4 * pieces.Largest + 4 < Capacity)
    {
        char* const start = Storage + UsedLength;
        char* out = start;
        for (int i = 0; i < count; ++i)
        {
            const TarvelStreamPiece& piece = items[i];
            const std::size_t length = piece.Length;
            if (piece.Form == TarvelStreamPiece::cAsIs)
            {
                CopyBytes(out, piece.Bytes, length);
                out += length;
                continue;
            }
            out = PutText(out, piece.Bytes, length, piece.Form);
        }
        // The length is committed once for the whole run, after the last piece has been written.
        _commitText(static_cast<unsigned int>(out - start));
        return 0;
    }
    // Near the end of the buffer, or for long texts: piece by piece, each
    // judged on its exact number of characters.
    for (int i = 0; i < pieces.Count; ++i)
    {
        // An escaped piece is passed through Transform twice with the same form: first to measure
        // it, then to write it. The two passes have to agree, since room is reserved from the
        // first.
        const TarvelStreamPiece& piece = pieces.Items[i];
        TarvelTextMeasure measure;
        if (piece.Form == TarvelStreamPiece::cAsIs)
            measure.Characters = CountCharacters(piece.Bytes, piece.Length);
        else
            Transform(piece.Form, piece.Bytes, piece.Length, measure);
        // An empty piece asks for no room; otherwise the margin alone could cause a flush for
        // nothing.
        if (measure.Characters == 0)
            continue;
        char* place = nullptr;
        const int room = _reserveText(measure.Characters, place);
        // Stops at the first piece without room. The pieces before it are already committed and
        // stay in the report, so after an error the run may be there in part.
        if (room != 0)
            return room;
        char* out = place;
        // Nothing in the piece needed escaping, so its bytes are copied without going through
        // Transform again.
        if (!measure.Changed)
        {
            std::memcpy(out, piece.Bytes, piece.Length);
            out += piece.Length;
        }
        else
        {
            TarvelTextWriter writer{out};
            Transform(piece.Form, piece.Bytes, piece.Length, writer);
            out = writer.Out;
        }
        _commitText(static_cast<unsigned int>(out - place));
    }
    return 0;
}

int TarvelStreamBuffer::_appendEscaped(const QelUnicodeString& text, int form)
{
    TarvelStreamPieces pieces;
    return _appendPieces(pieces.Add(text, form));
}

// Appends the text unescaped, which is right for markup but not for values; those go through
// _appendEscaped. The byte length says how much to copy and the character count how much room to
// ask for.
int TarvelStreamBuffer::AddStringInBuffer(const QelUnicodeString& text)
{
    const std::string_view bytes = text.View();
    return _appendUTF8(bytes.data(), static_cast<unsigned int>(bytes.size()),
                       TarvelStreamText::CountCharacters(bytes.data(), bytes.size()));
}

// Finishes the report: the rest of the text is flushed and an owned file is put in place. A
// caller's descriptor is only flushed, without sync or close. Once an owned file has been finished
// or dropped, FileState is back to cFileOwned alone, so the same object can write the next report
// under the same name.
int TarvelStreamBuffer::Commit()
{
    const int flushed = _flushBufferOnDisk();
    if ((FileState & cFileOwned) == 0)
        return flushed;
    // Also catches a write that failed in the flush just above, as that sets cFileFailed too.
    if ((FileState & cFileFailed) != 0)
    {
        // The report lost part of its text: drop the rest so that a second
        // Commit cannot put a truncated file in place.
        UsedLength = 0;
        if (Storage != nullptr)
            Storage[0] = 0;
        FileState = cFileOwned;
        return 1;
    }
    if ((FileState & cFileOpen) == 0)
        return flushed;   // nothing was ever written: no file
    int result = flushed;
    if ((FileState & cFileInPlace) != 0)
    {
        // A FIFO or device has no temporary name to rename and pipes cannot be synced, so closing
        // is the last step that can report an error.
        if (QelFClose(Descriptor) < 0)
            result = 1;
        Descriptor = cNoDescriptor;
        FileState = cFileOwned;
        return result;
    }
    // The sync has to come before the rename. Otherwise a crash could leave the target name on a
    // file whose content never reached the disk, with the last good report already replaced.
    if (result == 0 && QelFSync(Descriptor) < 0)
        result = 1;
    if (result != 0)
    {
        _dropTemporaryFile();
        FileState = cFileOwned;
        return result;
    }
    const int closed = QelFClose(Descriptor);
    Descriptor = cNoDescriptor;
    FileState = cFileOwned;
    // The rename is tried only if the close succeeded. If either fails, the temporary file is
    // deleted and the earlier report under the target name stays as it was.
    if (closed < 0 || QelRenameFile(TemporaryName, TargetName) < 0)
    {
        const int cause = errno;
        QelDeleteFile(TemporaryName);
        errno = cause;
        return 1;
    }
    // The rename is durable only once the directory entry is on disk. Some
    // file systems cannot sync a directory; the report is in place anyway.
    QelUnicodeString directory, file;
    // The result of the directory sync does not change the return value.
    if (QelSplitPath(TargetName, directory, file) >= 0)
        QelSyncDirectory(directory);
    return 0;
}

// Drops the text in memory and, for an owned file, the temporary file with it. With a caller's
// descriptor, 1 tells that part of the text has already been written and cannot be recalled; 0
// tells that nothing has.
int TarvelStreamBuffer::Abort()
{
    UsedLength = 0;
    if (Storage != nullptr)
        Storage[0] = 0;
    if ((FileState & cFileOwned) != 0)
    {
        _dropTemporaryFile();
        FileState = cFileOwned;
        return 0;
    }
    return (FileState & cFileWritten) != 0 ? 1 : 0;
}

// Writes a block of bytes with the same temporary file and rename as a report. Each early return
// leaves the clean-up to the destructor of file. With length 0 the bytes pointer is not read.
int TarvelStreamBuffer::SaveBytesAsFile(const QelUnicodeString& fileName, const char* bytes, unsigned long long length)
{
    if (fileName.IsNull())
    {
        errno = EINVAL;
        return 1;
    }
    TarvelStreamBuffer file(fileName, 0, cReportBufferSize);
    if (file.Storage == nullptr)
    {
        errno = ENOMEM;
        return 1;
    }
    // No bytes is an empty file, put in place as any other: Commit makes no
    // file for a buffer that never held anything.
    if (length == 0 && file._openTemporaryFile() != 0)
        return 1;
    while (length > 0)
    {
        // Never 0, because a full buffer is flushed at the end of each round. The bytes are copied
        // directly, without the margin of _makeRoom, so the block may be filled to its last byte.
        const unsigned int room = file.Capacity - file.UsedLength;
        const unsigned int piece = length < room ? static_cast<unsigned int>(length) : room;
        std::memcpy(file.Storage + file.UsedLength, bytes, piece);
        file.UsedLength += piece;
        bytes += piece;
        length -= piece;
        if (file.UsedLength == file.Capacity && file._flushBufferOnDisk() != 0)
            return 1;
    }
    return file.Commit();
}

// Cleans up beside the file that fileName resolves to. A target written in place is left out,
// since no temporary file is made for it. The errno of the caller is kept.
void TarvelStreamBuffer::RemoveLeftoverFiles(const QelUnicodeString& fileName)
{
    QelUnicodeString target;
    int inPlace = 0;
    const int cause = errno;
    if (TarvelStreamFile::ResolveSaveTarget(fileName, target, inPlace) == 0 && !inPlace)
        TarvelStreamFile::RemoveLeftoverFiles(target);
    errno = cause;
}

// After a failed write the temporary file has already been closed and deleted, so clearing the
// flag lets the next flush open a new one.
int TarvelStreamBuffer::Reset()
{
    UsedLength = 0;
    if (Storage != nullptr)
        Storage[0] = 0;
    // What follows is a new report: a write failure of the last one does
    // not bar it from the disk.
    FileState &= ~cFileFailed;
    return 0;
}

// Hands out the block itself, not a copy. The pointer is good only until the buffer next grows or
// is destroyed, and its content changes with the next append or flush; it is null when the
// allocation in the constructor failed.
int TarvelStreamBuffer::AccessToUTF8Buffer(const char*& bytes, unsigned int& length) const
{
    bytes = Storage;
    length = UsedLength;
    return 0;
}

int TarvelStreamBuffer::GetBufferOptions() const
{
    return Options;
}

// Returns the text held in memory, plain or compressed and then base64 coded, and leaves the
// buffer as it is. Text already flushed to disk is not included. An empty buffer gives an empty
// text in both encodings.
int TarvelStreamBuffer::GetEncodedStream(int encoding, QelUnicodeString& text)
{
    if (encoding != cPlainEncoding && encoding != cCompressedBase64)
    {
        text = QelUnicodeString();
        return 1;
    }
    if (UsedLength == 0)
    {
        text = QelUnicodeString();
        return 0;
    }
    if (encoding == cPlainEncoding)
        return text.BuildFromUTF8(Storage, static_cast<int>(UsedLength));

    // Holds the room offered at first and, after the compression, the length really used; only
    // that many bytes are encoded.
    unsigned long targetLength = QelSysCompressBound(UsedLength);
    unsigned char* target = AllocateArray(targetLength);
    if (target == nullptr)
        return 1;
    int result = 1;
    if (QelSysCompressEx(reinterpret_cast<const unsigned char*>(Storage), UsedLength, _nCompressionLevel, target,
                         targetLength) >= 0 &&
        targetLength <= UINT_MAX)
    {
        char* base64 = nullptr;
        unsigned int base64Length = 0;
        // base64Length counts the closing zero byte, hence the - 1 here and in the call that
        // builds the text.
        if (EncodeToBase64(reinterpret_cast<const char*>(target), static_cast<unsigned int>(targetLength), base64,
                           base64Length) == 0 &&
            base64 != nullptr && base64Length - 1 <= static_cast<unsigned int>(INT_MAX))
            result = text.BuildFromUTF8(base64, static_cast<int>(base64Length - 1));
        delete[] base64;
    }
    delete[] target;
    return result;
}

// Reverses GetEncodedStream in place: base64 first, then decompression. Plain text is already in
// its final form, and an unknown encoding is refused with the text unchanged.
int TarvelStreamBuffer::DecodeStream(int encoding, QelUnicodeString& text)
{
    if (encoding == cPlainEncoding)
        return 0;
    if (encoding != cCompressedBase64)
        return 1;
    const int characters = text.GetLengthInChar();
    char* bytes = nullptr;
    unsigned int bytesLength = 0;
    const int decoded = DecodeFromBase64(text.CastToCharPtr(), static_cast<unsigned int>(characters < 0 ? 0 : characters),
                                         bytes, bytesLength);
    if (decoded != 0)
        return decoded;
    // The decoder adds a zero byte to its count, so a length of 1 means that there is nothing to
    // decompress.
    if (bytes == nullptr || bytesLength <= 1)
    {
        delete[] bytes;
        return 0;
    }
    unsigned char* output = nullptr;
    unsigned long outputLength = 0;
    int result = 1;
    if (QelSysUncompressEx(reinterpret_cast<const unsigned char*>(bytes), bytesLength - 1, output, outputLength) >= 0 &&
        output != nullptr && outputLength <= static_cast<unsigned long>(INT_MAX))
        result = text.BuildFromUTF8(reinterpret_cast<const char*>(output), static_cast<int>(outputLength));
    delete[] output;
    delete[] bytes;
    return result;
}

// Turns each 3 bytes into 4 characters and pads the last group with '='. The caller frees the
// array with delete[]. Empty input succeeds with a null array, so callers test the pointer as well
// as the result.
int TarvelStreamBuffer::EncodeToBase64(const char* const bytes, unsigned int length, char*& text, unsigned int& textLength)
{
    text = nullptr;
    textLength = 0;
    if (length == 0)
        return 0;
    const unsigned long long groups = length / 3;
    // The closing zero byte is included. 6 bytes give 4 * 2 + 1 = 9, and 5 bytes give 4 * 1 + 5 =
    // 9, which is two groups of four and the zero in both cases.
    const unsigned long long size = length % 3 == 0 ? 4 * groups + 1 : 4 * groups + 5;
    char* out = reinterpret_cast<char*>(AllocateArray(size));
    if (out == nullptr)
        return cBase64NoMemory;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
    char* p = out;
    unsigned int i = 0;
    for (; length - i >= 3; i += 3)
    {
        // The bytes 4D 61 6E join to 0x4D616E, which splits into 19, 22, 5 and 46 and is written
        // as "TWFu".
        const unsigned int v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        p[0] = cBase64Alphabet[v >> 18];
        p[1] = cBase64Alphabet[(v >> 12) & 63];
        p[2] = cBase64Alphabet[(v >> 6) & 63];
        p[3] = cBase64Alphabet[v & 63];
        p += 4;
    }
    if (length - i == 1)
    {
        const unsigned int v = in[i] << 16;
        p[0] = cBase64Alphabet[v >> 18];
        p[1] = cBase64Alphabet[(v >> 12) & 63];
        p[2] = '=';
        p[3] = '=';
        p += 4;
    }
    else if (length - i == 2)
    {
        const unsigned int v = (in[i] << 16) | (in[i + 1] << 8);
        p[0] = cBase64Alphabet[v >> 18];
        p[1] = cBase64Alphabet[(v >> 12) & 63];
        p[2] = cBase64Alphabet[(v >> 6) & 63];
        p[3] = '=';
        p += 4;
    }
    *p = 0;
    text = out;
    textLength = static_cast<unsigned int>(size);
    return 0;
}

// Turns each 4 characters into 3 bytes; one to three characters left over at the end are ignored.
// Characters outside the alphabet are not refused but read as 0, so a result of 0 does not prove
// that the input was well formed. The caller frees the array with delete[].
int TarvelStreamBuffer::DecodeFromBase64(const char* const text, unsigned int length, char*& bytes, unsigned int& bytesLength)
{
    bytes = nullptr;
    bytesLength = 0;
    if (length == 0)
        return 0;
    const unsigned int groups = length / 4;
    // One byte more than the groups can give: it stays zero and ends the data, and bytesLength
    // counts it.
    const unsigned long long size = 3ull * groups + 1;
    unsigned char* out = AllocateArray(size);
    if (out == nullptr)
        return cBase64NoMemory;
    std::memset(out, 0, static_cast<std::size_t>(size));
    unsigned int resultLength = static_cast<unsigned int>(size);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* values = cBase64Values.Value;
    for (unsigned int g = 0; g < groups; ++g)
    {
        const unsigned char* q = in + 4 * g;
        const unsigned int v = (values[q[0]] << 18) | (values[q[1]] << 12) | (values[q[2]] << 6) | values[q[3]];
        unsigned char* o = out + 3 * g;
        o[0] = static_cast<unsigned char>(v >> 16);
        // Padding has a meaning only in the last group. "TQ==" gives one byte, so the length falls
        // from 4 to 2, the closing zero included; "TWE=" gives two bytes and a length of 3.
        if (g + 1 == groups && q[2] == '=')
        {
            resultLength -= 2;
            continue;
        }
        o[1] = static_cast<unsigned char>(v >> 8);
        if (g + 1 == groups && q[3] == '=')
        {
            resultLength -= 1;
            continue;
        }
        o[2] = static_cast<unsigned char>(v);
    }
    bytes = reinterpret_cast<char*>(out);
    bytesLength = resultLength;
    return 0;
}

// The plain buffer has no format of its own: from here on, the node and attribute methods accept
// the call, write nothing and return 0.
int TarvelStreamBuffer::AddHeader() { return 0; }
int TarvelStreamBuffer::AddEpilog() { return 0; }
int TarvelStreamBuffer::AddOneComment(const QelUnicodeString&) { return 0; }
int TarvelStreamBuffer::AddXslReference(const QelUnicodeString&, int) { return 0; }
int TarvelStreamBuffer::OpenNode(const QelUnicodeString&) { return 0; }
int TarvelStreamBuffer::StartChildren() { return 0; }
int TarvelStreamBuffer::CloseChildren() { return 0; }
int TarvelStreamBuffer::CloseNode() { return 0; }
int TarvelStreamBuffer::CloseNode(const QelUnicodeString&) { return 0; }
int TarvelStreamBuffer::AddAttribute(const QelUnicodeString&, unsigned char) { return 0; }
int TarvelStreamBuffer::AddAttribute(const QelUnicodeString&, int) { return 0; }
int TarvelStreamBuffer::AddAttribute(const QelUnicodeString&, double) { return 0; }
int TarvelStreamBuffer::AddAttribute(const QelUnicodeString&, const QelString&) { return 0; }
int TarvelStreamBuffer::AddAttribute(const QelUnicodeString&, const QelUnicodeString&) { return 0; }
// The methods for multiple values return something other than 0, so a caller that looks at the
// result can tell that no value was written.
int TarvelStreamBuffer::StartMultiValue(const QelUnicodeString&) { return -1; }
int TarvelStreamBuffer::CloseMultiValue(const QelUnicodeString&) { return 1; }
int TarvelStreamBuffer::AddOneValue(unsigned char) { return 1; }
int TarvelStreamBuffer::AddOneValue(int) { return 1; }
int TarvelStreamBuffer::AddOneValue(double) { return 1; }
int TarvelStreamBuffer::AddOneValue(const QelString&) { return 1; }
int TarvelStreamBuffer::AddOneValue(const QelUnicodeString&) { return 1; }
int TarvelStreamBuffer::AddOneNullValue() { return 1; }

// Finds the writer's class once and keeps the answer; a negative ExactWriter means not looked up
// yet. The comparison is exact, so a class derived from one of the two writers gives 0. It must
// not be called from a constructor of this class, where typeid would still name the base and that
// answer would be kept.
int TarvelStreamBuffer::_exactWriter()
{
    if (ExactWriter < 0)
    {
        const std::type_info& type = typeid(*this);
        ExactWriter = type == typeid(TarvelXMLStream) ? 1 : type == typeid(TarvelJsonStream) ? 2 : 0;
    }
    return ExactWriter;
}

// Adds an attribute from raw bytes. The two known writers take the bytes directly, which spares
// building a string; any other class gets a QelUnicodeString through AddAttribute, so what it does
// there also applies here.
int TarvelStreamBuffer::AddUTF8Attribute(const QelUnicodeString& name, const char* bytes, unsigned int length)
{
    switch (_exactWriter())
    {
    case 1:
        return static_cast<TarvelXMLStream*>(this)->_addAttribute(name, bytes, length, TarvelStreamText::cXmlValueForm);
    case 2:
        return static_cast<TarvelJsonStream*>(this)->_addStringMember(name, bytes, length);
    default:
    {
        QelUnicodeString text;
        text.BuildFromUTF8(bytes, static_cast<int>(length));
        return AddAttribute(name, text);
    }
    }
}
