#include <TarvelModel/TarvelXMLHandler.h>

#include <TarvelModel/QelCompression.h>
#include <TarvelModel/QelHashTableMultiple.h>
#include <TarvelModel/QelISAXAttributes.h>
#include <TarvelModel/QelISAXContentHandler.h>
#include <TarvelModel/QelISAXErrorHandler.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/QelSAXInputSource.h>
#include <TarvelModel/QelSAXReader.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelBaseObject.h>
#include <TarvelModel/TarvelBasicMetric.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelDataSource.h>
#include <TarvelModel/TarvelEngine.h>
#include <TarvelModel/TarvelEnum.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelMapping.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelNotification.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelOption.h>
#include <TarvelModel/TarvelOptionSet.h>
#include <TarvelModel/TarvelSet.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelTransaction.h>

#include "QelSAXOpenFile.h"
#include "TarvelJsonReader.h"
#include "TarvelLoadElements.h"
#include "TarvelLoadPlacements.h"
#include "TarvelReportInput.h"
#include "TarvelVocabulary.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace
{
// Answer of a callback that stops the parse.
constexpr int cStopParse = -1;

const char cIdAttribute[] = "Id";
const char cValueAttribute[] = "value";
const char cEncodingAttribute[] = "encoding";
const char cCreateAttribute[] = "Create";
const char cChangeSetAttribute[] = "ChangeSet";
const char cBeforeAttribute[] = "Before";

// The attributes that an element of the report vocabulary carries only when
// the state they stand for is not the cleared one: a node found by id that
// takes an element without one of them is given the cleared state by an
// empty value (a reference that does not read clears the link, an unknown
// name clears a code, "T" alone sets a flag). Names a class does not know
// fall through to TarvelBasicNode, which ignores them.
const char* const cClearedAttributes[] = {
    "Name", "isLocked", "Hidden", "Sensitive", "Inactive", "Deleted", "Private",
    "Oid", "class", "oper", "type", "from", "to",
    "isSet", "nls", "default", "filtering", "alias",
    "version", "status", "Sev", "msg",
};

// The attribute names of the report vocabulary, built once: an attribute
// of one of these names reaches GetFromStream without a text built for it.
enum KnownIndex
{
    kName, kOid, kClass, kProp, kType, kOper, kFrom, kTo, kIsSet, kValue, kLocal, kNls,
    kDefault, kFiltering, kAlias, kVersion, kStatus, kSev, kMsg, kCreate, kChangeSet, kModify,
    kDelete, kIsLocked, kHidden, kSensitive, kInactive, kDeleted, kPrivate, kId, kKnownCount
};

const char* const cKnownNames[kKnownCount] = {
    "Name", "Oid", "class", "prop", "type", "oper", "from", "to", "isSet", "value", "local", "nls",
    "default", "filtering", "alias", "version", "status", "Sev", "msg", "Create", "ChangeSet", "Modify",
    "Delete", "isLocked", "Hidden", "Sensitive", "Inactive", "Deleted", "Private", "Id",
};

const QelUnicodeString* KnownTexts()
{
    static const QelUnicodeString* const texts = [] {
        static QelUnicodeString built[kKnownCount];
        for (int i = 0; i < kKnownCount; ++i)
            built[i] = cKnownNames[i];
        return built;
    }();
    return texts;
}

// The index of a known name of length bytes, or -1. Each comparison has a
// constant length, which the compiler turns into a few word compares.
int KnownIndexOf(const char* n, int length)
{
#define TARVEL_IS(text) (std::memcmp(n, text, sizeof(text) - 1) == 0)
    switch (length)
    {
    case 2:
        return TARVEL_IS("Id") ? kId : TARVEL_IS("to") ? kTo : -1;
    case 3:
        return TARVEL_IS("Oid") ? kOid : TARVEL_IS("nls") ? kNls : TARVEL_IS("Sev") ? kSev : TARVEL_IS("msg") ? kMsg : -1;
    case 4:
        return TARVEL_IS("Name")   ? kName
               : TARVEL_IS("type") ? kType
               : TARVEL_IS("prop") ? kProp
               : TARVEL_IS("oper") ? kOper
               : TARVEL_IS("from") ? kFrom
                                   : -1;
    case 5:
        return TARVEL_IS("value")   ? kValue
               : TARVEL_IS("isSet") ? kIsSet
               : TARVEL_IS("class") ? kClass
               : TARVEL_IS("local") ? kLocal
               : TARVEL_IS("alias") ? kAlias
                                    : -1;
    case 6:
        return TARVEL_IS("status")   ? kStatus
               : TARVEL_IS("Create") ? kCreate
               : TARVEL_IS("Modify") ? kModify
               : TARVEL_IS("Delete") ? kDelete
               : TARVEL_IS("Hidden") ? kHidden
                                     : -1;
    case 7:
        return TARVEL_IS("default")   ? kDefault
               : TARVEL_IS("version") ? kVersion
               : TARVEL_IS("Deleted") ? kDeleted
               : TARVEL_IS("Private") ? kPrivate
                                      : -1;
    case 8:
        return TARVEL_IS("isLocked") ? kIsLocked : TARVEL_IS("Inactive") ? kInactive : -1;
    case 9:
        return TARVEL_IS("filtering")   ? kFiltering
               : TARVEL_IS("ChangeSet") ? kChangeSet
               : TARVEL_IS("Sensitive") ? kSensitive
                                        : -1;
    default:
        return -1;
    }
#undef TARVEL_IS
}

const QelUnicodeString* KnownName(const char* name, int length)
{
    const int index = KnownIndexOf(name, length);
    return index < 0 ? nullptr : &KnownTexts()[index];
}

// The length of a short zero-ended text (names are a few bytes).
inline int ShortLength(const char* text)
{
    const char* end = text;
    while (*end)
        ++end;
    return static_cast<int>(end - text);
}

inline int IsName(const char* name, int length, const char* wanted, int wantedLength)
{
    return length == wantedLength && std::memcmp(name, wanted, static_cast<size_t>(length)) == 0;
}

// The same against one of the constant names above.
template <size_t N>
inline int IsName(const char* name, int length, const char (&wanted)[N])
{
    return IsName(name, length, wanted, static_cast<int>(N - 1));
}

// Reads a decimal integer as "%d" does (leading white space, a sign, the
// digits up to the first other character). Values that do not fit in an int
// do not read. 1 when read.
int ReadDecimal(const char* text, int& number)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    int negative = 0;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (*text < '0' || *text > '9')
        return 0;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return 0;
    number = static_cast<int>(value);
    return 1;
}

