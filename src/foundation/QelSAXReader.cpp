#include <TarvelModel/QelSAXReader.h>

#include <TarvelModel/QelFile.h>
#include <TarvelModel/QelISAXAttributes.h>
#include <TarvelModel/QelISAXContentHandler.h>
#include <TarvelModel/QelISAXErrorHandler.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/QelSAXInputSource.h>

#include "QelSAXOpenFile.h"

#include <expat.h>

#include <cstring>
#include <deque>
#include <string>
#include <type_traits>

static_assert(std::is_same<XML_Char, char>::value, "the reader hands UTF-8 text: expat must be built for char");

namespace
{
// Separates namespace URI, local name and prefix in the names expat reports.
// A line feed cannot occur in an XML name.
constexpr char cNamespaceSeparator = '\n';

// The largest single read: doubling stops here.
constexpr unsigned int cLargestChunk = 256u * 1024u * 1024u;

// The parts of a name reported by expat with namespace processing and
// triplets: "local", or "uri\nlocal", or "uri\nlocal\nprefix".
struct NameParts
{
    const char* Uri;
    const char* Local;
    const char* QName;
};

// The first namespace separator in name, or null. Names are short: a plain
// loop beats a library call.
inline const char* FindSeparator(const char* name)
{
    for (const char* p = name; *p; ++p)
        if (*p == cNamespaceSeparator)
            return p;
    return nullptr;
}

// Expat puts a namespace into a name only when one is declared in the
// document, or for the predefined prefix "xml", whose namespace URI begins
// with this letter. Until a declaration is seen, the other names need no
// scan.
constexpr char cPredefinedUriStart = 'h';

inline bool MayHaveNamespace(const char* name, bool declarations)
{
    return declarations || name[0] == cPredefinedUriStart;
}

// Splits names into zero-ended parts. The common case, a name without
// namespace, costs no copy: every part points into expat's own text.
class NameSplitter
{
public:
    NameParts Split(const char* name, std::string& uri, std::string& local, std::string& qName,
                    bool declarations)
    {
        if (!MayHaveNamespace(name, declarations))
            return NameParts{"", name, name};
        const char* first = FindSeparator(name);
        if (!first)
            return NameParts{"", name, name};
        uri.assign(name, first - name);
        const char* localStart = first + 1;
        const char* second = FindSeparator(localStart);
        if (!second)
        {
            local.assign(localStart);
            return NameParts{uri.c_str(), local.c_str(), local.c_str()};
        }
        local.assign(localStart, second - localStart);
        qName.assign(second + 1);
        qName += ':';
        qName += local;
        return NameParts{uri.c_str(), local.c_str(), qName.c_str()};
    }
};

// The attribute list of one start tag, over expat's array of name/value
// pairs. Parts of namespaced names are split on first request.
class ExpatAttributes : public QelISAXAttributes
{
public:
    // Whether the document declared a namespace so far (the parse's flag).
    void Watch(const bool* declarations)
    {
        _declarations = declarations;
    }
    void Reset(const XML_Char** pairs)
    {
        _pairs = pairs;
        _count = 0;
        while (pairs && pairs[2 * _count])
            ++_count;
        _split = -1;
        _held.clear();
    }
    int GetLength() const override
    {
        return _count;
    }
    const char* GetLocalName(int index) const override
    {
        return _parts(index) ? _current.Local : nullptr;
    }
    const char* GetQName(int index) const override
    {
        return _parts(index) ? _current.QName : nullptr;
    }
    const char* GetURI(int index) const override
    {
        return _parts(index) ? _current.Uri : nullptr;
    }
    const char* GetValue(int index) const override
    {
        if (index < 0 || index >= _count)
            return nullptr;
        return _pairs[2 * index + 1];
    }

private:
    bool _parts(int index) const
    {
        if (index < 0 || index >= _count)
            return false;
        if (index != _split)
        {
            const char* name = _pairs[2 * index];
            const bool declarations = !_declarations || *_declarations;
            if (MayHaveNamespace(name, declarations) && FindSeparator(name))
                _current = _heldParts(index, name);
            else
            {
                _current.Uri = "";
                _current.Local = name;
                _current.QName = name;
            }
            _split = index;
        }
        return true;
    }

    // The parts of a namespaced name are texts of their own, kept for each
    // attribute until the next element, so that the parts of one attribute
    // stay valid while those of another are asked for.
    NameParts _heldParts(int index, const char* name) const
    {
        for (const HeldParts& held : _held)
            if (held.Index == index)
                return held.Parts;
        _held.emplace_back();
        HeldParts& held = _held.back();
        held.Index = index;
        held.Parts = NameSplitter().Split(name, held.Uri, held.Local, held.QName, true);
        return held.Parts;
    }

    struct HeldParts
    {
        int Index = -1;
        NameParts Parts{"", "", ""};
        std::string Uri, Local, QName;
    };

