#include <TarvelModel/TarvelBasicMetric.h>

#include <TarvelModel/QelResult.h>
#include <TarvelModel/QelTime.h>
#include <TarvelModel/TarvelStreamBuffer.h>

#include "QelPointerSlots.h"
#include "TarvelReportDate.h"

#include <climits>
#include <cstdlib>
#include <new>

// Joins the texts of several values into one; a separator inside a value is written as the escape
// below, so the joined text can still be split at the right places.
const QelUnicodeString TarvelBasicMetric::usMultiValueSeparator("|");
const QelUnicodeString TarvelBasicMetric::usReplaceMultiValueSeparator("&pipe;");

namespace
{

// Lies above the low 16 bits, which hold the kind in a kind argument, so status and kind bits do
// not mix.
const unsigned int kValueSetBit = 0x10000;
const int kDataModification = 4;

// Kind codes are compared after masking with 0xFFFF, so a caller may pass higher bits along:
// 0x10800 is still kind 2048.
const int kBoolean = 1;
const int kInteger = 2;
const int kFloat = 4;
const int kString = 8;
const int kBinary = 16;
const int kDate = 32;
const int kFileName = 128;
const int kFolderPath = 256;
const int kNlsString = 1024;
const int kNode = 2048;

// One of the twelve value kinds (low 16 bits, one bit of 1 to 2048).
int IsKindCode(int kind)
{
    const int code = kind & 0xFFFF;
    return code != 0 && (code & (code - 1)) == 0 && code <= kNode;
}

// Kinds that hold no value read from a text (timestamp, Object, Node): a
// report could not give back what a text store under them would leave.
int IsKindWithoutText(int kind)
{
    const int code = kind & 0xFFFF;
    return code == 64 || code == 512 || code == kNode;
}

// Kinds whose values can be read from text. A text store of any other kind
// does nothing, so it must not drop the usage entry of a node value.
int HasTextReader(int kind)
{
    switch (kind & 0xFFFF)
    {
    case kBoolean:
    case kInteger:
    case kFloat:
    case kString:
    case kBinary:
    case kDate:
    case kFileName:
    case kFolderPath:
    case kNlsString:
        return 1;
    default:
        return 0;
    }
}

}  // namespace

// A new metric starts as a string metric without slots; the first store allocates them.
TarvelBasicMetric::TarvelBasicMetric(TarvelBasicNode* father, int type)
    : TarvelNode(type, father), _array(nullptr), _count(0), _capacity(0)
{
    _setValueType(kString);
}

// The slots are not shared with or copied from the source here: the new metric starts with no
// slots and a count of 0, so each metric destroys only slots it made itself.
TarvelBasicMetric::TarvelBasicMetric(const TarvelBasicMetric& source)
    : TarvelNode(source), _array(nullptr), _count(0), _capacity(0)
{
}

TarvelBasicMetric& TarvelBasicMetric::operator=(const TarvelBasicMetric& source)
{
    if (this == &source)
        return *this;
    // The values stay, and with them their kind: a metric that holds values
    // keeps its kind and its value-set flag, so that neither hides nor
    // retypes what it holds. Without values it takes both from the source.
    const int kept = _keepsKind();
    const unsigned int ownKind = _statusWord() & (ValueTypeMask | kValueSetBit);
    TarvelNode::operator=(source);
    if (kept)
        _statusWord() = (_statusWord() & ~(ValueTypeMask | kValueSetBit)) | ownKind;
    else if (!IsValueSet())
        _dropPositions();
    return *this;
}

TarvelBasicMetric::~TarvelBasicMetric()
{
    // Squeezes out pending positions and frees the map, so that the loops below see the true
    // count.
    _settle();
    if (IsValueSet())
        RemoveAllValues();
    if (TarvelValue* values = _slots())
    {
        // Positions kept while the flag was off still hold their links;
        // slots from the count on hold nothing.
        for (int i = 0; i < _count; ++i)
            _releaseNodeUsage(values[i]);
        // A capacity of 1 means the slot was built inside the object and must be destroyed by
        // hand; a larger capacity means an array from new[].
        if (_capacity == 1)
            values->~TarvelValue();
        else
            delete[] values;
    }
    _count = 0;
    _capacity = 0;
}

