#ifndef TARVEL_STREAM_BUFFER_H
#define TARVEL_STREAM_BUFFER_H

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelExport.h>

#include <cstring>

class QelString;
class TarvelStreamPieces;

/// Collects the text of a report as UTF-8 bytes in one growable memory buffer
/// and moves it to a file, and declares the event vocabulary that the XML and
/// JSON writers implement (the base bodies write nothing). A buffer and its
/// writer are used by one thread at a time; the static encoders keep no state.
///
/// A buffer built on a file name never writes that file directly: it writes a
/// temporary file beside it and puts it in place at Commit, so that a save
/// that fails half way leaves any earlier report of that name untouched.
/// Symbolic links are followed to the file they name; a FIFO or a device is
/// written as it is (a FIFO that no process reads is refused, the save not
/// waiting for one); a directory, a loop of links and an existing file that
/// the process may not write are refused before anything is written. When a
/// save fails on a system call (the target refused, a write, the sync, the
/// rename), errno is left with that call's error, for the caller to say why.
class TARVEL_EXPORT TarvelStreamBuffer
{
public:
    /// Bits of the options word given to the constructors.
    enum TarvelBufferOption
    {
        cReportOption = 1,    ///< set on every writer built for a report; no effect of its own
        cGrowMode = 2,        ///< grow the storage instead of flushing it to the file
        cEncodingBlock = 4,   ///< the buffer collects an encoded block (no nested block in it)
        cLineBreaks = 8       ///< the JSON writer ends containers with a line break
    };

    /// Encoding codes of GetEncodedStream and DecodeStream.
    enum TarvelEncoding
    {
        cPlainEncoding = 0,       ///< the UTF-8 text unchanged
        cCompressedBase64 = 1     ///< compressed at level 3, then base64 (RFC 4648, no line breaks)
    };

    /// Buffer size of the writers built for report files and encoded blocks.
    static constexpr int cReportBufferSize = 65512;

    /// Keeps fileName; the file is created on the first flush that has bytes.
    /// A failed allocation of bufferSize bytes leaves a capacity of 0, and
    /// every non-empty text is then refused with 1.
    TarvelStreamBuffer(const QelUnicodeString& fileName, int options, int bufferSize);
    /// Writes to a descriptor of QelFOpen that the caller opened and keeps
    /// open: the buffer never closes it.
    TarvelStreamBuffer(unsigned int descriptor, int options, int bufferSize);
    /// Frees the storage and does not flush. An owned file that was not
    /// committed is removed (its temporary file; the named file is untouched).
    virtual ~TarvelStreamBuffer();

    TarvelStreamBuffer(const TarvelStreamBuffer&) = delete;
    TarvelStreamBuffer& operator=(const TarvelStreamBuffer&) = delete;

    /// Appends text as UTF-8. Room is judged on an estimate of 4 bytes per
    /// character plus 4 that must fit strictly. 0 when appended (or empty);
    /// 1 when refused: no storage, the file cannot be opened or written, or
    /// the storage cannot grow.
    int AddStringInBuffer(const QelUnicodeString& text);
    /// Flushes what is held; an owned file is synced, closed and renamed over
    /// the file name. 0 on success (also when nothing was ever held: no file
    /// is created); 1 when a step failed, the named file being left as it was.
    int Commit();
    /// Drops what is held. An owned file's temporary file is removed and 0
    /// returned; on a caller's descriptor 1 when bytes were already written
    /// to it (they cannot be taken back), else 0.
    int Abort();
    /// Drops what is held; the file is not touched. Returns 0.
    int Reset();
    /// Saves length bytes, as they are, to the file fileName the way a buffer
    /// built on that name saves a report (see the class). length 0 makes an
    /// empty file. 0 when the file is in place; 1 otherwise, fileName being
    /// left as it was and errno telling why.
    static int SaveBytesAsFile(const QelUnicodeString& fileName, const char* bytes, unsigned long long length);
    /// Removes the temporary files that saves of fileName by processes that
    /// were killed left beside it (those of live processes stay). Every save
    /// does this for its own file name before it writes.
    static void RemoveLeftoverFiles(const QelUnicodeString& fileName);
    /// The held bytes (followed by a zero byte) and their count; returns 0.
    /// The bytes stay the buffer's and are valid until its next change.
    int AccessToUTF8Buffer(const char*& bytes, unsigned int& length) const;
    /// The options word given to the constructor.
    int GetBufferOptions() const;
    /// The held text in the given encoding; the buffer is not changed.
    /// 0 on success (an empty buffer gives an empty text); 1 on failure or
    /// for an unsupported code (the text is then emptied for that code).
    int GetEncodedStream(int encoding, QelUnicodeString& text);
    /// Replaces an encoded text by the report text it encodes. 0 on success
    /// or when there is nothing to decode; 1 on failure or for an unsupported
    /// code, text unchanged.
    static int DecodeStream(int encoding, QelUnicodeString& text);
    /// Base64 text of length bytes, with a terminating zero byte counted in
    /// textLength. The array is the caller's to free with delete[]. 0 on
    /// success (length 0 gives a null text); 36 when it cannot be allocated.
    static int EncodeToBase64(const char* const bytes, unsigned int length, char*& text, unsigned int& textLength);
    /// Bytes encoded by length base64 characters, plus a zero byte counted in
    /// bytesLength. Characters outside the alphabet count as 0 and text past
    /// the last group of four is ignored. The array is the caller's to free
    /// with delete[]. 0 on success; 36 when it cannot be allocated.
    static int DecodeFromBase64(const char* const text, unsigned int length, char*& bytes, unsigned int& bytesLength);

