/*
 * Reads a report's XML once as a stream of events and works out which rows, notifications and
 * groups a page of limited size will show, and about how many bytes it will take. Events passes
 * each element to _start and _end, which keep a stack of open elements and a second one of open
 * rows, so that a notification or attribute is credited to the innermost row around it. With a row
 * limit, what is shown depends on totals known only at the end, so _decide makes the plan after
 * the parse. Without one, a running total can end the parse early. The counts are never reset, so
 * one census serves one Read.
 */
#include "HtmlCensus.h"

#include "ElementEvents.h"

#include <TarvelModel/TarvelModel.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace tarvel_report
{
namespace
{
// The bytes the page spends on each thing it shows besides the texts it
// takes from the report (measured on pages of the style sheet): a row of
// objects or mappings, each attribute shown in it, each from or to link, a
// notification's row, a problem group's row, any other element shown, and
// the page's frame (style, script, summary).
constexpr unsigned long long cRowBytes = 300;
constexpr unsigned long long cAttributeBytes = 115;
constexpr unsigned long long cLinkBytes = 160;
constexpr unsigned long long cNotificationBytes = 330;
constexpr unsigned long long cGroupBytes = 450;
constexpr unsigned long long cElementBytes = 100;
constexpr unsigned long long cFrameBytes = 40000;

// The attributes come as a flat list of name, value, name, value. A missing attribute gives the
// same empty text as an empty one, so callers can measure or compare the result without a null
// check.
const char* Value(const char* const* attributes, int count, const char* name)
{
    for (int i = 0; i < count; ++i)
        if (std::strcmp(attributes[2 * i], name) == 0)
            return attributes[2 * i + 1];
    return "";
}

unsigned long long ValueBytes(const char* const* attributes, int count)
{
    unsigned long long bytes = 0;
    for (int i = 0; i < count; ++i)
        bytes += std::strlen(attributes[2 * i + 1]);
    return bytes;
}

// The bytes the page takes for an element other than a row or a
// notification; inRow: inside an object or mapping.
unsigned long long ShownBytes(const char* name, const char* const* attributes, int count, bool inRow)
{
    static const char* const shown[] = {"Metric",    "Option",    "OptionSet", "ClassObject",
                                        "ClassAttr", "DataSource", "Engine",   "Execution"};
    const unsigned long long texts = std::strlen(Value(attributes, count, "Name")) +
                                     std::strlen(Value(attributes, count, "value")) +
                                     std::strlen(Value(attributes, count, "nls")) +
                                     std::strlen(Value(attributes, count, "default"));
    // Attribute and value are tested before the inRow check because they are what a row displays.
    // Inside a row, an Attribute with the Name "Color" and no other text costs 115 + 5 = 120
    // bytes; outside one it costs nothing.
    if (std::strcmp(name, "Attribute") == 0)
        return inRow ? cAttributeBytes + texts : 0;
    if (std::strcmp(name, "value") == 0)
        return 30 + texts;
    if (inRow)
        return 0;
    for (const char* kind : shown)
        if (std::strcmp(name, kind) == 0)
            return cElementBytes + texts;
    return 0;
}

// A notification's severity as the page groups it: its place in the order
// of SeverityRank, 6 for a name that is none of the six.
int Category(const char* severity)
{
    // The order must match that of codes in SeverityCode, as the index found here selects the
    // entry there: "Error" gives 1, and codes[1] is 16.
    static const char* const names[] = {"Fatal", "Error", "Warning", "Info", "Debug", "Trace"};
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(severity, names[i]) == 0)
            return i;
    return 6;
}

// A severity code of its category, for the groups.
int SeverityCode(int category)
{
    static const int codes[] = {32, 16, 8, 4, 2, 1, 0};
    return codes[category];
}

bool IsRow(const char* name)
{
    return std::strcmp(name, "Object") == 0 || std::strcmp(name, "BaseObject") == 0 ||
           std::strcmp(name, "Mapping") == 0;
}

// A number of bytes for people: "100 MB", "640 kB", "12 bytes".
std::string Size(unsigned long long bytes)
{
    // Adding half a unit before dividing rounds to the nearest: 1500000 bytes read "2 MB", 1499999
    // read "1 MB".
    if (bytes >= 1000000)
        return std::to_string((bytes + 500000) / 1000000) + " MB";
    if (bytes >= 1000)
        return std::to_string((bytes + 500) / 1000) + " kB";
    return std::to_string(bytes) + " bytes";
}

std::uint32_t Clamp(unsigned long long bytes)
{
    // Row sizes are kept in 32 bits. A larger one stays at the maximum instead of wrapping round
    // to a small number, which would make a huge row look cheap.
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}
} // namespace

