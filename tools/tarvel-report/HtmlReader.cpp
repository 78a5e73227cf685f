/*
 * Builds the trimmed tree while the report streams past. Read drives the parser, whose start and
 * end tags reach _start and _end through Events. _start has _wanted count the element and decide
 * on it, then either adds it to the tree or writes its start tag to _pendingTags. _frames mirrors
 * the open elements and links each new node to its parent; _materialise turns the waiting tags
 * into nodes once a kept element turns up below them. After a parse without errors, _addCounts
 * writes the totals in front of the root's other children.
 */
#include "HtmlReader.h"

#include "Common.h"
#include "ElementEvents.h"
#include "LibxmlMessages.h"
#include "ProblemGroups.h"
#include "XmlText.h"

#include <cstring>
#include <new>

namespace tarvel_report
{
namespace
{
// The sheet matches the counts by this URI, not by the prefix tp, so a change here needs the same
// change in the sheet.
const char* const cPageNamespace = "urn:tarvel-report:page";
// These must be the same six names as in Category: one gives the key a notification is counted
// under, the other the limit that count is compared with.
const char* const cSeverities[] = {"Trace", "Debug", "Info", "Warning", "Error", "Fatal"};

// The value of the attribute name (without a prefix), or "".
const char* AttributeText(const char* name, const TrimmedReader::Attribute* attributes, int count)
{
    // A missing attribute and an empty one look the same to callers, and the result is never null,
    // so it can go straight to strcmp or a string.
    for (int i = 0; i < count; ++i)
        if (std::strcmp(attributes[i].name, name) == 0)
            return attributes[i].value;
    return "";
}

// A severity name the page knows, or "" for any other.
const char* SeverityKey(const char* severity)
{
    for (const char* known : cSeverities)
        if (std::strcmp(severity, known) == 0)
            return known;
    return "";
}

// Keeps the reader's first fatal error as "line L, column C: message".
class ProblemKeeper : public QelISAXErrorHandler
{
  public:
    int Warning(const QelSAXParseError&) override { return 0; }
    // A plain error is kept and answered with -1 just as a fatal one; only warnings let the parse
    // go on unrecorded.
    int Error(const QelSAXParseError& error) override { return _keep(error); }
    int FatalError(const QelSAXParseError& error) override { return _keep(error); }

    std::string problem;

  protected:
    // Protected because the object is given up through Release, not by delete or by leaving a
    // scope.
    ~ProblemKeeper() override = default;

  private:
    int _keep(const QelSAXParseError& error)
    {
        if (problem.empty())
            problem = "line " + std::to_string(error.Line) + ", column " + std::to_string(error.Column) + ": " +
                      (error.Message && *error.Message ? error.Message : "not well-formed");
        return -1;
    }
};
} // namespace

// The index maps a value to its position in _items, which stays right when the vector grows.
// Adding A, B, A answers 0, 0, 1 and leaves the items A 2, B 1.
long long Tally::Add(const char* value)
{
    _key.assign(value);
    auto found = _index.find(_key);
    if (found == _index.end())
    {
        found = _index.emplace(_key, _items.size()).first;
        _items.emplace_back(_key, 0);
    }
    return _items[found->second].second++;
}

// Hands the reader's events to the trimmed reader.
class TrimmedReader::Events : public ElementEvents
{
  public:
    explicit Events(TrimmedReader& reader) : _reader(reader) {}

    int StartElement(const char*, const char*, const char* qName, const QelISAXAttributes& attributes) override
    {
        // Relaxed order is enough, as the flag carries no other data with it. It is looked at on
        // start tags only, so a stop takes effect at the next element.
        if (_reader._stop && _reader._stop->load(std::memory_order_relaxed))
            return _reader._fail("stopped");
        const int count = attributes.GetLength();
        // The vector is reused for each start tag and holds pointers, not copies; what must
        // outlast this call is copied by _start. Nulls become "" so that the comparisons below
        // need no checks.
        std::vector<Attribute>& read = _reader._attributes;
        read.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const char* name = attributes.GetQName(i);
            const char* value = attributes.GetValue(i);
            read[static_cast<std::size_t>(i)] = {name ? name : "", value ? value : ""};
        }
        return _reader._start(qName ? qName : "", read.data(), count);
    }
    int EndElement(const char*, const char*, const char*) override { return _reader._end(); }

