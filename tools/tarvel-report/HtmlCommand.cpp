// tarvel-report html: one self-contained HTML page of a report, made by the
// installed default style sheet, the same one xsltproc applies.
//
// A report of a million objects would make a document tree many times the
// size of the file, and a page no browser opens. The page shows at most
// max-rows rows of each table, so the report is read once, as a stream, into
// a trimmed tree that holds only what the page can show: every element
// outside the tables' rows, the first max-rows objects of each class, the
// first max-rows mappings and the first max-rows notifications of each
// severity (the most severe come first on the page, so these are all it can
// show). A notification kept inside a row that is not kept keeps the start
// tags of its ancestors, so that the page still names the object it
// concerns. When something was left out, the counts of the whole report go
// into an element of the page namespace, which the sheet reads instead of
// counting; otherwise the tree is the report itself and the page equals
// xsltproc's.

#include "Commands.h"
#include "Common.h"
#include "Progress.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvel_report
{
namespace
{
const char* const cPageNamespace = "urn:tarvel-report:page";
const char* const cSeverities[] = {"Trace", "Debug", "Info", "Warning", "Error", "Fatal"};
constexpr long long cDefaultMaxRows = 10000;

struct HtmlOptions
{
    std::string report;
    std::string out;
    long long maxRows = cDefaultMaxRows;
    bool quiet = false;
};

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

// Counts of one kind of value (a type, an operation, a class), in the order
// in which the values first appear.
class Tally
{
  public:
    // Adds one to value's count and answers the count before.
    long long Add(const std::string& value)
    {
        auto found = _index.find(value);
        if (found == _index.end())
        {
            found = _index.emplace(value, _items.size()).first;
            _items.emplace_back(value, 0);
        }
        return _items[found->second].second++;
    }
    const std::vector<std::pair<std::string, long long>>& Items() const { return _items; }

  private:
    std::unordered_map<std::string, std::size_t> _index;
    std::vector<std::pair<std::string, long long>> _items;
};

// Reads a report as a stream of SAX events into a trimmed document tree.
class TrimmedReader
{
  public:
    explicit TrimmedReader(long long maxRows) : _limit(maxRows) {}
    TrimmedReader(const TrimmedReader&) = delete;
    TrimmedReader& operator=(const TrimmedReader&) = delete;
    ~TrimmedReader()
    {
        if (_doc)
            xmlFreeDoc(_doc);
    }

    // Reads the file at path. False with the cause in error when the file
    // cannot be read, is not well-formed XML or is not a report.
    bool Read(const std::string& path, bool quiet, std::string& error);

    // The trimmed document; the reader keeps owning it.
    xmlDocPtr Document() const { return _doc; }

  private:
    enum class Mode
    {
        Full,    // in the tree with all its content
        Pending, // left out, but kept as a start tag should a kept element lie below
        Stub     // a start tag put in the tree for a kept element below it
    };
    struct Frame
    {
        Mode mode = Mode::Full;
        xmlNodePtr node = nullptr;
        std::string name;
        std::vector<std::pair<std::string, std::string>> attributes;
        std::size_t attributeCount = 0;
    };

    static void StartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                             int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                             const xmlChar** attributes);
    static void EndElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri);
    static void EntityDeclaration(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                                  const xmlChar* systemId, xmlChar* content);
    static void StructuredError(void* context, xmlErrorPtr error);

    void _start(const char* name, int attributeCount, const xmlChar** attributes);
    void _end();
    bool _wanted(const char* name, int attributeCount, const xmlChar** attributes);
    xmlNodePtr _append(const std::string& name, const Frame* source, int attributeCount, const xmlChar** attributes);
    void _materialise();
    void _addCounts();
    void _fail(const std::string& problem);

    const long long _limit; // 0: keep every row
    xmlParserCtxtPtr _parser = nullptr;
    xmlDocPtr _doc = nullptr;
    std::vector<Frame> _frames;
    std::size_t _depth = 0;
    std::string _problem;
    bool _trimmed = false;
    std::string _value;

    // The whole report's counts.
    long long _objects = 0, _mappings = 0, _attributes = 0, _metrics = 0, _classes = 0, _dataSources = 0,
              _notifications = 0;
    Tally _types, _operations, _objectClasses, _severities;
};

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

// The page's name for a report: its name with ".html" for its extension.
std::string DefaultPageName(const std::string& report)
{
    const std::size_t slash = report.find_last_of('/');
    const std::size_t dot = report.find_last_of('.');
    const std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                                 ? report.substr(0, dot)
                                 : report;
    return stem + ".html";
}

// The default style sheet; when QelInstallPath does not lead to one, the one
// installed with this program (<prefix>/share/TarvelModel).
std::string FindStyleSheet()
{
    std::string sheet = DefaultStyleSheet();
    if (!sheet.empty())
        return sheet;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return sheet;
    std::string program(self, static_cast<std::size_t>(length));
    const std::size_t slash = program.find_last_of('/');
    if (slash == std::string::npos)
        return sheet;
    const std::string installed = program.substr(0, slash) + "/../share/TarvelModel";
    const char* given = std::getenv("QelInstallPath");
    const std::string previous = given ? given : "";
    setenv("QelInstallPath", previous.empty() ? installed.c_str() : (previous + ":" + installed).c_str(), 1);
    sheet = DefaultStyleSheet();
    if (given)
        setenv("QelInstallPath", previous.c_str(), 1);
    else
        unsetenv("QelInstallPath");
    return sheet;
}

