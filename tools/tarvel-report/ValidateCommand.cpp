// tarvel-report validate: loads a report and says whether it is sound, or,
// with --schema, checks it against the published schema of its form.
//
// The schema check streams the report and builds no model: an XML report goes
// through libxml2's reader (its push parser keeps no call stack per level)
// with the XML Schema plugged in; a JSON report through RapidJSON's iterative
// reader into its schema validator. The private blocks of either form hold
// the XML text of a subtree: each is decoded and checked against the XML
// Schema as a document of its own.

#include "Commands.h"
#include "Common.h"
#include "Progress.h"

#include <libxml/SAX2.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/filereadstream.h>
#include <rapidjson/pointer.h>
#include <rapidjson/reader.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tarvel_report
{
namespace
{
struct ValidateOptions
{
    std::string report;
    bool quiet = false;
    std::string schema;
};

// Problems printed before the rest are only counted.
constexpr std::size_t cShownProblems = 100;

// JSON objects nested deeper than this are not checked: the validator keeps
// work for every open level at each member, so its time and memory grow with
// the square of the depth (200 levels: a tenth of a second and 80 MB; 1,000
// levels: 13 s and 500 MB). Reports are seldom a tenth as deep.
constexpr int cMaxJsonDepth = 200;

const char* const cXmlSchemaName = "TarvelReport.xsd";
const char* const cJsonSchemaName = "TarvelReport.schema.json";

// The problems found, each "where: what", in the order found.
class Problems
{
  public:
    void Add(const std::string& problem)
    {
        if (_shown.size() < cShownProblems)
            _shown.push_back(problem);
        ++_count;
    }
    std::size_t Count() const { return _count; }

    void Print(const std::string& file) const
    {
        for (const std::string& problem : _shown)
            PrintError(file, problem);
        if (_count > _shown.size())
            PrintError(file, "and " + std::to_string(_count - _shown.size()) + " more problems");
    }

  private:
    std::vector<std::string> _shown;
    std::size_t _count = 0;
};

// The installed schema of the given name: the folder "schema" beside the
// folder of the installed default style sheet (resources/xsl), or "".
std::string InstalledSchema(const char* name)
{
    const std::string sheet = DefaultStyleSheet();
    const std::string::size_type file = sheet.rfind('/');
    if (file == std::string::npos)
        return std::string();
    const std::string::size_type folder = sheet.rfind('/', file == 0 ? 0 : file - 1);
    if (folder == std::string::npos)
        return std::string();
    const std::string path = sheet.substr(0, folder) + "/schema/" + name;
    return std::ifstream(path).good() ? path : std::string();
}

// One line of a libxml2 message: its text without the line feed at its end.
std::string MessageText(const xmlError* error)
{
    std::string text = error && error->message ? error->message : "not valid";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// Sends every message of libxml2 on this thread to a sink for as long as it
// lives, so that the library prints nothing of its own; the handlers it
// replaced come back after it.
class XmlErrorCapture
{
  public:
    typedef void (*Sink)(void* target, const xmlError* error);

    XmlErrorCapture(Sink sink, void* target)
        : _sink(sink), _target(target), _structured(xmlStructuredError), _structuredContext(xmlStructuredErrorContext),
          _generic(xmlGenericError), _genericContext(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(this, &XmlErrorCapture::_ignore);
        xmlSetStructuredErrorFunc(this, &XmlErrorCapture::_collect);
    }
    ~XmlErrorCapture()
    {
        xmlSetStructuredErrorFunc(_structuredContext, _structured);
        xmlSetGenericErrorFunc(_genericContext, _generic);
    }
    XmlErrorCapture(const XmlErrorCapture&) = delete;
    XmlErrorCapture& operator=(const XmlErrorCapture&) = delete;

  private:
    static void _ignore(void*, const char*, ...) {}
    static void _collect(void* self, xmlErrorPtr error)
    {
        XmlErrorCapture* capture = static_cast<XmlErrorCapture*>(self);
        if (error && capture->_sink)
            capture->_sink(capture->_target, error);
    }

    Sink _sink;
    void* _target;
    xmlStructuredErrorFunc _structured;
    void* _structuredContext;
    xmlGenericErrorFunc _generic;
    void* _genericContext;
};

// The XML Schema, compiled once for the report and its private blocks.
class XmlSchema
{
  public:
    XmlSchema() = default;
    XmlSchema(const XmlSchema&) = delete;
    XmlSchema& operator=(const XmlSchema&) = delete;
    ~XmlSchema()
    {
        if (_schema)
            xmlSchemaFree(_schema);
    }

    // False, with the cause in problem, when path is no XML Schema.
    bool Load(const std::string& path, std::string& problem)
    {
        std::string first;
        XmlErrorCapture capture(&XmlSchema::_keepFirst, &first);
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.c_str());
        if (!parser)
        {
            problem = "cannot read the schema";
            return false;
        }
        xmlSchemaSetParserStructuredErrors(parser, &XmlSchema::_keepFirstError, &first);
        _schema = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
        if (_schema)
            return true;
        problem = "not a usable XML Schema" + (first.empty() ? std::string() : ": " + first);
        return false;
    }

    xmlSchemaPtr Get() const { return _schema; }

  private:
    static void _keepFirstError(void* first, xmlErrorPtr error) { _keepFirst(first, error); }
    static void _keepFirst(void* first, const xmlError* error)
    {
        std::string& text = *static_cast<std::string*>(first);
        if (text.empty())
            text = (error->line > 0 ? "line " + std::to_string(error->line) + ": " : std::string()) +
                   MessageText(error);
    }

    xmlSchemaPtr _schema = nullptr;
};

// Decodes the text of a private block; false when it is no block.
bool DecodeBlock(const std::string& encoded, std::string& xml)
{
    QelUnicodeString text;
    text.BuildFromUTF8(encoded.data(), static_cast<int>(encoded.size()));
    if (TarvelStreamBuffer::DecodeStream(TarvelStreamBuffer::cCompressedBase64, text) != 0)
        return false;
    xml = text.UTF8();
    return true;
}

// Element names that stand for no node of the loaded model.
bool IsNodeElement(const char* name)
{
    return std::strcmp(name, "value") != 0 && std::strcmp(name, "Data") != 0 && std::strcmp(name, "Transaction") != 0;
}

// Checks one XML document (the report, or the text of a private block)
// against the schema as it is parsed, counting its node elements. where
// names the place of a block in the report ("" for the report itself).
class XmlCheck
{
  public:
    XmlCheck(const XmlSchema& schema, Problems& problems, const std::string& where, bool decodeBlocks)
        : _schema(schema), _problems(problems), _where(where), _decodeBlocks(decodeBlocks)
    {
    }

    // False when the document could not be read at all (problem says why).
    bool CheckFile(const std::string& path)
    {
        return _check(xmlParserInputBufferCreateFilename(path.c_str(), XML_CHAR_ENCODING_NONE));
    }

    bool CheckMemory(const std::string& text)
    {
        return _check(xmlParserInputBufferCreateMem(text.data(), static_cast<int>(text.size()), XML_CHAR_ENCODING_NONE));
    }

    long Nodes() const { return _nodes; }
    std::string problem;

    // Checks the encoded text of a private block found at place (ending in
    // ", " or empty), adding its nodes to nodes.
    static void CheckBlock(const XmlSchema& schema, const std::string& encoded, const std::string& place,
                           Problems& problems, long& nodes)
    {
        std::string xml;
        if (!DecodeBlock(encoded, xml))
        {
            problems.Add(place + "the value cannot be decoded");
            return;
        }
        // Private nodes inside a block are written in clear: a block in a
        // block is not decoded again.
        XmlCheck inner(schema, problems, place, false);
        if (!inner.CheckMemory(xml))
            problems.Add(place + inner.problem);
        nodes += inner.Nodes();
    }

  private:
    bool _check(xmlParserInputBufferPtr input)
    {
        XmlErrorCapture capture(&XmlCheck::_sink, this);
        if (!input)
        {
            problem = _firstMessage.empty() ? std::string("cannot be read") : _firstMessage;
            return false;
        }
        xmlSchemaValidCtxtPtr validation = xmlSchemaNewValidCtxt(_schema.Get());
        if (!validation)
        {
            xmlFreeParserInputBuffer(input);
            problem = "no memory for the schema check";
            return false;
        }
        xmlSchemaSetValidStructuredErrors(validation, &XmlCheck::_onError, this);
        _validation = validation;
        xmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        sax.initialized = XML_SAX2_MAGIC;
        sax.startDocument = &XmlCheck::_onStartDocument;
        sax.startElementNs = &XmlCheck::_onStartElement;
        sax.endElementNs = &XmlCheck::_onEndElement;
        // Takes the input buffer, whatever the answer.
        const int answer = xmlSchemaValidateStream(validation, input, XML_CHAR_ENCODING_NONE, &sax, this);
        xmlSchemaFreeValidCtxt(validation);
        _validation = nullptr;
        if (answer != 0 && _found == 0)
            _add(0, 0, _firstMessage.empty() ? std::string("not valid") : _firstMessage);
        return true;
    }

    // The parser is made by the check: it gets its options once it runs. No
    // limit on the depth, on a name or on an attribute value (a private block
    // of a large subtree is one long value); no network.
    static void _onStartDocument(void* self)
    {
        XmlCheck* check = static_cast<XmlCheck*>(self);
        if (xmlParserCtxtPtr parser = xmlSchemaValidCtxtGetParserCtxt(check->_validation))
        {
            parser->options |= XML_PARSE_HUGE | XML_PARSE_NONET;
            if (parser->dict)
                xmlDictSetLimit(parser->dict, 0);
        }
    }

    static void _onStartElement(void* self, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**,
                                int attributeCount, int, const xmlChar** attributes)
    {
        XmlCheck* check = static_cast<XmlCheck*>(self);
        const char* name = reinterpret_cast<const char*>(localName);
        const int depth = check->_depth++;
        // The element's attributes: name, prefix, URI, value start, value end.
        auto value = [&](const char* wanted, std::string& text) {
            for (int i = 0; i < attributeCount; ++i)
                if (std::strcmp(reinterpret_cast<const char*>(attributes[5 * i]), wanted) == 0)
                {
                    text.assign(reinterpret_cast<const char*>(attributes[5 * i + 3]),
                                reinterpret_cast<const char*>(attributes[5 * i + 4]));
                    return true;
                }
            return false;
        };
        std::string id;
        // The top element stands for the root, whatever it is; a node
        // flagged deleted, or an entry of a deletion, removes its node.
        if (depth == 0 ? std::strcmp(name, "Data") != 0
                       : IsNodeElement(name) && !(value("Id", id) && !id.empty() && id[0] == '-'))
            ++check->_nodes;
        std::string encoded;
        if (check->_decodeBlocks && std::strcmp(name, "Data") == 0 && value("value", encoded))
        {
            std::string place = check->_where;
            if (xmlParserCtxtPtr parser = xmlSchemaValidCtxtGetParserCtxt(check->_validation))
                place += "line " + std::to_string(xmlSAX2GetLineNumber(parser)) + ", column " +
                         std::to_string(xmlSAX2GetColumnNumber(parser)) + ", ";
            CheckBlock(check->_schema, encoded, place + "private block, ", check->_problems, check->_nodes);
        }
    }

    static void _onEndElement(void* self, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        --static_cast<XmlCheck*>(self)->_depth;
    }

    static void _onError(void* self, xmlErrorPtr error) { _sink(self, error); }

    static void _sink(void* self, const xmlError* error)
    {
        if (!error || error->level == XML_ERR_WARNING)
            return;
        XmlCheck* check = static_cast<XmlCheck*>(self);
        if (check->_firstMessage.empty())
            check->_firstMessage = MessageText(error);
        check->_add(error->line, error->int2, MessageText(error));
    }

    void _add(int line, int column, const std::string& message)
    {
        ++_found;
        _problems.Add(_where + "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message);
    }

    const XmlSchema& _schema;
    Problems& _problems;
    std::string _where;
    bool _decodeBlocks;
    xmlSchemaValidCtxtPtr _validation = nullptr;
    int _depth = 0;
    long _nodes = 0;
    long _found = 0;
    std::string _firstMessage;
};

// The events of a JSON report on their way to the schema validator: counts
// the nodes, keeps the text of private blocks, limits the depth and knows the
// JSON pointer of the value being read.
template <typename Validator>
class JsonFront
{
  public:
    typedef char Ch;

    explicit JsonFront(Validator& validator) : _validator(validator) {}

    bool Null() { return _value() && _validator.Null(); }
    bool Bool(bool b) { return _value() && _validator.Bool(b); }
    bool Int(int i)
    {
        _id(i < 0);
        return _value() && _validator.Int(i);
    }
    bool Uint(unsigned u) { return _value() && _validator.Uint(u); }
    bool Int64(int64_t i)
    {
        _id(i < 0);
        return _value() && _validator.Int64(i);
    }
    bool Uint64(uint64_t u) { return _value() && _validator.Uint64(u); }
    bool Double(double d) { return _value() && _validator.Double(d); }
    bool RawNumber(const Ch* s, rapidjson::SizeType n, bool copy) { return _value() && _validator.RawNumber(s, n, copy); }
    bool String(const Ch* s, rapidjson::SizeType n, bool copy)
    {
        if (!_levels.empty() && _levels.back().object)
        {
            Level& level = _levels.back();
            if (_key == "class" && !level.classSeen)
            {
                level.classSeen = true;
                level.name.assign(s, n);
                level.block = level.name == "Data";
                // The top object stands for the root, whatever it is.
                level.node = IsNodeElement(level.name.c_str()) || _levels.size() == 1;
                if (level.node)
                    ++nodes;
            }
            else if (level.block && _key == "value")
                level.encoded.assign(s, n);
        }
        return _value() && _validator.String(s, n, copy);
    }
    bool StartObject()
    {
        if (!_open(true))
            return false;
        return _validator.StartObject();
    }
    bool Key(const Ch* s, rapidjson::SizeType n, bool copy)
    {
        _key.assign(s, n);
        return _validator.Key(s, n, copy);
    }
    bool EndObject(rapidjson::SizeType members)
    {
        if (!_validator.EndObject(members))
            return false;
        Level& level = _levels.back();
        if (level.block)
            blocks.push_back({Pointer(), level.encoded});
        _close();
        return true;
    }
    bool StartArray()
    {
        if (!_open(false))
            return false;
        return _validator.StartArray();
    }
    bool EndArray(rapidjson::SizeType elements)
    {
        if (!_validator.EndArray(elements))
            return false;
        _close();
        return true;
    }

    // The JSON pointer of the innermost open object or array ("" for the
    // document's own).
    std::string Pointer() const
    {
        std::string pointer;
        for (std::size_t i = 1; i < _levels.size(); ++i)
            pointer += "/" + _levels[i].token;
        return pointer;
    }

    // The element name of the innermost open object, "" when it has none.
    std::string InnermostClass() const
    {
        for (std::size_t i = _levels.size(); i-- > 0;)
            if (_levels[i].object)
                return _levels[i].name;
        return std::string();
    }

    struct Block
    {
        std::string pointer;
        std::string encoded;
    };
    std::vector<Block> blocks;
    long nodes = 0;
    bool tooDeep = false;

  private:
    struct Level
    {
        bool object = false;
        std::size_t items = 0;
        std::string token; // this level's token in its parent
        std::string name;
        bool classSeen = false;
        bool node = false;
        bool block = false;
        std::string encoded;
    };

    static std::string _escaped(const std::string& key)
    {
        std::string token;
        for (char c : key)
            token += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
        return token;
    }

    // The token of the value about to start in the current level.
    std::string _nextToken()
    {
        if (_levels.empty())
            return std::string();
        Level& level = _levels.back();
        return level.object ? _escaped(_key) : std::to_string(level.items++);
    }

    // A negative "Id": the node is flagged deleted, or its entry is a
    // deletion; it removes its node when loaded.
    void _id(bool negative)
    {
        if (!negative || _levels.empty() || !_levels.back().object || _key != "Id")
            return;
        Level& level = _levels.back();
        if (level.node && level.classSeen && _levels.size() > 1)
        {
            level.node = false;
            --nodes;
        }
    }

    bool _value()
    {
        _nextToken();
        return true;
    }

    bool _open(bool object)
    {
        Level level;
        level.object = object;
        level.token = _nextToken();
        if (object && _objects == cMaxJsonDepth)
        {
            tooDeep = true;
            return false;
        }
        _objects += object;
        _levels.push_back(std::move(level));
        return true;
    }

    void _close()
    {
        _objects -= _levels.back().object;
        _levels.pop_back();
    }

    Validator& _validator;
    std::vector<Level> _levels;
    int _objects = 0; // the open objects among the levels
    std::string _key;
};

// True when every "$ref" in value names a part of the schema document; the
// validator follows no other, and would fail on it.
bool LocalReferencesResolve(const rapidjson::Value& value, const rapidjson::Document& document, std::string& unresolved)
{
    if (value.IsArray())
    {
        for (const rapidjson::Value& item : value.GetArray())
            if (!LocalReferencesResolve(item, document, unresolved))
                return false;
        return true;
    }
    if (!value.IsObject())
        return true;
    for (const auto& member : value.GetObject())
    {
        if (std::strcmp(member.name.GetString(), "$ref") == 0 && member.value.IsString())
        {
            const rapidjson::Pointer pointer(member.value.GetString(), member.value.GetStringLength());
            if (member.value.GetString()[0] != '#' || !pointer.IsValid() || !pointer.Get(document))
            {
                unresolved = member.value.GetString();
                return false;
            }
        }
        else if (!LocalReferencesResolve(member.value, document, unresolved))
            return false;
    }
    return true;
}

// Checks a JSON report against the JSON Schema at schemaPath; its private
// blocks against the XML Schema at xmlSchemaPath (found when needed).
// Answers the exit status.
int CheckJson(const std::string& report, const std::string& schemaPath, std::string xmlSchemaPath, bool quiet)
{
    // The schema: a small, trusted file, read into a document.
    rapidjson::Document schemaDocument;
    {
        FILE* file = std::fopen(schemaPath.c_str(), "rb");
        if (!file)
        {
            PrintError(schemaPath, std::strerror(errno));
            return cExitError;
        }
        char buffer[65536];
        rapidjson::FileReadStream in(file, buffer, sizeof buffer);
        schemaDocument.ParseStream<rapidjson::kParseIterativeFlag>(in);
        std::fclose(file);
        if (schemaDocument.HasParseError() || !schemaDocument.IsObject())
        {
            PrintError(schemaPath, "not a JSON Schema (byte " + std::to_string(schemaDocument.GetErrorOffset()) +
                                       ": " + rapidjson::GetParseError_En(schemaDocument.GetParseError()) + ")");
            return cExitError;
        }
    }
    std::string unresolved;
    if (!LocalReferencesResolve(schemaDocument, schemaDocument, unresolved))
    {
        PrintError(schemaPath, "not a usable JSON Schema: the reference \"" + unresolved +
                                   "\" names nothing in the schema (only references inside it are followed)");
        return cExitError;
    }
    const rapidjson::SchemaDocument schema(schemaDocument);

    FILE* file = std::fopen(report.c_str(), "rb");
    if (!file)
    {
        PrintError(report, std::strerror(errno));
        return cExitError;
    }
    typedef rapidjson::GenericSchemaValidator<rapidjson::SchemaDocument> Validator;
    Validator validator(schema);
    JsonFront<Validator> front(validator);
    rapidjson::Reader reader;
    rapidjson::ParseResult parsed;
    {
        ProgressWatch progress(ProgressWatch::Direction::Reading, report, quiet);
        char buffer[65536];
        rapidjson::FileReadStream in(file, buffer, sizeof buffer);
        parsed = reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(in, front);
        progress.Finish(!parsed.IsError());
    }
    std::fclose(file);

    if (front.tooDeep)
    {
        PrintError(report, front.Pointer() + ": nested deeper than " + std::to_string(cMaxJsonDepth) +
                               " objects: not checked against the schema (validate without --schema loads it)");
        return cExitError;
    }
    Problems problems;
    if (!validator.IsValid())
    {
        rapidjson::StringBuffer where, rule;
        validator.GetInvalidDocumentPointer().Stringify(where);
        validator.GetInvalidSchemaPointer().StringifyUriFragment(rule);
        const std::string pointer = where.GetString();
        const std::string name = front.InnermostClass();
        problems.Add((pointer.empty() ? std::string("/") : pointer) + (name.empty() ? "" : " (" + name + ")") +
                     ": does not match the schema (\"" + validator.GetInvalidSchemaKeyword() + "\" at " +
                     rule.GetString() + ")");
    }
    else if (parsed.IsError())
        problems.Add("byte " + std::to_string(parsed.Offset()) + ": " + rapidjson::GetParseError_En(parsed.Code()));

    long nodes = front.nodes;
    if (problems.Count() == 0 && !front.blocks.empty())
    {
        if (xmlSchemaPath.empty())
            xmlSchemaPath = InstalledSchema(cXmlSchemaName);
        XmlSchema xmlSchema;
        std::string cause;
        if (xmlSchemaPath.empty() || !xmlSchema.Load(xmlSchemaPath, cause))
        {
            PrintError(xmlSchemaPath.empty() ? report : xmlSchemaPath,
                       xmlSchemaPath.empty() ? "no installed XML Schema to check the private blocks with" : cause);
            return cExitError;
        }
        for (const auto& block : front.blocks)
            XmlCheck::CheckBlock(xmlSchema, block.encoded, block.pointer + ", private block, ", problems, nodes);
    }
    if (problems.Count() != 0)
    {
        problems.Print(report);
        return cExitNo;
    }
    std::printf("ok: %ld nodes\n", nodes);
    return cExitOk;
}

int CheckXml(const std::string& report, const std::string& schemaPath, bool quiet)
{
    XmlSchema schema;
    std::string cause;
    if (!schema.Load(schemaPath, cause))
    {
        PrintError(schemaPath, cause);
        return cExitError;
    }
    Problems problems;
    XmlCheck check(schema, problems, std::string(), true);
    bool read = false;
    {
        ProgressWatch progress(ProgressWatch::Direction::Reading, report, quiet);
        read = check.CheckFile(report);
        progress.Finish(read && problems.Count() == 0);
    }
    if (!read)
    {
        PrintError(report, check.problem);
        return cExitError;
    }
    if (problems.Count() != 0)
    {
        problems.Print(report);
        return cExitNo;
    }
    std::printf("ok: %ld nodes\n", check.Nodes());
    return cExitOk;
}

// The first byte of the file that is not white space or a byte order mark;
// 0 for none. False when the file cannot be read (cause set).
bool FirstByte(const std::string& path, char& first, std::string& cause)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        cause = std::strerror(errno ? errno : EACCES);
        return false;
    }
    first = 0;
    char c = 0;
    while (in.get(c))
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == 0xEF || u == 0xBB || u == 0xBF || u == ' ' || u == '\t' || u == '\n' || u == '\r')
            continue;
        first = c;
        return true;
    }
    if (in.bad())
    {
        cause = std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

int CheckAgainstSchema(const std::string& report, const std::string& given, bool quiet)
{
    char first = 0;
    std::string cause;
    if (!FirstByte(report, first, cause))
    {
        PrintError(report, cause);
        return cExitError;
    }
    const bool json = first == '{' || first == '[';
    std::string schema = given;
    if (schema.empty())
    {
        schema = InstalledSchema(json ? cJsonSchemaName : cXmlSchemaName);
        if (schema.empty())
        {
            PrintError(report, std::string("no installed schema (resources/schema/") +
                                   (json ? cJsonSchemaName : cXmlSchemaName) + "): give one with --schema FILE");
            return cExitError;
        }
    }
    if (!json)
        return CheckXml(report, schema, quiet);
    // The blocks of a JSON report hold XML: checked against the XML Schema
    // beside the JSON Schema given, when there is one, else the installed one.
    std::string xmlSchema;
    if (!given.empty())
    {
        const std::string::size_type slash = given.rfind('/');
        const std::string beside = (slash == std::string::npos ? std::string() : given.substr(0, slash + 1)) +
                                   cXmlSchemaName;
        if (std::ifstream(beside).good())
            xmlSchema = beside;
    }
    return CheckJson(report, schema, xmlSchema, quiet);
}
} // namespace

