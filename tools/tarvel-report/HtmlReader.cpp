#include "HtmlReader.h"

#include "Progress.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace tarvel_report
{
namespace
{
const char* const cPageNamespace = "urn:tarvel-report:page";
const char* const cSeverities[] = {"Trace", "Debug", "Info", "Warning", "Error", "Fatal"};

// The elements a report's document element can be.
bool IsReportElement(const char* name)
{
    static const char* const names[] = {"Node",      "Set",          "BaseObject", "Object",    "Mapping",
                                        "ClassObject", "Basic",      "Metric",     "Option",    "Attribute",
                                        "Enum",      "ClassAttr",    "Execution",  "Engine",    "DataSource",
                                        "OptionSet", "Notification", "Transaction"};
    for (const char* known : names)
        if (std::strcmp(name, known) == 0)
            return true;
    return false;
}

// The value of attribute name in a SAX attribute array, or null.
const xmlChar* FindAttribute(int count, const xmlChar** attributes, const char* name, int& length)
{
    for (int i = 0; i < count; ++i)
    {
        const xmlChar** attribute = attributes + 5 * i;
        if (attribute[1] == nullptr && std::strcmp(reinterpret_cast<const char*>(attribute[0]), name) == 0)
        {
            length = static_cast<int>(attribute[4] - attribute[3]);
            return attribute[3];
        }
    }
    length = 0;
    return nullptr;
}

std::string AttributeText(int count, const xmlChar** attributes, const char* name)
{
    int length = 0;
    const xmlChar* value = FindAttribute(count, attributes, name, length);
    return value ? std::string(reinterpret_cast<const char*>(value), static_cast<std::size_t>(length)) : std::string();
}

// A severity name the page knows, or "" for any other.
std::string SeverityKey(const std::string& severity)
{
    for (const char* known : cSeverities)
        if (severity == known)
            return severity;
    return std::string();
}
} // namespace

void TrimmedReader::StartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar*,
                                 int, const xmlChar**, int attributeCount, int, const xmlChar** attributes)
{
    TrimmedReader* self = static_cast<TrimmedReader*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    if (prefix)
    {
        // Reports use no namespaces; keep a prefixed name as it was written.
        std::string name = std::string(reinterpret_cast<const char*>(prefix)) + ":" +
                           reinterpret_cast<const char*>(localName);
        self->_start(name.c_str(), attributeCount, attributes);
    }
    else
        self->_start(reinterpret_cast<const char*>(localName), attributeCount, attributes);
}

void TrimmedReader::EndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    static_cast<TrimmedReader*>(static_cast<xmlParserCtxtPtr>(context)->_private)->_end();
}

void TrimmedReader::EntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    // A report declares no entities; a document that does is refused rather
    // than expanded.
    TrimmedReader* self = static_cast<TrimmedReader*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    self->_fail("declares entities, which a report never does");
}

void TrimmedReader::StructuredError(void* context, xmlErrorPtr error)
{
    if (!error || error->level < XML_ERR_ERROR)
        return;
    TrimmedReader* self = static_cast<TrimmedReader*>(static_cast<xmlParserCtxtPtr>(context)->_private);
    if (!self->_problem.empty())
        return;
    std::string message = error->message ? error->message : "not well-formed";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    self->_problem = "line " + std::to_string(error->line) + ", column " + std::to_string(error->int2) + ": " + message;
}

void TrimmedReader::_fail(const std::string& problem)
{
    if (_problem.empty())
        _problem = problem;
    xmlStopParser(_parser);
}

bool TrimmedReader::_wanted(const char* name, int attributeCount, const xmlChar** attributes)
{
    // Counting first: the counts are of the whole report.
    long long before = -1; // the rows of this element's table before it; -1 when not a row
    switch (name[0])
    {
    case 'A':
        if (std::strcmp(name, "Attribute") == 0)
            ++_attributes;
        break;
    case 'B':
    case 'O':
        if (std::strcmp(name, "Object") == 0 || std::strcmp(name, "BaseObject") == 0)
        {
            ++_objects;
            _types.Add(AttributeText(attributeCount, attributes, "type"));
            _operations.Add(AttributeText(attributeCount, attributes, "oper"));
            before = _objectClasses.Add(AttributeText(attributeCount, attributes, "class"));
        }
        break;
    case 'C':
        if (std::strcmp(name, "ClassObject") == 0)
            ++_classes;
        break;
    case 'D':
        if (std::strcmp(name, "DataSource") == 0)
            ++_dataSources;
        break;
    case 'M':
        if (std::strcmp(name, "Metric") == 0)
            ++_metrics;
        else if (std::strcmp(name, "Mapping") == 0)
            before = _mappings++;
        break;
    case 'N':
        if (std::strcmp(name, "Notification") == 0)
        {
            ++_notifications;
            before = _severities.Add(SeverityKey(AttributeText(attributeCount, attributes, "Sev")));
        }
        break;
    default:
        break;
    }
    if (before < 0)
        return _depth == 0 || _frames[_depth - 1].mode == Mode::Full;
    if (_limit > 0 && before >= _limit)
    {
        _trimmed = true;
        return false;
    }
    return true;
}