// The decimal text of a positive id.
int FormatId(int id, char* text)
{
    char digits[16];
    int count = 0;
    do
    {
        digits[count++] = static_cast<char>('0' + id % 10);
        id /= 10;
    } while (id > 0);
    for (int i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];
    text[count] = 0;
    return count;
}

// The length of text when it is the plain decimal form of a positive
// number (digits only, no leading zero, as FormatId writes it), else 0.
int PlainDecimalLength(const char* text)
{
    if (*text < '1' || *text > '9')
        return 0;
    const char* end = text + 1;
    while (*end >= '0' && *end <= '9')
        ++end;
    return *end ? 0 : static_cast<int>(end - text);
}

// 1 when node lies in the subtree of ancestor (ancestor included).
int IsInSubtree(const TarvelBasicNode* node, const TarvelBasicNode* ancestor)
{
    for (const TarvelBasicNode* n = node; n; n = n->GetAllFather())
        if (n == ancestor)
            return 1;
    return 0;
}

// The child of ancestor through which node hangs below it (node itself when
// it is a child), or null when node is not below ancestor.
TarvelBasicNode* ChildTowards(TarvelBasicNode* node, const TarvelBasicNode* ancestor)
{
    for (TarvelBasicNode* n = node; n; n = n->GetAllFather())
        if (n->GetAllFather() == ancestor)
            return n;
    return nullptr;
}

