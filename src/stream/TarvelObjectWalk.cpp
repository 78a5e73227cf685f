#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelBaseObject.h>
#include <TarvelModel/TarvelBasicMetric.h>
#include <TarvelModel/TarvelStreamBuffer.h>

#include "TarvelVocabulary.h"

#include <cstddef>
#include <string>

// How objects change the walk: in the compact form (bit 1 of the option
// word) their attribute children are not elements of their own but
// attributes of the object's element. The compact form writes exactly the
// attributes that the children form writes under the same filter mask; a
// private attribute is never written in clear on the object's element: it
// stays a child, which the walk leaves out or writes as a block like any
// private node. Journal files (cFilterFullForm) are always in the full form.

namespace
{

// Option word bit of the compact object form.
const int cCompactForm = 1;

// Every attribute name that an object's element (or its entry in a
// transaction's listing) carries or that reading an element acts on: a
// compact attribute of that name would repeat it, or be read back as it.
const char* const cReservedNames[] = {"Id",      "Name", "isLocked", "Hidden", "Sensitive", "Inactive",
                                      "Deleted", "Private", "Oid",    "class",  "prop",      "oper",
                                      "type",    "from", "to",       "Create", "ChangeSet", "Delete",
                                      "Modify",  "Before", "children", "classRef"};

// Code point of the UTF-8 sequence at s (valid UTF-8, as every text of the
// model is); advances s.
unsigned int _next(const unsigned char*& s)
{
    unsigned int c = *s++;
    if (c < 0x80)
        return c;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    c &= 0x3F >> more;
    while (more-- > 0 && (*s & 0xC0) == 0x80)
        c = (c << 6) | (*s++ & 0x3F);
    return c;
}

// Letters of names that every XML 1.0 parser takes (ASCII and Latin-1
// letters; editions of XML 1.0 differ beyond them). No colon: names with a
// prefix would need a namespace declaration.
bool _isNameStart(unsigned int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF);
}

bool _isNameCharacter(unsigned int c)
{
    return _isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7;
}

bool _isXmlName(std::string_view name)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(name.data());
    const unsigned char* const end = s + name.size();
    if (s == end || !_isNameStart(_next(s)))
        return false;
    // Names beginning with "xml" in any case are reserved by XML.
    if (name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l')
        return false;
    while (s < end)
        if (!_isNameCharacter(_next(s)))
            return false;
    return true;
}

bool _isReserved(const QelUnicodeString& name)
{
    for (const char* reserved : cReservedNames)
        if (name.View() == reserved)
            return true;
    return false;
}

// The name and value text of a set attribute child that the children form
// would write under filter and that may be written in the compact form, or
// false.
bool _compactAttribute(const TarvelBasicNode* child, int filter, QelUnicodeString& name, QelUnicodeString& value)
{
    // A plain node may carry the attribute's code: the class decides.
    const TarvelBasicMetric* attribute =
        child->IsOfType(TarvelBasicNode::AttributeCode) ? dynamic_cast<const TarvelBasicMetric*>(child) : nullptr;
    if (!attribute || child->IsPrivate())
        return false;
    QelUnicodeString elementName;
    if (child->IsValidForPutToStream(filter, elementName) == 0)
        return false;
    int flags = 0, set = 0;
    attribute->GetAttributeInfo(name, flags, value, set);
    return !name.IsNull() && set != 0;
}

} // namespace

namespace
{
bool _isCompact(int filter)
{
    return TarvelBasicNode::IsOptionActivated(cCompactForm) && !(filter & TarvelVocabulary::cFilterFullForm);
}
} // namespace

int TarvelBaseObject::_putToStream(TarvelStreamBuffer& writer, int mode, QelUnicodeString& elementName, int filter)
{
    return _walkNode(writer, mode, elementName, filter, _isCompact(filter));
}

int TarvelBaseObject::_putCompactAttributes(TarvelStreamBuffer& writer, int filter)
{
    if (!_isCompact(filter))
        return 0;
    // JSON members may have any name; XML attributes need an XML name.
    const bool xml = !writer.HasValueMembers();
    int sum = 0;
    QelUnicodeString name, value, earlierName, earlierValue;
    for (TarvelBasicNode* child = TarvelBasicNode::ScanChildren(nullptr); child;
         child = TarvelBasicNode::ScanChildren(child))
    {
        if (!_compactAttribute(child, filter, name, value) || _isReserved(name) ||
            (xml && !_isXmlName(name.View())))
            continue;
        // The first attribute child of a name is the one written. The name
        // is compared first: only a child of the same name has its value
        // text made to tell whether it would be written.
        bool repeated = false;
        for (TarvelBasicNode* earlier = TarvelBasicNode::ScanChildren(nullptr);
             earlier != child && !repeated; earlier = TarvelBasicNode::ScanChildren(earlier))
            repeated = earlier->GetName() == name && _compactAttribute(earlier, filter, earlierName, earlierValue);
        if (!repeated)
            sum += writer.AddAttribute(name, value);
    }
    return sum;
}