    const XML_Char** _pairs = nullptr;
    const bool* _declarations = nullptr;
    int _count = 0;
    mutable int _split = -1;
    mutable NameParts _current{"", "", ""};
    // A deque keeps its elements in place as it grows.
    mutable std::deque<HeldParts> _held;
};

// State of one parse, reached from expat's callbacks through the user data.
struct ParseContext
{
    XML_Parser Parser;
    QelISAXContentHandler* Content;
    ExpatAttributes Attributes;
    std::string ElementUri, ElementLocal, ElementQName;
    int Stopped;        // a callback answered a negative result
    int Progress;       // a callback ran since the last chunk was given
    bool Declarations;  // a namespace declaration was seen

    void Answer(int result)
    {
        Progress = 1;
        if (result < 0 && !Stopped)
        {
            Stopped = 1;
            XML_StopParser(Parser, XML_FALSE);
        }
    }
};

void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    ParseContext* context = static_cast<ParseContext*>(data);
    NameParts parts = NameSplitter().Split(name, context->ElementUri, context->ElementLocal, context->ElementQName,
                                           context->Declarations);
    context->Attributes.Reset(attributes);
    context->Answer(context->Content->StartElement(parts.Uri, parts.Local, parts.QName, context->Attributes));
}

void XMLCALL OnEndElement(void* data, const XML_Char* name)
{
    ParseContext* context = static_cast<ParseContext*>(data);
    NameParts parts = NameSplitter().Split(name, context->ElementUri, context->ElementLocal, context->ElementQName,
                                           context->Declarations);
    context->Answer(context->Content->EndElement(parts.Uri, parts.Local, parts.QName));
}

void XMLCALL OnCharacters(void* data, const XML_Char* text, int length)
{
    ParseContext* context = static_cast<ParseContext*>(data);
    context->Answer(context->Content->Characters(text, length));
}

void XMLCALL OnProcessingInstruction(void* data, const XML_Char* target, const XML_Char* text)
{
    ParseContext* context = static_cast<ParseContext*>(data);
    context->Answer(context->Content->ProcessingInstruction(target, text ? text : ""));
}

void XMLCALL OnStartNamespace(void* data, const XML_Char* prefix, const XML_Char* uri)
{
    ParseContext* context = static_cast<ParseContext*>(data);
    context->Declarations = true;
    context->Answer(context->Content->StartPrefixMapping(prefix ? prefix : "", uri ? uri : ""));
}

void XMLCALL OnEndNamespace(void* data, const XML_Char* prefix)
{
    ParseContext* context = static_cast<ParseContext*>(data);
    context->Answer(context->Content->EndPrefixMapping(prefix ? prefix : ""));
}

void XMLCALL OnSkippedEntity(void* data, const XML_Char* name, int)
{
    ParseContext* context = static_cast<ParseContext*>(data);
    context->Answer(context->Content->SkippedEntity(name));
}

// A reference to an external entity is never followed: the entity is left
// out, no callback hears of it, and the parse goes on.
int XMLCALL OnExternalEntity(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char*,
                             const XML_Char*)
{
    (void)parser;
    return XML_STATUS_OK;
}

XML_Parser CreateParser(ParseContext& context)
{
    XML_Parser parser = XML_ParserCreateNS(nullptr, cNamespaceSeparator);
    if (!parser)
        return nullptr;
    context.Parser = parser;
    context.Attributes.Watch(&context.Declarations);
    XML_SetUserData(parser, &context);
    XML_SetReturnNSTriplet(parser, 1);
    // No parameter entity, hence no external DTD subset, is ever read.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(parser, OnExternalEntity);
#ifdef TARVEL_HAVE_XML_SETREPARSEDEFERRALENABLED
    // Newer expat defers re-scanning an unfinished token; keep it so.
    XML_SetReparseDeferralEnabled(parser, XML_TRUE);
#endif
    if (context.Content)
    {
        XML_SetElementHandler(parser, OnStartElement, OnEndElement);
        XML_SetCharacterDataHandler(parser, OnCharacters);
        XML_SetProcessingInstructionHandler(parser, OnProcessingInstruction);
        XML_SetNamespaceDeclHandler(parser, OnStartNamespace, OnEndNamespace);
        XML_SetSkippedEntityHandler(parser, OnSkippedEntity);
    }
    return parser;
}

XML_Status ParseText(ParseContext& context, const char* text, unsigned long length, bool last)
{
    // XML_Parse takes an int length: longer texts go in slices.
    constexpr unsigned long cSlice = 1ul << 30;
    do
    {
        const unsigned long slice = length > cSlice ? cSlice : length;
        length -= slice;
        XML_Status status = XML_Parse(context.Parser, text, static_cast<int>(slice), last && length == 0);
        if (status != XML_STATUS_OK)
            return status;
        text += slice;
    } while (length > 0);
    return XML_STATUS_OK;
}