// Places a subtree that must leave a placeholder: under the load's target,
// unless the target lies inside it; it then goes to the top of the tree.
void Rehome(TarvelBasicNode* child, TarvelNode* target, TarvelBasicNode* top)
{
    if (target && !IsInSubtree(target, child))
        target->Append(child);
    else if (top)
        top->Append(child);
}
}

// ---- Life cycle -------------------------------------------------------------------

TarvelXMLHandler::TarvelXMLHandler()
    : _depth(0), _capacity(0), _options(1), _stack(nullptr), _transaction(nullptr), _target(nullptr),
      _enclosing(nullptr), _blockLevel(0), _depthBase(0), _blockBytes(0), _ownsIdTable(0), _idUnheld(0), _checkSteps(0),
      _read(nullptr), _readCount(0), _readCapacity(0), _placements(nullptr)
{
}

TarvelXMLHandler::~TarvelXMLHandler()
{
    _freeStack();
    delete[] _read;
    delete _placements;
}

int TarvelXMLHandler::_gather(const QelISAXAttributes& attributes)
{
    const int count = attributes.GetLength();
    _readCount = 0;
    if (count > _readCapacity)
    {
        const int wanted = count < 16 ? 16 : count;
        ReadAttribute* larger = new (std::nothrow) ReadAttribute[wanted];
        if (!larger)
            return 0;
        delete[] _read;
        _read = larger;
        _readCapacity = wanted;
    }
    for (int i = 0; i < count; ++i)
    {
        ReadAttribute& read = _read[i];
        const char* uri = attributes.GetURI(i);
        read.Plain = !(uri && *uri);
        read.Name = attributes.GetLocalName(i);
        read.Value = attributes.GetValue(i);
        if (!read.Name)
            read.Name = "";
        if (!read.Value)
            read.Value = "";
        read.NameLength = ShortLength(read.Name);
    }
    _readCount = count;
    return 1;
}

void TarvelXMLHandler::_freeStack()
{
    delete[] _stack;
    _stack = nullptr;
    _depth = 0;
    _capacity = 0;
}

int TarvelXMLHandler::_push(TarvelNode* node)
{
    if (_depth + 1 >= _capacity)
    {
        int grown = _capacity < 2 ? cInitialStackCapacity : _capacity;
        // Doubling stops at the nesting limit (which the caller checks).
        grown = grown > cMaxNestingDepth ? cMaxNestingDepth + 2 : grown * 2;
        TarvelNode** larger = _depth + 1 < grown ? new (std::nothrow) TarvelNode*[grown] : nullptr;
        if (!larger)
        {
            std::fputs(" ++++ No more memory available to parse XML stream\n", stderr);
            return 0;
        }
        if (_stack)
            std::memcpy(larger, _stack, sizeof(TarvelNode*) * static_cast<size_t>(_depth + 1));
        else
            larger[0] = nullptr;
        delete[] _stack;
        _stack = larger;
        _capacity = grown;
    }
    _stack[++_depth] = node;
    return 1;
}

// ---- Preparing and running a load ---------------------------------------------------

long TarvelXMLHandler::InitLoad(TarvelNode* target, int options)
{
    _options = options;
    long result = QEL_S_OK;
    if (!_stack)
    {
        _stack = new (std::nothrow) TarvelNode*[cInitialStackCapacity];
        if (_stack)
        {
            _capacity = cInitialStackCapacity;
            _stack[0] = nullptr;
        }
        else
        {
            _capacity = 0;
            result = QEL_E_FAIL;
        }
        _depth = 0;
    }
    _target = target;
    if (_stack)
    {
        _stack[1] = target;
        if (options & cRootIsChild)
            _depth = 1;
    }
    // A cut-out target's tree gets its transaction first: the loaded nodes
    // are found again by its ids.
    _transaction = target ? target->_treeTransaction() : nullptr;
    if (result != QEL_S_OK)
        return result;
    if (!_transaction)
        return QEL_E_FAIL;
    // A block's parse goes on with the table of its enclosing load, so that
    // the ids and placeholders of the whole document stay known.
    if (_enclosing)
        return QEL_S_OK;
    result = _transaction->InitIdHashList();
    _ownsIdTable = result >= 0;
    return result;
}

