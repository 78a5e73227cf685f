#ifndef TARVEL_STRESS_H
#define TARVEL_STRESS_H

// A random-operation driver over the public API: from a source of choices
// (a seeded generator, or a fuzzer's bytes) it creates, moves, cuts,
// replaces, links and deletes nodes in a few trees, opens, stops and closes
// their transactions, sets and searches OIDs, saves in both formats, loads
// saved reports back and drives the facade, and checks after every step
// that the trees are sound: links and usage lists point at live nodes and
// match each other, every tree's ids are its nodes' own, the session counts
// hold, saved reports parse, and a load-save round trip is a fixed point.
//
// It uses no test framework: a broken invariant is a message (Failure), so
// that the test suite and the fuzzer report it each in their own way.

#include <TarvelModel/TarvelModel.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace TarvelStress
{

// Where the driver's choices come from.
class Source
{
public:
    virtual ~Source() = default;
    // A choice in [0, n); n > 0.
    virtual unsigned Next(unsigned n) = 0;
    // False once the source has nothing more to give.
    virtual bool More() const = 0;
};

// splitmix64 from a seed, for a given number of choices.
class SeededSource : public Source
{
public:
    SeededSource(std::uint64_t seed, unsigned long choices) : _state(seed), _left(choices) {}
    unsigned Next(unsigned n) override
    {
        if (_left > 0)
            --_left;
        std::uint64_t x = (_state += 0x9E3779B97F4A7C15ull);
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return static_cast<unsigned>((x ^ (x >> 31)) % n);
    }
    bool More() const override { return _left > 0; }

private:
    std::uint64_t _state;
    unsigned long _left;
};

// The bytes of a fuzzer's input, one or two per choice.
class ByteSource : public Source
{
public:
    ByteSource(const unsigned char* data, std::size_t size) : _data(data), _size(size) {}
    unsigned Next(unsigned n) override
    {
        unsigned value = 0;
        for (unsigned span = 1; span < n && span < 0x10000; span <<= 8)
            value = (value << 8) | (_at < _size ? _data[_at++] : 0);
        return value % n;
    }
    bool More() const override { return _at < _size; }

private:
    const unsigned char* _data;
    std::size_t _size;
    std::size_t _at = 0;
};

// A strict JSON reader that only says whether text is one JSON value.
class JsonCheck
{
public:
    static bool Valid(const std::string& text)
    {
        JsonCheck check(text);
        check._blank();
        if (!check._value(0))
            return false;
        check._blank();
        return check._at == text.size();
    }

private:
    explicit JsonCheck(const std::string& text) : _text(text) {}
    void _blank()
    {
        while (_at < _text.size() && (_text[_at] == ' ' || _text[_at] == '\n' || _text[_at] == '\r' || _text[_at] == '\t'))
            ++_at;
    }
    bool _word(const char* word)
    {
        const std::string w(word);
        if (_text.compare(_at, w.size(), w) != 0)
            return false;
        _at += w.size();
        return true;
    }
    bool _string()
    {
        if (_text[_at] != '"')
            return false;
        for (++_at; _at < _text.size(); ++_at)
        {
            const unsigned char c = static_cast<unsigned char>(_text[_at]);
            if (c == '"')
            {
                ++_at;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\')
            {
                if (++_at >= _text.size())
                    return false;
                const char e = _text[_at];
                if (e == 'u')
                {
                    for (int i = 0; i < 4; ++i)
                        if (++_at >= _text.size() || !std::isxdigit(static_cast<unsigned char>(_text[_at])))
                            return false;
                }
                else if (std::string("\"\\/bfnrt").find(e) == std::string::npos)
                    return false;
            }
        }
        return false;
    }
    bool _number()
    {
        const std::size_t start = _at;
        if (_text[_at] == '-')
            ++_at;
        const std::size_t digits = _at;
        while (_at < _text.size() && std::isdigit(static_cast<unsigned char>(_text[_at])))
            ++_at;
        if (_at == digits || (_text[digits] == '0' && _at - digits > 1))
            return false;
        if (_at < _text.size() && _text[_at] == '.')
        {
            const std::size_t fraction = ++_at;
            while (_at < _text.size() && std::isdigit(static_cast<unsigned char>(_text[_at])))
                ++_at;
            if (_at == fraction)
                return false;
        }
        if (_at < _text.size() && (_text[_at] == 'e' || _text[_at] == 'E'))
        {
            ++_at;
            if (_at < _text.size() && (_text[_at] == '+' || _text[_at] == '-'))
                ++_at;
            const std::size_t exponent = _at;
            while (_at < _text.size() && std::isdigit(static_cast<unsigned char>(_text[_at])))
                ++_at;
            if (_at == exponent)
                return false;
        }
        return _at > start;
    }
    bool _value(int depth)
    {
        if (_at >= _text.size() || depth > 100000)
            return false;
        const char c = _text[_at];
        if (c == '{' || c == '[')
        {
            const char close = c == '{' ? '}' : ']';
            ++_at;
            _blank();
            if (_at < _text.size() && _text[_at] == close)
            {
                ++_at;
                return true;
            }
            for (;;)
            {
                if (c == '{')
                {
                    if (_at >= _text.size() || !_string())
                        return false;
                    _blank();
                    if (_at >= _text.size() || _text[_at++] != ':')
                        return false;
                    _blank();
                }
                if (!_value(depth + 1))
                    return false;
                _blank();
                if (_at >= _text.size())
                    return false;
                if (_text[_at] == close)
                {
                    ++_at;
                    return true;
                }
                if (_text[_at++] != ',')
                    return false;
                _blank();
            }
        }
        if (c == '"')
            return _string();
        if (c == 't')
            return _word("true");
        if (c == 'f')
            return _word("false");
        if (c == 'n')
            return _word("null");
        return _number();
    }

    const std::string& _text;
    std::size_t _at = 0;
};

class Driver
{
public:
    explicit Driver(Source& source) : _source(source), _options(TarvelBasicNode::GetOptions()) {}
    ~Driver()
    {
        Finish();
        TarvelBasicNode::SetOptions(_options);
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Runs steps until the source ends, maxSteps are done or an invariant
    // breaks; the first broken invariant, or empty.
    std::string Run(unsigned long maxSteps)
    {
        for (unsigned long step = 0; step < maxSteps && _source.More(); ++step)
        {
            _last = Step();
            _history.push_back(_last);
            if (_history.size() > 12)
                _history.erase(_history.begin());
            std::string failure = Check();
            if (!failure.empty())
            {
                std::string steps;
                for (const std::string& s : _history)
                    steps += " " + s + ";";
                return "step " + std::to_string(step) + " (" + _last + "): " + failure + "\n  last steps:" + steps;
            }
        }
        return std::string();
    }

    // Deletes every tree left, and the journal files; the model is then
    // gone.
    void Finish()
    {
        if (TarvelReportService::_xTarvelModelRoot)
            _closeFacade();
        for (int guard = 0; !_known.empty() && guard < 100000; ++guard)
            _deleteNode(_top(const_cast<TarvelNode*>(_known.begin()->first)));
        if (!_journalDirectory.empty())
        {
            if (DIR* directory = opendir(_journalDirectory.c_str()))
            {
                while (dirent* entry = readdir(directory))
                    if (entry->d_name[0] != '.')
                        std::remove((_journalDirectory + "/" + entry->d_name).c_str());
                closedir(directory);
            }
            rmdir(_journalDirectory.c_str());
            _journalDirectory.clear();
        }
    }

private:
    static const int cMaxNodes = 120;
    static const int cMaxTrees = 6;

    // Marks a named node as known to the driver for as long as it is in a
    // tree: a node gives its application object up when it is deleted.
    class Tag : public QelBaseUnknown
    {
    public:
        Tag(std::map<const TarvelNode*, unsigned long>& known, const TarvelNode* node, unsigned long order)
            : _known(known), _node(node)
        {
            _known[node] = order;
        }

    protected:
        ~Tag() override { _known.erase(_node); }

    private:
        std::map<const TarvelNode*, unsigned long>& _known;
        const TarvelNode* _node;
    };

    Source& _source;
    int _options;
    // Every named node in a tree that the driver knows of, with the order
    // in which it became known: the trees are the trees of these nodes,
    // taken in that order (never in the order of addresses, which would
    // make a seed's run differ from one process to the next).
    std::map<const TarvelNode*, unsigned long> _known;
    unsigned long _tags = 0;
    // Rebuilt before each step: every node of every tree, and as a set.
    std::vector<TarvelBasicNode*> _nodes;
    std::set<const TarvelBasicNode*> _live;
    int _trees = 0;
    // The facade's watcher, which lists itself in the usage lists of the
    // nodes the facade designates.
    TarvelNode* _watcher = nullptr;
    std::string _last;
    std::vector<std::string> _history;

    unsigned _pick(unsigned n) { return _source.Next(n); }

    // ---- Bookkeeping -------------------------------------------------------

    static TarvelBasicNode* _top(TarvelBasicNode* node)
    {
        // The node that a report of the tree starts from: the child of its
        // transaction, or the root of a tree without one.
        TarvelBasicNode* n = node;
        while (n->GetAllFather() && !n->GetAllFather()->IsOfType(TarvelBasicNode::TransactionCode))
            n = n->GetAllFather();
        return n;
    }

    void _tag(TarvelNode* node)
    {
        if (!node || _known.count(node))
            return;
        Tag* tag = new Tag(_known, node, ++_tags);
        node->SetApplicationObject(tag);
        tag->Release();
    }

    void _collect()
    {
        _nodes.clear();
        _live.clear();
        std::set<const TarvelBasicNode*> roots;
        std::vector<std::pair<unsigned long, const TarvelNode*>> known;
        for (const auto& entry : _known)
            known.push_back({entry.second, entry.first});
        std::sort(known.begin(), known.end());
        for (const auto& entry : known)
        {
            const TarvelNode* node = entry.second;
            TarvelBasicNode* root = node->GetRoot();
            if (!roots.insert(root).second)
                continue;
            int depth = 0;
            for (TarvelBasicNode* n = root->ScanTree(nullptr, depth); n; n = root->ScanTree(n, depth))
            {
                _live.insert(n);
                if (n == root && n->IsOfType(TarvelBasicNode::TransactionCode))
                    continue;
                _nodes.push_back(n);
                if (TarvelNode* named = dynamic_cast<TarvelNode*>(n))
                    _tag(named);   // made by the library: the facade, a class, a metric
            }
        }
        _trees = static_cast<int>(roots.size());
    }

    void _deleteNode(TarvelBasicNode* node)
    {
        // As a caller does, the driver closes what it opened: a recording
        // transaction whose last named node goes stays for that close.
        TarvelTransaction* t = node->GetCurrentTransaction();
        const bool recording = t && t != node && t->GetTransactionState() == TarvelTransaction::OpenState;
        node->Delete();
        if (recording && t->GetNumberOfNodesInSession() <= 0 && !t->ScanChildren(nullptr))
            t->CloseTransaction(1);
    }

    TarvelBasicNode* _anyNode()
    {
        return _nodes.empty() ? nullptr : _nodes[_pick(static_cast<unsigned>(_nodes.size()))];
    }

    template <class T>
    T* _any()
    {
        std::vector<T*> found;
        for (TarvelBasicNode* n : _nodes)
            if (T* t = dynamic_cast<T*>(n))
                found.push_back(t);
        return found.empty() ? nullptr : found[_pick(static_cast<unsigned>(found.size()))];
    }

    static QelString _oid(unsigned n)
    {
        static const char* const oids[] = {"A", "B", "C", "D", "E"};
        return QelString(oids[n % 5]);
    }

    // ---- Steps -------------------------------------------------------------

    std::string Step()
    {
        _collect();
        const bool full = static_cast<int>(_nodes.size()) >= cMaxNodes;
        unsigned kind = _pick(26);
        if (_nodes.empty() || (full && kind < 8))
            kind = _nodes.empty() ? 0 : 10;   // grow from nothing, shrink when full
        switch (kind)
        {
        case 0:
        case 1:
        case 2:
        case 3:
            return _create(kind == 0 || _trees < 2);
        case 4:
            return _copy();
        case 5:
        case 6:
            return _move();
        case 7:
            return _cut();
        case 8:
            return _replace();
        case 9:
        case 10:
            return _delete();
        case 11:
        case 12:
            return _transaction();
        case 13:
        case 14:
            return _link();
        case 15:
            return _setOid();
        case 16:
            return _search();
        case 17:
            return _status();
        case 18:
            return _save();
        case 19:
            return _roundTrip();
        case 20:
        case 21:
            return _facade();
        case 22:
            return _assign();
        case 23:
            return _loadInto();
        case 24:
            // Journal files are synced to the disk: kept rare, so that
            // the stress stays fast.
            return _pick(12) ? _order() : _journal();
        default:
            return _order();
        }
    }

    std::string _create(bool alone)
    {
        if (_trees >= cMaxTrees)
            alone = false;
        TarvelBasicNode* father = alone ? nullptr : _anyNode();
        const unsigned what = _pick(10);
        TarvelNode* made = nullptr;
        switch (what)
        {
        case 0: made = new TarvelObject(father); break;
        case 1: made = new TarvelClassObject(father); break;
        case 2: made = new TarvelAttribute(father); break;
        case 3: made = new TarvelMetric(father); break;
        case 4: made = new TarvelSet(father); break;
        case 5: made = new TarvelExecution(father); break;
        case 6: made = new TarvelClassAttribute(father); break;
        case 7:
            // A plain node carrying another class's code.
            made = new TarvelNode(_pick(2) ? 0x5002 : 0x502, father);
            break;
        case 8:
            if (father)
            {
                new TarvelBasicNode(father);
                return "create unnamed";
            }
            made = new TarvelNode(2, nullptr);
            break;
        default:
        {
            TarvelBasicMetric* metric = _any<TarvelBasicMetric>();
            if (!metric)
                return "create nothing";
            TarvelObject* value = nullptr;
            TarvelEnum* constraint = nullptr;
            if (_pick(2))
                metric->AddNewObjectValue(value);
            else
                metric->AddEnumConstraint(constraint);
            return "metric child";
        }
        }
        made->SetName(QelUnicodeString(_pick(2) ? "n" : "m"));
        _tag(made);
        return father ? "create under" : "create alone";
    }

    std::string _copy()
    {
        TarvelObject* source = _any<TarvelObject>();
        if (!source)
            return "copy nothing";
        _tag(new TarvelObject(*source));
        return "copy";
    }

    std::string _assign()
    {
        TarvelObject* a = _any<TarvelObject>();
        TarvelObject* b = _any<TarvelObject>();
        if (!a || !b)
            return "assign nothing";
        *a = *b;
        return "assign";
    }

    std::string _move()
    {
        TarvelBasicNode* child = _anyNode();
        TarvelBasicNode* father = _anyNode();
        if (!child || !father)
            return "move nothing";
        if (_pick(2))
            father->Append(child);
        else
            father->InsertBefore(child, _anyNode());
        return "move";
    }

    std::string _cut()
    {
        TarvelNode* node = dynamic_cast<TarvelNode*>(_anyNode());
        if (!node || _trees >= cMaxTrees)
            return "cut nothing";
        node->CutFromFather();
        return "cut";
    }

    std::string _replace()
    {
        TarvelNode* old = dynamic_cast<TarvelNode*>(_anyNode());
        TarvelNode* replacement = dynamic_cast<TarvelNode*>(_anyNode());
        if (!old || !replacement)
            return "replace nothing";
        TarvelNode::ReplaceOneNodebyAnother(old, replacement);
        if (_pick(2) && old != replacement && !old->ScanChildren(nullptr))
        {
            _deleteNode(old);
            return "replace and delete";
        }
        return "replace";
    }

    std::string _delete()
    {
        TarvelBasicNode* node = _anyNode();
        if (!node)
            return "delete nothing";
        if (node == TarvelReportService::_xTarvelModelRoot)
            _watcher = nullptr;
        _deleteNode(node);
        return "delete";
    }

    std::string _transaction()
    {
        TarvelBasicNode* node = _anyNode();
        TarvelTransaction* t = node ? node->GetCurrentTransaction() : nullptr;
        if (!t)
            return "transaction none";
        switch (_pick(5))
        {
        case 0:
        case 1: t->OpenTransaction(); return "open";
        case 2: t->StopEventRecording(); return "stop";
        case 3: t->ActivateEventRecording(); return "activate";
        default:
            t->CloseTransaction(1);
            if (_pick(3) == 0)
                t->SetTransactionSaveInformation(QelUnicodeString(), QelUnicodeString());   // the journal ends
            return "close";
        }
    }

    std::string _link()
    {
        switch (_pick(5))
        {
        case 0:
            if (TarvelObject* o = _any<TarvelObject>())
                o->SetObjectClass(_pick(4) ? _any<TarvelClassObject>() : nullptr, static_cast<int>(_pick(2)));
            return "class";
        case 1:
            if (TarvelObject* o = _any<TarvelObject>())
                o->SetFromObject(_pick(4) ? _any<TarvelObject>() : nullptr);
            return "from";
        case 2:
            if (TarvelObject* o = _any<TarvelObject>())
                o->SetToObject(_pick(4) ? _any<TarvelObject>() : nullptr);
            return "to";
        case 3:
            if (TarvelAttribute* a = _any<TarvelAttribute>())
                a->SetAttributeClass(_pick(4) ? _any<TarvelClassAttribute>() : nullptr, static_cast<int>(_pick(2)));
            return "attribute class";
        default:
            if (TarvelBasicMetric* m = _any<TarvelBasicMetric>())
            {
                if (TarvelNode* target = dynamic_cast<TarvelNode*>(_anyNode()))
                    m->SetValue(target);
            }
            return "node value";
        }
    }

    std::string _setOid()
    {
        TarvelBasicNode* node = _anyNode();
        if (!node)
            return "oid nothing";
        if (_pick(4) == 0)
        {
            if (TarvelNode* named = dynamic_cast<TarvelNode*>(node))
                named->InitOidAccess();
            return "oid index";
        }
        node->SetOid(_oid(_pick(5)), static_cast<int>(_pick(2)));
        return "set oid";
    }

    std::string _search()
    {
        TarvelNode* node = dynamic_cast<TarvelNode*>(_anyNode());
        if (!node)
            return "search nothing";
        const QelString oid = _oid(_pick(5));
        QelListPtrTarvelNode found;
        node->SearchByOid(_pick(2) ? TarvelBasicNode::ObjectCode : TarvelBasicNode::NodeCode, oid, found);
        for (int i = 1; i <= found.Size(); ++i)
            if (!_live.count(found[i]) || !(found[i]->GetOid() == oid))
                _searchFailure = "a search by OID found a node that is gone or carries another OID";
        TarvelNode* first = node->SearchByOid(oid);
        if (first && (!_live.count(first) || !(first->GetOid() == oid)))
            _searchFailure = "a search by OID found a node that is gone or carries another OID";
        return "search";
    }
    std::string _searchFailure;

    std::string _status()
    {
        TarvelBasicNode* node = _anyNode();
        if (!node)
            return "status nothing";
        const int on = static_cast<int>(_pick(2));
        switch (_pick(5))
        {
        case 0: node->SetLockStatus(on); break;
        case 1: node->SetHideStatus(on); break;
        case 2: node->SetInactiveStatus(on); break;
        case 3: node->SetPrivate(on); break;
        default:
            if (TarvelNode* named = dynamic_cast<TarvelNode*>(node))
            {
                // The status a report can put on a live node.
                QelUnicodeString value(on ? "T" : "F");
                named->GetFromStream(QelUnicodeString("Deleted"), value);
            }
        }
        return "status";
    }

    std::string _order()
    {
        if (TarvelNode* node = dynamic_cast<TarvelNode*>(_anyNode()))
            node->OrderDirectChildren();
        TarvelBasicNode::SetOptions(static_cast<int>(_pick(2)));   // compact object form or not
        return "order";
    }

    // ---- Saving and loading ------------------------------------------------

    // Report filters tried: everything, nothing optional, the usual one,
    // every bit.
    static constexpr int cFilters[4] = {127, 0, 30, 0x7FFF};

    // The report of node, or empty when the writer failed although the
    // report has a top element (a report of nothing, the top node filtered
    // out, is no report either way).
    static std::string _text(TarvelStreamBuffer& writer, TarvelBasicNode* node, int filter)
    {
        writer.Reset();
        int sum = writer.AddHeader();
        sum += node->PutToStream(writer, filter);
        sum += writer.AddEpilog();
        const char* bytes = nullptr;
        unsigned int length = 0;
        writer.AccessToUTF8Buffer(bytes, length);
        const std::string text = bytes ? std::string(bytes, length) : std::string();
        if (!_hasTop(text))
            return std::string(" ");
        return sum == 0 ? text : std::string();
    }

    // The JSON text without the comments ("/* ... */") a writer may add
    // outside strings.
    static std::string _withoutComments(const std::string& text)
    {
        std::string out;
        bool inString = false;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            const char c = text[i];
            if (inString)
            {
                out += c;
                if (c == '\\' && i + 1 < text.size())
                    out += text[++i];
                else if (c == '"')
                    inString = false;
                continue;
            }
            if (c == '/' && i + 1 < text.size() && text[i + 1] == '*')
            {
                const std::size_t end = text.find("*/", i + 2);
                if (end == std::string::npos)
                    return text;   // not closed: left for the check to refuse
                i = end + 1;
                continue;
            }
            inString = c == '"';
            out += c;
        }
        return out;
    }

    // Whether a report has a top element (XML) or member (JSON).
    static bool _hasTop(const std::string& text)
    {
        for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
            if (at + 1 < text.size() && text[at + 1] != '?' && text[at + 1] != '!')
                return true;
        return text.find('{') != std::string::npos;
    }

    static std::string _xml(TarvelBasicNode* node, int filter)
    {
        TarvelXMLStream writer(QelUnicodeString(), TarvelStreamBuffer::cReportOption | TarvelStreamBuffer::cGrowMode,
                               TarvelStreamBuffer::cReportBufferSize);
        return _text(writer, node, filter);
    }

    static std::string _json(TarvelBasicNode* node, int filter)
    {
        TarvelJsonStream writer(QelUnicodeString(),
                                TarvelStreamBuffer::cReportOption | TarvelStreamBuffer::cGrowMode |
                                    TarvelStreamBuffer::cLineBreaks,
                                TarvelStreamBuffer::cReportBufferSize);
        return _text(writer, node, filter);
    }

    // A fresh root with the report text loaded into it, or null.
    static TarvelNode* _load(const std::string& text)
    {
        TarvelNode* root = new TarvelNode(2, nullptr);
        QelUnicodeString source;
        source.BuildFromUTF8(text.data(), static_cast<int>(text.size()));
        TarvelXMLHandler* handler = new TarvelXMLHandler();
        const long result = handler->ParseStream(TarvelXMLHandler::cSourceInMemory, source,
                                                 QelUnicodeString("TarvelMemoryNodeReader"), root);
        handler->Release();
        if (result != 0)
        {
            root->Delete();
            return nullptr;
        }
        return root;
    }

    std::string _saveFailure;

    std::string _save()
    {
        TarvelBasicNode* node = _anyNode();
        if (!node)
            return "save nothing";
        TarvelBasicNode* top = _top(node);
        const int filter = cFilters[_pick(4)];
        const std::string xml = _xml(top, filter);
        const std::string json = _json(top, filter);
        if (xml.empty() || json.empty())
            _saveFailure = "a report could not be written";
        else if (xml == " " || json == " ")
            return "save of nothing";
        else if (TarvelNode* loaded = _load(xml))
            loaded->Delete();
        else
            _saveFailure = "a saved XML report does not load";
        if (!json.empty() && !JsonCheck::Valid(_withoutComments(json)))
            _saveFailure = "a saved JSON report does not parse";
        return "save";
    }

    std::string _roundTrip()
    {
        TarvelBasicNode* node = _anyNode();
        if (!node)
            return "round trip nothing";
        const int filter = cFilters[_pick(4)];
        const std::string first = _xml(_top(node), filter);
        if (first == " ")
            return "round trip of nothing";
        if (first.empty())
        {
            _saveFailure = "a report could not be written";
            return "round trip";
        }
        TarvelNode* once = _load(first);
        if (!once)
        {
            _saveFailure = "a saved XML report does not load";
            return "round trip";
        }
        // The first load puts the report's top element onto a plain root;
        // from there on, save and load must give back the same report.
        const std::string second = _xml(once, filter);
        once->Delete();
        if (second == " ")
            return "round trip to nothing";
        TarvelNode* twice = _load(second);
        if (!twice)
        {
            _saveFailure = "a report saved from a loaded one does not load";
            return "round trip";
        }
        const std::string third = _xml(twice, filter);
        twice->Delete();
        if (second != third)
            _saveFailure = "a load-save round trip is not a fixed point (filter " + std::to_string(filter) +
                           "):\n" + first + "\n--- loaded and saved ---\n" + second + "\n--- became ---\n" + third;
        return "round trip";
    }

    std::string _journalDirectory;

    // Starts a journal of a tree (a snapshot, then one partial file per
    // closing) in a directory of the driver's own.
    std::string _journal()
    {
        TarvelBasicNode* node = _anyNode();
        if (!node)
            return "journal nothing";
        if (_journalDirectory.empty())
        {
            const char* base = std::getenv("TMPDIR");
            std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarvel-stress-journal-XXXXXX";
            if (!mkdtemp(&pattern[0]))
                return "journal nothing";
            _journalDirectory = pattern;
        }
        const std::string name = "run" + std::to_string(_pick(3));
        if (node->SaveAtCloseTransaction(QelUnicodeString(_journalDirectory.c_str()), QelUnicodeString(name.c_str())) ==
            0)
        {
            // The snapshot is a report of the tree.
            std::FILE* file = std::fopen((_journalDirectory + "/" + name + "_0.xml").c_str(), "rb");
            std::string text;
            char chunk[4096];
            std::size_t n;
            while (file && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
                text.append(chunk, n);
            if (file)
                std::fclose(file);
            if (_hasTop(text))
            {
                if (TarvelNode* loaded = _load(text))
                    loaded->Delete();
                else
                    _saveFailure = "a journal snapshot does not load";
            }
        }
        return "journal";
    }

    // Loads the report of a tree into a node of the trees: nodes whose ids
    // the report carries are found again and take the report's state.
    std::string _loadInto()
    {
        TarvelNode* target = dynamic_cast<TarvelNode*>(_anyNode());
        TarvelBasicNode* source = _anyNode();
        if (!target || !source)
            return "load nothing";
        const std::string text = _xml(_top(source), cFilters[_pick(4)]);
        if (text.empty() || text == " ")
            return "load nothing";
        if (_pick(2))
        {
            // From memory, as the text of an encoded block is read.
            QelUnicodeString document;
            document.BuildFromUTF8(text.data(), static_cast<int>(text.size()));
            TarvelXMLHandler* handler = new TarvelXMLHandler();
            handler->ParseStream(TarvelXMLHandler::cSourceInMemory, document,
                                 QelUnicodeString("TarvelMemoryNodeReader"), target);
            handler->Release();
            return "load into from memory";
        }
        // Through a file, as a caller's load goes.
        const char* base = std::getenv("TMPDIR");
        const std::string path = std::string(base && *base ? base : "/tmp") + "/tarvel-stress-" +
                                 std::to_string(static_cast<long>(getpid())) + ".xml";
        if (FILE* file = std::fopen(path.c_str(), "wb"))
        {
            const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
            if (std::fclose(file) == 0 && written)
                target->LoadFromFile(QelUnicodeString(path.c_str()), static_cast<int>(_pick(2)));
            std::remove(path.c_str());
        }
        return "load into";
    }

    // ---- Facade -------------------------------------------------------------

    void _closeFacade()
    {
        _watcher = nullptr;
        TarvelReportService::CloseTarvelModel();
    }

    std::string _facade()
    {
        if (!TarvelReportService::_xTarvelModelRoot)
        {
            if (_trees >= cMaxTrees)
                return "facade nothing";
            TarvelReportService::InitTarvelModel();
            TarvelNode* root = TarvelReportService::_xTarvelModelRoot;
            if (root)
            {
                _watcher = root->GetUsageObject(1);
                _tag(root);
            }
            return "facade init";
        }
        switch (_pick(6))
        {
        case 0:
        {
            TarvelExecution* execution = nullptr;
            TarvelReportService::CreateExecution(QelUnicodeString("E"), execution);
            return "facade execution";
        }
        case 1:
        {
            TarvelObject* object = nullptr;
            TarvelReportService::CreateObject(TarvelNode::Entity, _oid(_pick(5)), object,
                                              _pick(2) ? _any<TarvelClassObject>() : nullptr);
            return "facade object";
        }
        case 2:
        {
            TarvelClassObject* objectClass = nullptr;
            TarvelReportService::CreateObjectClass(TarvelNode::Entity, QelUnicodeString("C"), objectClass, nullptr);
            if (objectClass)
            {
                TarvelClassAttribute* attribute = nullptr;
                TarvelReportService::CreateAttributeClass(objectClass, QelUnicodeString("A"), 2, attribute);
            }
            return "facade class";
        }
        case 3:
        {
            QelListPtrTarvelNode found;
            TarvelReportService::SearchByOid(TarvelBasicNode::ObjectCode, _oid(_pick(5)), found);
            for (int i = 1; i <= found.Size(); ++i)
                if (!_live.count(found[i]))
                    _searchFailure = "the facade found a node that is gone";
            return "facade search";
        }
        case 4:
            if (TarvelExecution* execution = _any<TarvelExecution>())
                TarvelReportService::SetExecutionAsCurrent(execution);
            return "facade current";
        default:
            _closeFacade();
            return "facade close";
        }
    }

    // ---- Invariants -----------------------------------------------------------

    // The links node holds, each once per link.
    static void _links(const TarvelBasicNode* node, std::vector<const TarvelNode*>& links)
    {
        links.clear();
        if (const TarvelBaseObject* object = dynamic_cast<const TarvelBaseObject*>(node))
            if (const TarvelNode* c = object->GetObjectClass())
                links.push_back(c);
        if (const TarvelObject* object = dynamic_cast<const TarvelObject*>(node))
        {
            if (const TarvelNode* from = object->GetFromObject())
                links.push_back(from);
            if (const TarvelNode* to = object->GetToObject())
                links.push_back(to);
        }
        if (const TarvelAttribute* attribute = dynamic_cast<const TarvelAttribute*>(node))
            if (const TarvelNode* c = attribute->GetAttributeClass())
                links.push_back(c);
        if (const TarvelBasicMetric* metric = dynamic_cast<const TarvelBasicMetric*>(node))
        {
            if ((metric->GetValueType() & 2048) != 0)
            {
                TarvelNode* value = nullptr;
                if (metric->GetValue(value) == 0 && value)
                    links.push_back(value);
            }
        }
    }

    std::string Check()
    {
        if (!_searchFailure.empty())
            return _searchFailure;
        if (!_saveFailure.empty())
            return _saveFailure;
        _collect();
        // Rings, fathers and the transaction each node sees.
        for (TarvelBasicNode* n : _nodes)
        {
            int count = 0;
            for (TarvelBasicNode* c = n->ScanChildren(nullptr); c; c = n->ScanChildren(c))
            {
                if (c->GetAllFather() != n || ++count > cMaxNodes * 4)
                    return "a child ring is broken";
                if (c->GetCurrentTransaction() != n->GetCurrentTransaction())
                    return "a child sees another transaction than its father";
            }
        }
        // Ids and session counts, tree by tree.
        std::map<const TarvelBasicNode*, std::set<int>> ids;
        std::map<const TarvelBasicNode*, int> named;
        for (TarvelBasicNode* n : _nodes)
        {
            const TarvelNode* node = dynamic_cast<const TarvelNode*>(n);
            if (!node)
                continue;
            const TarvelBasicNode* root = n->GetRoot();
            int id = 0;
            node->GetInstanceId(id);
            if (!ids[root].insert(id).second)
                return "two nodes of one tree carry id " + std::to_string(id);
            ++named[root];
        }
        for (const auto& tree : named)
            if (const TarvelTransaction* t = dynamic_cast<const TarvelTransaction*>(tree.first))
                if (t->GetNumberOfNodesInSession() != tree.second)
                    return "a session counts " + std::to_string(t->GetNumberOfNodesInSession()) + " nodes, its tree has " +
                           std::to_string(tree.second);
        // Links and usage lists.
        std::vector<const TarvelNode*> links;
        std::map<std::pair<const TarvelNode*, const TarvelNode*>, int> held;
        for (TarvelBasicNode* n : _nodes)
        {
            _links(n, links);
            for (const TarvelNode* target : links)
            {
                if (!_live.count(target))
                    return "a link points at a node that is gone";
                ++held[{static_cast<const TarvelNode*>(n), target}];
            }
        }
        for (TarvelBasicNode* n : _nodes)
        {
            const TarvelNode* target = dynamic_cast<const TarvelNode*>(n);
            if (!target)
                continue;
            for (int i = 1; const TarvelNode* user = target->GetUsageObject(i); ++i)
            {
                if (user == _watcher && _watcher)
                    continue;
                // A user that a recording transaction keeps for its deletion
                // is out of every tree but alive until the close; it leaves
                // the list when it is destroyed. (A freed user fails here in
                // the sanitizer build.)
                if (!_live.count(user) && (user->GetAllFather() || user->ScanChildren(nullptr)))
                    return "a usage list holds a node that is in no tree";
            }
        }
        for (const auto& link : held)
        {
            int listed = 0;
            for (int i = 1; const TarvelNode* user = link.first.second->GetUsageObject(i); ++i)
                listed += user == link.first.first;
            // Links of a kind that the getters do not show (an object's class
            // link to a node that is not a class) may add entries.
            if (listed < link.second)
                return "a link is missing from its target's usage list";
        }
        return std::string();
    }
};

} // namespace TarvelStress

#endif