// Hands the reader's events to the census.
class PageCensus::Events : public ElementEvents
{
  public:
    explicit Events(PageCensus& census) : _census(census) {}

    int StartElement(const char*, const char*, const char* qName, const QelISAXAttributes& attributes) override
    {
        // Relaxed order is enough, since the flag is a mere request to end and no other data is
        // read on the strength of it.
        if (_census._stop && _census._stop->load(std::memory_order_relaxed))
            return _census._fail("stopped");
        const int count = attributes.GetLength();
        // The buffer is kept between events to spare an allocation for each element. Its pointers
        // belong to the current event, so _start copies into strings whatever it needs later.
        _texts.resize(2 * static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const char* name = attributes.GetQName(i);
            const char* value = attributes.GetValue(i);
            // Nulls become empty texts here because the functions that receive the list call
            // strcmp and strlen on its entries.
            _texts[2 * i] = name ? name : "";
            _texts[2 * i + 1] = value ? value : "";
        }
        return _census._start(qName ? qName : "", _texts.data(), count);
    }
    int EndElement(const char*, const char*, const char*) override { return _census._end(); }

  protected:
    // Being protected, the destructor rules out an Events on the stack or a plain delete from
    // Read, which therefore creates it with new and gives it up through Release.
    ~Events() override = default;

  private:
    PageCensus& _census;
    std::vector<const char*> _texts;
};

PageCensus::PageCensus(long long maxRows, unsigned long long maxBytes) : _limit(maxRows), _maxBytes(maxBytes)
{
    _plan.limit = maxRows;
}

PageCensus::~PageCensus() = default;

int PageCensus::_fail(const std::string& problem)
{
    // The first problem is the one reported. The -1 lets a handler return the result of this call
    // directly to end the parse.
    if (_problem.empty())
        _problem = problem;
    return -1;
}

std::uint32_t PageCensus::_table(const std::string& name)
{
    // Tables are numbered as they are first met, and a row stores the number instead of the name,
    // which keeps the many rows small.
    auto found = _tableIndex.find(name);
    if (found != _tableIndex.end())
        return found->second;
    const std::uint32_t index = static_cast<std::uint32_t>(_tables.size());
    _tables.emplace_back();
    _tables.back().name = name;
    _tableIndex.emplace(name, index);
    return index;
}

// With every row shown, the page grows with each element: the read stops
// once it passes the limit.
void PageCensus::_add(unsigned long long bytes)
{
    // With a row limit, it is not yet known which rows will be shown, so nothing is added up here
    // and _decide does the sum.
    if (_limit != 0)
        return;
    _allRows += bytes;
    // The frame is part of the comparison: with a limit of 100000 bytes, the read stops once the
    // elements pass 60000.
    if (_maxBytes != 0 && _allRows + cFrameBytes > _maxBytes)
    {
        _tooLarge = true;
        _estimate = _allRows + cFrameBytes;
    }
}