xmlNodePtr TrimmedReader::_append(const std::string& name, const Frame* source, int attributeCount,
                                  const xmlChar** attributes)
{
    xmlNodePtr node = xmlNewDocNode(_doc, nullptr, reinterpret_cast<const xmlChar*>(name.c_str()), nullptr);
    if (!node)
        return nullptr;
    if (source)
    {
        for (std::size_t i = 0; i < source->attributeCount; ++i)
            xmlNewProp(node, reinterpret_cast<const xmlChar*>(source->attributes[i].first.c_str()),
                       reinterpret_cast<const xmlChar*>(source->attributes[i].second.c_str()));
    }
    else
    {
        for (int i = 0; i < attributeCount; ++i)
        {
            const xmlChar** attribute = attributes + 5 * i;
            _value.assign(reinterpret_cast<const char*>(attribute[3]),
                          static_cast<std::size_t>(attribute[4] - attribute[3]));
            std::string attributeName = reinterpret_cast<const char*>(attribute[0]);
            if (attribute[1])
                attributeName = std::string(reinterpret_cast<const char*>(attribute[1])) + ":" + attributeName;
            xmlNewProp(node, reinterpret_cast<const xmlChar*>(attributeName.c_str()),
                       reinterpret_cast<const xmlChar*>(_value.c_str()));
        }
    }
    xmlNodePtr parent = _depth > 0 ? _frames[_depth - 1].node : nullptr;
    if (parent)
        xmlAddChild(parent, node);
    else if (!xmlDocGetRootElement(_doc))
        xmlDocSetRootElement(_doc, node);
    else
    {
        xmlFreeNode(node);
        return nullptr;
    }
    return node;
}

// Puts the start tags of the pending ancestors into the tree.
void TrimmedReader::_materialise()
{
    const std::size_t depth = _depth;
    for (std::size_t i = 0; i < depth; ++i)
    {
        Frame& frame = _frames[i];
        if (frame.mode != Mode::Pending)
            continue;
        _depth = i;
        frame.node = _append(frame.name, &frame, 0, nullptr);
        frame.mode = Mode::Stub;
    }
    _depth = depth;
}

void TrimmedReader::_start(const char* name, int attributeCount, const xmlChar** attributes)
{
    if (_depth == 0 && _frames.empty() && !IsReportElement(name))
    {
        _fail(std::string("not a report: its root element is <") + name + ">");
        return;
    }
    if (_frames.size() <= _depth)
        _frames.resize(_depth + 1);
    const bool wanted = _wanted(name, attributeCount, attributes);
    Frame& frame = _frames[_depth];
    frame.node = nullptr;
    if (wanted)
    {
        _materialise();
        frame.mode = Mode::Full;
        frame.node = _append(name, nullptr, attributeCount, attributes);
        if (!frame.node)
        {
            _fail("out of memory");
            return;
        }
    }
    else
    {
        // Kept aside, in buffers that the next elements at this depth reuse.
        frame.mode = Mode::Pending;
        frame.name.assign(name);
        if (frame.attributes.size() < static_cast<std::size_t>(attributeCount))
            frame.attributes.resize(static_cast<std::size_t>(attributeCount));
        for (int i = 0; i < attributeCount; ++i)
        {
            const xmlChar** attribute = attributes + 5 * i;
            frame.attributes[i].first.assign(reinterpret_cast<const char*>(attribute[0]));
            frame.attributes[i].second.assign(reinterpret_cast<const char*>(attribute[3]),
                                              static_cast<std::size_t>(attribute[4] - attribute[3]));
        }
        frame.attributeCount = static_cast<std::size_t>(attributeCount);
    }
    ++_depth;
}