  protected:
    ~Events() override = default;

  private:
    TrimmedReader& _reader;
};

// Frees the whole tree, so a pointer got from Document() must not be used after the reader is
// gone.
TrimmedReader::~TrimmedReader()
{
    if (_doc)
        xmlFreeDoc(_doc);
}

int TrimmedReader::_fail(const std::string& problem)
{
    // The first cause stays, even if more events arrive after it and fail in their turn.
    if (_problem.empty())
        _problem = problem;
    return -1;
}

// A severity's place in the order of SeverityRank, 6 for none of the six.
static int Category(const char* severity)
{
    // The position in this list is the index into _plan.listed, so the order must stay that of the
    // plan.
    static const char* const names[] = {"Fatal", "Error", "Warning", "Info", "Debug", "Trace"};
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(severity, names[i]) == 0)
            return i;
    return 6;
}

bool TrimmedReader::_rowWanted(const std::string& table, long long before)
{
    // Objects and mappings share one numbering, which must agree with the places in _plan.linked.
    // It moves on before any return, since a row not counted would shift the place of each later
    // one.
    const std::uint64_t place = _places++;
    auto others = _plan.others.find(table);
    if (others == _plan.others.end() || _plan.linked.count(place))
        return true;
    // Linked rows returned above and use up none of this allowance. With 2 others allowed and no
    // links, rows 0 and 1 are kept and row 2 is not; with 0 allowed, row 0 still stays by the last
    // line.
    long long& kept = _othersKept[table];
    if (kept < others->second)
    {
        ++kept;
        return true;
    }
    // The first row of each table stays, so that the tables come in the
    // order in which their first rows do.
    return before == 0;
}

void TrimmedReader::_reference(const Attribute* attributes, int count, bool kept)
{
    const char* id = AttributeText("Id", attributes, count);
    if (_plan.references.empty() || !_plan.references.count(id))
        return;
    // The name and OID come from the first element with this Id. Later ones can only turn kept to
    // true, so one kept occurrence is enough to leave the object out of the Ref list.
    auto found = _named.find(id);
    if (found == _named.end())
        found = _named.emplace(id, Named{AttributeText("Name", attributes, count), AttributeText("Oid", attributes, count),
                                         false})
                    .first;
    found->second.kept = found->second.kept || kept;
}

