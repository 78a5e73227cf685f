#ifndef TARVEL_STREAM_TAGS_H
#define TARVEL_STREAM_TAGS_H

// Attribute names that the library's own vocabulary writes for nearly every
// node ("Id", "Name", "type", "value", ...), each with the text that opens
// such an attribute in the XML writer (` name="`) and in the JSON writer
// (`"name":`) made once. When the writer is exactly one of those two, an
// attribute of such a name goes straight into the buffer: the name needs no
// escaping scan and its opening is one short copy. The bytes are those that
// the writer's AddAttribute of the same name and value writes. Any other
// writer, a class derived from those two included, gets the virtual
// AddAttribute, so that its own operations still see every attribute.

#include <TarvelModel/QelString.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelJsonStream.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelXMLStream.h>

#include "QelUtf8.h"
#include "TarvelStreamText.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

class TarvelAttributeTag
{
public:
    // name: a constant of the vocabulary (ASCII).
    explicit TarvelAttributeTag(const char* name) : _name(name)
    {
        const std::size_t length = std::strlen(name);
        bool plain = length > 0 && length <= cLongestDirectName;
        for (std::size_t i = 0; i < length && plain; ++i)
        {
            const char c = name[i];
            plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        }
        _direct = plain;
        _nameMost = TarvelStreamText::MostBytes(length);
        std::memset(_xml, 0, sizeof _xml);
        std::memset(_json, 0, sizeof _json);
        if (!plain)
            return;
        _xml[0] = ' ';
        std::memcpy(_xml + 1, name, length);
        _xml[length + 1] = '=';
        _xml[length + 2] = '"';
        _xmlLength = static_cast<unsigned char>(length + 3);
        _json[0] = '"';
        std::memcpy(_json + 1, name, length);
        _json[length + 1] = '"';
        _json[length + 2] = ':';
        _jsonLength = static_cast<unsigned char>(length + 3);
    }

    const QelUnicodeString& Name() const { return _name; }

private:
    friend struct TarvelTaggedWrite;
    // The openings are copied 16 bytes at a time.
    static constexpr std::size_t cLongestDirectName = 13;

    QelUnicodeString _name;
    char _xml[16];
    char _json[16];
    unsigned char _xmlLength = 0;
    unsigned char _jsonLength = 0;
    bool _direct = false;
    // What the writers count for the name when they judge the room.
    unsigned long long _nameMost = 0;
};

// The direct writes. Each answers what the writer's AddAttribute answers.
struct TarvelTaggedWrite
{
    enum
    {
        cOther = 0,
        cXml = 1,
        cJson = 2
    };

    // Which writer this is exactly (cOther for every other class).
    static int Kind(TarvelStreamBuffer& writer)
    {
        return writer.ExactWriter >= 0 ? writer.ExactWriter : writer._exactWriter();
    }

    static char* Place(TarvelStreamBuffer& writer, unsigned long long bound, unsigned long long largest)
    {
        return writer._placeFor(bound, largest);
    }

    static void Commit(TarvelStreamBuffer& writer, const char* place, const char* end)
    {
        writer._commitText(static_cast<unsigned int>(end - place));
    }

    static char* Opening(char* out, const char (&text)[16], unsigned char length)
    {
        // The place always has room for far more than 16 bytes; what lies
        // past the opening is overwritten by what follows it.
        std::memcpy(out, text, 16);
        return out + length;
    }

    // JSON: "," when a member came before at this level; then the name.
    static char* JsonOpening(TarvelStreamBuffer& writer, char* out, const TarvelAttributeTag& tag)
    {
        int& pending = static_cast<TarvelJsonStream&>(writer).SeparatorPending;
        if (pending != 0)
            *out++ = ',';
        pending = 1;
        return Opening(out, tag._json, tag._jsonLength);
    }

    // An integer attribute followed by a text attribute (a node's "Id" and
    // "Name"): what Integer and then Text write, in one step when both fit
    // where the first would start (then neither would flush).
    static int IntegerAndText(TarvelStreamBuffer& writer, const TarvelAttributeTag& first, int number,
                              const TarvelAttributeTag& second, const QelUnicodeString& text)
    {
        using namespace TarvelStreamText;
        const char* const bytes = text.View().data();
        const std::size_t length = text.View().size();
        if (first._direct && second._direct)
        {
            const int kind = Kind(writer);
            const unsigned long long valueMost = MostBytes(length);
            const unsigned long long largest = Largest(first._nameMost, second._nameMost, valueMost, cNumberRoom);
            const unsigned long long names = first._nameMost + second._nameMost + valueMost;
            if (kind == cXml)
            {
                if (char* const place = Place(writer, names + 6 * cNumberRoom, largest))
                {
                    char* out = Opening(place, first._xml, first._xmlLength);
                    out += FormatInt(number, out);
                    *out++ = '"';
                    out = Opening(out, second._xml, second._xmlLength);
                    out = PutText<cXmlValueForm>(out, bytes, length);
                    *out++ = '"';
                    Commit(writer, place, out);
                    return 0;
                }
            }
            else if (kind == cJson)
            {
                if (char* const place = Place(writer, names + 11 * cNumberRoom, largest))
                {
                    char* out = JsonOpening(writer, place, first);
                    out += FormatInt(number, out);
                    out = JsonOpening(writer, out, second);
                    *out++ = '"';
                    out = PutText<cJsonStringForm>(out, bytes, length);
                    *out++ = '"';
                    Commit(writer, place, out);
                    return 0;
                }
            }
        }
        const int sum = Integer(writer, first, number);
        return sum + Text(writer, second, text);
    }