void TrimmedReader::_end()
{
    if (_depth > 0)
        --_depth;
}

// The counts of the whole report, as the first child of the document
// element: <tp:Counts objects=".." ...><tp:Type name=".." n=".."/>...
void TrimmedReader::_addCounts()
{
    xmlNodePtr root = xmlDocGetRootElement(_doc);
    if (!root)
        return;
    xmlNodePtr counts = xmlNewDocNode(_doc, nullptr, BAD_CAST "Counts", nullptr);
    xmlNsPtr ns = xmlNewNs(counts, BAD_CAST cPageNamespace, BAD_CAST "tp");
    xmlSetNs(counts, ns);
    auto number = [](long long n) { return std::to_string(n); };
    const std::pair<const char*, long long> totals[] = {
        {"objects", _objects},   {"mappings", _mappings},       {"attributes", _attributes},
        {"metrics", _metrics},   {"classes", _classes},         {"dataSources", _dataSources},
        {"notifications", _notifications}};
    for (const auto& total : totals)
        xmlNewProp(counts, BAD_CAST total.first, BAD_CAST number(total.second).c_str());
    auto addItems = [&](const char* element, const char* key, const Tally& tally) {
        for (const auto& item : tally.Items())
        {
            xmlNodePtr child = xmlNewChild(counts, ns, BAD_CAST element, nullptr);
            xmlNewProp(child, BAD_CAST key, BAD_CAST item.first.c_str());
            xmlNewProp(child, BAD_CAST "n", BAD_CAST number(item.second).c_str());
        }
    };
    addItems("Type", "name", _types);
    addItems("Operation", "name", _operations);
    addItems("Class", "ref", _objectClasses);
    addItems("Severity", "name", _severities);
    if (root->children)
        xmlAddPrevSibling(root->children, counts);
    else
        xmlAddChild(root, counts);
}

bool TrimmedReader::Read(const std::string& path, bool quiet, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
    {
        error = std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode))
    {
        std::fclose(file);
        error = std::strerror(EISDIR);
        return false;
    }
    if (fstat(fileno(file), &info) == 0 && info.st_size == 0)
    {
        std::fclose(file);
        error = "not a report: the file is empty";
        return false;
    }

    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = StartElement;
    handler.endElementNs = EndElement;
    handler.entityDecl = EntityDeclaration;
    handler.serror = StructuredError;

    _doc = xmlNewDoc(BAD_CAST "1.0");
    _parser = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, path.c_str());
    if (!_doc || !_parser)
    {
        std::fclose(file);
        if (_parser)
            xmlFreeParserCtxt(_parser);
        _parser = nullptr;
        error = "out of memory";
        return false;
    }
    _parser->_private = this;
    // Entities resolved in attribute values; never a fetch from the network;
    // no limit on the length of an attribute (encoded private blocks).
    xmlCtxtUseOptions(_parser, XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_HUGE);

    {
        ProgressWatch progress(ProgressWatch::Direction::Reading, path, quiet);
        std::vector<char> buffer(256 * 1024);
        bool readFailed = false;
        for (;;)
        {
            const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
            if (got == 0)
            {
                readFailed = std::ferror(file) != 0;
                break;
            }
            if (xmlParseChunk(_parser, buffer.data(), static_cast<int>(got), 0) != 0 || !_problem.empty())
                break;
        }
        if (_problem.empty() && !readFailed)
            xmlParseChunk(_parser, nullptr, 0, 1);
        if (readFailed && _problem.empty())
            _problem = std::strerror(errno ? errno : EIO);
        progress.Finish(_problem.empty());
    }
    const bool wellFormed = _parser->wellFormed != 0;
    // A document type declaration makes the parser start a document of its
    // own to hold it.
    if (_parser->myDoc)
    {
        xmlFreeDoc(_parser->myDoc);
        _parser->myDoc = nullptr;
    }
    xmlFreeParserCtxt(_parser);
    _parser = nullptr;
    std::fclose(file);

    if (!_problem.empty() || !wellFormed)
    {
        error = _problem.empty() ? std::string("not well-formed") : _problem;
        if (error.compare(0, 5, "line ") == 0)
            error = "not a report: " + error;
        return false;
    }
    if (!xmlDocGetRootElement(_doc))
    {
        error = "not a report: the document is empty";
        return false;
    }
    if (_trimmed)
        _addCounts();
    return true;
}

} // namespace tarvel_report
