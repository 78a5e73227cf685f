// The reader of tarvel-report html: the XML form of a report read, as a
// stream, by the library's own XML reader, into a trimmed document tree that
// holds only what the page shows.
//
// A report of a million objects would make a document tree many times the
// size of the file, and a page no browser opens. The page shows at most
// max-rows rows of each table; the census (HtmlCensus.h) has read the report
// once and decided which: the notifications listed, and of each table of
// objects or mappings either every row or the rows that the page's links
// lead to and the first others. The tree holds every element outside the
// tables' rows, those rows, and the first row of each table (so that the
// tables come in the order of the report). A notification kept inside a row
// that is not kept keeps the start tags of its ancestors, so that the page
// still names the object it concerns. The counts of the whole report, its
// problem groups and the names of the objects that from and to links lead to
// outside the tree go into an element of the page namespace (tp:Counts, the
// first child of the document element), which the sheet reads instead of
// counting, so that the page equals xsltproc's page of the whole report.
//
// The reader costs time in proportion to the document: each open element
// keeps what its start tag held only while it may still be needed (the
// start tag of an element left out, until a kept element below it asks for
// it), and each attribute joins its element's list at the end in one step.
// It nests no deeper than the library's loader.
#pragma once

#include "HtmlCensus.h"

#include <libxml/tree.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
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
    long long Add(const char* value);
    const std::vector<std::pair<std::string, long long>>& Items() const { return _items; }

  private:
    std::unordered_map<std::string, std::size_t> _index;
    std::vector<std::pair<std::string, long long>> _items;
    std::string _key; // reused, so that a value seen before costs no allocation
};

class TrimmedReader
{
  public:
    // A reader that keeps what plan says; plan must outlive the reader.
    explicit TrimmedReader(const PagePlan& plan) : _plan(plan) {}
    TrimmedReader(const TrimmedReader&) = delete;
    TrimmedReader& operator=(const TrimmedReader&) = delete;
    ~TrimmedReader();

    // Reads the XML document at path (a file, or a descriptor's path under
    // /proc/self/fd). The read ends early, with false, once stop (when
    // given) becomes true. False with the cause in error when the document
    // cannot be read or the tree cannot be built.
    bool Read(const std::string& path, const std::atomic<bool>* stop, std::string& error);

    // The trimmed document; the reader keeps owning it.
    xmlDocPtr Document() const { return _doc; }

    // One attribute of a start tag.
    struct Attribute
    {
        const char* name;
        const char* value;
    };

    // The reader's side of the library's SAX interface (HtmlReader.cpp).
    class Events;
    friend class Events;

  private:
    enum class Mode : unsigned char
    {
        Full,    // in the tree with all its content
        Pending, // left out, its start tag kept aside should a kept element lie below
        Stub     // a start tag put in the tree for a kept element below it
    };
    struct Frame
    {
        xmlNodePtr node = nullptr;
        // Pending: where its start tag begins in _pendingTags.
        std::size_t tagAt = 0;
        int attributeCount = 0;
        Mode mode = Mode::Full;
    };
    int _start(const char* qName, const Attribute* attributes, int count);
    int _end();
    bool _wanted(const char* name, const Attribute* attributes, int count);
    xmlNodePtr _newElement(const char* name, const Attribute* attributes, int count, xmlNodePtr parent);
    bool _materialise();
    void _addCounts();
    int _fail(const std::string& problem);

    // Whether the next row of the document (counted here), the before-th
    // row of table, is kept.
    bool _rowWanted(const std::string& table, long long before);
    void _reference(const Attribute* attributes, int count, bool kept);

    const PagePlan& _plan;
    const std::atomic<bool>* _stop = nullptr;
    xmlDocPtr _doc = nullptr;
    std::vector<Frame> _frames; // the open elements, the document element first
    // The start tags of the pending frames, one after the other: the name,
    // then each attribute's name and value, each text ended by a zero byte
    // (XML text holds none).
    std::string _pendingTags;
    // The first pending frame; the frames above it are pending too.
    std::size_t _firstPending = 0;
    bool _anyPending = false;
    std::vector<Attribute> _attributes;
    std::vector<Attribute> _stubAttributes;
    std::string _problem;
    std::uint64_t _places = 0;                              // rows read so far
    std::unordered_map<std::string, long long> _othersKept; // per table with more rows than max-rows
    // The objects named by references: name, OID and whether the tree holds them.
    struct Named
    {
        std::string name, oid;
        bool kept = false;
    };
    std::unordered_map<std::string, Named> _named;

    // The whole report's counts.
    long long _objects = 0, _mappings = 0, _attributesCount = 0, _metrics = 0, _classes = 0, _dataSources = 0,
              _notifications = 0;
    Tally _types, _operations, _objectClasses, _severities;
};
} // namespace tarvel_report