// ---------------------------------------------------------------- queries

int TarvelBasicMetric::GetValueType() const
{
    return _getValueType();
}

void TarvelBasicMetric::GetValueTypeName(QelUnicodeString& name) const
{
    name = TarvelBasicNode::GetValueTypeName(_getValueType());
}

// Returns the status bit itself, 0x10000 when set, so compare the result with zero and not with 1.
int TarvelBasicMetric::IsValueSet() const
{
    return static_cast<int>(_statusWord() & kValueSetBit);
}

// Settles first: two positions of which one was emptied by a deletion notice are no longer an
// array.
int TarvelBasicMetric::IsArrayOfValues() const
{
    _settle();
    return _count > 1 ? 1 : 0;
}

// Counts positions, including those left empty when a store skipped over them.
int TarvelBasicMetric::GetNumberOfValues() const
{
    _settle();
    return _count;
}

// Needs no _settle, since squeezing positions out lowers the count but never the capacity.
int TarvelBasicMetric::_getValueCapacity() const
{
    return _capacity;
}

// Needs both the flag and a position. A metric of object values has the flag on without using
// slots, as its objects are children, so it counts as holding none here and its kind may still
// change.
int TarvelBasicMetric::_holdsValues() const
{
    _settle();
    return IsValueSet() && _count >= 1 ? 1 : 0;
}

void TarvelBasicMetric::_setValueSetFlag(int on)
{
    if (on)
        _statusWord() |= kValueSetBit;
    else
        _statusWord() &= ~kValueSetBit;
}

// Returns null for a position outside 1 to the count. The pointer is good only until the next
// change, as growth and squeezing move the content to other slots.
const TarvelValue* TarvelBasicMetric::_valueAt(int position) const
{
    _settle();
    if (!_slots() || _count < 1 || position < 1 || position > _count)
        return nullptr;
    return &_slots()[position - 1];
}

// Must run while the slot still holds its node, because the node is read back from the value.
// Other kinds and a null node have no entry to give up.
void TarvelBasicMetric::_releaseNodeUsage(TarvelValue& value)
{
    if (value.GetValueType() != kNode)
        return;
    TarvelNode* node = nullptr;
    value.GetValue(node);
    if (node)
        node->SuppressObjectUsage(this);
}

// Empties the slots that fell out of use after the count was lowered; the caller passes the old
// count, which can no longer be read from the metric. Going from 5 values to 2 empties indexes 2,
// 3 and 4. The capacity bound also covers a metric without slots.
void TarvelBasicMetric::_discardFrom(int count, int oldCount)
{
    _settle();
    // Slots from the old count on already hold nothing.
    for (int i = count; i < oldCount && i < _capacity; ++i)
    {
        _releaseNodeUsage(_slots()[i]);
        _slots()[i].UnSetValue();
    }
}

void TarvelBasicMetric::_adoptNodeUsage(TarvelValue& value)
{
    if (value.GetValueType() != kNode)
        return;
    TarvelNode* node = nullptr;
    value.GetValue(node);
    if (node)
        node->AddOneObjectUsage(this);
}

void TarvelBasicMetric::_dropPositions()
{
    _settle();
    _discardFrom(0, _count);
    _count = 0;
}

int TarvelBasicMetric::_keepsKind() const
{
    if (_holdsValues())
        return 1;
    // A position that holds a value keeps the kind, whatever the flag says.
    if (const TarvelValue* values = _slots())
        for (int i = 0; i < _count; ++i)
            if (values[i].GetValueType() != 0)
                return 1;
    return 0;
}

int TarvelBasicMetric::_mayTakeKind(int kind) const
{
    return (kind & 0xFFFF) == _getValueType() || !_keepsKind();
}

// ---------------------------------------------------------------- growth

