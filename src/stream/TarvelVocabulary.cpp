/*
 * Holds the attribute names the report classes share, both as strings and as tags for
 * TarvelTaggedWrite, and turns references between nodes into text and back. A reference is the
 * decimal instance id: PutReference formats it, and ResolveReference parses it with ReadDecimal
 * and looks it up through the node's current transaction.
 */
#include "TarvelVocabulary.h"

#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelTransaction.h>

namespace TarvelVocabulary
{

const QelUnicodeString cTypeAttribute("type");
const QelUnicodeString cClassAttribute("class");
const QelUnicodeString cValueAttribute("value");
const QelUnicodeString cEmptyPositionName("#empty");
const QelUnicodeString cLocalAttribute("local");
const QelUnicodeString cNlsAttribute("nls");
const QelUnicodeString cFilteringAttribute("filtering");
const QelUnicodeString cStatusAttribute("status");

const TarvelAttributeTag cTypeTag("type");
const TarvelAttributeTag cClassTag("class");
const TarvelAttributeTag cValueTag("value");
const TarvelAttributeTag cLocalTag("local");
const TarvelAttributeTag cClassRefTag("classRef");

const TarvelAttributeTag& ClassLinkTag(TarvelStreamBuffer& writer)
{
    const int kind = TarvelTaggedWrite::Kind(writer);
    // The kind decides first, so the dynamic_cast is paid only for a writer of kind cOther, where
    // it still finds a TarvelJsonStream.
    if (kind == TarvelTaggedWrite::cJson ||
        (kind == TarvelTaggedWrite::cOther && dynamic_cast<TarvelJsonStream*>(&writer)))
        return cClassRefTag;
    return cClassTag;
}

int ReadDecimal(const QelUnicodeString& text, int& number)
{
    int n = 0;
    if (!text.ConvertToNum(&n, "%d"))
        return 0;
    number = n;
    return 1;
}

TarvelNode* ResolveReference(const TarvelBasicNode& node, const QelUnicodeString& text)
{
    int id = 0;
    if (!ReadDecimal(text, id))
        return nullptr;
    TarvelTransaction* transaction = node.GetCurrentTransaction();
    if (!transaction)
        return nullptr;
    // The result of the search is dropped, so this null is what the caller gets when the search
    // delivers no node.
    TarvelNode* target = nullptr;
    // Ids outside 1 to INT_MAX - 1 and a missing id table give no node.
    transaction->SearchOneNodeId(id, target, 1);
    return target;
}

int PutReference(TarvelStreamBuffer& writer, const TarvelAttributeTag& name, const TarvelNode& target)
{
    int id = 0;
    target.GetInstanceId(id);
    // The id as "%d" writes it, given as a text attribute.
    char digits[TarvelStreamText::cNumberRoom];
    return TarvelTaggedWrite::Plain(writer, name, digits, TarvelStreamText::FormatInt(id, digits));
}

int StatusFromName(const QelUnicodeString& name)
{
    static const char* const names[4] = {"Succeeded", "Warning", "Error", "Abort"};
    // The position gives the bit: "Error" at index 2 answers 1 << 2 = 4, so reordering the names
    // would change the status values.
    for (int i = 0; i < 4; ++i)
    {
        if (name.View() == names[i])
            return 1 << i;
    }
    return 0;
}

} // namespace TarvelVocabulary
