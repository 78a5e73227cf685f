// Report vocabulary of the valued classes: basic metric, metric, option,
// attribute, enumeration and class attribute.
//
// A metric with one value carries it as a "value" attribute (its text form).
// A metric with several values is written in the children form: its values
// come first, as one "value" element each in XML, or as "value" (and, for
// nls_string, "local") arrays in JSON. The form of the values follows the
// metric's kind; a position that holds nothing is a "value" element without
// attributes in XML and null in a JSON array, so that the positions keep
// their places when the report is read back.

#include <TarvelModel/QelBinary.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelBasicMetric.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelEnum.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelOption.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelValue.h>

#include "TarvelLinkKinds.h"
#include "TarvelStreamText.h"
#include "TarvelVocabulary.h"

#include <climits>

using namespace TarvelVocabulary;

namespace
{

const QelUnicodeString cBasicElement("Basic");
const QelUnicodeString cIsSetAttribute("isSet");
const QelUnicodeString cDefaultAttribute("default");
const QelUnicodeString cAliasAttribute("alias");
const QelUnicodeString cTrue("T");
const TarvelAttributeTag cIsSetTag("isSet");
const TarvelAttributeTag cNlsTag("nls");
const TarvelAttributeTag cDefaultTag("default");
const TarvelAttributeTag cFilteringTag("filtering");

const int cBooleanKind = 1;
const int cIntegerKind = 2;
const int cFloatKind = 4;
const int cBinaryKind = 16;
const int cObjectKind = 512;
const int cNlsStringKind = 1024;
const int cNodeKind = 2048;

// Kinds whose values the report holds (object values are child nodes).
int HasValueForm(int kind)
{
    return kind != cObjectKind;
}

// Writes one value in the typed form of the metric's kind: as the "value"
// attribute of the open element (asAttribute nonzero) or as one item of an
// open list. Booleans, integers and floats keep their type; every other kind,
// and a value whose own kind is not the metric's, is written as its text. A
// position holding nothing writes no attribute, or a null item.
int PutOneValue(TarvelStreamBuffer& writer, const TarvelValue& value, int kind, int asAttribute)
{
    const int own = value.GetValueType();
    TarvelNode* target = nullptr;
    // A node value without its node reads back as the empty position it is
    // written as.
    if (own == 0 || (own == cNodeKind && value.GetValue(target) == 0 && !target))
        return asAttribute ? 0 : writer.AddOneNullValue();
    if (own == kind)
    {
        if (kind == cBooleanKind)
        {
            unsigned char flag = 0;
            value.GetValue(flag);
            return asAttribute ? writer.AddAttribute(cValueAttribute, flag) : writer.AddOneValue(flag);
        }
        if (kind == cIntegerKind)
        {
            int number = 0;
            value.GetValue(number);
            return asAttribute ? writer.AddAttribute(cValueAttribute, number) : writer.AddOneValue(number);
        }
        if (kind == cFloatKind)
        {
            double number = 0.0;
            value.GetValue(number);
            return asAttribute ? writer.AddAttribute(cValueAttribute, number) : writer.AddOneValue(number);
        }
    }
    const QelUnicodeString text = value.ToString();
    return asAttribute ? writer.AddAttribute(cValueAttribute, text) : writer.AddOneValue(text);
}

// The "value" attribute of a single value: its text form. Numbers, the
// most frequent, are formatted in place rather than built as a text.
// The text of a number value at digits (cNumberRoom bytes), as its text form
// gives it; 0 for a value of any other kind.
unsigned int NumberText(const TarvelValue& value, char* digits)
{
    const int own = value.GetValueType();
    if (own == cIntegerKind)
    {
        int number = 0;
        value.GetValue(number);
        return TarvelStreamText::FormatInt(number, digits);
    }
    if (own == cFloatKind)
    {
        double number = 0.0;
        value.GetValue(number);
        return TarvelStreamText::FormatDouble(number, digits);
    }
    return 0;
}

int PutValueText(TarvelStreamBuffer& writer, const TarvelValue& value)
{
    char digits[TarvelStreamText::cNumberRoom];
    if (const unsigned int length = NumberText(value, digits))
        return TarvelTaggedWrite::Plain(writer, cValueTag, digits, length);
    return TarvelTaggedWrite::Text(writer, cValueTag, value.ToString());
}

// The national-language text of an nls_string value; empty for any other.
QelUnicodeString LocalText(const TarvelValue& value)
{
    QelUnicodeString text;
    value.GetNlsValue(text);
    return text;
}

// "local" after the "value" of one value, when its text is not empty.
int PutLocalAttribute(TarvelStreamBuffer& writer, const TarvelValue& value, int kind)
{
    if (kind != cNlsStringKind)
        return 0;
    const QelUnicodeString text = LocalText(value);
    return text.IsNull() ? 0 : TarvelTaggedWrite::Text(writer, cLocalTag, text);
}

// The "type" text of a kind, as GetValueTypeName gives it, without a copy
// per saved metric: the texts of the twelve one-bit kinds are made once
// (the low 16 bits are the kind; every other code reads "string").
const QelUnicodeString& KindText(int kind)
{
    static const struct TarvelKindTexts
    {
        QelUnicodeString Texts[12];
        TarvelKindTexts()
        {
            for (int bit = 0; bit < 12; ++bit)
                Texts[bit] = TarvelBasicNode::GetValueTypeName(1 << bit);
        }
    } kinds;
    const unsigned int code = static_cast<unsigned int>(kind) & 0xFFFFu;
    for (int bit = 0; bit < 12; ++bit)
        if (code == (1u << bit))
            return kinds.Texts[bit];
    return kinds.Texts[3];   // "string"
}

} // namespace