long TarvelBasicMetric::_addValue(int missing)
{
    _settle();
    // Added in 64 bits, so that the sum cannot overflow before it is compared with INT_MAX.
    const long long wanted = static_cast<long long>(_capacity) + missing;
    if (missing <= 0)
        return QEL_S_OK;
    if (wanted > INT_MAX)
        return QEL_E_FAIL;
    if (_capacity == 0)
    {
        _count = 0;
        if (wanted == 1)
        {
            // Built in the object's own storage, which spares a metric of one value a heap
            // allocation.
            new (_single) TarvelValue();
            _capacity = 1;
            return QEL_S_OK;
        }
        const long long capacity = wanted > 10 ? wanted : 10;
        TarvelValue* values = new (std::nothrow) TarvelValue[static_cast<size_t>(capacity)];
        if (!values)
            return QEL_E_FAIL;
        _array = values;
        _capacity = static_cast<int>(capacity);
        return QEL_S_OK;
    }
    long long capacity = _capacity;
    // Doubles until the capacity is above what is wanted, so there is a spare slot: from 1, a wish
    // for 2 gives 4. The clamp below is the one case without that spare.
    while (capacity <= wanted)
        capacity *= 2;
    if (capacity > INT_MAX)
        capacity = INT_MAX;
    // Allocated before the old slots are touched, so a failure leaves the values as they were.
    TarvelValue* values = new (std::nothrow) TarvelValue[static_cast<size_t>(capacity)];
    if (!values)
        return QEL_E_FAIL;
    // The content is handed over, not copied: nothing of the old slots is
    // translated or allocated again.
    TarvelValue* old = _slots();
    for (int i = 0; i < _count; ++i)
        values[i]._takeOver(old[i]);
    // _capacity must still be the old one here, as it tells how the old slots were made.
    if (_capacity == 1)
        old->~TarvelValue();
    else
        delete[] old;
    _array = values;
    _capacity = static_cast<int>(capacity);
    return QEL_S_OK;
}

long TarvelBasicMetric::_checkTypeModification(int kind)
{
    if (!_mayTakeKind(kind))
        return QEL_E_FAIL;
    if ((kind & 0xFFFF) == _getValueType())
        return QEL_S_OK;
    return _setValueType(kind);
}

// Turns -1 into the position after the last, grows the slots when needed and sets the count. With
// a count of 3, -1 becomes 4 and the count 4, while position 6 gives a count of 6 with 4 and 5
// left empty. Position 2 leaves the count at 3, unless replace is set, which cuts it to 2.
long TarvelBasicMetric::_checkValueInsertion(int& position, int replace)
{
    _settle();
    if (position == -1)
    {
        // Without this check the next line would overflow.
        if (_count == INT_MAX)
            return QEL_E_FAIL;
        position = _count + 1;
    }
    if (position < 1)
        return QEL_E_FAIL;
    if (position > _capacity)
    {
        const long result = _addValue(position - _capacity);
        if (result != QEL_S_OK)
            return result;
    }
    if (replace || position >= _count)
        _count = position;
    return QEL_S_OK;
}

// ---------------------------------------------------------------- setters
//
// A value's setters change it only when they succeed (a refused text or a
// failed allocation leaves it as it was), so the shared steps store into the
// position first and change the rest of the metric (kind, count, later
// positions, flag, usage entries) only once the store succeeded: a failed
// call leaves the metric as it was. Growth of the array comes first; it
// changes nothing a caller reads.

namespace
{

// The node of a node value, or null.
TarvelNode* NodeOf(const TarvelValue& value)
{
    TarvelNode* node = nullptr;
    if (value.GetValueType() == kNode)
        value.GetValue(node);
    return node;
}

}  // namespace

template <class Store>
long TarvelBasicMetric::_storeSingle(int kind, Store store)
{
    _settle();
    long result = QEL_E_FAIL;
    if (_slots() || _addValue(1) == QEL_S_OK)
    {
        TarvelValue& first = _slots()[0];
        TarvelNode* held = _count >= 1 ? NodeOf(first) : nullptr;
        result = store(first);
        if (result >= 0)
        {
            // The old entry goes before the new one is added, so that
            // storing the same node again keeps a single entry.
            if (held)
                held->SuppressObjectUsage(this);
            _adoptNodeUsage(first);
            _setValueType(kind);
            _discardFrom(1, _count);
            _count = 1;
            _setValueSetFlag(1);
        }
    }
    _registerTransactionEvent(kDataModification);
    return result;
}