bool StartsLikeJson(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    int c = 0;
    while ((c = std::fgetc(file)) != EOF)
    {
        if (c == 0xEF || c == 0xBB || c == 0xBF || c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        break;
    }
    std::fclose(file);
    return c == '{';
}

// A JSON report, loaded by the library and saved again as XML into a
// temporary file, removed with this object.
class XmlCopy
{
  public:
    XmlCopy() = default;
    XmlCopy(const XmlCopy&) = delete;
    XmlCopy& operator=(const XmlCopy&) = delete;
    ~XmlCopy()
    {
        if (!_path.empty())
            std::remove(_path.c_str());
    }

    bool Make(const std::string& report, bool quiet, std::string& error)
    {
        LoadedReport loaded;
        if (!loaded.Load(report, error, quiet))
            return false;
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarvel-report-html-XXXXXX.xml";
        const int fd = mkstemps(&pattern[0], 4);
        if (fd < 0)
        {
            error = std::string("cannot make a temporary file: ") + std::strerror(errno);
            return false;
        }
        close(fd);
        _path = pattern;
        std::string saveError;
        if (!SaveReportFile(loaded.Root(), _path, cKeepEverything, std::string(), true, 0, saveError))
        {
            error = "cannot be written as XML: " + saveError;
            return false;
        }
        return true;
    }
    const std::string& Path() const { return _path; }

  private:
    std::string _path;
};

// Applies the sheet to doc and writes the page to out ("-": standard output).
bool WritePage(const std::string& sheetPath, xmlDocPtr doc, long long maxRows, const std::string& out,
               std::string& error)
{
    xsltStylesheetPtr sheet = xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>(sheetPath.c_str()));
    if (!sheet)
    {
        error = "the style sheet " + sheetPath + " cannot be read";
        return false;
    }
    // The page is made from the report alone: the sheet may not write files
    // or reach the network.
    xsltSecurityPrefsPtr security = xsltNewSecurityPrefs();
    xsltTransformContextPtr context = xsltNewTransformContext(sheet, doc);
    if (!security || !context)
    {
        if (context)
            xsltFreeTransformContext(context);
        if (security)
            xsltFreeSecurityPrefs(security);
        xsltFreeStylesheet(sheet);
        error = "out of memory";
        return false;
    }
    for (xsltSecurityOption option : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                      XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(security, option, xsltSecurityForbid);
    xsltSetCtxtSecurityPrefs(security, context);

    const std::string rows = std::to_string(maxRows);
    const char* params[] = {"max-rows", rows.c_str(), nullptr};
    xmlDocPtr page = xsltApplyStylesheetUser(sheet, doc, params, nullptr, nullptr, context);
    const bool transformed = page && context->state == XSLT_STATE_OK;
    bool written = false;
    if (!transformed)
        error = "the style sheet failed on this report";
    else if (out == "-")
    {
        written = xsltSaveResultToFile(stdout, page, sheet) >= 0 && std::fflush(stdout) == 0;
        if (!written)
            error = "cannot write the page to standard output";
    }
    else
    {
        written = xsltSaveResultToFilename(out.c_str(), page, sheet, 0) >= 0;
        if (!written)
        {
            error = std::string("cannot write the page: ") + std::strerror(errno ? errno : EIO);
            std::remove(out.c_str());
        }
    }
    if (page)
        xmlFreeDoc(page);
    xsltFreeTransformContext(context);
    xsltFreeSecurityPrefs(security);
    xsltFreeStylesheet(sheet);
    return written;
}

void RunHtml(const HtmlOptions& options, int& status)
{
    status = cExitError;
    if (options.maxRows < 0)
    {
        PrintError(options.report, "--max-rows: must be 0 (all rows) or more, not " + std::to_string(options.maxRows));
        return;
    }
    const std::string out = options.out.empty() ? DefaultPageName(options.report) : options.out;
    std::error_code ignored;
    if (out == options.report || std::filesystem::equivalent(out, options.report, ignored))
    {
        PrintError(options.report, "the page would replace the report; name another file with -o");
        return;
    }
    const std::string sheet = FindStyleSheet();
    if (sheet.empty())
    {
        PrintError(options.report, "the default style sheet resources/xsl/TarvelReport.xsl is not found "
                                   "(set QelInstallPath to the installation directory)");
        return;
    }

    std::string error;
    XmlCopy copy;
    std::string source = options.report;
    if (StartsLikeJson(options.report))
    {
        if (!copy.Make(options.report, options.quiet, error))
        {
            PrintError(options.report, error);
            return;
        }
        source = copy.Path();
    }

    TrimmedReader reader(options.maxRows);
    if (!reader.Read(source, options.quiet, error))
    {
        PrintError(options.report, error);
        return;
    }
    if (!WritePage(sheet, reader.Document(), options.maxRows, out, error))
    {
        PrintError(out, error);
        return;
    }
    status = cExitOk;
}
} // namespace

void AddHtmlCommand(CLI::App& app, int& status)
{
    auto options = std::make_shared<HtmlOptions>();
    CLI::App* command = app.add_subcommand("html", "Make a self-contained HTML page of a report");
    command->footer("The page is made by the installed default style sheet (the one xsltproc applies), with\n"
                    "all style and script inline: it opens from disk and offline. Each table shows at most\n"
                    "--max-rows rows and says how many more the report holds; the summary counts are always\n"
                    "of the whole report.\n\n"
                    "Example:\n  tarvel-report html run.xml -o run.html\n\n"
                    "Exit status: 0 done, 2 error.");
    command->add_option("REPORT", options->report, "Report file to read (XML or JSON)")->required();
    command->add_option("-o,--output", options->out,
                        "Page to write (default: the report's name with .html; - for standard output)");
    command->add_option("--max-rows", options->maxRows, "Rows kept per table, 0 for all (default 10000)");
    AddQuietOption(command, options->quiet);
    command->callback([options, &status]() { RunHtml(*options, status); });
}
} // namespace tarvel_report