void AddValidateCommand(CLI::App& app, int& status)
{
    auto options = std::make_shared<ValidateOptions>();
    CLI::App* command = app.add_subcommand("validate", "Check that a file loads as a report");
    command->footer("Prints \"ok: N nodes\", or the problem with its line and column on standard error.\n"
                    "With --schema, checks the report against the installed schema of its form (XML Schema\n"
                    "or JSON Schema), or against FILE, and prints each problem with its line and column (XML)\n"
                    "or its JSON pointer (JSON).\n\n"
                    "Example:\n  tarvel-report validate run.xml\n  tarvel-report validate run.json --schema\n\n"
                    "Exit status: 0 the report loads (matches the schema), 1 it does not, 2 the file cannot be\n"
                    "read.");
    command->add_option("REPORT", options->report, "Report file (XML or JSON)");
    CLI::Option* schema =
        command->add_option("--schema", options->schema, "Check against the installed schema, or against FILE")
            ->type_name("[FILE]")
            ->expected(0, 1);
    AddQuietOption(command, options->quiet);
    command->callback([options, schema, &status]() {
        std::string report = options->report;
        std::string schemaFile = options->schema;
        // "validate --schema run.xml": the report, with the installed schema.
        if (report.empty() && schema->count() > 0)
            std::swap(report, schemaFile);
        if (report.empty())
        {
            std::fprintf(stderr, "tarvel-report: REPORT is required\n");
            status = cExitError;
            return;
        }
        if (schema->count() > 0)
        {
            status = CheckAgainstSchema(report, schemaFile, options->quiet);
            return;
        }
        LoadedReport loaded;
        if (!LoadReportOrSay(loaded, report, options->quiet))
        {
            status = loaded.Unreadable() ? cExitError : cExitNo;
            return;
        }
        std::printf("ok: %ld nodes\n", loaded.CountNodes());
        status = cExitOk;
    });
}
} // namespace tarvel_report