template <class Store>
long TarvelBasicMetric::_storeAt(int position, int kind, Store store)
{
    _settle();
    long result = QEL_E_FAIL;
    // Positions below 1 other than -1 are refused before anything changes.
    if (position == -1)
        position = _count == INT_MAX ? 0 : _count + 1;
    if (position >= 1 && _mayTakeKind(kind) &&
        (position <= _capacity || _addValue(position - _capacity) == QEL_S_OK))
    {
        TarvelValue& slot = _slots()[position - 1];
        TarvelNode* held = position <= _count ? NodeOf(slot) : nullptr;
        result = store(slot);
        if (result >= 0)
        {
            if (held)
                held->SuppressObjectUsage(this);
            _adoptNodeUsage(slot);
            if ((kind & 0xFFFF) != _getValueType())
                _setValueType(kind);
            if (position > _count)
                _count = position;
            _setValueSetFlag(1);
        }
    }
    _registerTransactionEvent(kDataModification);
    return result;
}

// Stores into the position given by the shared steps, which give up and
// take the usage entries of node values.
#define TARVEL_STORE(expression) [&](TarvelValue& value) -> long { return value.expression; }

long TarvelBasicMetric::SetValue(unsigned char flag)
{
    return _storeSingle(kBoolean, TARVEL_STORE(SetValue(flag)));
}

long TarvelBasicMetric::SetValue(int number)
{
    return _storeSingle(kInteger, TARVEL_STORE(SetValue(number)));
}

long TarvelBasicMetric::SetValue(double number)
{
    return _storeSingle(kFloat, TARVEL_STORE(SetValue(number)));
}

long TarvelBasicMetric::SetValue(const QelUnicodeString& text)
{
    return _storeSingle(kString, TARVEL_STORE(SetValue(text)));
}

long TarvelBasicMetric::SetValue(const QelBinary& bytes)
{
    return _storeSingle(kBinary, TARVEL_STORE(SetValue(bytes)));
}

long TarvelBasicMetric::SetValue(const QelTime& time)
{
    // Refused before the kind or the old value is touched, and without registering an event.
    if (!TarvelIsReportableDate(time))
        return QEL_E_INVALIDARG;
    return _storeSingle(kDate, TARVEL_STORE(SetValue(time)));
}

long TarvelBasicMetric::SetFileName(const QelUnicodeString& path)
{
    return _storeSingle(kFileName, TARVEL_STORE(SetFileName(path)));
}

long TarvelBasicMetric::SetDirectoryPath(const QelUnicodeString& path)
{
    return _storeSingle(kFolderPath, TARVEL_STORE(SetDirectoryPath(path)));
}

long TarvelBasicMetric::SetNlsValue(const QelString& key)
{
    return _storeSingle(kNlsString, TARVEL_STORE(SetNlsValue(key)));
}

long TarvelBasicMetric::SetValue(TarvelNode* node)
{
    return _storeSingle(kNode, TARVEL_STORE(SetValue(node)));
}

long TarvelBasicMetric::SetValue(int position, unsigned char flag)
{
    return _storeAt(position, kBoolean, TARVEL_STORE(SetValue(flag)));
}

long TarvelBasicMetric::SetValue(int position, int number)
{
    return _storeAt(position, kInteger, TARVEL_STORE(SetValue(number)));
}

long TarvelBasicMetric::SetValue(int position, double number)
{
    return _storeAt(position, kFloat, TARVEL_STORE(SetValue(number)));
}

long TarvelBasicMetric::SetValue(int position, const QelUnicodeString& text)
{
    return _storeAt(position, kString, TARVEL_STORE(SetValue(text)));
}

long TarvelBasicMetric::SetValue(int position, const QelBinary& bytes)
{
    return _storeAt(position, kBinary, TARVEL_STORE(SetValue(bytes)));
}