namespace
{
// One parse by reader (the XML or the JSON one) with the handler's two
// interfaces.
template <class Reader>
long RunReader(QelBaseUnknown* errors, QelBaseUnknown* content, const QelSAXInputSource& input)
{
    Reader reader;
    reader.SetErrorHandler(static_cast<QelISAXErrorHandler*>(errors));
    reader.SetContentHandler(static_cast<QelISAXContentHandler*>(content));
    const long result = reader.Parse(input);
    reader.SetContentHandler(nullptr);
    reader.SetErrorHandler(nullptr);
    return result;
}
}

long TarvelXMLHandler::ParseStream(int options, const QelUnicodeString& source, const QelUnicodeString& systemId,
                                   TarvelNode* target)
{
    // A file is opened once: its first byte that is not white space tells
    // its form, and the reader goes on from the bytes read for it, so that a
    // pipe loses nothing. Text in memory is XML.
    TarvelReportInput file;
    const int inMemory = options & cSourceInMemory;
    const int form = inMemory ? int(TarvelJsonReader::cXmlReport) : file.Open(source, 1);
    const unsigned long long offset = file.Offset();
    _error = "";
    InitLoad(target, options);

    QelBaseUnknown* errors = nullptr;
    QelBaseUnknown* content = nullptr;
    long result = QueryInterface("QelISAXErrorHandler", &errors);
    if (result == QEL_S_OK)
        result = QueryInterface("QelISAXContentHandler", &content);
    if (result == QEL_S_OK)
    {
        if (form < 0)
            result = form;
        else if (form == TarvelJsonReader::cJsonReport)
        {
            TarvelJsonReader reader;
            reader.SetErrorHandler(static_cast<QelISAXErrorHandler*>(errors));
            reader.SetContentHandler(static_cast<QelISAXContentHandler*>(content));
            result = reader.Parse(file, systemId);
            reader.SetContentHandler(nullptr);
            reader.SetErrorHandler(nullptr);
        }
        else if (form == TarvelJsonReader::cXmlReport)
            result = inMemory ? RunReader<QelSAXReader>(
                                    errors, content,
                                    QelSAXInputSource::FromText(source.View().data(), source.View().size(), systemId))
                              : QelSAXParseOpenFile(static_cast<QelISAXContentHandler*>(content),
                                                    static_cast<QelISAXErrorHandler*>(errors), file.Descriptor(),
                                                    file.Start(), file.StartLength(), systemId);
        else
        {
            result = QEL_E_FAIL;
            const std::string message =
                "byte " + std::to_string(offset) +
                (form == TarvelJsonReader::cBlankFile ? ": an empty file is not a report"
                                                      : ": not a report (a report begins with \"<\" or \"{\")");
            _error = message.c_str();
        }
    }
    if (content)
        content->Release();
    if (errors)
        errors->Release();
    // A parse that failed never reached the end of the document.
    _finishLoad();
    _freeStack();
    return result;
}

void TarvelXMLHandler::_placeBefore(TarvelNode* node, const char* before)
{
    TarvelXMLHandler* outermost = this;
    while (outermost->_enclosing)
        outermost = outermost->_enclosing;
    int id = 0, beforeId = 0;
    if (node->GetInstanceId(id) != QEL_S_OK || !ReadDecimal(before, beforeId))
        return;
    if (!outermost->_placements)
        outermost->_placements = new (std::nothrow) TarvelLoadPlacements();
    if (outermost->_placements)
        outermost->_placements->Add(id, beforeId);
}