// ---- TarvelBasicMetric ----------------------------------------------------------

int TarvelBasicMetric::IsValidForPutToStream(int filter) const
{
    _settle();
    if ((filter & cFilterSetMetrics) && !IsValueSet())
        return 0;
    const int mode = TarvelBasicNode::IsValidForPutToStream(filter);
    // Several values are written as content of the element.
    if (mode != 0 && IsValueSet() && _count > 1)
        return 2;
    return mode;
}

int TarvelBasicMetric::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cBasicElement;
    return TarvelBasicMetric::IsValidForPutToStream(filter);
}

int TarvelBasicMetric::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    _settle();
    int result = TarvelNode::PutAttributeToStream(writer, filter);
    const int kind = _getValueType();
    const bool single = IsValueSet() && _count == 1;
    char digits[TarvelStreamText::cNumberRoom];
    // The most frequent case, one number: its three attributes in one step
    // (a number has no "local" text).
    if (const unsigned int length = single ? NumberText(_slots()[0], digits) : 0)
        return result + TarvelTaggedWrite::PlainFlagPlain(writer, cTypeTag, KindText(kind), cIsSetTag, 1, cValueTag,
                                                          digits, length);
    result += TarvelTaggedWrite::Plain(writer, cTypeTag, KindText(kind));
    result += TarvelTaggedWrite::Flag(writer, cIsSetTag, static_cast<unsigned char>(IsValueSet() ? 1 : 0));
    if (single)
    {
        result += PutValueText(writer, _slots()[0]);
        result += PutLocalAttribute(writer, _slots()[0], kind);
    }
    return result;
}

int TarvelBasicMetric::PutNodeToStream(TarvelStreamBuffer& writer, int)
{
    _settle();
    if (!_slots())
        return 1;
    const int kind = _getValueType();
    if (!_holdsValues() || !HasValueForm(kind))
        return 0;
    if (_count == 1)
        return PutOneValue(writer, _slots()[0], kind, 1) + PutLocalAttribute(writer, _slots()[0], kind);

    int result = writer.StartMultiValue(cValueAttribute);
    if (result == -1)
    {
        // No list form: one empty "value" element per position.
        result = 0;
        for (int i = 0; i < _count; ++i)
        {
            result += writer.OpenNode(cValueAttribute);
            result += PutOneValue(writer, _slots()[i], kind, 1);
            result += PutLocalAttribute(writer, _slots()[i], kind);
            result += writer.CloseNode();
        }
        return result;
    }
    for (int i = 0; i < _count; ++i)
        result += PutOneValue(writer, _slots()[i], kind, 0);
    result += writer.CloseMultiValue(cValueAttribute);
    if (kind == cNlsStringKind)
    {
        // Every position has its item, empty texts included.
        result += writer.StartMultiValue(cLocalAttribute);
        for (int i = 0; i < _count; ++i)
        {
            if (_slots()[i].GetValueType() == 0)
                result += writer.AddOneNullValue();
            else
                result += writer.AddOneValue(LocalText(_slots()[i]));
        }
        result += writer.CloseMultiValue(cLocalAttribute);
    }
    return result;
}