long TarvelBasicMetric::SetValue(int position, const QelTime& time)
{
    // Checked ahead of _storeAt, so a refused date neither grows the slots nor moves the count.
    if (!TarvelIsReportableDate(time))
        return QEL_E_INVALIDARG;
    return _storeAt(position, kDate, TARVEL_STORE(SetValue(time)));
}

long TarvelBasicMetric::SetFileName(int position, const QelUnicodeString& path)
{
    return _storeAt(position, kFileName, TARVEL_STORE(SetFileName(path)));
}

long TarvelBasicMetric::SetDirectoryPath(int position, const QelUnicodeString& path)
{
    return _storeAt(position, kFolderPath, TARVEL_STORE(SetDirectoryPath(path)));
}

long TarvelBasicMetric::SetNlsValue(int position, const QelString& key)
{
    return _storeAt(position, kNlsString, TARVEL_STORE(SetNlsValue(key)));
}

long TarvelBasicMetric::SetValue(int position, TarvelNode* node)
{
    return _storeAt(position, kNode, TARVEL_STORE(SetValue(node)));
}

#undef TARVEL_STORE

long TarvelBasicMetric::SetValue(const QelListValQelUnicodeString& texts, int kind)
{
    // Refused before anything changes: the positions would hold nothing of
    // the texts, or old values under a kind that has none.
    if (IsKindWithoutText(kind))
        return QEL_E_INVALIDARG;
    _settle();
    const int size = texts.Size();
    if (!IsKindCode(kind) || !_mayTakeKind(kind))
    {
        _registerTransactionEvent(kDataModification);
        return QEL_E_FAIL;
    }
    if (size <= 0)
    {
        // An empty list only gives the kind.
        _checkTypeModification(kind);
        _registerTransactionEvent(kDataModification);
        return QEL_S_OK;
    }
    // Every text is read before any position changes.
    TarvelValue* made = new (std::nothrow) TarvelValue[static_cast<std::size_t>(size)];
    long result = made ? QEL_S_OK : QEL_E_FAIL;
    for (int i = 1; made && i <= size && result >= 0; ++i)
        result = made[i - 1].SetValueFromString(kind, texts[i]);
    if (result >= 0 && size > _capacity && _addValue(size - _capacity) != QEL_S_OK)
        result = QEL_E_FAIL;
    if (result >= 0)
    {
        _checkTypeModification(kind);
        _dropPositions();
        _count = size;
        for (int i = 0; i < size; ++i)
            _slots()[i]._takeOver(made[i]);
        _setValueSetFlag(1);
    }
    delete[] made;
    _registerTransactionEvent(kDataModification);
    return result;
}

long TarvelBasicMetric::SetValueAndType(int kind, const QelUnicodeString& text)
{
    if (!IsKindCode(kind))
    {
        _registerTransactionEvent(kDataModification);
        return QEL_E_FAIL;
    }
    return _storeSingle(kind, [&](TarvelValue& value) -> long {
        if (HasTextReader(kind))
            return value.SetValueFromString(kind, text);
        // Without a text reader the position holds nothing: set without a
        // value.
        value.UnSetValue();
        return QEL_S_FALSE;
    });
}

// ---------------------------------------------------------------- getters

template <class Read>
long TarvelBasicMetric::_read(int position, int kind, Read read) const
{
    if (_getValueType() != kind)
        return QEL_E_FAIL;
    if (!IsValueSet())
        return QEL_S_FALSE;
    const TarvelValue* value = _valueAt(position);
    if (!value)
        return QEL_E_FAIL;
    // A position that holds nothing (passed over, or set without a value)
    // is not set.
    if (value->GetValueType() == 0)
        return QEL_S_FALSE;
    return read(*value);
}

#define TARVEL_READ(expression) [&](const TarvelValue& value) -> long { return value.expression; }

// The getters without a position read position 1, also when the metric holds several values.
long TarvelBasicMetric::GetValue(unsigned char& flag) const
{
    return GetValue(1, flag);
}

long TarvelBasicMetric::GetValue(int& number) const
{
    return GetValue(1, number);
}

long TarvelBasicMetric::GetValue(double& number) const
{
    return GetValue(1, number);
}

