// tarvel-report validate: loads a report and says whether it is sound, or,
// with --schema, checks it against the published schema of its form.
//
// The schema check streams the report and builds no model: an XML report goes
// through libxml2's SAX parser (no call stack per level) with the XML Schema's
// validation plugged into it; a JSON report through RapidJSON's iterative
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
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tarvel_report
{
namespace
{
struct ValidateOptions : ReportOptions
{
    std::string schema;
    // The --schema option, to tell whether it was given without a file.
    CLI::Option* schemaOption = nullptr;
};

// Problems printed before the rest are only counted.
constexpr std::size_t cShownProblems = 100;

// JSON node objects nested deeper than this are not checked. Each open node
// object keeps a validator of its own (a few kilobytes).
constexpr int cMaxJsonDepth = 10000;
// The same for a schema that is checked as one document: its validator works
// for every open level at each member, so that its time and memory grow with
// the square of the depth (200 levels: a tenth of a second and 80 MB; 1,000
// levels: 13 s and 500 MB).
constexpr int cMaxJsonDepthAsOneDocument = 200;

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

// The installed schema of the given name (resources/schema), or "".
std::string InstalledSchema(const char* name)
{
    return InstalledDataFile(std::string("resources/schema/") + name);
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

// True for an element name that stands for a node of the loaded model:
// every name but "value", "Data" and "Transaction".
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

// The state allocator of the JSON validators: each node object has its own
// validator, which makes and drops many small blocks; they are kept for
// reuse, by size class (a power of two), instead of going back to the heap.
// What it holds is the most that was in use at one time. The tool runs one
// check at a time, on one thread.
class RecyclingAllocator
{
  public:
    static const bool kNeedFree = true;

    void* Malloc(std::size_t size)
    {
        if (size == 0)
            return nullptr;
        const int sizeClass = _class(size);
        Block* block = sizeClass < cClasses ? _free[sizeClass] : nullptr;
        if (block)
            _free[sizeClass] = block->next;
        else
        {
            const std::size_t bytes = sizeClass < cClasses ? (std::size_t(cSmallest) << sizeClass) : size;
            block = static_cast<Block*>(std::malloc(sizeof(Block) + bytes));
            if (!block)
                return nullptr;
        }
        block->sizeClass = sizeClass;
        return block + 1;
    }

    void* Realloc(void* original, std::size_t originalSize, std::size_t newSize)
    {
        if (newSize == 0)
        {
            Free(original);
            return nullptr;
        }
        if (original && _class(newSize) == (static_cast<Block*>(original) - 1)->sizeClass &&
            (static_cast<Block*>(original) - 1)->sizeClass < cClasses)
            return original;
        void* moved = Malloc(newSize);
        if (moved && original)
            std::memcpy(moved, original, originalSize < newSize ? originalSize : newSize);
        Free(original);
        return moved;
    }

    static void Free(void* pointer)
    {
        if (!pointer)
            return;
        Block* block = static_cast<Block*>(pointer) - 1;
        const int sizeClass = block->sizeClass;
        if (sizeClass >= cClasses)
        {
            std::free(block);
            return;
        }
        // The link takes the place of the size class.
        block->next = _free[sizeClass];
        _free[sizeClass] = block;
    }

  private:
    // Blocks of 16 bytes to 64 KB; larger ones come from the heap each time.
    static constexpr int cSmallest = 16;
    static constexpr int cClasses = 13;

    union alignas(std::max_align_t) Block
    {
        Block* next;
        int sizeClass;
    };

    static int _class(std::size_t size)
    {
        int sizeClass = 0;
        while (sizeClass < cClasses && (std::size_t(cSmallest) << sizeClass) < size)
            ++sizeClass;
        return sizeClass;
    }

    static Block* _free[cClasses];
};

RecyclingAllocator::Block* RecyclingAllocator::_free[RecyclingAllocator::cClasses] = {};

// The JSON Schema, ready to check one object at a time. The schema of the
// report is a union: the document's object (and, through "children", every
// node object) is checked against the root schema, whose "anyOf" holds one
// branch per element (each fixes "class" to its name) and whose "children"
// items are the root schema again. Checked as one document, every open level
// runs all the branches over everything below it. Here each node object gets
// a validator of its own, against the root schema with only the branches of
// its class and with "children" items left to their own validators; that
// validator also sees the members of the object's children, and one null per
// grandchild, which is all that the branches of the report's schema look at
// below an object. A schema of another form (not the report's) is checked as
// one document by one validator.
class JsonSchemas
{
  public:
    typedef rapidjson::GenericSchemaValidator<rapidjson::SchemaDocument,
                                              rapidjson::BaseReaderHandler<rapidjson::UTF8<>>, RecyclingAllocator>
        Validator;

    bool Load(const rapidjson::Document& schema)
    {
        _source = &schema;
        _whole.reset(new rapidjson::SchemaDocument(schema));
        _byObject = _hasReportForm(schema);
        if (!_byObject)
            return true;
        const rapidjson::Value& branches = schema["anyOf"];
        for (const rapidjson::Value& name : schema["properties"]["class"]["enum"].GetArray())
        {
            std::vector<const rapidjson::Value*> chosen;
            for (const rapidjson::Value& branch : branches.GetArray())
                if (_admits(schema, branch, name))
                    chosen.push_back(&branch);
            _add(schema, name.GetString(), &chosen);
            if (!chosen.empty())
                _firstBranch.emplace_back(name.GetString(), (*chosen.front())["$ref"].GetString());
        }
        _add(schema, std::string(), nullptr);
        return true;
    }

    // True when node objects are checked one at a time.
    bool ByObject() const { return _byObject; }
    const rapidjson::SchemaDocument& Whole() const { return *_whole; }
    // The schema of an object of class name (AnyClass for a name that no
    // branch admits).
    const rapidjson::SchemaDocument& ForClass(const std::string& name) const
    {
        for (const auto& entry : _byClass)
            if (entry.first == name)
                return *entry.second;
        return *_anyClass;
    }
    // Every branch: for an object whose class is not known.
    const rapidjson::SchemaDocument& AnyClass() const { return *_anyClass; }

    // The first branch of class name alone, as the root (made when first
    // asked for), to tell which member of an object that matches none of
    // its class's branches is wrong; null when the class has none.
    const rapidjson::SchemaDocument* Form(const std::string& name)
    {
        for (const auto& entry : _forms)
            if (entry.first == name)
                return entry.second.get();
        for (const auto& branch : _firstBranch)
            if (branch.first == name)
            {
                std::unique_ptr<rapidjson::Document> root(new rapidjson::Document());
                root->CopyFrom(*_source, root->GetAllocator());
                rapidjson::Document::AllocatorType& allocator = root->GetAllocator();
                root->RemoveMember("anyOf");
                root->RemoveMember("properties");
                root->RemoveMember("required");
                root->RemoveMember("type");
                root->AddMember("$ref", rapidjson::Value(branch.second.c_str(), allocator), allocator);
                std::unique_ptr<rapidjson::SchemaDocument> compiled(new rapidjson::SchemaDocument(*root));
                _documents.push_back(std::move(root));
                _forms.emplace_back(name, std::move(compiled));
                return _forms.back().second.get();
            }
        return nullptr;
    }

  private:
    // The root's "anyOf" holds only references to definitions whose "class"
    // is an enumeration of names, and its "children" items are the root.
    static bool _hasReportForm(const rapidjson::Document& schema)
    {
        if (!schema.IsObject() || !schema.HasMember("anyOf") || !schema["anyOf"].IsArray() ||
            !schema.HasMember("properties") || !schema["properties"].IsObject())
            return false;
        const rapidjson::Value& properties = schema["properties"];
        if (!properties.HasMember("class") || !properties["class"].IsObject() ||
            !properties["class"].HasMember("enum") || !properties["class"]["enum"].IsArray() ||
            !properties.HasMember("children") || !properties["children"].IsObject())
            return false;
        for (const rapidjson::Value& name : properties["class"]["enum"].GetArray())
            if (!name.IsString())
                return false;
        const rapidjson::Value& children = properties["children"];
        if (!children.HasMember("items") || !children["items"].IsObject() || children["items"].MemberCount() != 1 ||
            !children["items"].HasMember("$ref") || children["items"]["$ref"] != "#")
            return false;
        for (const rapidjson::Value& branch : schema["anyOf"].GetArray())
        {
            const rapidjson::Value* names = _branchNames(schema, branch);
            if (!names)
                return false;
        }
        return true;
    }

    // The "class" enumeration of a branch, or null.
    static const rapidjson::Value* _branchNames(const rapidjson::Document& schema, const rapidjson::Value& branch)
    {
        if (!branch.IsObject() || branch.MemberCount() != 1 || !branch.HasMember("$ref") || !branch["$ref"].IsString())
            return nullptr;
        const rapidjson::Pointer pointer(branch["$ref"].GetString(), branch["$ref"].GetStringLength());
        const rapidjson::Value* target = pointer.IsValid() ? pointer.Get(schema) : nullptr;
        if (!target || !target->IsObject() || !target->HasMember("properties"))
            return nullptr;
        const rapidjson::Value& properties = (*target)["properties"];
        if (!properties.IsObject() || !properties.HasMember("class") || !properties["class"].IsObject() ||
            !properties["class"].HasMember("enum") || !properties["class"]["enum"].IsArray())
            return nullptr;
        bool classRequired = false;
        if (target->HasMember("required") && (*target)["required"].IsArray())
            for (const rapidjson::Value& item : (*target)["required"].GetArray())
                classRequired = classRequired || item == "class";
        return classRequired ? &properties["class"]["enum"] : nullptr;
    }

    static bool _admits(const rapidjson::Document& schema, const rapidjson::Value& branch, const rapidjson::Value& name)
    {
        for (const rapidjson::Value& admitted : _branchNames(schema, branch)->GetArray())
            if (admitted == name)
                return true;
        return false;
    }

    // The root schema with the given branches (all of them for null) and
    // "children" items that admit anything.
    void _add(const rapidjson::Document& schema, const std::string& name, const std::vector<const rapidjson::Value*>* chosen)
    {
        std::unique_ptr<rapidjson::Document> copy(new rapidjson::Document());
        copy->CopyFrom(schema, copy->GetAllocator());
        rapidjson::Document::AllocatorType& allocator = copy->GetAllocator();
        (*copy)["properties"]["children"]["items"].SetObject();
        if (chosen)
        {
            rapidjson::Value branches(rapidjson::kArrayType);
            for (const rapidjson::Value* branch : *chosen)
                branches.PushBack(rapidjson::Value(*branch, allocator), allocator);
            (*copy)["anyOf"] = branches;
        }
        std::unique_ptr<rapidjson::SchemaDocument> compiled(new rapidjson::SchemaDocument(*copy));
        _documents.push_back(std::move(copy));
        if (chosen)
            _byClass.emplace_back(name, std::move(compiled));
        else
            _anyClass = std::move(compiled);
    }

    bool _byObject = false;
    const rapidjson::Document* _source = nullptr;
    std::vector<std::pair<std::string, std::string>> _firstBranch;
    std::vector<std::pair<std::string, std::unique_ptr<rapidjson::SchemaDocument>>> _forms;
    std::unique_ptr<rapidjson::SchemaDocument> _whole;
    std::vector<std::unique_ptr<rapidjson::Document>> _documents;
    std::vector<std::pair<std::string, std::unique_ptr<rapidjson::SchemaDocument>>> _byClass;
    std::unique_ptr<rapidjson::SchemaDocument> _anyClass;
};

// One event of the reader, kept while the validator it is for does not
// exist yet (the members of an object before its "class").
struct JsonEvent
{
    enum Kind
    {
        cNull,
        cBool,
        cInt64,
        cUint64,
        cDouble,
        cString,
        cKey,
        cStartObject,
        cEndObject,
        cStartArray,
        cEndArray
    };
    explicit JsonEvent(Kind k) : kind(k) {}

    Kind kind;
    std::string text;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double number = 0;
    rapidjson::SizeType count = 0;

    template <typename Handler>
    bool SendTo(Handler& handler) const
    {
        const rapidjson::SizeType length = static_cast<rapidjson::SizeType>(text.size());
        switch (kind)
        {
        case cNull: return handler.Null();
        case cBool: return handler.Bool(integer != 0);
        case cInt64: return handler.Int64(integer);
        case cUint64: return handler.Uint64(unsignedInteger);
        case cDouble: return handler.Double(number);
        case cString: return handler.String(text.c_str(), length, true);
        case cKey: return handler.Key(text.c_str(), length, true);
        case cStartObject: return handler.StartObject();
        case cEndObject: return handler.EndObject(count);
        case cStartArray: return handler.StartArray();
        case cEndArray: return handler.EndArray(count);
        }
        return false;
    }
};

// The reader's handler for a JSON report: sends each event to the validator
// of the node object it belongs to and, as part of that object's place among
// its siblings, to the validator of its parent; counts the nodes, keeps the
// text of private blocks, limits the depth and knows every JSON pointer.
class JsonCheck
{
  public:
    typedef char Ch;
    typedef JsonSchemas::Validator Validator;

    explicit JsonCheck(JsonSchemas& schemas) : _schemas(schemas)
    {
        if (!schemas.ByObject())
            _whole.reset(new Validator(schemas.Whole(), &_allocator));
    }

    bool Null() { return _scalar(JsonEvent(JsonEvent::cNull)); }
    bool Bool(bool b)
    {
        JsonEvent e(JsonEvent::cBool);
        e.integer = b;
        return _scalar(e);
    }
    bool Int(int i) { return Int64(i); }
    bool Uint(unsigned u) { return Uint64(u); }
    bool Int64(std::int64_t i)
    {
        _id(i < 0);
        JsonEvent e(JsonEvent::cInt64);
        e.integer = i;
        return _scalar(e);
    }
    bool Uint64(std::uint64_t u)
    {
        JsonEvent e(JsonEvent::cUint64);
        e.unsignedInteger = u;
        return _scalar(e);
    }
    bool Double(double d)
    {
        JsonEvent e(JsonEvent::cDouble);
        e.number = d;
        return _scalar(e);
    }
    bool RawNumber(const Ch*, rapidjson::SizeType, bool) { return false; }
    bool String(const Ch* s, rapidjson::SizeType n, bool)
    {
        JsonEvent e(JsonEvent::cString);
        e.text.assign(s, n);
        Level* level = _levels.empty() ? nullptr : &_levels.back();
        const bool member = level && level->object;
        if (member && _key == "class" && !level->classSeen)
        {
            level->classSeen = true;
            level->name = e.text;
            level->block = level->name == "Data";
            // The top object stands for the root, whatever it is.
            level->node = IsNodeElement(level->name.c_str()) || _levels.size() == 1;
            if (level->node)
                ++nodes;
        }
        else if (member && level->block && _key == "value")
            level->encoded = e.text;
        if (!_scalar(e))
            return false;
        // The class is known: the object's validator can be made.
        if (member && level->frame && !_frames.back().validator && level->classSeen && level->name == e.text &&
            _key == "class")
            return _startValidator(&level->name);
        return true;
    }
    bool Key(const Ch* s, rapidjson::SizeType n, bool)
    {
        _key.assign(s, n);
        JsonEvent e(JsonEvent::cKey);
        e.text = _key;
        Level& level = _levels.back();
        // Children before the class: the object is checked against every
        // branch.
        if (level.frame && _key == "children" && !_frames.back().validator && !_startValidator(nullptr))
            return false;
        return _deliver(e);
    }
    bool StartObject()
    {
        // A node object: the document's, or an item of a node's children.
        const bool frame = _levels.empty() || _levels.back().childrenOf;
        Level level;
        level.object = true;
        level.frame = frame;
        level.token = _nextToken();
        if (frame)
        {
            if (static_cast<int>(_frames.size()) == DepthLimit())
            {
                tooDeep = true;
                return false;
            }
            // A grandchild is one null among the children of its parent's
            // stub in the grandparent.
            if (_frames.size() >= 2 && !_send(_frames.size() - 2, JsonEvent(JsonEvent::cNull)))
                return false;
            Frame made;
            made.level = _levels.size();
            _levels.push_back(std::move(level));
            _frames.push_back(std::move(made));
            return _deliver(JsonEvent(JsonEvent::cStartObject));
        }
        if (!_deliver(JsonEvent(JsonEvent::cStartObject)))
            return false;
        _levels.push_back(std::move(level));
        return true;
    }
    bool EndObject(rapidjson::SizeType members)
    {
        Level& level = _levels.back();
        JsonEvent e(JsonEvent::cEndObject);
        e.count = members;
        if (level.frame)
        {
            if (!_frames.back().validator && !_startValidator(nullptr))
                return false;
            if (!_deliver(e))
                return false;
            if (level.block)
                blocks.push_back({Pointer(), level.encoded});
            _frames.pop_back();
        }
        else if (!_deliver(e))
            return false;
        _levels.pop_back();
        return true;
    }
    bool StartArray()
    {
        Level level;
        level.token = _nextToken();
        // The children of a node object: its own member, at its own level.
        level.childrenOf = !_levels.empty() && _levels.back().frame && _key == "children";
        if (!_deliver(JsonEvent(JsonEvent::cStartArray)))
            return false;
        _levels.push_back(std::move(level));
        return true;
    }
    bool EndArray(rapidjson::SizeType elements)
    {
        _endsChildren = _levels.back().childrenOf;
        _levels.pop_back();
        JsonEvent e(JsonEvent::cEndArray);
        e.count = elements;
        const bool delivered = _deliver(e);
        _endsChildren = false;
        return delivered;
    }

    // The depth of node objects that is checked.
    int DepthLimit() const { return _whole ? cMaxJsonDepthAsOneDocument : cMaxJsonDepth; }

    // After the read: true when every validator that ran said valid.
    bool Valid() const { return _failure.empty(); }
    // The first problem: its JSON pointer and what is wrong.
    const std::string& Failure() const { return _failure; }

    // The JSON pointer of the innermost open object or array ("" for the
    // document's own).
    std::string Pointer() const { return _pointer(_levels.size()); }
    // The pointer with its middle left out when it is long (a document
    // nested thousands of levels deep), so that a message stays readable.
    std::string ShortPointer() const
    {
        constexpr std::size_t cKept = 6;
        if (_levels.size() <= 2 * cKept + 1)
            return Pointer();
        std::string pointer = _pointer(cKept + 1) + "/...";
        // Members and array indexes take turns: the end starts as the
        // beginning does.
        std::size_t from = _levels.size() - cKept;
        if ((from - 1) % 2 != 0)
            --from;
        for (std::size_t i = from; i < _levels.size(); ++i)
            pointer += "/" + _levels[i].token;
        return pointer;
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
        bool frame = false;      // a node object, with a frame of its own
        bool childrenOf = false; // the "children" array of a node object
        std::size_t items = 0;
        std::string token; // this level's token in its parent
        std::string name;
        bool classSeen = false;
        bool node = false;
        bool block = false;
        std::string encoded;
    };

    // A node object being read.
    struct Frame
    {
        std::unique_ptr<Validator> validator; // made once the class is known
        std::vector<JsonEvent> pending;       // its events until then
        std::size_t level = 0;                // its place among the levels
        // Its own events, its children left out (an empty array), for the
        // account of a failure.
        std::vector<JsonEvent> own;
    };

    // The JSON pointer of the first levels.
    std::string _pointer(std::size_t levels) const
    {
        std::string pointer;
        for (std::size_t i = 1; i < levels && i < _levels.size(); ++i)
            pointer += "/" + _levels[i].token;
        return pointer;
    }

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

    bool _scalar(const JsonEvent& e)
    {
        _nextToken();
        return _deliver(e);
    }

    // Sends an event of the innermost node object to its own validator and,
    // as a part of that object among its siblings, to its parent's.
    bool _deliver(const JsonEvent& e)
    {
        if (_whole)
            return _check(*_whole, e, 0);
        const std::size_t own = _frames.size() - 1;
        Frame& f = _frames[own];
        if (_levels.size() <= f.level + 1 || !_levels[f.level + 1].childrenOf)
        {
            f.own.push_back(e);
            if (_endsChildren)
                f.own.back().count = 0;
        }
        if (!_send(own, e))
            return false;
        return own == 0 || _send(own - 1, e);
    }

    bool _send(std::size_t frame, const JsonEvent& e)
    {
        Frame& f = _frames[frame];
        if (!f.validator)
        {
            f.pending.push_back(e);
            return true;
        }
        return _check(*f.validator, e, f.level + 1);
    }

    // Gives an event to a validator of the object of the first levels (0
    // for the document's validator).
    bool _check(Validator& validator, const JsonEvent& e, std::size_t levels)
    {
        if (e.SendTo(validator))
            return true;
        const std::string base = _pointer(levels);
        rapidjson::StringBuffer where, rule;
        validator.GetInvalidDocumentPointer().Stringify(where);
        validator.GetInvalidSchemaPointer().StringifyUriFragment(rule);
        const std::string pointer = base + where.GetString();
        std::string name;
        for (std::size_t i = _levels.size(); i-- > 0 && name.empty();)
            if (_levels[i].object)
                name = _levels[i].name;
        _failure = (pointer.empty() ? std::string("/") : pointer) + (name.empty() ? "" : " (" + name + ")") +
                   ": does not match the schema (\"" + validator.GetInvalidSchemaKeyword() + "\" at " +
                   rule.GetString() + ")" + _account(validator, levels, name);
        return false;
    }

    // When an object matches none of its class's branches: what is wrong
    // with it against the first branch (its form in a tree), its children
    // left out; "" when that says nothing more.
    std::string _account(Validator& failed, std::size_t levels, const std::string& name)
    {
        if (_whole || name.empty() || std::strcmp(failed.GetInvalidSchemaKeyword(), "anyOf") != 0 ||
            failed.GetInvalidSchemaPointer().GetTokenCount() != 0)
            return std::string();
        const Frame* frame = nullptr;
        for (const Frame& f : _frames)
            if (f.level + 1 == levels)
                frame = &f;
        const rapidjson::SchemaDocument* form = frame ? _schemas.Form(name) : nullptr;
        if (!form)
            return std::string();
        Validator alone(*form, &_allocator, cStackRoom, cStackRoom);
        std::string key;
        bool valid = true;
        for (const JsonEvent& e : frame->own)
        {
            if (e.kind == JsonEvent::cKey)
                key = e.text;
            if (!e.SendTo(alone))
            {
                valid = false;
                break;
            }
        }
        if (valid && !frame->own.empty() && frame->own.back().kind != JsonEvent::cEndObject)
            valid = alone.EndObject(0);
        if (valid)
            return std::string();
        rapidjson::StringBuffer where, rule;
        alone.GetInvalidDocumentPointer().Stringify(where);
        alone.GetInvalidSchemaPointer().StringifyUriFragment(rule);
        // An unknown member is refused at its key: the pointer names the
        // object, the key the member.
        const std::string member = where.GetSize() == 0 && std::strcmp(alone.GetInvalidSchemaKeyword(),
                                                                        "additionalProperties") == 0
                                       ? "/" + _escaped(key)
                                       : std::string(where.GetString());
        const std::string place = _pointer(levels) + member;
        return "; as " + name + ": " + (place.empty() ? std::string("/") : place) + " (\"" +
               alone.GetInvalidSchemaKeyword() + "\" at " + rule.GetString() + ")";
    }

    // Makes the validator of the innermost node object, for its class (any
    // class for null), and gives it the events it missed.
    bool _startValidator(const std::string* name)
    {
        if (_whole)
            return true;
        Frame& f = _frames.back();
        f.validator.reset(
            new Validator(name ? _schemas.ForClass(*name) : _schemas.AnyClass(), &_allocator, cStackRoom, cStackRoom));
        std::vector<JsonEvent> pending;
        pending.swap(f.pending);
        for (const JsonEvent& e : pending)
            if (!_check(*f.validator, e, f.level + 1))
                return false;
        return true;
    }

    // The first room of a validator's stacks, in bytes: an object's own
    // validator goes a few levels down only.
    static constexpr std::size_t cStackRoom = 256;

    JsonSchemas& _schemas;
    RecyclingAllocator _allocator;
    std::unique_ptr<Validator> _whole;
    std::vector<Level> _levels;
    std::vector<Frame> _frames;
    std::string _key;
    std::string _failure;
    bool _endsChildren = false; // the event being delivered ends a children array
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
    JsonSchemas schemas;
    schemas.Load(schemaDocument);

    FILE* file = std::fopen(report.c_str(), "rb");
    if (!file)
    {
        PrintError(report, std::strerror(errno));
        return cExitError;
    }
    JsonCheck front(schemas);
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
        PrintError(report, front.ShortPointer() + ": nested deeper than " + std::to_string(front.DepthLimit()) +
                               " objects: not checked against the schema (validate without --schema loads it)");
        return cExitError;
    }
    Problems problems;
    if (!front.Valid())
        problems.Add(front.Failure());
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

int CheckAgainstSchema(const std::string& report, const std::string& given, bool quiet)
{
    // The form as the loader tells it; a file of neither form gets the
    // loader's answer, as from every command.
    const int form = TarvelBasicNode::GetReportFormOfFile(report.c_str());
    if (form != TarvelBasicNode::XmlFormat && form != TarvelBasicNode::JsonFormat)
    {
        LoadedReport loaded;
        if (!LoadReportOrSay(loaded, report, quiet))
            return loaded.Unreadable() ? cExitError : cExitNo;
    }
    const bool json = form == TarvelBasicNode::JsonFormat;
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

int RunValidate(const ValidateOptions& options)
{
    std::string report = options.report;
    std::string schemaFile = options.schema;
    const bool schema = options.schemaOption->count() > 0;
    // "validate --schema run.xml": the report, with the installed schema.
    if (report.empty() && schema)
        std::swap(report, schemaFile);
    if (report.empty())
    {
        std::fprintf(stderr, "tarvel-report: REPORT is required\n");
        return cExitError;
    }
    if (schema)
        return CheckAgainstSchema(report, schemaFile, options.quiet);
    LoadedReport loaded;
    if (!LoadReportOrSay(loaded, report, options.quiet))
        return loaded.Unreadable() ? cExitError : cExitNo;
    std::printf("ok: %ld nodes\n", loaded.CountNodes());
    return cExitOk;
}
} // namespace

void AddValidateCommand(CLI::App& app, int& status)
{
    auto options = std::make_shared<ValidateOptions>();
    CLI::App* command = AddReportCommand(
        app, status, options, "validate", "Check that a file loads as a report",
        "Prints \"ok: N nodes\", or the problem with its line and column on standard error.\n"
        "With --schema, checks the report against the installed schema of its form (XML Schema\n"
        "or JSON Schema), or against FILE, and prints each problem with its line and column (XML)\n"
        "or its JSON pointer (JSON).\n\n"
        "Example:\n  tarvel-report validate run.xml\n  tarvel-report validate run.json --schema\n\n"
        "Exit status: 0 the report loads (matches the schema), 1 it does not, 2 the file cannot be\n"
        "read.",
        RunValidate);
    // "--schema" takes an optional file: "validate --schema run.xml" gives
    // the report to it, and the command takes it back.
    command->get_option("REPORT")->required(false);
    options->schemaOption =
        command->add_option("--schema", options->schema, "Check against the installed schema, or against FILE")
            ->type_name("[FILE]")
            ->expected(0, 1);
}
} // namespace tarvel_report