void TarvelXMLHandler::_finishLoad()
{
    if (!_ownsIdTable || !_transaction)
        return;
    TarvelTransaction* transaction = _transaction;
    // Placeholders are children of the transaction itself. One that still
    // holds its id names a node the document never carried: what was put
    // under it goes to the target, and it is deleted, its users notified.
    TarvelBasicNode* next = nullptr;
    for (TarvelBasicNode* child = transaction->ScanChildren(nullptr); child; child = next)
    {
        next = transaction->ScanChildren(child);
        if (!child->IsDummy() || !child->IsOfType(TarvelBasicNode::NodeCode))
            continue;
        TarvelNode* placeholder = static_cast<TarvelNode*>(child);
        int id = 0;
        TarvelNode* holder = nullptr;
        placeholder->GetInstanceId(id);
        if (transaction->SearchOneNodeId(id, holder, 0) != QEL_S_OK || holder != placeholder)
            continue;
        int emptied = 1;
        while (TarvelBasicNode* moved = placeholder->TarvelBasicNode::ScanChildren(nullptr))
        {
            Rehome(moved, _target, transaction);
            // A child that could not move would go with the placeholder.
            if (moved->GetAllFather() == placeholder)
            {
                emptied = 0;
                break;
            }
        }
        // The session keeps the target, so the transaction outlives this.
        if (emptied)
            placeholder->Delete();
    }
    if (_placements)
        _placements->Apply(*transaction, _target);
    transaction->FreedIdHashList();
    _ownsIdTable = 0;
}

// ---- Content callbacks ----------------------------------------------------------------

int TarvelXMLHandler::StartDocument()
{
    if (!_stack)
    {
        _options = 1;
        _stack = new (std::nothrow) TarvelNode*[cInitialStackCapacity];
        if (_stack)
        {
            _capacity = cInitialStackCapacity;
            _stack[0] = nullptr;
            _stack[1] = nullptr;
        }
        _depth = 0;
        _transaction = nullptr;
    }
    return 0;
}

int TarvelXMLHandler::EndDocument()
{
    _finishLoad();
    _freeStack();
    return 0;
}

TarvelNode* TarvelXMLHandler::_lookUp(int id, int* unheld) const
{
    TarvelNode* found = nullptr;
    if (unheld)
        *unheld = 0;
    if (!_transaction || id < 1)
        return nullptr;
    _transaction->SearchOneNodeId(id, found, 0);
    if (unheld)
        *unheld = found == nullptr;
    // A placeholder stands for a node still to come.
    if (found && found->IsDummy())
        return nullptr;
    return found;
}

TarvelNode* TarvelXMLHandler::_loadTarget() const
{
    const TarvelXMLHandler* outermost = this;
    while (outermost->_enclosing)
        outermost = outermost->_enclosing;
    return outermost->_target;
}

int TarvelXMLHandler::_isOnStack(const TarvelBasicNode* node)
{
    TarvelXMLHandler* outermost = this;
    while (outermost->_enclosing)
        outermost = outermost->_enclosing;
    // Each step up the tree is counted against the load's budget; once it
    // is spent every node counts as on the stack, so that a crafted document
    // cannot make the checks of its deletions cost quadratic time.
    unsigned long& steps = outermost->_checkSteps;
    auto above = [&steps, node](const TarvelBasicNode* from, const TarvelBasicNode* stop) {
        for (const TarvelBasicNode* n = from; n && n != stop; n = n->GetAllFather())
            if (n == node || ++steps > cDeletionCheckBudget)
                return 1;
        return 0;
    };
    // The target is entry 1 even before the root element opens.
    if (steps > cDeletionCheckBudget || above(outermost->_target, nullptr))
        return 1;
    for (const TarvelXMLHandler* handler = this; handler; handler = handler->_enclosing)
    {
        if (!handler->_stack)
            continue;
        // The entries mostly form one chain: each upward walk stops at the
        // next lower entry, from where the next walk goes on.
        int d = handler->_depth < 1 ? 1 : handler->_depth;
        if (d >= handler->_capacity)
            d = handler->_capacity - 1;
        while (d >= 1)
        {
            const TarvelBasicNode* entry = handler->_stack[d--];
            if (!entry)
                continue;
            while (d >= 1 && !handler->_stack[d])
                --d;
            if (above(entry, d >= 1 ? handler->_stack[d] : nullptr))
                return 1;
        }
    }
    return 0;
}