long TarvelBasicMetric::GetValue(QelBinary& bytes) const
{
    return GetValue(1, bytes);
}

// Calls _read directly instead of the overload with a position, so the caller's time is not preset
// to the current time when there is nothing to read.
long TarvelBasicMetric::GetValue(QelTime& time) const
{
    return _read(1, kDate, TARVEL_READ(GetValue(time)));
}

// Likewise goes straight to _read: the caller's text is not emptied first, unlike in the overload
// with a position.
long TarvelBasicMetric::GetValue(QelUnicodeString& text) const
{
    return _read(1, kString, TARVEL_READ(GetValue(text)));
}

long TarvelBasicMetric::GetValue(TarvelNode*& node) const
{
    return GetValue(1, node);
}

long TarvelBasicMetric::GetFileName(QelUnicodeString& path) const
{
    return GetFileName(1, path);
}

long TarvelBasicMetric::GetDirectoryPath(QelUnicodeString& path) const
{
    return GetDirectoryPath(1, path);
}

long TarvelBasicMetric::GetNlsValue(QelString& key, QelUnicodeString& text) const
{
    return GetNlsValue(1, key, text);
}

long TarvelBasicMetric::GetValue(int position, unsigned char& flag) const
{
    return _read(position, kBoolean, TARVEL_READ(GetValue(flag)));
}

long TarvelBasicMetric::GetValue(int position, int& number) const
{
    return _read(position, kInteger, TARVEL_READ(GetValue(number)));
}

long TarvelBasicMetric::GetValue(int position, double& number) const
{
    return _read(position, kFloat, TARVEL_READ(GetValue(number)));
}

long TarvelBasicMetric::GetValue(int position, QelBinary& bytes) const
{
    return _read(position, kBinary, TARVEL_READ(GetValue(bytes)));
}

long TarvelBasicMetric::GetValue(int position, QelTime& time) const
{
    // Preset, so that the caller gets the current local time when the kind, flag or position check
    // stops the read.
    time = QelTime::GetCurrentLocalTime();
    return _read(position, kDate, TARVEL_READ(GetValue(time)));
}

long TarvelBasicMetric::GetValue(int position, QelUnicodeString& text) const
{
    text.Resize(0, ' ', 1);
    return _read(position, kString, TARVEL_READ(GetValue(text)));
}

long TarvelBasicMetric::GetValue(int position, TarvelNode*& node) const
{
    // Cleared first, so that a failed read never leaves the caller with an old node pointer.
    node = nullptr;
    return _read(position, kNode, TARVEL_READ(GetValue(node)));
}

long TarvelBasicMetric::GetFileName(int position, QelUnicodeString& path) const
{
    const long result = _read(position, kFileName, TARVEL_READ(GetFileName(path)));
    // Emptied after the read here, and for every result other than QEL_S_OK, which includes
    // QEL_S_FALSE for a metric without a value.
    if (result != QEL_S_OK)
        path.Resize(0, ' ', 1);
    return result;
}

long TarvelBasicMetric::GetDirectoryPath(int position, QelUnicodeString& path) const
{
    const long result = _read(position, kFolderPath, TARVEL_READ(GetDirectoryPath(path)));
    if (result != QEL_S_OK)
        path.Resize(0, ' ', 1);
    return result;
}

long TarvelBasicMetric::GetNlsValue(int position, QelString& key, QelUnicodeString& text) const
{
    const long result = _read(position, kNlsString, TARVEL_READ(GetNlsValue(key, text)));
    if (result != QEL_S_OK)
    {
        key.Resize(0, ' ', 1);
        text.Resize(0, ' ', 1);
    }
    return result;
}

#undef TARVEL_READ

// Gives the text of every position whatever the kind, without the kind check of _read. Positions
// without content are appended too, so the list index matches the position.
long TarvelBasicMetric::GetValue(QelListValQelUnicodeString& texts) const
{
    _settle();
    texts.RemoveAll();
    if (!IsValueSet() || !_slots())
        return QEL_S_FALSE;
    for (int i = 0; i < _count; ++i)
        texts.Append(_slots()[i].ToString());
    return texts.Size() == 0 ? QEL_S_FALSE : QEL_S_OK;
}