// Feeds a file in chunks, after the bytes already read from it. Answers the
// last expat status, or the file service's negative answer in fileResult.
XML_Status ParseFile(ParseContext& context, unsigned int descriptor, const char* start, unsigned long startLength,
                     int& fileResult)
{
    if (startLength > 0)
    {
        XML_Status status = ParseText(context, start, startLength, false);
        if (status != XML_STATUS_OK)
            return status;
    }
    unsigned int chunk = QelSAXReader::cChunkSize;
    for (;;)
    {
        void* buffer = XML_GetBuffer(context.Parser, static_cast<int>(chunk));
        if (!buffer)
            return XML_STATUS_ERROR;
        // The chunk is filled before it is parsed: a pipe gives what its
        // writer has written so far, and the rule below needs whole chunks.
        unsigned int filled = 0;
        while (filled < chunk)
        {
            unsigned int read = 0;
            int answer = QelFRead(descriptor, static_cast<char*>(buffer) + filled, chunk - filled, read);
            if (answer < 0)
            {
                fileResult = answer;
                return XML_STATUS_ERROR;
            }
            if (read == 0)
                break;
            filled += read;
        }
        const bool last = filled < chunk;
        context.Progress = 0;
        XML_Status status = XML_ParseBuffer(context.Parser, static_cast<int>(filled), last);
        if (status != XML_STATUS_OK || last)
            return status;
        // A chunk that completed no token means one token outgrows what is
        // held: expat scans it again from its start with every chunk, so
        // reading more each time keeps the total work linear.
        if (!context.Progress && chunk < cLargestChunk)
            chunk *= 2;
        else if (context.Progress)
            chunk = QelSAXReader::cChunkSize;
    }
}

// One parse: of text (the whole document) when isFile is 0, else of the file
// open at descriptor, whose first bytes text already holds.
long RunParse(QelISAXContentHandler* content, QelISAXErrorHandler* errors, int isFile, unsigned int descriptor,
              const char* text, unsigned long length, const QelUnicodeString& systemId)
{
    ParseContext context{};
    context.Content = content;
    XML_Parser parser = CreateParser(context);
    if (!parser)
        return QEL_E_FAIL;

    long result = QEL_S_OK;
    if (content && content->StartDocument() < 0)
        result = QEL_E_FAIL;
    int fileResult = 0;
    XML_Status status = XML_STATUS_OK;
    if (result == QEL_S_OK)
        status = isFile ? ParseFile(context, descriptor, text, length, fileResult)
                        : ParseText(context, text, length, true);

    if (result != QEL_S_OK)
        ; // the handler refused the start of the document
    else if (fileResult < 0)
        result = fileResult;
    else if (status != XML_STATUS_OK || context.Stopped)
    {
        result = QEL_E_FAIL;
        // A stop asked by a callback is not the document's fault.
        if (errors && !context.Stopped)
        {
            const char* message = XML_ErrorString(XML_GetErrorCode(parser));
            QelSAXParseError error{message ? message : "", systemId.CastToCharPtr(),
                                   static_cast<long>(XML_GetCurrentLineNumber(parser)),
                                   static_cast<long>(XML_GetCurrentColumnNumber(parser)) + 1};
            errors->FatalError(error);
        }
    }
    else if (content && content->EndDocument() < 0)
        result = QEL_E_FAIL;
    XML_ParserFree(parser);
    return result;
}
}

long QelSAXParseOpenFile(QelISAXContentHandler* content, QelISAXErrorHandler* errors, unsigned int descriptor,
                         const char* start, unsigned long startLength, const QelUnicodeString& systemId)
{
    return RunParse(content, errors, 1, descriptor, start, start ? startLength : 0, systemId);
}

QelSAXReader::QelSAXReader() : _content(nullptr), _errors(nullptr)
{
}

QelSAXReader::~QelSAXReader()
{
    SetContentHandler(nullptr);
    SetErrorHandler(nullptr);
}

void QelSAXReader::SetContentHandler(QelISAXContentHandler* handler)
{
    if (handler)
        handler->AddRef();
    if (_content)
        _content->Release();
    _content = handler;
}

void QelSAXReader::SetErrorHandler(QelISAXErrorHandler* handler)
{
    if (handler)
        handler->AddRef();
    if (_errors)
        _errors->Release();
    _errors = handler;
}

long QelSAXReader::Parse(const QelSAXInputSource& source)
{
    if (!source.IsFile())
        return RunParse(_content, _errors, 0, 0, source.GetText(), source.GetTextLength(), source.GetSystemId());
    unsigned int descriptor = 0;
    int opened = QelFOpen(source.GetPath(), "r", descriptor);
    if (opened < 0)
        return opened;
    const long result = RunParse(_content, _errors, 1, descriptor, nullptr, 0, source.GetSystemId());
    QelFClose(descriptor);
    return result;
}
