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
// Metrics are driven through every setter, getter, removal, kind change,
// object value, assignment and copy with texts that their kinds take and
// refuse; after every step each position of every metric answers its own
// kind's getter, a call that answered a failure has changed nothing, and
// each metric whose state changed reports the same after a save and a load.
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
#include <typeinfo>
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
        // The count stops at 0 but numbers keep coming, so a step that began with the last choice
        // can still be finished.
        if (_left > 0)
            --_left;
        // The state moves by a fixed amount and the answer is mixed from a copy of it, so the
        // sequence depends on the seed alone.
        std::uint64_t x = (_state += 0x9E3779B97F4A7C15ull);
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        // The remainder is taken on 64 bits before the cast, which keeps the result below n.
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
    // The bytes are not copied; they must outlive the source.
    ByteSource(const unsigned char* data, std::size_t size) : _data(data), _size(size) {}
    unsigned Next(unsigned n) override
    {
        unsigned value = 0;
        // Takes no byte when n is 1, one byte up to 256 and two above that. For 26 the loop runs
        // with span 1 and stops at 256; for 1000 it runs with 1 and 256. Past the end zeros are
        // read, so a step begun with the last byte can finish.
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
    // The value must reach the end of the text apart from blanks, so a second value or a cut
    // document is refused. Empty text is refused as well, by the first test in _value.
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
    // Keeps a reference, so the text must live as long as the check; Valid uses it within one
    // call.
    explicit JsonCheck(const std::string& text) : _text(text) {}
    void _blank()
    {
        // The four blanks that JSON knows; other white space, such as a form feed, is refused by
        // the caller's next test.
        while (_at < _text.size() && (_text[_at] == ' ' || _text[_at] == '\n' || _text[_at] == '\r' || _text[_at] == '\t'))
            ++_at;
    }
    bool _word(const char* word)
    {
        const std::string w(word);
        // Near the end of the text the comparison covers fewer characters and fails. Letters after
        // the word, as in truex, are left for the caller, which expects a comma, a closing bracket
        // or the end.
        if (_text.compare(_at, w.size(), w) != 0)
            return false;
        _at += w.size();
        return true;
    }
    // Starts on the opening quote and ends just behind the closing one. Callers make sure that a
    // character is left.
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
            // JSON wants control characters escaped, so a raw line end inside a string is an error
            // and not a blank.
            if (c < 0x20)
                return false;
            if (c == '\\')
            {
                if (++_at >= _text.size())
                    return false;
                const char e = _text[_at];
                if (e == 'u')
                {
                    // Stops on the fourth hex digit and not behind it, because the enclosing loop
                    // makes the last step itself. The same holds for the one-letter escapes.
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
    // Takes whatever _value did not recognise, so it also refuses stray characters: no digit is
    // found and the first test fails. Accepted are -0, 0.25 and 1e-07; refused are 01, 1. and .5
    // as well as nan and inf.
    bool _number()
    {
        const std::size_t start = _at;
        if (_text[_at] == '-')
            ++_at;
        const std::size_t digits = _at;
        while (_at < _text.size() && std::isdigit(static_cast<unsigned char>(_text[_at])))
            ++_at;
        // A leading zero must be the only digit before the point: for 01 the first digit is 0 and
        // the count is 2.
        if (_at == digits || (_text[digits] == '0' && _at - digits > 1))
            return false;
        if (_at < _text.size() && _text[_at] == '.')
        {
            // Steps over the point and remembers where the digits must begin; if the scan does not
            // move from there, the number ends in a bare point.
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
            // Unlike the whole part, an exponent may begin with zeros, as in 1e-07.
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
        // The depth test puts a bound on the recursion. Reaching the end where a value is due is
        // an error.
        if (_at >= _text.size() || depth > 100000)
            return false;
        const char c = _text[_at];
        if (c == '{' || c == '[')
        {
            const char close = c == '{' ? '}' : ']';
            ++_at;
            _blank();
            // An empty object or array is handled before the loop because each round of the loop
            // needs an element. This is also why [1,] is refused: after the comma the loop asks
            // for a value and finds the bracket.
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
                    // Reads the colon and steps over it in one go; a wrong character ends the
                    // whole check, so the moved position does no harm.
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
                // After an element only the closing bracket or a comma may follow, and the comma
                // obliges the next round to find another element.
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
    // The options are remembered because _order changes them for the whole process. The source is
    // held by reference and must outlive the driver.
    explicit Driver(Source& source) : _source(source), _options(TarvelBasicNode::GetOptions()) {}
    ~Driver()
    {
        // The trees go first, while the map that the tags refer to still exists; then the options
        // are put back.
        Finish();
        TarvelBasicNode::SetOptions(_options);
    }
    // A copy would share the trees, while the tags on the nodes refer to the map of one particular
    // driver.
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Runs steps until the source ends, maxSteps are done or an invariant
    // breaks; the first broken invariant, or empty.
    std::string Run(unsigned long maxSteps)
    {
        for (unsigned long step = 0; step < maxSteps && _source.More(); ++step)
        {
            // Stored in a member because the failure message names the step after Check has run.
            _last = Step();
            _history.push_back(_last);
            // Keeps the twelve latest labels, enough to see what led up to a failure without an
            // ever longer message.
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
    // A mark rather than a hard limit: at 120 nodes Step turns growing steps into deletions, but a
    // load or a facade step may still go past it.
    static const int cMaxNodes = 120;
    // Looked at before a step starts a tree by creating a node alone, by cutting or by opening the
    // facade.
    static const int cMaxTrees = 6;

    // Marks a named node as known to the driver for as long as it is in a
    // tree: a node gives its application object up when it is deleted.
    class Tag : public QelBaseUnknown
    {
    public:
        // Keeps a reference to the driver's map, so the driver must outlive the tag.
        Tag(std::map<const TarvelNode*, unsigned long>& known, const TarvelNode* node, unsigned long order)
            : _known(known), _node(node)
        {
            _known[node] = order;
        }

    protected:
        // Runs when the last reference is released. After _tag that reference is the node's, so
        // the entry goes together with the node.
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
    // Numbers the tags from 1 upwards; a greater number means a node that became known later.
    unsigned long _tags = 0;
    // Rebuilt before each step: every node of every tree, and as a set.
    std::vector<TarvelBasicNode*> _nodes;
    // Lets a pointer be tested by its address alone, before anything is read through it.
    std::set<const TarvelBasicNode*> _live;
    int _trees = 0;
    // The facade's watcher, which lists itself in the usage lists of the
    // nodes the facade designates.
    TarvelNode* _watcher = nullptr;
    // The label of the step that ran last, and below it the recent ones, for the failure message.
    std::string _last;
    std::vector<std::string> _history;

    // Every choice is drawn here, so adding, dropping or reordering a call changes what a given
    // seed or fuzzer input does from that point on.
    unsigned _pick(unsigned n) { return _source.Next(n); }

    // ---- Bookkeeping -------------------------------------------------------

    static TarvelBasicNode* _top(TarvelBasicNode* node)
    {
        // The node that a report of the tree starts from: the child of its
        // transaction, or the root of a tree without one.
        TarvelBasicNode* n = node;
        // Stops below the transaction: for transaction, object, attribute the answer is the
        // object, whichever of the two lower nodes is given.
        while (n->GetAllFather() && !n->GetAllFather()->IsOfType(TarvelBasicNode::TransactionCode))
            n = n->GetAllFather();
        return n;
    }

    void _tag(TarvelNode* node)
    {
        // A node keeps the tag and the number it got first.
        if (!node || _known.count(node))
            return;
        // The constructor has already entered the node in the map. After the node has taken the
        // tag, Release gives up the driver's own reference; doing that first would destroy the tag
        // and remove the entry.
        Tag* tag = new Tag(_known, node, ++_tags);
        node->SetApplicationObject(tag);
        tag->Release();
    }

    // Run at the start of each step and again in Check, since the pointers it gathers hold only
    // until something is deleted.
    void _collect()
    {
        _nodes.clear();
        _live.clear();
        std::set<const TarvelBasicNode*> roots;
        // A sorted copy: tagging during the walk below adds entries to the map itself, and the
        // numbers, not the addresses, must decide the order.
        std::vector<std::pair<unsigned long, const TarvelNode*>> known;
        for (const auto& entry : _known)
            known.push_back({entry.second, entry.first});
        std::sort(known.begin(), known.end());
        for (const auto& entry : known)
        {
            const TarvelNode* node = entry.second;
            TarvelBasicNode* root = node->GetRoot();
            // Many known nodes share a root; the tree is walked once, at the earliest of them.
            if (!roots.insert(root).second)
                continue;
            int depth = 0;
            // Each call goes on from the node before it, with depth carried along between the
            // calls; null starts the walk and null ends it.
            for (TarvelBasicNode* n = root->ScanTree(nullptr, depth); n; n = root->ScanTree(n, depth))
            {
                // A transaction at the root counts as live, but it is left out of the list from
                // which steps pick their nodes.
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

    // As a caller does, the driver closes what it opened: a recording
    // transaction that a deletion, a move or a cut leaves without nodes stays
    // for that close. The transaction of node's tree when it records.
    static TarvelTransaction* _recording(TarvelBasicNode* node)
    {
        TarvelTransaction* t = node ? node->GetCurrentTransaction() : nullptr;
        return t && t != node && t->GetTransactionState() == TarvelTransaction::OpenState ? t : nullptr;
    }

    static void _closeIfLeft(TarvelTransaction* t)
    {
        if (t && t->GetNumberOfNodesInSession() <= 0 && !t->ScanChildren(nullptr))
            t->CloseTransaction(1);
    }

    void _deleteNode(TarvelBasicNode* node)
    {
        TarvelTransaction* t = _recording(node);
        node->Delete();
        _closeIfLeft(t);
    }

    // Draws nothing when there is no node. The list dates from the start of the step, so a step
    // must pick all its nodes before it deletes one.
    TarvelBasicNode* _anyNode()
    {
        return _nodes.empty() ? nullptr : _nodes[_pick(static_cast<unsigned>(_nodes.size()))];
    }

    // Picks among the nodes of class T or derived from it, in the order of the walk, so a seed
    // finds the same one again. Draws nothing when there is none.
    template <class T>
    T* _any()
    {
        std::vector<T*> found;
        for (TarvelBasicNode* n : _nodes)
            if (T* t = dynamic_cast<T*>(n))
                found.push_back(t);
        return found.empty() ? nullptr : found[_pick(static_cast<unsigned>(found.size()))];
    }

    // Just five values, so that several nodes share an OID and searches often find something.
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
        unsigned kind = _pick(30);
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
        case 25:
            return _order();
        default:
            return _metricValue();
        }
    }

    std::string _create(bool alone)
    {
        // At the limit the node goes under an existing one instead.
        if (_trees >= cMaxTrees)
            alone = false;
        // A null father makes the new node a tree of its own.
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
            // An unnamed node cannot be tagged and is found just by walking its tree. Alone it
            // would be out of reach, so without a father a plain named node is made instead.
            if (father)
            {
                new TarvelBasicNode(father);
                return "create unnamed";
            }
            made = new TarvelNode(2, nullptr);
            break;
        default:
        {
            // Here the metric makes the child itself. The driver therefore returns early, with
            // nothing to name, and the next walk tags the child if it is a named node.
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
        // Two names for all nodes, so that equal names are common.
        made->SetName(QelUnicodeString(_pick(2) ? "n" : "m"));
        // Tagged at once: a node made alone can be found again through its tag only.
        _tag(made);
        return father ? "create under" : "create alone";
    }

    std::string _copy()
    {
        TarvelObject* source = _any<TarvelObject>();
        if (!source)
            return "copy nothing";
        // Tagged right away, because nothing else here keeps a pointer to the copy.
        _tag(new TarvelObject(*source));
        return "copy";
    }

    std::string _assign()
    {
        TarvelObject* a = _any<TarvelObject>();
        TarvelObject* b = _any<TarvelObject>();
        if (!a || !b)
            return "assign nothing";
        TarvelTransaction* t = _recording(a);
        *a = *b;
        _closeIfLeft(t);
        return "assign";
    }

    std::string _move()
    {
        TarvelBasicNode* child = _anyNode();
        TarvelBasicNode* father = _anyNode();
        if (!child || !father)
            return "move nothing";
        TarvelTransaction* t = _recording(child);
        if (_pick(2))
            father->Append(child);
        else
            father->InsertBefore(child, _anyNode());
        _closeIfLeft(t);
        return "move";
    }

    std::string _cut()
    {
        TarvelNode* node = dynamic_cast<TarvelNode*>(_anyNode());
        if (!node || _trees >= cMaxTrees)
            return "cut nothing";
        TarvelTransaction* t = _recording(node);
        node->CutFromFather();
        _closeIfLeft(t);
        return "cut";
    }

    std::string _replace()
    {
        TarvelNode* old = dynamic_cast<TarvelNode*>(_anyNode());
        TarvelNode* replacement = dynamic_cast<TarvelNode*>(_anyNode());
        if (!old || !replacement)
            return "replace nothing";
        TarvelNode::ReplaceOneNodebyAnother(old, replacement);
        // The old node is deleted only when nothing hangs below it and it was not replaced by
        // itself. Links that still pointed at it would then show up in Check as links to a node
        // that is gone.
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
        // The root is compared before the deletion, after which the facade's pointer may have
        // changed. A watcher kept too long could match a new node at the same address.
        if (node == TarvelReportService::_xTarvelModelRoot)
            _watcher = nullptr;
        _deleteNode(node);
        return "delete";
    }

    std::string _transaction()
    {
        TarvelBasicNode* node = _anyNode();
        // Transactions are not among the nodes to pick, so one is reached through a node it
        // contains; a tree without one ends the step.
        TarvelTransaction* t = node ? node->GetCurrentTransaction() : nullptr;
        if (!t)
            return "transaction none";
        // Opening has two chances in five and the others one each. Nothing pairs the calls, so
        // closing without opening and stopping twice are tried as well.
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
        // In the first four kinds a link is set three times out of four and cleared with null
        // otherwise. A kind with no fitting node does nothing but still returns its label.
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
        // One time in four the OID access is initialised instead of an OID being set, so that
        // later searches and changes meet nodes in either state.
        if (_pick(4) == 0)
        {
            if (TarvelNode* named = dynamic_cast<TarvelNode*>(node))
                named->InitOidAccess();
            return "oid index";
        }
        // With five values to choose from, a node often gets an OID that another one carries
        // already.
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
        // The list counts from 1. The address is looked up before the OID is read, so nothing is
        // read through a pointer to a node that is gone.
        for (int i = 1; i <= found.Size(); ++i)
            if (!_live.count(found[i]) || !(found[i]->GetOid() == oid))
                _searchFailure = "a search by OID found a node that is gone or carries another OID";
        // The second form gives one node or null; finding none is not an error.
        TarvelNode* first = node->SearchByOid(oid);
        if (first && (!_live.count(first) || !(first->GetOid() == oid)))
            _searchFailure = "a search by OID found a node that is gone or carries another OID";
        return "search";
    }
    // Holds a failure until Check, which looks here first, because a step can return only its
    // label. It is not cleared, as the run ends with it.
    std::string _searchFailure;

    std::string _status()
    {
        TarvelBasicNode* node = _anyNode();
        if (!node)
            return "status nothing";
        // Drawn before the kind of status, so setting and clearing are equally likely for each.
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
        // Changes an option of the whole process, so later saves come in both forms; the
        // destructor puts the old value back.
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
        // Clears what the writer held, so that the text read below is this report alone.
        writer.Reset();
        int sum = writer.AddHeader();
        sum += node->PutToStream(writer, filter);
        sum += writer.AddEpilog();
        const char* bytes = nullptr;
        unsigned int length = 0;
        writer.AccessToUTF8Buffer(bytes, length);
        const std::string text = bytes ? std::string(bytes, length) : std::string();
        // Three answers are possible: the report, a single blank for one without a top element,
        // and empty text for a failure. The blank is decided first, so a failed write without a
        // top element is no failure. Callers compare with " " and must keep the two apart.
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
        // Tags that begin with <? or <! are the declaration, the style sheet and comments, which a
        // report without a node has too.
        for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
            if (at + 1 < text.size() && text[at + 1] != '?' && text[at + 1] != '!')
                return true;
        return text.find('{') != std::string::npos;
    }

    static std::string _xml(TarvelBasicNode* node, int filter)
    {
        // Without a file name and in grow mode, the whole report stays in memory, whatever its
        // size.
        TarvelXMLStream writer(QelUnicodeString(), TarvelStreamBuffer::cReportOption | TarvelStreamBuffer::cGrowMode,
                               TarvelStreamBuffer::cReportBufferSize);
        return _text(writer, node, filter);
    }

    static std::string _json(TarvelBasicNode* node, int filter)
    {
        // Line breaks are on, so the check also sees the breaks between the elements.
        TarvelJsonStream writer(QelUnicodeString(),
                                TarvelStreamBuffer::cReportOption | TarvelStreamBuffer::cGrowMode |
                                    TarvelStreamBuffer::cLineBreaks,
                                TarvelStreamBuffer::cReportBufferSize);
        return _text(writer, node, filter);
    }

    // A fresh root with the report text loaded into it, or null.
    static TarvelNode* _load(const std::string& text)
    {
        // The root is not tagged and so stays unknown to the driver. The caller owns it and
        // deletes it within the same step.
        TarvelNode* root = new TarvelNode(2, nullptr);
        QelUnicodeString source;
        source.BuildFromUTF8(text.data(), static_cast<int>(text.size()));
        TarvelXMLHandler* handler = new TarvelXMLHandler();
        const long result = handler->ParseStream(TarvelXMLHandler::cSourceInMemory, source,
                                                 QelUnicodeString("TarvelMemoryNodeReader"), root);
        // Released before the result is looked at, so both ways out are covered.
        handler->Release();
        if (result != 0)
        {
            // A failed load may have left nodes under the root; they go with it.
            root->Delete();
            return nullptr;
        }
        return root;
    }

    // Set by the steps that save, load or start a journal, and read by Check like the search
    // failure.
    std::string _saveFailure;

    std::string _save()
    {
        TarvelBasicNode* node = _anyNode();
        if (!node)
            return "save nothing";
        // Reports start from the top of the tree, whichever node was picked.
        TarvelBasicNode* top = _top(node);
        const int filter = cFilters[_pick(4)];
        const std::string xml = _xml(top, filter);
        const std::string json = _json(top, filter);
        // Failure comes first, then a report of nothing, which ends the step before the JSON
        // check. Otherwise the XML is loaded as a trial and the loaded tree deleted again.
        if (xml.empty() || json.empty())
            _saveFailure = "a report could not be written";
        else if (xml == " " || json == " ")
            return "save of nothing";
        else if (TarvelNode* loaded = _load(xml))
            loaded->Delete();
        else
            _saveFailure = "a saved XML report does not load";
        // Comments are taken out first because JSON has none and the strict check would refuse
        // them.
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
        // The same filter is used for all three saves, since another one would change the text by
        // itself.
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
        // The text has been copied out by now, so the tree can go before the next one is loaded.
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
        // The first text is not compared, only shown: loading puts its top element onto a root of
        // another kind. The second and the third must be equal character by character.
        if (second != third)
            _saveFailure = "a load-save round trip is not a fixed point (filter " + std::to_string(filter) +
                           "):\n" + first + "\n--- loaded and saved ---\n" + second + "\n--- became ---\n" + third;
        return "round trip";
    }

    // Empty until the first journal; all journals of a driver share the directory, and Finish
    // removes it.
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
            // A TMPDIR that is set but empty counts as not set.
            const char* base = std::getenv("TMPDIR");
            std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarvel-stress-journal-XXXXXX";
            // Puts the real name in place of the X characters inside the string, which is why the
            // string is kept only after success.
            if (!mkdtemp(&pattern[0]))
                return "journal nothing";
            _journalDirectory = pattern;
        }
        // Only three names, so a journal is often started again under a name already in use.
        const std::string name = "run" + std::to_string(_pick(3));
        if (node->SaveAtCloseTransaction(QelUnicodeString(_journalDirectory.c_str()), QelUnicodeString(name.c_str())) ==
            0)
        {
            // The snapshot is a report of the tree.
            std::FILE* file = std::fopen((_journalDirectory + "/" + name + "_0.xml").c_str(), "rb");
            std::string text;
            char chunk[4096];
            std::size_t n;
            // If the file could not be opened, the loop is passed over, the text stays empty and
            // no load is tried.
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
        // Target and source are drawn freely and may lie in the same tree, so nodes can meet their
        // own ids again.
        TarvelNode* target = dynamic_cast<TarvelNode*>(_anyNode());
        TarvelBasicNode* source = _anyNode();
        if (!target || !source)
            return "load nothing";
        // The report is complete text before the load begins, so the load may change the source
        // tree freely.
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
        // The process id keeps drivers in different processes from writing the same file.
        const std::string path = std::string(base && *base ? base : "/tmp") + "/tarvel-stress-" +
                                 std::to_string(static_cast<long>(getpid())) + ".xml";
        if (FILE* file = std::fopen(path.c_str(), "wb"))
        {
            const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
            // Closing comes before loading, as it writes out what is still buffered, and its
            // result is checked because a full disk may show up only there. An incomplete file is
            // not loaded.
            if (std::fclose(file) == 0 && written)
                target->LoadFromFile(QelUnicodeString(path.c_str()), static_cast<int>(_pick(2)));
            std::remove(path.c_str());
        }
        return "load into";
    }

    // ---- Values of metrics ----------------------------------------------------

    // Kinds given to the calls that take one: the twelve, and codes that are
    // not kinds.
    static constexpr int cKinds[15] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 3, 4096, 65537};
    static constexpr int cPositions[7] = {-1, 1, 2, 3, 5, 0, -2};

    // Texts that some kinds take and others refuse.
    static QelUnicodeString _valueText(unsigned n)
    {
        static const char* const texts[] = {
            "", "T", "F", "12", " 12 ", "-7", "2.5", "1e999", "abc", "x.y", "00AB", "00AB7",
            "2013.01.05 09:07:03", "2013.13.05 09:07:03", "Units.Length", "a|b&c",
        };
        return QelUnicodeString(texts[n % (sizeof texts / sizeof texts[0])]);
    }

    static std::string _quoted(const QelUnicodeString& text) { return std::string("\"") + text.CastToCharPtr() + "\""; }

    // The answer of the getter of kind at position of metric; 1 for the
    // kinds without a getter of positions (timestamp, Object).
    static long _ownGetter(const TarvelBasicMetric* metric, int kind, int position)
    {
        switch (kind)
        {
        case 1: { unsigned char flag = 0; return metric->GetValue(position, flag); }
        case 2: { int number = 0; return metric->GetValue(position, number); }
        case 4: { double number = 0; return metric->GetValue(position, number); }
        case 8: { QelUnicodeString text; return metric->GetValue(position, text); }
        case 16: { QelBinary bytes; return metric->GetValue(position, bytes); }
        case 32: { QelTime time; return metric->GetValue(position, time); }
        case 128: { QelUnicodeString path; return metric->GetFileName(position, path); }
        case 256: { QelUnicodeString path; return metric->GetDirectoryPath(position, path); }
        case 1024: { QelString key; QelUnicodeString text; return metric->GetNlsValue(position, key, text); }
        case 2048: { TarvelNode* node = nullptr; return metric->GetValue(position, node); }
        default: return 1;
        }
    }

    static int _objectChildren(const TarvelBasicMetric* metric)
    {
        int count = 0;
        for (TarvelNode* c = metric->ScanChildren(TarvelBasicNode::ObjectCode, nullptr); c;
             c = metric->ScanChildren(TarvelBasicNode::ObjectCode, c))
            count += dynamic_cast<TarvelObject*>(c) != nullptr;
        return count;
    }

    // What a caller can read of a metric's values: kind, flag, count, each
    // position's answer to its kind's getter and text, the object children.
    static std::string _metricState(const TarvelBasicMetric* metric)
    {
        const int kind = metric->GetValueType();
        std::string state = "kind " + std::to_string(kind) + (metric->IsValueSet() ? " set" : " not set") + ", " +
                            std::to_string(metric->GetNumberOfValues()) + " positions [";
        QelListValQelUnicodeString texts;
        metric->GetValue(texts);
        for (int p = 1; p <= metric->GetNumberOfValues(); ++p)
        {
            state += p > 1 ? ", " : "";
            state += std::to_string(_ownGetter(metric, kind, p));
            if (p <= texts.Size())
                state += " " + _quoted(texts[p]);
        }
        return state + "], " + std::to_string(_objectChildren(metric)) + " objects";
    }

    // The state as the kind rule and the getters must see it.
    static std::string _metricKinds(const TarvelBasicMetric* metric)
    {
        const int kind = metric->GetValueType();
        const int count = metric->GetNumberOfValues();
        if (count > 0 && !metric->IsValueSet())
            return "a metric whose value is not set keeps positions";
        QelListValQelUnicodeString texts;
        metric->GetValue(texts);
        for (int p = 1; p <= count; ++p)
        {
            const long answer = _ownGetter(metric, kind, p);
            if (answer != 0 && answer != 1)
                return "position " + std::to_string(p) + " of a metric of kind " + std::to_string(kind) +
                       " refuses its kind's getter (" + std::to_string(answer) + ")";
            if ((kind == 64 || kind == 512) && p <= texts.Size() && !texts[p].IsNull())
                return "position " + std::to_string(p) + " of a metric of kind " + std::to_string(kind) +
                       " holds a value";
        }
        if (kind == 512)
        {
            TarvelObject* object = nullptr;
            const long answer = metric->GetValue(object);
            if (answer != 0 && answer != 1)
                return "an object metric refuses its object getter";
        }
        return std::string();
    }

    // A new metric of the class of metric, in a tree of its own.
    static TarvelBasicMetric* _sameClass(const TarvelBasicMetric* metric)
    {
        if (dynamic_cast<const TarvelOption*>(metric))
            return new TarvelOption(nullptr);
        if (dynamic_cast<const TarvelMetric*>(metric))
            return new TarvelMetric(nullptr, metric->GetType());
        if (dynamic_cast<const TarvelAttribute*>(metric))
            return new TarvelAttribute(nullptr);
        if (dynamic_cast<const TarvelEnum*>(metric))
            return new TarvelEnum(nullptr);
        return new TarvelBasicMetric(nullptr, metric->GetType());
    }

    // A metric's own element in its report, without its child elements
    // other than its values (object values, constraints and any other
    // children are nodes of their own, checked with their trees).
    static std::string _ownElement(const std::string& text, bool json)
    {
        if (json)
        {
            // "children" is the last member; a quotation mark inside a
            // string is escaped, so the text of the member name is found
            // only where the member is.
            std::string own;
            for (char c : text.substr(0, text.find(",\"children\":")))
                if (c != '\r' && c != '\n')
                    own += c;
            if (!own.empty() && own.back() != '}')
                own += '}';
            return own;
        }
        std::string own;
        int depth = 0;
        std::size_t start = 0;
        while (start < text.size())
        {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            const bool element = !line.empty() && line[0] == '<' && line.compare(0, 2, "<?") != 0 &&
                                 line.compare(0, 4, "<!--") != 0;
            const bool closing = line.compare(0, 2, "</") == 0;
            if (closing)
                --depth;
            if (closing && depth == 0 && own.size() >= 2 && own.compare(own.size() - 2, 2, ">\n") == 0 &&
                own.compare(own.size() - 3, 3, "/>\n") != 0)
            {
                // Nothing left between the tags: the element is empty.
                own.replace(own.size() - 2, 2, "/>\n");
                continue;
            }
            if (!element || depth == 0 || (depth == 1 && !closing && line.compare(0, 6, "<value") == 0))
                own += line + "\n";
            if (element && !closing && line.size() >= 2 && line.compare(line.size() - 2, 2, "/>") != 0)
                ++depth;
        }
        return own;
    }

    // The report of metric alone, loaded into a new metric of its class in
    // a tree of its own and saved again, must give the metric's element
    // again. Node values name nodes of the metric's tree, which a tree of
    // its own cannot resolve: they are checked with their trees.
    static std::string _metricRoundTrip(TarvelBasicMetric* metric, bool json)
    {
        // A node marked deleted is written as the deletion of its id.
        QelUnicodeString name;
        QelUnicodeString text;
        int flags = 0;
        int set = 0;
        metric->GetAttributeInfo(name, flags, text, set);
        if (flags & TarvelBasicNode::DeletedStatus)
            return std::string();
        if (metric->GetValueType() == 2048)
            for (int p = 1; p <= metric->GetNumberOfValues(); ++p)
            {
                TarvelNode* node = nullptr;
                if (metric->GetValue(p, node) == 0 && node)
                    return std::string();
            }
        // Everything but class links, which name nodes elsewhere, and
        // private nodes, which are blocks.
        const int filter = 127 & ~4 & ~64;
        const std::string first = json ? _json(metric, filter) : _xml(metric, filter);
        if (first == " ")
            return std::string();
        if (first.empty())
            return "a metric's report could not be written";
        TarvelBasicMetric* fresh = _sameClass(metric);
        long loaded = 0;
        if (json)
        {
            // JSON is read from files only.
            const char* base = std::getenv("TMPDIR");
            const std::string path = std::string(base && *base ? base : "/tmp") + "/tarvel-stress-" +
                                     std::to_string(static_cast<long>(getpid())) + ".json";
            FILE* file = std::fopen(path.c_str(), "wb");
            loaded = file && std::fwrite(first.data(), 1, first.size(), file) == first.size() ? 0 : -1;
            if (file && std::fclose(file) != 0)
                loaded = -1;
            if (loaded == 0)
                loaded = fresh->LoadFromFile(QelUnicodeString(path.c_str()), 0);
            std::remove(path.c_str());
        }
        else
        {
            QelUnicodeString document;
            document.BuildFromUTF8(first.data(), static_cast<int>(first.size()));
            TarvelXMLHandler* handler = new TarvelXMLHandler();
            loaded = handler->ParseStream(TarvelXMLHandler::cSourceInMemory, document,
                                          QelUnicodeString("TarvelMemoryNodeReader"), fresh);
            handler->Release();
        }
        const std::string second = json ? _json(fresh, filter) : _xml(fresh, filter);
        fresh->Delete();
        if (loaded != 0)
            return "a metric's report does not load:\n" + first;
        if (_ownElement(first, json) != _ownElement(second, json))
            return std::string("a metric's report is not a fixed point of save, load and save (") +
                   (json ? "JSON" : "XML") + "), " + _metricState(metric) + ":\n" + first +
                   "\n--- loaded and saved ---\n" + second;
        return std::string();
    }

    // Every metric answers its own kind's getters; each one whose state
    // changed since it was last checked comes back from its report as it is.
    std::string _checkMetrics()
    {
        std::map<const TarvelBasicMetric*, std::string> seen;
        for (TarvelBasicNode* n : _nodes)
        {
            TarvelBasicMetric* metric = dynamic_cast<TarvelBasicMetric*>(n);
            if (!metric)
                continue;
            std::string why = _metricKinds(metric);
            if (!why.empty())
                return why + ": " + _metricState(metric);
            std::string state = _metricState(metric);
            state += metric->GetName().CastToCharPtr();
            auto known = _metricStates.find(metric);
            if (known == _metricStates.end() || known->second != state)
            {
                why = _metricRoundTrip(metric, _pick(8) == 0);
                if (!why.empty())
                    return why;
            }
            seen[metric] = state;
        }
        _metricStates.swap(seen);
        return std::string();
    }

    std::map<const TarvelBasicMetric*, std::string> _metricStates;
    std::string _metricFailure;

    // One call on the values of a metric; a call that answers a failure must
    // leave what a caller reads of the metric as it was.
    std::string _metricValue()
    {
        TarvelBasicMetric* metric = _any<TarvelBasicMetric>();
        if (!metric)
            return "value nothing";
        const std::string before = _metricState(metric);
        std::string call;
        long result = 0;
        const int position = cPositions[_pick(7)];
        const std::string at = std::to_string(position) + ", ";
        switch (_pick(12))
        {
        case 0:
        case 1:
        {
            // A single-value or positioned setter of one kind.
            const bool positioned = _pick(2) != 0;
            const std::string head = positioned ? at : std::string();
            switch (_pick(11))
            {
            case 0:
            {
                const unsigned char flag = static_cast<unsigned char>(_pick(2));
                result = positioned ? metric->SetValue(position, flag) : metric->SetValue(flag);
                call = "SetValue(" + head + "(unsigned char)" + std::to_string(flag) + ")";
                break;
            }
            case 1:
            {
                const int number = static_cast<int>(_pick(3)) - 1;
                result = positioned ? metric->SetValue(position, number) : metric->SetValue(number);
                call = "SetValue(" + head + std::to_string(number) + ")";
                break;
            }
            case 2:
                result = positioned ? metric->SetValue(position, 2.5) : metric->SetValue(2.5);
                call = "SetValue(" + head + "2.5)";
                break;
            case 3:
            {
                const QelUnicodeString text = _valueText(_pick(16));
                result = positioned ? metric->SetValue(position, text) : metric->SetValue(text);
                call = "SetValue(" + head + _quoted(text) + ")";
                break;
            }
            case 4:
            {
                const unsigned char bytes[] = {0x00, 0xAB};
                const QelBinary binary(static_cast<int>(_pick(3)), bytes);
                result = positioned ? metric->SetValue(position, binary) : metric->SetValue(binary);
                call = "SetValue(" + head + std::to_string(binary.getLength()) + " bytes)";
                break;
            }
            case 5:
            {
                // A date of the report's calendar, or one whose year it refuses.
                QelTime time;
                const int year = _pick(4) ? 2013 : 999;
                time.SetDate(year, 1, 5, 1);
                time.SetTime(9, 7, 3, 1);
                result = positioned ? metric->SetValue(position, time) : metric->SetValue(time);
                call = "SetValue(" + head + "date of " + std::to_string(year) + ")";
                break;
            }
            case 6:
            {
                TarvelNode* node = _pick(4) ? dynamic_cast<TarvelNode*>(_anyNode()) : nullptr;
                result = positioned ? metric->SetValue(position, node) : metric->SetValue(node);
                call = "SetValue(" + head + (node ? "node" : "null node") + ")";
                break;
            }
            case 7:
            {
                const QelUnicodeString text = _valueText(_pick(16));
                result = positioned ? metric->SetFileName(position, text) : metric->SetFileName(text);
                call = "SetFileName(" + head + _quoted(text) + ")";
                break;
            }
            case 8:
            {
                const QelUnicodeString text = _valueText(_pick(16));
                result = positioned ? metric->SetDirectoryPath(position, text) : metric->SetDirectoryPath(text);
                call = "SetDirectoryPath(" + head + _quoted(text) + ")";
                break;
            }
            default:
            {
                const QelUnicodeString text = _valueText(_pick(16));
                const QelString key(text.CastToCharPtr());
                result = positioned ? metric->SetNlsValue(position, key) : metric->SetNlsValue(key);
                call = "SetNlsValue(" + head + _quoted(text) + ")";
                break;
            }
            }
            break;
        }
        case 2:
        {
            const int kind = cKinds[_pick(15)];
            QelListValQelUnicodeString texts;
            call = "SetValue({";
            for (unsigned i = 0, n = _pick(4); i < n; ++i)
            {
                texts.Append(_valueText(_pick(16)));
                call += (i ? ", " : "") + _quoted(texts[texts.Size()]);
            }
            result = metric->SetValue(texts, kind);
            call += "}, " + std::to_string(kind) + ")";
            break;
        }
        case 3:
        case 4:
        {
            const int kind = cKinds[_pick(15)];
            const QelUnicodeString text = _valueText(_pick(16));
            result = metric->SetValueAndType(kind, text);
            call = "SetValueAndType(" + std::to_string(kind) + ", " + _quoted(text) + ")";
            break;
        }
        case 5:
            if (_pick(3))
            {
                result = metric->RemoveValue(position);
                call = "RemoveValue(" + std::to_string(position) + ")";
            }
            else
            {
                result = metric->RemoveAllValues();
                call = "RemoveAllValues()";
            }
            break;
        case 6:
        {
            const int kind = cKinds[_pick(15)];
            metric->SetValueType(kind);
            call = "SetValueType(" + std::to_string(kind) + ")";
            break;
        }
        case 7:
            switch (_pick(3))
            {
            case 0:
            {
                TarvelObject* object = nullptr;
                result = metric->AddNewObjectValue(object);
                call = "AddNewObjectValue()";
                break;
            }
            case 1:
                result = metric->InitializeObjectValue();
                call = "InitializeObjectValue()";
                break;
            default:
                result = metric->UpdateFromObjectValue();
                call = "UpdateFromObjectValue()";
                break;
            }
            break;
        case 8:
        case 9:
            return _assignMetric(metric);
        case 10:
            return _copyMetric(metric);
        default:
        {
            // Through the facade, as a client records a value.
            TarvelNode* father = dynamic_cast<TarvelNode*>(_anyNode());
            if (!father)
                return "value nothing";
            const int kind = cKinds[_pick(15)];
            const QelUnicodeString text = _valueText(_pick(16));
            if (_pick(2))
            {
                TarvelMetric* made = nullptr;
                TarvelReportService::CreateMetric(father, QelUnicodeString("m"), kind, text, 1, made);
                _tag(made);
            }
            else
            {
                TarvelAttribute* made = nullptr;
                TarvelReportService::CreateAttribute(father, QelUnicodeString("a"), kind, text, 1, made);
                _tag(made);
            }
            return "create valued " + std::to_string(kind) + " " + _quoted(text);
        }
        }
        const std::string after = _metricState(metric);
        if (result < 0 && after != before)
            _metricFailure = call + " answered " + std::to_string(result) + " and changed the metric from " +
                             before + " to " + after;
        return "metric " + call + " -> " + std::to_string(result) + ": " + after;
    }

    template <class T>
    static bool _assignAs(TarvelBasicMetric* a, TarvelBasicMetric* b)
    {
        T* to = dynamic_cast<T*>(a);
        T* from = dynamic_cast<T*>(b);
        if (!to || !from)
            return false;
        *to = *from;
        return true;
    }

    // Assignment between metrics of one class.
    std::string _assignMetric(TarvelBasicMetric* a)
    {
        TarvelBasicMetric* b = _any<TarvelBasicMetric>();
        if (!b || typeid(*a) != typeid(*b))
            return "assign metric nothing";
        const std::string before = _metricState(a) + " = " + _metricState(b);
        TarvelTransaction* t = _recording(a);
        if (!_assignAs<TarvelOption>(a, b) && !_assignAs<TarvelMetric>(a, b) && !_assignAs<TarvelAttribute>(a, b) &&
            !_assignAs<TarvelEnum>(a, b))
            *a = *b;
        _closeIfLeft(t);
        return "assign metric " + before + " -> " + _metricState(a);
    }

    // The copy of a metric: its kind and flag, no values.
    std::string _copyMetric(TarvelBasicMetric* metric)
    {
        TarvelNode* made = nullptr;
        if (TarvelOption* option = dynamic_cast<TarvelOption*>(metric))
            made = new TarvelOption(*option);
        else if (TarvelMetric* measured = dynamic_cast<TarvelMetric*>(metric))
            made = new TarvelMetric(*measured);
        else if (TarvelAttribute* attribute = dynamic_cast<TarvelAttribute*>(metric))
            made = new TarvelAttribute(*attribute);
        else if (TarvelEnum* enumeration = dynamic_cast<TarvelEnum*>(metric))
            made = new TarvelEnum(*enumeration);
        else
            made = new TarvelBasicMetric(*metric);
        _tag(made);
        return "copy metric " + _metricState(metric);
    }

    // ---- Facade -------------------------------------------------------------

    void _closeFacade()
    {
        // Forgotten along with the facade: a node created later at the same address would
        // otherwise be excused in Check.
        _watcher = nullptr;
        TarvelReportService::CloseTarvelModel();
    }

    std::string _facade()
    {
        if (!TarvelReportService::_xTarvelModelRoot)
        {
            // Opening the facade adds a tree, so the limit applies; once it is open, the steps
            // below do not ask again.
            if (_trees >= cMaxTrees)
                return "facade nothing";
            TarvelReportService::InitTarvelModel();
            TarvelNode* root = TarvelReportService::_xTarvelModelRoot;
            if (root)
            {
                // Read at once, while the facade's own watcher is the first entry of the new
                // root's usage list; links set later would add others.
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
            // Stays null when the class could not be made, and then there is nothing to give an
            // attribute to.
            if (objectClass)
            {
                TarvelClassAttribute* attribute = nullptr;
                TarvelReportService::CreateAttributeClass(objectClass, QelUnicodeString("A"), 2, attribute);
            }
            return "facade class";
        }
        case 3:
        {
            // Compared with the nodes gathered at the start of the step, as in the driver's own
            // search.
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
                for (int p = 1; p <= metric->GetNumberOfValues(); ++p)
                {
                    TarvelNode* value = nullptr;
                    if (metric->GetValue(p, value) == 0 && value)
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
        if (!_metricFailure.empty())
            return _metricFailure;
        _collect();
        const std::string values = _checkMetrics();
        if (!values.empty())
            return values;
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