    ///@{
    /// The writer vocabulary. Every operation answers 0 when all of its text
    /// was appended, otherwise the result of the first refused append; the
    /// bodies here write nothing (see each writer for its text).
    virtual int AddHeader();
    virtual int AddEpilog();
    virtual int AddOneComment(const QelUnicodeString& text);
    virtual int AddXslReference(const QelUnicodeString& styleSheet, int asFileUrl);
    virtual int OpenNode(const QelUnicodeString& elementName);
    virtual int StartChildren();
    virtual int CloseChildren();
    virtual int CloseNode();
    virtual int CloseNode(const QelUnicodeString& elementName);
    virtual int AddAttribute(const QelUnicodeString& name, unsigned char value);
    virtual int AddAttribute(const QelUnicodeString& name, int value);
    virtual int AddAttribute(const QelUnicodeString& name, double value);
    virtual int AddAttribute(const QelUnicodeString& name, const QelString& value);
    virtual int AddAttribute(const QelUnicodeString& name, const QelUnicodeString& value);
    ///@}
    ///@{
    /// The list form of values. Here StartMultiValue answers -1 (callers
    /// then write one child element per value) and the others answer 1.
    virtual int StartMultiValue(const QelUnicodeString& name);
    virtual int CloseMultiValue(const QelUnicodeString& name);
    virtual int AddOneValue(unsigned char value);
    virtual int AddOneValue(int value);
    virtual int AddOneValue(double value);
    virtual int AddOneValue(const QelString& value);
    virtual int AddOneValue(const QelUnicodeString& value);
    ///@}
    /// An empty position of the open list (null in JSON); 1 here.
    virtual int AddOneNullValue();

    /// Writes what AddAttribute(name, text) writes, text being length bytes
    /// of valid UTF-8 (such as a formatted number), without building the
    /// text when the writer is exactly one of the library's XML or JSON
    /// writers. Any other writer, a class derived from those included, is
    /// given the text through the virtual AddAttribute, so that its own
    /// operation is called.
    int AddUTF8Attribute(const QelUnicodeString& name, const char* bytes, unsigned int length);

    /// 1 when the writer keeps a node's own values as members of the node
    /// (JSON): the walk then writes them before the children, where the
    /// writer can still take members; 0 when they are child elements (XML).
    int HasValueMembers() const { return ValueMembers; }