    // A plain text, a flag and a plain text attribute (a metric's "type",
    // "isSet" and number "value"): what Plain, Flag and Plain write, in one
    // step when all three fit where the first would start.
    static int PlainFlagPlain(TarvelStreamBuffer& writer, const TarvelAttributeTag& first, const QelUnicodeString& text,
                              const TarvelAttributeTag& second, unsigned char flag, const TarvelAttributeTag& third,
                              const char* bytes, std::size_t length)
    {
        using namespace TarvelStreamText;
        const std::string_view firstBytes = text.View();
        if (first._direct && second._direct && third._direct)
        {
            const int kind = Kind(writer);
            const unsigned long long firstMost = MostBytes(firstBytes.size());
            const unsigned long long thirdMost = MostBytes(length);
            const unsigned long long largest =
                Largest(first._nameMost, firstMost, second._nameMost, third._nameMost, thirdMost, cNumberRoom);
            const unsigned long long names =
                first._nameMost + firstMost + second._nameMost + third._nameMost + thirdMost;
            if (kind == cXml)
            {
                if (char* const place = Place(writer, names + 1 + 9 * cNumberRoom, largest))
                {
                    char* out = Opening(place, first._xml, first._xmlLength);
                    out = PutAsIs(out, firstBytes.data(), firstBytes.size());
                    *out++ = '"';
                    out = Opening(out, second._xml, second._xmlLength);
                    *out++ = flag != 0 ? 'T' : 'F';
                    *out++ = '"';
                    out = Opening(out, third._xml, third._xmlLength);
                    out = PutAsIs(out, bytes, length);
                    *out++ = '"';
                    Commit(writer, place, out);
                    return 0;
                }
            }
            else if (kind == cJson)
            {
                if (char* const place = Place(writer, names + 17 * cNumberRoom, largest))
                {
                    char* out = JsonOpening(writer, place, first);
                    *out++ = '"';
                    out = PutAsIs(out, firstBytes.data(), firstBytes.size());
                    *out++ = '"';
                    out = JsonOpening(writer, out, second);
                    out = flag != 0 ? PutLiteral(out, "true") : PutLiteral(out, "false");
                    out = JsonOpening(writer, out, third);
                    *out++ = '"';
                    out = PutAsIs(out, bytes, length);
                    *out++ = '"';
                    Commit(writer, place, out);
                    return 0;
                }
            }
        }
        int sum = Plain(writer, first, text);
        sum += Flag(writer, second, flag);
        return sum + Plain(writer, third, bytes, length);
    }

    // An integer attribute: AddAttribute(name, int).
    static int Integer(TarvelStreamBuffer& writer, const TarvelAttributeTag& tag, int value)
    {
        using namespace TarvelStreamText;
        if (tag._direct)
        {
            const int kind = Kind(writer);
            if (kind == cXml)
            {
                const unsigned long long most = tag._nameMost;
                if (char* const place = Place(writer, most + 3 * cNumberRoom, std::max<unsigned long long>(most, cNumberRoom)))
                {
                    char* out = Opening(place, tag._xml, tag._xmlLength);
                    out += FormatInt(value, out);
                    *out++ = '"';
                    Commit(writer, place, out);
                    return 0;
                }
            }
            else if (kind == cJson)
            {
                const unsigned long long most = tag._nameMost;
                if (char* const place = Place(writer, most + 5 * cNumberRoom, std::max<unsigned long long>(most, cNumberRoom)))
                {
                    char* out = JsonOpening(writer, place, tag);
                    out += FormatInt(value, out);
                    Commit(writer, place, out);
                    return 0;
                }
            }
        }
        return writer.AddAttribute(tag.Name(), value);
    }

