// The first read of tarvel-report html over the XML form of a report: what
// the page will show, decided before the page's tree is built.
//
// The page lists at most max-rows notifications (the most severe first) and
// max-rows problem groups, and each table of objects (a class's objects, or
// the mappings) shows at most max-rows rows. A listed notification links to
// the object it concerns, which must have its row on the page, so a table
// with more rows than that shows first the objects of the listed
// notifications, then the first others in report order. (A problem group
// names its first objects, linked when their rows are on the page.)
// Which notifications are listed depends on the counts of the whole report,
// and which objects are linked on the notifications listed: the census reads
// the report once for them, and the page's reader (HtmlReader.h) reads it
// again with the plan, keeping exactly those rows.
//
// The census also measures the page the plan makes, from the texts of the
// rows it shows, and stops early, with every row shown (max-rows 0), once
// the page would pass its limit of bytes.
#pragma once

#include "ProblemGroups.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarvel_report
{
// What the page shows, by the place of the elements in the document.
struct PagePlan
{
    long long limit = 0;   // max-rows; 0 shows everything
    // The notifications the page lists of each severity (in the order of
    // SeverityRank, the last for none): the first ones of that severity.
    long long listed[7] = {};
    // The objects and mappings the listed notifications concern, by their
    // place among the Object, BaseObject and Mapping elements (from 0).
    std::unordered_set<std::uint64_t> linked;
    // The tables with more rows than max-rows (a class reference, or
    // " mappings"), each with how many of its rows that no link leads to
    // the page shows.
    std::unordered_map<std::string, long long> others;
    // The "Id"s that the from and to links of the rows that may be shown name.
    std::unordered_set<std::string> references;
    // The problem groups the page lists, in order, and how many there are.
    std::vector<ProblemGroup> groups;
    long long groupCount = 0;
};

class PageCensus
{
  public:
    // maxBytes 0: no limit.
    PageCensus(long long maxRows, unsigned long long maxBytes);
    PageCensus(const PageCensus&) = delete;
    PageCensus& operator=(const PageCensus&) = delete;
    ~PageCensus();

    // Reads the XML document at path (a file, or a descriptor's path under
    // /proc/self/fd) and makes the plan. The read ends early, with false,
    // once stop (when given) becomes true, or once the page would pass the
    // limit of bytes (TooLarge). False with the cause in error when the
    // document cannot be read.
    bool Read(const std::string& path, const std::atomic<bool>* stop, std::string& error);

    // True when the page would pass the limit; the cause then says how.
    bool TooLarge() const { return _tooLarge; }
    // The bytes the page is thought to take (a lower bound when the read
    // stopped early).
    unsigned long long Estimate() const { return _estimate; }

    const PagePlan& Plan() const { return _plan; }

    // The census's side of the library's SAX interface (HtmlCensus.cpp).
    class Events;
    friend class Events;

  private:
    // An object or mapping that may be shown: its place, table and bytes.
    struct Row
    {
        std::uint64_t place;
        std::uint32_t table;
        std::uint32_t bytes;
    };
    struct OpenRow
    {
        Row row;
        bool first = false;       // among the first max-rows of its table
        bool candidate = false;   // a listed notification may concern it
        std::string id, name, oid, from, to;
    };
    struct Table
    {
        std::string name;
        long long total = 0;
        std::vector<Row> first;   // the first max-rows rows
    };
    struct Notification
    {
        std::uint64_t object;     // the place of the object concerned, + 1; 0 for none
        std::uint32_t bytes;
    };
    struct Frame
    {
        unsigned char kind;       // 0 other, 1 object or mapping, 2 notification
    };

    int _start(const char* name, const char* const* attributes, int count);
    int _end();
    std::uint32_t _table(const std::string& name);
    void _add(unsigned long long bytes);
    void _decide();
    int _fail(const std::string& problem);

    const long long _limit;
    const unsigned long long _maxBytes;
    const std::atomic<bool>* _stop = nullptr;
    std::vector<Frame> _frames;
    std::vector<OpenRow> _open;   // the objects and mappings open, the outermost first
    std::uint64_t _places = 0;
    std::vector<Table> _tables;
    std::unordered_map<std::string, std::uint32_t> _tableIndex;
    std::vector<Row> _candidates;                  // beyond the first of their table
    std::vector<Notification> _notifications[7];   // the first max-rows of each severity
    long long _counts[7] = {};
    ProblemGroups _groups;
    unsigned long long _estimate = 0;
    unsigned long long _allRows = 0;      // the bytes of every row, for max-rows 0
    unsigned long long _otherBytes = 0;   // the bytes of the elements outside rows
    bool _tooLarge = false;
    std::string _problem;
    PagePlan _plan;
};
} // namespace tarvel_report