int PageCensus::_start(const char* name, const char* const* attributes, int count)
{
    if (_tooLarge)
        return -1;
    Frame frame{0};
    if (IsRow(name))
    {
        frame.kind = 1;
        OpenRow open;
        // IsRow lets only three names through, and Mapping alone begins with M.
        const bool mapping = name[0] == 'M';
        // Every row takes a number, shown or not, because the plan names rows by their place in
        // the document.
        open.row.place = _places++;
        open.row.table = _table(mapping ? std::string(" mappings") : std::string(Value(attributes, count, "class")));
        open.id = Value(attributes, count, "Id");
        open.name = Value(attributes, count, "Name");
        open.oid = Value(attributes, count, "Oid");
        open.from = Value(attributes, count, "from");
        open.to = Value(attributes, count, "to");
        unsigned long long bytes = cRowBytes + ValueBytes(attributes, count) + (mapping ? 30 : 0);
        bytes += (open.from.empty() ? 0 : cLinkBytes) + (open.to.empty() ? 0 : cLinkBytes);
        open.row.bytes = Clamp(bytes);
        // The reference is taken after the call of _table, which may add a table and so move the
        // vector's contents.
        Table& table = _tables[open.row.table];
        // Tested before total grows, so with a limit of 2 the rows that find 0 and 1 are first and
        // the next is not. With a limit of 0 no row is.
        open.first = _limit > 0 && table.total < _limit;
        ++table.total;
        if (open.first)
            for (const std::string* link : {&open.from, &open.to})
                if (!link->empty())
                    _plan.references.insert(*link);
        _open.push_back(std::move(open));
    }
    else if (std::strcmp(name, "Notification") == 0)
    {
        frame.kind = 2;
        const int category = Category(Value(attributes, count, "Sev"));
        // The sequence starts at 0 within each severity. Up to max-rows are stored for each one,
        // because any of them might have to fill the whole list if the more severe ones are
        // absent.
        const long long sequence = _counts[category]++;
        OpenRow* object = _open.empty() ? nullptr : &_open.back();
        // The place is shifted by one so that 0 can mean that no row is open around the
        // notification.
        const std::uint64_t key = object ? object->row.place + 1 : 0;
        const char* code = Value(attributes, count, "Name");
        const char* message = Value(attributes, count, "msg");
        _groups.Add(SeverityCode(category), code, message, key, [&] {
            GroupExample example;
            example.id = object->id;
            example.name = object->name;
            example.oid = object->oid;
            return example;
        });
        const unsigned long long bytes = cNotificationBytes + std::strlen(code) + std::strlen(message) + 60;
        if (_limit > 0 && sequence < _limit)
        {
            _notifications[category].push_back({key, Clamp(bytes)});
            // Only a possibility so far: more severe notifications later in the report may still
            // push this one off the list.
            if (object)
                object->candidate = true;
        }
        _add(bytes);
    }
    else
    {
        // An element the page shows in a row (an attribute, its values) or
        // elsewhere (metrics, options, classes, ...); the others it does not
        // show.
        const unsigned long long bytes = ShownBytes(name, attributes, count, !_open.empty());
        // Inside a row, the bytes join the row's own and reach the totals only if it is counted.
        // Outside, they are on the page in any case, so they are kept for both ways of estimating.
        if (!_open.empty())
            _open.back().row.bytes = Clamp(_open.back().row.bytes + bytes);
        else
        {
            _otherBytes += bytes;
            _add(bytes);
        }
    }
    // Each element that gets this far pushes one frame, whatever its kind, so that _end pops the
    // one that belongs to it.
    _frames.push_back(frame);
    return _tooLarge ? -1 : 0;
}

int PageCensus::_end()
{
    if (_frames.empty())
        return 0;
    const Frame frame = _frames.back();
    _frames.pop_back();
    if (frame.kind != 1 || _open.empty())
        return 0;
    OpenRow& open = _open.back();
    // A row is filed at its end, when its children have added their bytes and any notification in
    // it has marked it. One that is neither first nor a candidate is dropped here, leaving just
    // its share of the table's total.
    if (open.first)
        _tables[open.row.table].first.push_back(open.row);
    else if (open.candidate)
    {
        _candidates.push_back(open.row);
        // Rows among the first noted their links at the start. A candidate's are noted only now,
        // as most rows beyond the first may never be shown.
        for (const std::string* link : {&open.from, &open.to})
            if (!link->empty())
                _plan.references.insert(*link);
    }
    _add(open.row.bytes);
    _open.pop_back();
    return _tooLarge ? -1 : 0;
}