    // A text attribute of length bytes of valid UTF-8: what
    // AddAttribute(name, text) writes for that text. Escaped false: the
    // text is known to need no escaping in either writer (digits, the
    // vocabulary's own words of ASCII letters, digits and "_"), and is
    // written without a scan.
    template <bool Escaped>
    static int TextAs(TarvelStreamBuffer& writer, const TarvelAttributeTag& tag, const char* bytes, std::size_t length)
    {
        using namespace TarvelStreamText;
        if (tag._direct)
        {
            const int kind = Kind(writer);
            const unsigned long long most = tag._nameMost;
            const unsigned long long valueMost = MostBytes(length);
            const unsigned long long largest = Largest(most, valueMost, cNumberRoom);
            if (kind == cXml)
            {
                if (char* const place = Place(writer, most + valueMost + 3 * cNumberRoom, largest))
                {
                    char* out = Opening(place, tag._xml, tag._xmlLength);
                    out = Escaped ? PutText<cXmlValueForm>(out, bytes, length) : PutAsIs(out, bytes, length);
                    *out++ = '"';
                    Commit(writer, place, out);
                    return 0;
                }
            }
            else if (kind == cJson)
            {
                if (char* const place = Place(writer, most + valueMost + 6 * cNumberRoom, largest))
                {
                    char* out = JsonOpening(writer, place, tag);
                    *out++ = '"';
                    out = Escaped ? PutText<cJsonStringForm>(out, bytes, length) : PutAsIs(out, bytes, length);
                    *out++ = '"';
                    Commit(writer, place, out);
                    return 0;
                }
            }
        }
        return writer.AddUTF8Attribute(tag.Name(), bytes, static_cast<unsigned int>(length));
    }

    static int Text(TarvelStreamBuffer& writer, const TarvelAttributeTag& tag, const char* bytes, std::size_t length)
    {
        return TextAs<true>(writer, tag, bytes, length);
    }

    static int Plain(TarvelStreamBuffer& writer, const TarvelAttributeTag& tag, const char* bytes, std::size_t length)
    {
        return TextAs<false>(writer, tag, bytes, length);
    }

    static int Plain(TarvelStreamBuffer& writer, const TarvelAttributeTag& tag, const QelUnicodeString& value)
    {
        if (tag._direct && Kind(writer) != cOther)
        {
            const std::string_view bytes = value.View();
            return Plain(writer, tag, bytes.data(), bytes.size());
        }
        return writer.AddAttribute(tag.Name(), value);
    }

    // AddAttribute(name, text).
    static int Text(TarvelStreamBuffer& writer, const TarvelAttributeTag& tag, const QelUnicodeString& value)
    {
        if (tag._direct && Kind(writer) != cOther)
        {
            const std::string_view bytes = value.View();
            return Text(writer, tag, bytes.data(), bytes.size());
        }
        return writer.AddAttribute(tag.Name(), value);
    }

    // AddAttribute(name, text) of a byte string (an OID): valid UTF-8 is
    // written as it is, anything else through the writer's own conversion.
    static int Text(TarvelStreamBuffer& writer, const TarvelAttributeTag& tag, const QelString& value)
    {
        if (tag._direct && Kind(writer) != cOther)
        {
            const char* const bytes = value.CastToCharPtr();
            const std::size_t length = static_cast<std::size_t>(value.GetLengthInChar());
            if (bytes != nullptr && QelUtf8ValidPrefix(bytes, length) == length)
                return Text(writer, tag, bytes, length);
        }
        return writer.AddAttribute(tag.Name(), value);
    }

    // A flag attribute: AddAttribute(name, unsigned char).
    static int Flag(TarvelStreamBuffer& writer, const TarvelAttributeTag& tag, unsigned char value)
    {
        using namespace TarvelStreamText;
        if (tag._direct)
        {
            const int kind = Kind(writer);
            const unsigned long long most = tag._nameMost;
            const unsigned long long largest = std::max<unsigned long long>(most, cNumberRoom);
            if (kind == cXml)
            {
                // The texts of usXmlTrueTag and usXmlFalseTag.
                if (char* const place = Place(writer, most + 1 + 3 * cNumberRoom, largest))
                {
                    char* out = Opening(place, tag._xml, tag._xmlLength);
                    *out++ = value != 0 ? 'T' : 'F';
                    *out++ = '"';
                    Commit(writer, place, out);
                    return 0;
                }
            }
            else if (kind == cJson)
            {
                // The texts of usJsonTrueTag and usJsonFalseTag.
                if (char* const place = Place(writer, most + 5 * cNumberRoom, largest))
                {
                    char* out = JsonOpening(writer, place, tag);
                    out = value != 0 ? PutLiteral(out, "true") : PutLiteral(out, "false");
                    Commit(writer, place, out);
                    return 0;
                }
            }
        }
        return writer.AddAttribute(tag.Name(), value);
    }
};

#endif