    ///@{
    /// Lexical constants of the two writers (their texts are part of the
    /// report format). LF is U+000A, CR U+000D, TAB U+0009.
    static const QelUnicodeString cXmlUtf8Header;          ///< XML declaration, then LF
    static const QelUnicodeString cStartXmlDirective;      ///< "<?"
    static const QelUnicodeString cEndXmlDirective;        ///< "?>" then LF
    static const QelUnicodeString cXslFileHeader;          ///< "xml-stylesheet type=\"text/xsl\" href=\""
    static const QelUnicodeString cStartXmlComment;        ///< "<!-- "
    static const QelUnicodeString cEndXmlComment;          ///< " -->" then LF
    static const QelUnicodeString cLessThan;               ///< "<"
    static const QelUnicodeString cGreaterThan;            ///< ">"
    static const QelUnicodeString cEndXMLNode;             ///< ">" then LF
    static const QelUnicodeString cEndSimpleXmlNode;       ///< "/>" then LF
    static const QelUnicodeString cStartEndXmlNode;        ///< "</"
    static const QelUnicodeString cBlank;                  ///< " "
    static const QelUnicodeString cStartAttrValue;         ///< "=\""
    static const QelUnicodeString cEndAttrValue;           ///< "\""
    static const QelUnicodeString cAmpersand;              ///< "&"
    static const QelUnicodeString cApostrophe;             ///< "'"
    static const QelUnicodeString cDoubleQuote;            ///< "\""
    static const QelUnicodeString cCarriageReturn;         ///< CR
    static const QelUnicodeString cNewLine;                ///< LF
    static const QelUnicodeString cTab;                    ///< TAB
    static const QelUnicodeString cReplaceAmpersand;       ///< "&amp;"
    static const QelUnicodeString cReplaceLessThan;        ///< "&lt;"
    static const QelUnicodeString cReplaceGreaterThan;     ///< "&gt;"
    static const QelUnicodeString cReplaceCarriageReturn;  ///< "&#xD;"
    static const QelUnicodeString cReplaceNewLine;         ///< "&#xA;"
    static const QelUnicodeString cReplaceTab;             ///< "&#x9;"
    static const QelUnicodeString cReplaceDoubleQuote;     ///< "&quot;"
    static const QelUnicodeString cReplaceApostrophe;      ///< "&apos;"
    static const QelUnicodeString usXmlTrueTag;            ///< "T"
    static const QelUnicodeString usXmlFalseTag;           ///< "F"
    static const QelUnicodeString usJsonBeginObject;       ///< "{"
    static const QelUnicodeString usJsonEndObject;         ///< "}"
    static const QelUnicodeString usJsonBeginArray;        ///< "["
    static const QelUnicodeString usJsonEndArray;          ///< "]"
    static const QelUnicodeString usJsonNameSeparator;     ///< ":"
    static const QelUnicodeString usJsonValueSeparator;    ///< ","
    static const QelUnicodeString usJsonStringDelimiter;   ///< "\""
    static const QelUnicodeString usQuotationMark;         ///< "\""
    static const QelUnicodeString usJsonTrueTag;           ///< "true"
    static const QelUnicodeString usJsonFalseTag;          ///< "false"
    static const QelUnicodeString usClassName;             ///< "class": member naming a JSON object's element
    static const QelUnicodeString usChildListName;         ///< "children": member holding the child objects
    static const QelUnicodeString usReverseSolidus;        ///< "\\"
    static const QelUnicodeString usSolidus;               ///< "/"
    static const QelUnicodeString usBackspace;             ///< U+0008
    static const QelUnicodeString usFormFeed;              ///< U+000C
    static const QelUnicodeString usLineFeed;              ///< LF
    static const QelUnicodeString usCarriageReturn;        ///< CR, also the JSON line break
    static const QelUnicodeString usTab;                   ///< TAB
    static const QelUnicodeString usEscapeReverseSolidus;  ///< "\\\\"
    static const QelUnicodeString usEscapeQuotationMark;   ///< "\\\""
    static const QelUnicodeString usEscapeSolidus;         ///< "\\/"
    static const QelUnicodeString usEscapeBackspace;       ///< "\\b"
    static const QelUnicodeString usEscapeFormFeed;        ///< "\\f"
    static const QelUnicodeString usEscapeLineFeed;        ///< "\\n"
    static const QelUnicodeString usEscapeCarriageReturn;  ///< "\\r"
    static const QelUnicodeString usEscapeTab;             ///< "\\t"
    static const QelUnicodeString usJsonBeginComment;      ///< "/*" (no writer uses it)
    static const QelUnicodeString usJsonEndComment;        ///< "*/" (no writer uses it)
    static const QelUnicodeString usCopyRight;             ///< the notice after the XML declaration
    ///@}

protected:
    /// Makes room for a text of the given number of characters under the
    /// append rule (estimate 4 x characters + 4, strict fit, flushing or
    /// growing as the options say). 0 with place set where at most
    /// 4 x characters bytes may be written; otherwise the refusal result.
    /// characters must not be 0.
    int _reserveText(unsigned long long characters, char*& place)
    {
        if (UsedLength + 4 * characters + 4 < Capacity)
        {
            place = Storage + UsedLength;
            return 0;
        }
        return _makeRoom(characters, place);
    }
    /// The place at the end of the held text when pieces of text whose most
    /// bytes add up to bound, the most of one piece being largest, can all
    /// be written there in one pass (as _appendPieces judges: none of them
    /// would flush or grow the storage); else null, and the caller appends
    /// its pieces with _appendPieces. What is written is recorded with
    /// _commitText.
    char* _placeFor(unsigned long long bound, unsigned long long largest)
    {
        return UsedLength + bound + 4 * largest + 4 < Capacity ? Storage + UsedLength : nullptr;
    }
    /// Records byteLength bytes written at the place of _reserveText and
    /// puts the zero byte after them.
    void _commitText(unsigned int byteLength)
    {
        UsedLength += byteLength;
        Storage[UsedLength] = 0;
    }
    /// Appends byteLength bytes of valid UTF-8 holding characters characters.
    /// Inline: the writers append several short pieces per call.
    int _appendUTF8(const char* bytes, unsigned int byteLength, unsigned long long characters)
    {
        if (characters == 0)
            return 0;
        char* place = nullptr;
        const int room = _reserveText(characters, place);
        if (room != 0)
            return room;
        std::memcpy(place, bytes, byteLength);
        _commitText(byteLength);
        return byteLength == 0 ? 1 : 0;
    }
    /// Appends ASCII text of length bytes (as many characters).
    int _appendAscii(const char* text, unsigned int length) { return _appendUTF8(text, length, length); }
    /// Appends the pieces of one writer call in order, each under the append
    /// rule, and stops at the first refused piece with its result. When all
    /// of them fit without a flush they are written in one step.
    int _appendPieces(TarvelStreamPieces& pieces);
    /// Appends text escaped in one of the writers' forms (the private
    /// TarvelStreamText forms: XML value, XML name, XML comment, JSON string),
    /// under the append rule applied to the escaped text.
    int _appendEscaped(const QelUnicodeString& text, int form);
    /// The scratch text for formatted numbers and escaped texts.
    QelUnicodeString& _workText() { return WorkText; }
    /// Called by a writer whose node values are members (see HasValueMembers).
    void _setValueMembers() { ValueMembers = 1; }
    /// Which of the library's writers this writer is exactly: 1 XML, 2 JSON,
    /// 0 any other class (a class derived from them included).
    int _exactWriter();

private:
    /// Bits of the file state.
    enum TarvelFileState
    {
        cFileOpen = 1,      ///< the descriptor is valid
        cFileOwned = 2,     ///< opened from the name: closed, renamed or removed by the buffer
        cFileWritten = 4,   ///< a flush has written bytes to the file
        cFileFailed = 8,    ///< a write to the owned file failed: its temporary file is gone
        cFileInPlace = 16   ///< the owned file is written as it is (a FIFO, a device): no temporary file
    };