void PageCensus::_decide()
{
    PagePlan& plan = _plan;
    std::vector<ProblemGroup> groups = _groups.Sorted();
    // The full number is taken before the list is cut, so the page can still tell how many groups
    // there are.
    plan.groupCount = static_cast<long long>(groups.size());
    const std::size_t shownGroups = _limit > 0 ? std::min<std::size_t>(groups.size(), static_cast<std::size_t>(_limit))
                                               : groups.size();
    groups.resize(shownGroups);
    plan.groups = std::move(groups);
    // Everything is listed, so linked and others stay empty. The groups were not in the running
    // total, and their bytes are added here.
    if (_limit == 0)
    {
        for (int category = 0; category < 7; ++category)
            plan.listed[category] = _counts[category];
        _estimate = _allRows + cFrameBytes + cGroupBytes * plan.groups.size();
        return;
    }

    // The notifications listed: the most severe first, max-rows in all.
    long long room = _limit;
    unsigned long long bytes = cFrameBytes + _otherBytes;
    for (int category = 0; category < 7; ++category)
    {
        // With a limit of 10, 4 Fatal and 9 Error, this lists 4 and then 6, leaving no room for
        // the rest. The number never exceeds what _start stored for the severity, so the index
        // below is in range.
        plan.listed[category] = std::max(0LL, std::min(room, _counts[category]));
        room -= plan.listed[category];
        for (long long i = 0; i < plan.listed[category]; ++i)
        {
            const Notification& listed = _notifications[category][static_cast<std::size_t>(i)];
            bytes += listed.bytes;
            // Undoes the shift by one. Several listed notifications about one object leave a
            // single entry in the set, so its row is counted once.
            if (listed.object != 0)
                plan.linked.insert(listed.object - 1);
        }
    }
    for (const ProblemGroup& group : plan.groups)
        bytes += cGroupBytes + group.code.size() + group.message.size();

    // The rows of each table: all of them, or the linked ones and the first
    // others.
    std::vector<long long> linkedIn(_tables.size(), 0);
    // Linked rows may lie among the first of their table or beyond them, and both kinds use up the
    // table's allowance. These sums must be complete before the loop over the tables works out
    // what is left.
    for (const Table& table : _tables)
        for (const Row& row : table.first)
            if (plan.linked.count(row.place))
                ++linkedIn[row.table];
    for (const Row& row : _candidates)
        if (plan.linked.count(row.place))
        {
            ++linkedIn[row.table];
            if (_tables[row.table].total > _limit)
                bytes += row.bytes;
        }
    for (std::size_t t = 0; t < _tables.size(); ++t)
    {
        const Table& table = _tables[t];
        if (table.total <= _limit)
        {
            for (const Row& row : table.first)
                bytes += row.bytes;
            continue;
        }
        // With a limit of 5 and 12 rows, of which one among the first and one beyond are linked, 3
        // others are shown, making 5 in all. The stored first rows suffice for this: the 4 of them
        // without a link cover the 3 needed.
        const long long others = std::max(0LL, _limit - linkedIn[t]);
        plan.others[table.name] = others;
        long long taken = 0;
        for (const Row& row : table.first)
        {
            if (plan.linked.count(row.place))
                bytes += row.bytes;
            else if (taken < others)
            {
                bytes += row.bytes;
                ++taken;
            }
        }
    }
    _estimate = bytes;
}

bool PageCensus::Read(const std::string& path, const std::atomic<bool>* stop, std::string& error)
{
    _stop = stop;
    // A failed allocation gives null instead of an exception; result then stays -1 and the cause
    // becomes "out of memory".
    Events* events = new (std::nothrow) Events(*this);
    long result = -1;
    if (events)
    {
        QelSAXReader reader;
        reader.SetContentHandler(events);
        result = reader.Parse(QelSAXInputSource::FromFile(path.c_str(), "TarvelFileNodeReader"));
        // The handler is detached before it is released, so the reader, which lives until the end
        // of this block, is not left pointing at it.
        reader.SetContentHandler(nullptr);
        events->Release();
    }
    // Assigning new vectors gives the memory back, which clear need not do. After a read that
    // ended early they may still hold unclosed elements.
    _frames = std::vector<Frame>();
    _open = std::vector<OpenRow>();
    // Tested before the parse result, since stopping for size ends the parse too and would
    // otherwise be reported as a file that cannot be read.
    if (_tooLarge)
    {
        error = "the page would take more than " + Size(_maxBytes) +
                " (--max-bytes) with every row (--max-rows 0): show fewer rows with --max-rows, or allow a larger "
                "page with --max-bytes";
        return false;
    }
    if (result != 0 || !_problem.empty())
    {
        error = !_problem.empty() ? _problem : events ? std::string("cannot be read") : std::string("out of memory");
        return false;
    }
    // Reached only after a complete parse, because the plan depends on the totals of the whole
    // document.
    _decide();
    // With a row limit, this is the first moment the size is known. Without one, the groups added
    // by _decide can still carry the page past the limit.
    if (_maxBytes != 0 && _estimate > _maxBytes)
    {
        _tooLarge = true;
        error = "the page would take about " + Size(_estimate) + ", more than " + Size(_maxBytes) +
                " (--max-bytes): show fewer rows with --max-rows, or allow a larger page with --max-bytes";
        return false;
    }
    return true;
}
} // namespace tarvel_report