int TarvelXMLHandler::StartElement(const char* uri, const char* localName, const char*,
                                   const QelISAXAttributes& attributes)
{
    if (!_stack)
        return 1;
    if (_depthBase + _depth >= cMaxNestingDepth)
        return cStopParse;
    // Elements inside one that made no node are skipped with their subtree.
    if (_depth >= 1 && !_stack[_depth])
        return _push(nullptr) ? 1 : cStopParse;
    const TarvelLoadElement element = (uri && *uri) ? TarvelLoadElement::Unknown : TarvelLoadElementOf(localName);
    // The document's root element stands for the target whatever its name
    // (a journal file's root is "Transaction"); below it, unknown elements
    // make nothing.
    if (element == TarvelLoadElement::Unknown && _depth + 1 != 1)
        return _push(nullptr) ? 1 : cStopParse;

    if (!_gather(attributes))
        return cStopParse;
    // The element's "Id": the first attribute of that name, when it reads.
    int id = 0;
    if (_transaction && TarvelLoadElementIsNode(element))
    {
        for (int i = 0; i < _readCount; ++i)
        {
            const ReadAttribute& read = _read[i];
            if (!read.Plain || !IsName(read.Name, read.NameLength, cIdAttribute))
                continue;
            if (!ReadDecimal(read.Value, id))
                id = 0;
            break;
        }
    }
    TarvelNode* found = nullptr;
    _idUnheld = 0;
    if (id < 0)
    {
        TarvelNode* doomed = id == INT_MIN ? nullptr : _lookUp(-id);
        // A node of another class is not the one meant; a node on the stack
        // (or above one) must outlive the elements still open.
        if (doomed && TarvelLoadElementMatches(element, doomed) && !_isOnStack(doomed))
            doomed->Delete();
        return _push(nullptr) ? 0 : cStopParse;
    }
    if (id > 0)
    {
        found = _lookUp(id, &_idUnheld);
        if (found && !TarvelLoadElementMatches(element, found))
        {
            if (_depth + 1 != 1)
                return _push(nullptr) ? 1 : cStopParse;
            found = nullptr;
        }
    }

    TarvelNode* father = _stack[_depth];
    if (_depth + 1 == 1 && element == TarvelLoadElement::Data)
    {
        // The block of a private node that a save started from: its element
        // is the document's root element, and stands for the target.
        _readBlock(_stack[1], cSourceInMemory);
        ++_depth;
        return 1;
    }
    if (_depth + 1 == 1)
    {
        // The document's root element stands for the target (entry 1 stays).
        TarvelNode* node = found ? found : _stack[1];
        ++_depth;
        if (!node)
            return 1;
        // The target takes the root element's state as a node found by its
        // id does: what it held is not kept under what the element gives.
        _clearState(node);
        _applyAttributes(node, id, 0, node == _loadTarget());
        return 0;
    }

    TarvelNode* node = found;
    if (!node)
    {
        switch (element)
        {
        case TarvelLoadElement::Value:
            node = father;
            break;
        case TarvelLoadElement::Data:
            _readBlock(father);
            break;
        default:
            node = TarvelLoadCreateNode(element, father);
            break;
        }
    }
    if (!_push(node))
        return cStopParse;
    if (!node)
        return 1;
    if (found)
        _clearState(node);
    _applyAttributes(node, id, element == TarvelLoadElement::Value, node == _loadTarget());
    return 0;
}

