// Value kinds of the valued nodes: their names, the value type field in the
// low 16 bits of the status word, the binary text digits and the translation
// of message-catalog keys.

#include <TarvelModel/TarvelBasicNode.h>

#include <TarvelModel/QelMsgCatalog.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/QelString.h>

#include <cstddef>
#include <string>

namespace
{

// Kind codes with their names, in code order. The names are also the "type"
// attribute values of the report.
struct TarvelKindName
{
    int code;
    const char* name;
};

const TarvelKindName kKindNames[] = {
    {1, "boolean"},   {2, "integer"},  {4, "float"},     {8, "string"},
    {16, "binary"},   {32, "date"},    {64, "timestamp"}, {128, "file"},
    {256, "folder"},  {512, "Object"}, {1024, "nls_string"}, {2048, "Node"},
};

const int kDefaultKind = 8;
const unsigned int kKindMask = 0xFFFF;

// The name of a valid kind, or null. The names come from this table rather
// than from the string constants so that they can be asked for while the
// constants of another translation unit are still being built. Every kind is
// one bit, so the lookup is a bit test, not a search: metrics ask for their
// kind on every store.
const char* KindName(int code)
{
    const unsigned int kind = static_cast<unsigned int>(code) & kKindMask;
    if (kind == 0 || (kind & (kind - 1)) != 0 || kind > 2048)
        return nullptr;
    int index = 0;
    while ((1u << index) != kind)
        ++index;
    return kKindNames[index].name;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

const QelUnicodeString TarvelBasicNode::cBooleanTag("boolean");
const QelUnicodeString TarvelBasicNode::cIntegerTag("integer");
const QelUnicodeString TarvelBasicNode::cFloatTag("float");
const QelUnicodeString TarvelBasicNode::cStringTag("string");
const QelUnicodeString TarvelBasicNode::cBinaryTag("binary");
const QelUnicodeString TarvelBasicNode::cDateTag("date");
const QelUnicodeString TarvelBasicNode::cTimeStampTag("timestamp");
const QelUnicodeString TarvelBasicNode::cFileNameTag("file");
const QelUnicodeString TarvelBasicNode::cFolderPathTag("folder");
const QelUnicodeString TarvelBasicNode::cNlsStringTag("nls_string");
const QelUnicodeString TarvelBasicNode::cNodeTag("Node");

QelUnicodeString TarvelBasicNode::GetValueTypeName(int code)
{
    // Every saved metric asks for its kind name: the texts are made once
    // (on first use, so that no constant of another unit is needed) and
    // copied from then on.
    static const struct TarvelKindTexts
    {
        QelUnicodeString Texts[sizeof kKindNames / sizeof kKindNames[0]];
        QelUnicodeString Default{"string"};
        TarvelKindTexts()
        {
            for (std::size_t i = 0; i < sizeof kKindNames / sizeof kKindNames[0]; ++i)
                Texts[i] = QelUnicodeString(kKindNames[i].name);
        }
    } kinds;
    const char* name = KindName(code);
    if (!name)
        return kinds.Default;
    const unsigned int kind = static_cast<unsigned int>(code) & kKindMask;
    int index = 0;
    while ((1u << index) != kind)
        ++index;
    return kinds.Texts[index];
}

long TarvelBasicNode::_setValueType(int code, int& word)
{
    const unsigned int upper = static_cast<unsigned int>(word) & ~kKindMask;
    const int valid = KindName(code) != nullptr;
    const unsigned int kind = valid ? (static_cast<unsigned int>(code) & kKindMask) : kDefaultKind;
    word = static_cast<int>(upper | kind);
    return valid ? QEL_S_OK : QEL_E_FAIL;
}

long TarvelBasicNode::_setValueType(int code)
{
    int word = static_cast<int>(_statusWord());
    const long result = _setValueType(code, word);
    _statusWord() = static_cast<unsigned int>(word);
    return result;
}

int TarvelBasicNode::_getValueType() const
{
    const int kind = static_cast<int>(_statusWord() & kKindMask);
    return KindName(kind) ? kind : kDefaultKind;
}

void TarvelBasicNode::_getTypeTagFromType(const QelUnicodeString& name, int& word)
{
    int kind = kDefaultKind;
    for (const TarvelKindName& entry : kKindNames)
        if (name.View() == entry.name)
        {
            kind = entry.code;
            break;
        }
    word = static_cast<int>((static_cast<unsigned int>(word) & ~kKindMask) | static_cast<unsigned int>(kind));
}

int TarvelBasicNode::EncodeBinaryCharacter(unsigned char byte, char* const pair)
{
    static const char kDigits[] = "0123456789ABCDEF";
    pair[0] = kDigits[byte >> 4];
    pair[1] = kDigits[byte & 0x0F];
    return 0;
}

int TarvelBasicNode::DecodeBinaryCharacter(const char* const pair, unsigned char& byte)
{
    const int high = HexValue(pair[0]);
    if (high < 0)
        return 1;
    const int low = HexValue(pair[1]);
    if (low < 0)
        return 1;
    byte = static_cast<unsigned char>(high * 16 + low);
    return 0;
}

long TarvelBasicNode::ComputeNlsNameFromKey(const QelUnicodeString& key, QelUnicodeString& text)
{
    text = key;
    const int dot = key.SearchSubString(QelUnicodeString("."), 0, 1);
    if (dot <= 0)
        return QEL_S_FALSE;
    // A null character cannot stand in a catalog or message name; the
    // catalogs would see only the text before it and answer for another key.
    if (key.View().find('\0') != std::string::npos)
        return QEL_S_FALSE;
    const QelString catalog = key.SubString(0, dot).ConvertToChar();
    const QelString message = key.SubString(dot + 1, key.GetLengthInChar() - dot - 1).ConvertToChar();
    const QelUnicodeString translated =
        QelMsgCatalog::BuildMessage(catalog, message, nullptr, 0, QelUnicodeString(), nullptr);
    if (translated.IsNull())
    {
        text = key;
        return QEL_S_FALSE;
    }
    text = translated;
    return QEL_S_OK;
}