int TarvelBasicMetric::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    _settle();
    if (name == cIsSetAttribute)
    {
        // A metric whose value is not set holds no positions: none are
        // written for it, so none may stay hidden behind the flag.
        _setValueSetFlag(value == cTrue);
        if (!IsValueSet())
            _dropPositions();
        return 0;
    }
    if (name == cTypeAttribute)
    {
        // A report gives the kind before the values, and a node read again
        // is emptied first: the kind is replaced as read unless values are
        // already held (an attribute out of order), which keep their kind.
        int word = static_cast<int>(_statusWord());
        _getTypeTagFromType(value, word);
        if (!_mayTakeKind(word & ValueTypeMask))
            return 1;
        _statusWord() = static_cast<unsigned int>(word);
        return 0;
    }
    const bool emptyPosition = name == cEmptyPositionName;
    if (name != cValueAttribute && !emptyPosition)
        return TarvelNode::GetFromStream(name, value);

    // Each "value" adds one position, so that the values come back in
    // document order. A text that the kind cannot take leaves the position
    // empty (never a half-read value); the empty text of a kind without an
    // empty value is an empty position too, so it answers 0. An empty
    // position itself (a "value" element without its attribute) comes as
    // cEmptyPositionName.
    if (_count == INT_MAX)
        return 1;
    if (_count >= _capacity && _addValue(_count + 1 - _capacity) != QEL_S_OK)
        return 1;
    TarvelValue& added = _slots()[_count];
    ++_count;
    _setValueSetFlag(1);
    if (emptyPosition)
        return 0;
    const int kind = _getValueType();
    if (kind == cNodeKind)
    {
        TarvelNode* node = ResolveReference(*this, value);
        if (!node)
            return value.IsNull() ? 0 : 1;
        added.SetValue(node);
        node->AddOneObjectUsage(this);
        return 0;
    }
    // The empty binary value is written as the empty text.
    if (kind == cBinaryKind && value.IsNull())
        return added.SetValue(QelBinary()) >= 0 ? 0 : 1;
    if (added.SetValueFromString(kind, value) >= 0)
        return 0;
    added.UnSetValue();
    return value.IsNull() ? 0 : 1;
}

// ---- TarvelMetric ---------------------------------------------------------------

int TarvelMetric::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cMetricTag;
    return TarvelBasicMetric::IsValidForPutToStream(filter);
}

int TarvelMetric::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    int result = TarvelBasicMetric::PutAttributeToStream(writer, filter);
    if (!_nlsLabel.IsNull())
        result += TarvelTaggedWrite::Text(writer, cNlsTag, _nlsLabel);
    return result;
}

int TarvelMetric::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    if (name == cNlsAttribute)
    {
        _nlsLabel = value;
        return 0;
    }
    return TarvelBasicMetric::GetFromStream(name, value);
}

// ---- TarvelOption ---------------------------------------------------------------

int TarvelOption::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cOptionTag;
    return TarvelBasicMetric::IsValidForPutToStream(filter);
}

int TarvelOption::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    int result = TarvelMetric::PutAttributeToStream(writer, filter);
    if (!_defaultValue.IsNull())
        result += TarvelTaggedWrite::Text(writer, cDefaultTag, _defaultValue);
    if (!_filteringTag.IsNull())
        result += TarvelTaggedWrite::Text(writer, cFilteringTag, _filteringTag);
    return result;
}

int TarvelOption::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    if (name == cDefaultAttribute)
    {
        _defaultValue = value;
        return 0;
    }
    if (name == cFilteringAttribute)
    {
        _filteringTag = value;
        return 0;
    }
    return TarvelMetric::GetFromStream(name, value);
}

// ---- TarvelAttribute ------------------------------------------------------------

int TarvelAttribute::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cAttributeTag;
    if (!(filter & cFilterAttributes))
        return 0;
    return TarvelBasicMetric::IsValidForPutToStream(filter);
}

int TarvelAttribute::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    int result = TarvelBasicMetric::PutAttributeToStream(writer, filter);
    if ((filter & cFilterClasses) && _attributeClass)
        result += PutReference(writer, ClassLinkTag(writer), *_attributeClass);
    return result;
}

int TarvelAttribute::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    if (name == cClassAttribute)
    {
        // A class attribute, or a placeholder for one not read yet.
        _linkAttributeClass(TarvelAttributeClassLinkOf(ResolveReference(*this, value)));
        _registerTransactionEvent(DataModificationEvent);
        return 0;
    }
    return TarvelBasicMetric::GetFromStream(name, value);
}

// ---- TarvelEnum -----------------------------------------------------------------

int TarvelEnum::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cEnumTag;
    if (!(filter & cFilterAttributes))
        return 0;
    return TarvelBasicMetric::IsValidForPutToStream(filter);
}

// ---- TarvelClassAttribute -------------------------------------------------------

int TarvelClassAttribute::IsValidForPutToStream(int filter, QelUnicodeString& elementName) const
{
    elementName = cClassAttributeTag;
    if (!(filter & cFilterClasses))
        return 0;
    return TarvelBasicNode::IsValidForPutToStream(filter);
}

int TarvelClassAttribute::PutAttributeToStream(TarvelStreamBuffer& writer, int filter)
{
    int result = TarvelNode::PutAttributeToStream(writer, filter);
    result += writer.AddAttribute(cTypeAttribute, TarvelBasicNode::GetValueTypeName(GetValueType()));
    if (!_alias.IsNull())
        result += writer.AddAttribute(cAliasAttribute, _alias);
    return result;
}

int TarvelClassAttribute::GetFromStream(const QelUnicodeString& name, QelUnicodeString& value)
{
    if (name == cTypeAttribute)
    {
        int word = static_cast<int>(_statusWord());
        _getTypeTagFromType(value, word);
        _statusWord() = static_cast<unsigned int>(word);
        return 0;
    }
    if (name == cAliasAttribute)
    {
        _alias = value;
        return 0;
    }
    return TarvelNode::GetFromStream(name, value);
}