void TarvelXMLHandler::_clearState(TarvelNode* node)
{
    auto carries = [this](const char* name) {
        const int length = ShortLength(name);
        for (int i = 0; i < _readCount; ++i)
            if (IsName(_read[i].Name, _read[i].NameLength, name, length))
                return 1;
        return 0;
    };
    // A journal entry (an element with an event attribute) gives the node's
    // whole state, so what it does not carry is cleared. Any other element,
    // such as one of a report saved with a narrower mask, gives only what it
    // carries: the node keeps the rest (its OID, its class link).
    const int entry = carries(cCreateAttribute) || carries(cChangeSetAttribute) || carries("Modify") ||
                      carries("Delete");
    // Values and property bits are only ever added by reading: the element
    // gives them all again (a metric's element always carries its values).
    // The values go first, so that the kind they hold does not stay for
    // the cleared "type".
    if (TarvelBasicMetric* metric = dynamic_cast<TarvelBasicMetric*>(node))
        metric->RemoveAllValues();
    if (entry)
        for (const char* name : cClearedAttributes)
        {
            if (carries(name))
                continue;
            _name = name;
            _value = "";
            node->GetFromStream(_name, _value);
        }
    if (TarvelBaseObject* object = dynamic_cast<TarvelBaseObject*>(node))
        if (entry || carries("prop"))
            object->ResetProperty();
}

int TarvelXMLHandler::_mayTakeId(TarvelNode* node, int id)
{
    TarvelNode* holder = nullptr;
    if (!_transaction || _transaction->SearchOneNodeId(id, holder, 0) != QEL_S_OK || !holder || holder == node)
        return 1;
    // Taking the id of another real node would delete that node.
    if (!holder->IsDummy())
        return 0;
    // The placeholder is deleted once it hands its children over; a subtree
    // holding node cannot go under node, so it leaves first.
    if (TarvelBasicNode* child = ChildTowards(node, holder))
        Rehome(child, _loadTarget(), _transaction);
    return !IsInSubtree(node, holder);
}

void TarvelXMLHandler::_applyAttributes(TarvelNode* node, int id, int isValue, int isTarget)
{
    int idSeen = 0;
    if (isValue)
    {
        // A value element without "value" stands for an empty position.
        int hasValue = 0;
        for (int i = 0; i < _readCount && !hasValue; ++i)
            hasValue = IsName(_read[i].Name, _read[i].NameLength, cValueAttribute);
        if (!hasValue)
        {
            _value = "";
            node->GetFromStream(TarvelVocabulary::cEmptyPositionName, _value);
        }
    }
    for (int i = 0; i < _readCount; ++i)
    {
        const ReadAttribute& read = _read[i];
        if (!read.Plain)
            continue;
        const char* name = read.Name;
        const int nameLength = read.NameLength;
        if (IsName(name, nameLength, cIdAttribute))
        {
            // Only the id the element was looked up by, in its plain form,
            // and only when taking it destroys no other node.
            // An id that nothing held when the element began stays free
            // until an attribute is applied.
            if (idSeen++ || id < 1 || (!(i == 0 && _idUnheld) && !_mayTakeId(node, id)))
                continue;
            // The text read is mostly the plain form already.
            const int plainLength = PlainDecimalLength(read.Value);
            if (plainLength)
                _value.BuildFromUTF8(read.Value, plainLength);
            else
            {
                char text[16];
                _value.BuildFromUTF8(text, FormatId(id, text));
            }
            node->GetFromStream(KnownTexts()[kId], _value);
            // A node whose read id is the one it was created with holds it
            // too (reading skips an id equal to the node's own).
            int own = 0;
            if (_transaction && node->GetInstanceId(own) == QEL_S_OK && own == id)
                _transaction->ReplaceOneNodeId(id, node);
            continue;
        }
        // The target is never moved by its own load.
        if (isTarget && (IsName(name, nameLength, cCreateAttribute) ||
                         IsName(name, nameLength, cChangeSetAttribute)))
            continue;
        if (IsName(name, nameLength, cBeforeAttribute))
        {
            // Taken once the document is read, when the sibling is placed.
            _placeBefore(node, read.Value);
            continue;
        }
        _value.BuildFromUTF8(read.Value, static_cast<int>(std::strlen(read.Value)));
        if (const QelUnicodeString* known = KnownName(name, nameLength))
        {
            node->GetFromStream(*known, _value);
            continue;
        }
        _name.BuildFromUTF8(name, nameLength);
        node->GetFromStream(_name, _value);
    }
}