// Must run exactly once for each start tag, kept or not, because it moves the tallies and the row
// numbering as well as deciding.
bool TrimmedReader::_wanted(const char* name, const Attribute* attributes, int count)
{
    // Counting first: the counts are of the whole report.
    long long before = -1; // the rows of this element's table before it; -1 when not a row
    bool wanted = false;
    // The first letter picks the few names worth comparing; an empty name falls to the default.
    switch (name[0])
    {
    case 'A':
        if (std::strcmp(name, "Attribute") == 0)
            ++_attributesCount;
        break;
    case 'B':
    case 'O':
        if (std::strcmp(name, "Object") == 0 || std::strcmp(name, "BaseObject") == 0)
        {
            ++_objects;
            _types.Add(AttributeText("type", attributes, count));
            _operations.Add(AttributeText("oper", attributes, count));
            const char* objectClass = AttributeText("class", attributes, count);
            before = _objectClasses.Add(objectClass);
            wanted = _rowWanted(objectClass, before);
            _reference(attributes, count, wanted);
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
        {
            before = _mappings++;
            // The key begins with a space, so an object class "mappings" is a different table. It
            // must equal the plan's key, or the limit would not be found and every mapping would
            // be kept.
            wanted = _rowWanted(" mappings", before);
            _reference(attributes, count, wanted);
        }
        break;
    case 'N':
        if (std::strcmp(name, "Notification") == 0)
        {
            ++_notifications;
            const char* severity = AttributeText("Sev", attributes, count);
            before = _severities.Add(SeverityKey(severity));
            // The count before this one is compared with the limit of its severity: with a limit
            // of 3, the notifications with before 0, 1 and 2 are kept and the fourth is not. Where
            // it lies does not matter, so one inside a dropped row can be kept.
            wanted = before < _plan.listed[Category(severity)];
        }
        break;
    default:
        break;
    }
    // An element that is no row follows its parent: kept below a full one, left out below a
    // pending one or a stub. The document element has no parent and is kept.
    if (before < 0)
        return _frames.empty() || _frames.back().mode == Mode::Full;
    return wanted;
}

xmlNodePtr TrimmedReader::_newElement(const char* name, const Attribute* attributes, int count, xmlNodePtr parent)
{
    xmlNodePtr node = xmlNewDocNode(_doc, nullptr, reinterpret_cast<const xmlChar*>(name), nullptr);
    if (!node)
        return nullptr;
    // Each attribute is made on its own and put after the last one: the
    // tree's own call walks the whole list for every attribute it adds.
    xmlAttrPtr last = nullptr;
    for (int i = 0; i < count; ++i)
    {
        // Made without a node, the attribute knows neither parent nor document, so both are set by
        // hand below, also on its text nodes.
        xmlAttrPtr attribute = xmlNewProp(nullptr, reinterpret_cast<const xmlChar*>(attributes[i].name),
                                          reinterpret_cast<const xmlChar*>(attributes[i].value));
        if (!attribute)
        {
            // Frees the attributes linked so far too, as they already hang on the node.
            xmlFreeNode(node);
            return nullptr;
        }
        attribute->parent = node;
        attribute->doc = _doc;
        for (xmlNodePtr text = attribute->children; text; text = text->next)
            text->doc = _doc;
        if (last)
        {
            last->next = attribute;
            attribute->prev = last;
        }
        else
            node->properties = attribute;
        last = attribute;
    }
    if (parent)
        xmlAddChild(parent, node);
    else if (!xmlDocGetRootElement(_doc))
        xmlDocSetRootElement(_doc, node);
    else
    {
        // A document has one root, so a second element without a parent is refused.
        xmlFreeNode(node);
        return nullptr;
    }
    return node;
}

// Puts the start tags of the pending frames into the tree, each once: they
// are the frames from _firstPending up.
bool TrimmedReader::_materialise()
{
    if (!_anyPending)
        return true;
    // Goes from the outermost frame inwards, so that the parent's node exists when its child is
    // made. The tags are read in the order _start wrote them.
    for (std::size_t i = _firstPending; i < _frames.size(); ++i)
    {
        Frame& frame = _frames[i];
        const char* at = _pendingTags.data() + frame.tagAt;
        const char* name = at;
        at += std::strlen(at) + 1;
        // A vector of its own is needed: _attributes still holds the start tag that caused this
        // call, which _start adds next.
        _stubAttributes.resize(static_cast<std::size_t>(frame.attributeCount));
        for (int a = 0; a < frame.attributeCount; ++a)
        {
            const char* attributeName = at;
            at += std::strlen(at) + 1;
            _stubAttributes[static_cast<std::size_t>(a)] = {attributeName, at};
            at += std::strlen(at) + 1;
        }
        frame.node = _newElement(name, _stubAttributes.data(), frame.attributeCount, i > 0 ? _frames[i - 1].node : nullptr);
        if (!frame.node)
            return false;
        frame.mode = Mode::Stub;
    }
    _anyPending = false;
    return true;
}

int TrimmedReader::_start(const char* name, const Attribute* attributes, int count)
{
    // The loader's limit: a deeper document is not a report it reads.
    if (_frames.size() >= static_cast<std::size_t>(TarvelXMLHandler::cMaxNestingDepth))
        return _fail("nested deeper than " + std::to_string(TarvelXMLHandler::cMaxNestingDepth) + " elements");
    const bool wanted = _wanted(name, attributes, count);
    Frame frame;
    frame.attributeCount = count;
    if (wanted)
    {
        // The ancestors' tags must be in the tree first, since the parent node taken below is null
        // while the parent is pending.
        if (!_materialise())
            return _fail("out of memory");
        frame.mode = Mode::Full;
        frame.node = _newElement(name, attributes, count, _frames.empty() ? nullptr : _frames.back().node);
        if (!frame.node)
            return _fail("out of memory");
    }
    else
    {
        // Kept aside until the element ends, should a kept element below
        // it need its start tag.
        frame.mode = Mode::Pending;
        frame.tagAt = _pendingTags.size();
        _pendingTags.append(name).push_back('\0');
        for (int i = 0; i < count; ++i)
        {
            _pendingTags.append(attributes[i].name).push_back('\0');
            _pendingTags.append(attributes[i].value).push_back('\0');
        }
        if (!_anyPending)
        {
            _anyPending = true;
            _firstPending = _frames.size();
        }
    }
    _frames.push_back(frame);
    return 0;
}

int TrimmedReader::_end()
{
    if (_frames.empty())
        return 0;
    const Frame& frame = _frames.back();
    if (frame.mode == Mode::Pending)
    {
        // Elements inside this one have ended and cut off their own tags, so its tag is the last
        // and the text shrinks to where it began.
        _pendingTags.resize(frame.tagAt);
        // With 5 open frames and _firstPending 4, the outermost pending frame is the one ending,
        // and none is left.
        if (_firstPending == _frames.size() - 1)
            _anyPending = false;
    }
    _frames.pop_back();
    return 0;
}

// The counts of the whole report, as the first child of the document
// element: <tp:Counts objects=".." ...><tp:Type name=".." n=".."/>...
void TrimmedReader::_addCounts()
{
    xmlNodePtr root = xmlDocGetRootElement(_doc);
    if (!root)
        return;
    xmlNodePtr counts = xmlNewDocNode(_doc, nullptr, XmlText("Counts"), nullptr);
    if (!counts)
        return;
    xmlNsPtr ns = xmlNewNs(counts, XmlText(cPageNamespace), XmlText("tp"));
    xmlSetNs(counts, ns);
    auto number = [](long long n) { return std::to_string(n); };
    const std::pair<const char*, long long> totals[] = {
        {"objects", _objects}, {"mappings", _mappings}, {"attributes", _attributesCount},
        {"metrics", _metrics}, {"classes", _classes},   {"dataSources", _dataSources},
        {"notifications", _notifications}};
    // The temporary string lives until xmlNewProp returns, and xmlNewProp copies the text.
    for (const auto& total : totals)
        xmlNewProp(counts, XmlText(total.first), XmlText(number(total.second)));
    auto addItems = [&](const char* element, const char* key, const Tally& tally) {
        for (const auto& item : tally.Items())
        {
            xmlNodePtr child = xmlNewChild(counts, ns, XmlText(element), nullptr);
            xmlNewProp(child, XmlText(key), XmlText(item.first));
            xmlNewProp(child, XmlText("n"), XmlText(number(item.second)));
        }
    };
    addItems("Type", "name", _types);
    addItems("Operation", "name", _operations);
    addItems("Class", "ref", _objectClasses);
    // Notifications of an unknown severity appear here under an empty name, whereas a group of
    // that kind is called Unknown.
    addItems("Severity", "name", _severities);
    // The problem groups the page lists, and the objects they name.
    xmlNewProp(counts, XmlText("groups"), XmlText(number(_plan.groupCount)));
    // Indexed by SeverityRank, so the order must follow it, with Unknown at 6.
    static const char* const categories[] = {"Fatal", "Error", "Warning", "Info", "Debug", "Trace", "Unknown"};
    for (const ProblemGroup& group : _plan.groups)
    {
        xmlNodePtr child = xmlNewChild(counts, ns, XmlText("Group"), nullptr);
        xmlNewProp(child, XmlText("sev"), XmlText(categories[SeverityRank(group.severity)]));
        xmlNewProp(child, XmlText("code"), XmlText(group.code));
        xmlNewProp(child, XmlText("n"), XmlText(number(group.count)));
        xmlNewProp(child, XmlText("objects"), XmlText(number(group.objects)));
        xmlNewProp(child, XmlText("msg"), XmlText(group.message));
        for (const GroupExample& example : group.examples)
        {
            xmlNodePtr item = xmlNewChild(child, ns, XmlText("Example"), nullptr);
            xmlNewProp(item, XmlText("ref"), XmlText(example.id));
            xmlNewProp(item, XmlText("name"), XmlText(example.name));
            if (!example.oid.empty())
                xmlNewProp(item, XmlText("oid"), XmlText(example.oid));
        }
    }
    // The objects that from and to links name and the tree does not hold.
    for (const auto& named : _named)
        if (!named.second.kept)
        {
            xmlNodePtr child = xmlNewChild(counts, ns, XmlText("Ref"), nullptr);
            xmlNewProp(child, XmlText("id"), XmlText(named.first));
            xmlNewProp(child, XmlText("name"), XmlText(named.second.name));
            if (!named.second.oid.empty())
                xmlNewProp(child, XmlText("oid"), XmlText(named.second.oid));
        }
    // The element is linked in last, before the root's first child or as its only one.
    if (root->children)
        xmlAddPrevSibling(root->children, counts);
    else
        xmlAddChild(root, counts);
}

// Meant for one call per reader: the tallies, the row numbering and _doc are not reset here.
bool TrimmedReader::Read(const std::string& path, const std::atomic<bool>* stop, std::string& error)
{
    _stop = stop;
    // libxml2 says what it says on this thread (no memory, at worst) to the
    // error line, not to standard error.
    LibxmlMessages messages;
    _doc = xmlNewDoc(XmlText("1.0"));
    if (!_doc)
    {
        error = "out of memory";
        return false;
    }
    Events* events = new (std::nothrow) Events(*this);
    ProblemKeeper* problems = new (std::nothrow) ProblemKeeper();
    long result = -1;
    if (events && problems)
    {
        QelSAXReader reader;
        reader.SetContentHandler(events);
        reader.SetErrorHandler(problems);
        result = reader.Parse(QelSAXInputSource::FromFile(path.c_str(), "TarvelFileNodeReader"));
        reader.SetContentHandler(nullptr);
        reader.SetErrorHandler(nullptr);
    }
    // Copied before Release, after which the handler may no longer exist.
    const std::string parseProblem = problems ? problems->problem : std::string();
    if (events)
        events->Release();
    if (problems)
        problems->Release();
    // Assigning empty objects gives the memory back, which clear() need not do; the reader lives
    // on while the page is made.
    _frames = std::vector<Frame>();
    _pendingTags = std::string();
    if (result != 0 || !_problem.empty())
    {
        // The reader's own problem comes first, because a parse error may only be the result of
        // the -1 it answered.
        error = !_problem.empty()       ? _problem
                : !parseProblem.empty() ? parseProblem
                : events && problems    ? std::string("cannot be read")
                                        : std::string("out of memory");
        return false;
    }
    // Happens when no element was kept, for example when the document element is a Notification
    // whose severity has a limit of 0.
    if (!xmlDocGetRootElement(_doc))
    {
        error = "not a report (no report elements)";
        return false;
    }
    _addCounts();
    return true;
}
} // namespace tarvel_report