    ///@{
    /// The steps behind _reserveText: flushing the storage to the file
    /// (opening its temporary file first) or growing it.
    int _makeRoom(unsigned long long characters, char*& place);
    int _bufferReallocation(unsigned long long needed);
    int _flushBufferOnDisk();
    int _openTemporaryFile();
    void _dropTemporaryFile();
    ///@}

    QelUnicodeString FileName;
    QelUnicodeString WorkText;
    unsigned int Descriptor;
    int FileState;
    int Options;
    unsigned int UsedLength;
    unsigned int Capacity;
    char* Storage;
    ///@{
    /// The file written until Commit puts it in place of TargetName, the file
    /// that FileName names once symbolic links are followed.
    QelUnicodeString TemporaryName;
    QelUnicodeString TargetName;
    ///@}
    ///@{
    /// Bytes written to the temporary file, and how many of them the disk
    /// has been asked to take already (so that Commit's sync has little
    /// left to wait for).
    unsigned long long WrittenBytes = 0;
    unsigned long long WriteBackStart = 0;
    ///@}
    /// See HasValueMembers.
    int ValueMembers = 0;
    /// Which of the library's writers this writer is exactly (the dynamic
    /// type, which does not change once the writer is built): 1 XML,
    /// 2 JSON, 0 any other; -1 until first asked.
    int ExactWriter = -1;
    // The walk that is putting a tree to this writer, if any (a walk of the
    // node tree runs as a loop over its own stack, see TarvelBasicNode).
    friend class TarvelBasicNode;
    void* ActiveWalk = nullptr;
    // The vocabulary's direct writes of its constant attribute names.
    friend struct TarvelTaggedWrite;
};

#endif