void TarvelXMLHandler::_readBlock(TarvelNode* father, int options)
{
    if (!father || _blockLevel >= cMaxBlockNesting)
        return;
    int encoding = 0;
    const char* encoded = nullptr;
    for (int i = 0; i < _readCount; ++i)
    {
        const ReadAttribute& read = _read[i];
        if (IsName(read.Name, read.NameLength, cEncodingAttribute))
        {
            if (!ReadDecimal(read.Value, encoding))
                encoding = 0;
        }
        else if (IsName(read.Name, read.NameLength, cValueAttribute))
            encoded = read.Value;
    }
    if (!encoded)
        return;
    QelUnicodeString text;
    text.BuildFromUTF8(encoded, static_cast<int>(std::strlen(encoded)));
    if (TarvelStreamBuffer::DecodeStream(encoding, text) != 0)
        return;
    // Blocks inside blocks share one budget, so that nesting cannot multiply
    // what one block may inflate to.
    const unsigned long bytes = text.View().size();
    if (bytes > QelSysUncompressLimit || _blockBytes > QelSysUncompressLimit - bytes)
        return;
    TarvelXMLHandler* nested = new (std::nothrow) TarvelXMLHandler();
    if (!nested)
        return;
    nested->_enclosing = this;
    nested->_blockLevel = _blockLevel + 1;
    nested->_depthBase = _depthBase + _depth;
    nested->_blockBytes = _blockBytes + bytes;
    nested->ParseStream(options, text, QelUnicodeString("TarvelMemoryNodeReader"), father);
    nested->Release();
}

int TarvelXMLHandler::EndElement(const char*, const char*, const char*)
{
    if (_depth > 0)
    {
        // A load is a burst of inserts into the OID index of each execution
        // or engine it reads: the index files them (Settle) when the
        // element of its owner ends, while they are fresh in memory, rather
        // than at the first search, and holds no long list of waiting items
        // whose release at the model's deletion would give the model's
        // memory back to the system only for the next load to fault it in
        // again.
        const TarvelNode* closing = _depth < _capacity ? _stack[_depth] : nullptr;
        QelHashTableMultiple* index = nullptr;
        if (closing && (closing->GetType() & TarvelBasicNode::SetCode) == TarvelBasicNode::SetCode &&
            closing->_getOidHashList(index) == 1 && index)
            index->Settle();
        --_depth;
    }
    return 0;
}

int TarvelXMLHandler::Characters(const char*, int)
{
    return 0;
}

int TarvelXMLHandler::IgnorableWhitespace(const char*, int)
{
    return 0;
}

// ---- Error callbacks ------------------------------------------------------------------

int TarvelXMLHandler::Warning(const QelSAXParseError&)
{
    return 0;
}

int TarvelXMLHandler::Error(const QelSAXParseError&)
{
    return 0;
}

int TarvelXMLHandler::FatalError(const QelSAXParseError& error)
{
    // Kept for the caller: the first fault is the one that ended the parse.
    if (_error.View().empty())
    {
        std::string message;
        if (error.Line > 0)
            message = "line " + std::to_string(error.Line) + ", column " + std::to_string(error.Column) + ": ";
        message += error.Message ? error.Message : "";
        _error = message.c_str();
    }
    return 0;
}

const QelUnicodeString& TarvelXMLHandler::GetErrorMessage() const
{
    return _error;
}
