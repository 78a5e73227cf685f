// The reader of tarvel-report html: a report read once, as a stream, into a
// trimmed document tree that holds only what the page can show.
//
// A report of a million objects would make a document tree many times the
// size of the file, and a page no browser opens. The page shows at most
// max-rows rows of each table, so the tree holds every element outside the
// tables' rows, the first max-rows objects of each class, the first max-rows
// mappings and the first max-rows notifications of each severity (the most
// severe come first on the page, so these are all it can show). A
// notification kept inside a row that is not kept keeps the start tags of
// its ancestors, so that the page still names the object it concerns. When
// something was left out, the counts of the whole report go into an element
// of the page namespace, which the sheet reads instead of counting;
// otherwise the tree is the report itself and the page equals xsltproc's.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvel_report
{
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

} // namespace tarvel_report