// A single value comes back as it is, while several are joined and escaped. The caller needs
// IsArrayOfValues to tell the two apart: "a|b" alone stays "a|b", but followed by "c" it becomes
// "a&pipe;b|c".
QelUnicodeString TarvelBasicMetric::GetValue() const
{
    _settle();
    QelUnicodeString text;
    if (!IsValueSet() || !_slots() || _count < 1)
        return text;
    if (_count == 1)
        return _slots()[0].ToString();
    QelListValQelUnicodeString texts;
    GetValue(texts);
    _convertListToString(texts, text);
    return text;
}

long TarvelBasicMetric::_convertListToString(const QelListValQelUnicodeString& texts, QelUnicodeString& text)
{
    text.Resize(0, ' ', 1);
    const int size = texts.Size();
    for (int i = 1; i <= size; ++i)
    {
        QelUnicodeString item(texts[i]);
        // The ampersands first, so that the escape of the separator is not
        // escaped again.
        item.ReplaceAll(TarvelStreamBuffer::cAmpersand, TarvelStreamBuffer::cReplaceAmpersand);
        item.ReplaceAll(usMultiValueSeparator, usReplaceMultiValueSeparator);
        // Written between items only, so an empty item still keeps its place: "a", "" and "b" give
        // "a||b".
        if (i > 1)
            text.Append(usMultiValueSeparator);
        text.Append(item);
    }
    return QEL_S_OK;
}

// ---------------------------------------------------------------- removal

long TarvelBasicMetric::RemoveValue(int position)
{
    _settle();
    if (!IsValueSet() || !_slots() || position < 1 || position > _count)
        return QEL_E_FAIL;
    _releaseNodeUsage(_slots()[position - 1]);
    --_count;
    if (_count == 0)
        _setValueSetFlag(0);
    else
        for (int i = position - 1; i < _count; ++i)
            _slots()[i]._takeOver(_slots()[i + 1]);
    // Empties the slot just past the new count, keeping the rule that slots from the count on hold
    // nothing. When the only value is removed, this is its own slot.
    _slots()[_count].UnSetValue();
    _registerTransactionEvent(kDataModification);
    return _count == 0 ? QEL_S_FALSE : QEL_S_OK;
}

// Keeps the slots and the kind for later stores. With the flag off it changes nothing, which is
// why the destructor releases leftover positions itself.
long TarvelBasicMetric::RemoveAllValues()
{
    _settle();
    if (!IsValueSet())
        return QEL_S_FALSE;
    for (int i = 0; i < _count; ++i)
    {
        _releaseNodeUsage(_slots()[i]);
        _slots()[i].UnSetValue();
    }
    _setValueSetFlag(0);
    _count = 0;
    _registerTransactionEvent(kDataModification);
    return QEL_S_OK;
}

void TarvelBasicMetric::SetValueType(int kind)
{
    if ((kind & 0xFFFF) == _getValueType() || !_mayTakeKind(kind))
        return;
    if (_setValueType(kind) != QEL_S_OK)
        return;
    _registerTransactionEvent(kDataModification);
}

long TarvelBasicMetric::GetAttributeInfo(QelUnicodeString& name, int& flags, QelUnicodeString& value,
                                         int& set) const
{
    value = GetValue();
    name = GetName();
    // Only the upper half of the status word is reported, without the bits that belong to the node
    // itself.
    flags = static_cast<int>(_statusWord() & 0xFFFF0000u & ~_ownStatusBits);
    set = static_cast<int>(_statusWord() & kValueSetBit);
    // The outputs are already filled at this point, so a metric without a name still delivers its
    // value and flags along with QEL_E_FAIL.
    if (name.IsNull())
        return QEL_E_FAIL;
    return value.IsNull() ? QEL_S_FALSE : QEL_S_OK;
}

// ---------------------------------------------------------------- node values

// ---- Positions of node values --------------------------------------------------
//
// A metric of many node values whose nodes are deleted one by one is told of
// each deletion once per position holding the node. Rather than scan and
// squeeze the whole array each time, a metric of many values makes, at the
// first such notice, a map from node to the positions holding it; a notice
// then empties and marks those positions, and the marked positions are
// squeezed out in one pass before anything else looks at the values
// (_settle). Any other change of the values goes through _settle first, so
// the map never has to follow them.

namespace
{
// Metrics of more values use the map.
constexpr int cNodeSlotsFrom = 32;
} // namespace

struct TarvelBasicMetric::NodeSlots
{
    QelPointerSlots Map; // node -> the positions holding it
    int Live;
    unsigned char* Gone; // per position: emptied by a notice, to squeeze out

    ~NodeSlots() { std::free(Gone); }
};

TarvelBasicMetric::NodeSlots* TarvelBasicMetric::_nodeSlots() const
{
    return static_cast<NodeSlots*>(_getSideData());
}

bool TarvelBasicMetric::_makeNodeSlots()
{
    NodeSlots* slots = new (std::nothrow) NodeSlots();
    if (!slots)
        return false;
    slots->Live = _count;
    bool made = slots->Map.Reset(_count, _count);
    slots->Gone = made ? static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(_count), 1)) : nullptr;
    made = made && slots->Gone;
    for (int i = 0; made && i < _count; ++i)
    {
        TarvelNode* held = nullptr;
        if (_slots()[i].GetValueType() == kNode && _slots()[i].GetValue(held) == QEL_S_OK && held)
            made = slots->Map.Add(held, i);
    }
    if (!made || !_setSideData(slots))
    {
        delete slots;
        return false;
    }
    return true;
}

void TarvelBasicMetric::_settle() const
{
    NodeSlots* slots = _nodeSlots();
    if (!slots)
        return;
    TarvelBasicMetric* self = const_cast<TarvelBasicMetric*>(this);
    self->_setSideData(nullptr);
    int kept = 0;
    for (int i = 0; i < _count; ++i)
    {
        if (slots->Gone[i])
            continue;
        if (kept != i)
            self->_slots()[kept]._takeOver(self->_slots()[i]);
        ++kept;
    }
    self->_count = kept;
    delete slots;
    if (kept == 0)
        self->_setValueSetFlag(0);
}

int TarvelBasicMetric::NotifyObjectDeletion(const TarvelNode* node)
{
    // The deleted node empties its own usage list afterwards, so the entries
    // are left alone here.
    if (!_slots())
        return 0;
    if (!_nodeSlots() && _count > cNodeSlotsFrom)
        _makeNodeSlots(); // without memory, the scan below
    if (NodeSlots* slots = _nodeSlots())
    {
        for (int i = slots->Map.TakeAll(node); i >= 0; i = slots->Map.Next(i))
        {
            _slots()[i].UnSetValue();
            slots->Gone[i] = 1;
            --slots->Live;
        }
        // Without values left the value-set flag goes at once, as it does
        // without the map.
        if (slots->Live == 0)
            _settle();
        return 0;
    }
    int kept = 0;
    for (int i = 0; i < _count; ++i)
    {
        TarvelNode* held = nullptr;
        if (_slots()[i].GetValueType() == kNode && _slots()[i].GetValue(held) == QEL_S_OK && held == node)
        {
            _slots()[i].UnSetValue();
            continue;
        }
        if (kept != i)
            _slots()[kept]._takeOver(_slots()[i]);
        ++kept;
    }
    _count = kept;
    if (_count == 0)
        _setValueSetFlag(0);
    return 0;
}

// Swaps the node in place, so positions and count stay the same, unlike on deletion. The
// replacement gets one usage entry for each position it takes over.
int TarvelBasicMetric::NotifyObjectReplace(const TarvelNode* old, TarvelNode* replacement)
{
    _settle();
    if (!_slots())
        return 0;
    for (int i = 0; i < _count; ++i)
    {
        TarvelNode* held = nullptr;
        if (_slots()[i].GetValueType() == kNode && _slots()[i].GetValue(held) == QEL_S_OK && held == old)
        {
            _slots()[i].SetValue(replacement);
            if (replacement)
                replacement->AddOneObjectUsage(this);
        }
    }
    return 0;
}
