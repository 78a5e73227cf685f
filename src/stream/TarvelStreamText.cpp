#include "TarvelStreamText.h"

namespace TarvelStreamText
{
namespace
{

// Sets class, text and length together, so an escaped byte has its replacement. The byte must be
// below 128 and the text at most 7 characters, to fit the table with its terminator.
constexpr void SetReplacement(TarvelByteTables& t, int form, unsigned char byte, const char* text)
{
    t.Class[form][byte] = cEscapedByte;
    unsigned char n = 0;
    while (text[n] != 0)
    {
        t.Replacement[form][byte][n] = text[n];
        ++n;
    }
    t.Replacement[form][byte][n] = 0;
    t.ReplacementLength[form][byte] = n;
}

constexpr TarvelByteTables BuildTables()
{
    TarvelByteTables t{};
    const char hex[] = "0123456789ABCDEF";
    for (int form = 0; form < 4; ++form)
    {
        for (int b = 0; b < 256; ++b)
        {
            unsigned char c = cPlainByte;
            if (b < 0x20)
                c = form == cJsonStringForm ? cEscapedByte : cInvalidByte;
            else if (b >= 0x80 && b < 0xC2)
                c = cInvalidByte;   // continuation alone, or overlong lead C0/C1
            else if (b >= 0xC2 && b <= 0xF4)
                c = cLeadByte;
            else if (b > 0xF4)
                c = cInvalidByte;
            t.Class[form][b] = c;
        }
        if (form == cJsonStringForm)
        {
            for (int b = 0; b < 0x20; ++b)
            {
                char text[7] = {'\\', 'u', '0', '0', hex[b >> 4], hex[b & 15], 0};
                SetReplacement(t, form, static_cast<unsigned char>(b), text);
            }
            // A zero byte in a string is no text a report can carry: the
            // loader refuses an escaped one, so it is written as XML writes it.
            t.Class[form][0] = cInvalidByte;
        }
        else
        {
            // XML 1.0 carries these three; names and comments keep them as they are.
            t.Class[form]['\t'] = cPlainByte;
            t.Class[form]['\n'] = cPlainByte;
            t.Class[form]['\r'] = cPlainByte;
        }
    }
    SetReplacement(t, cXmlValueForm, '&', "&amp;");
    SetReplacement(t, cXmlValueForm, '<', "&lt;");
    SetReplacement(t, cXmlValueForm, '>', "&gt;");
    SetReplacement(t, cXmlValueForm, '\r', "&#xD;");
    SetReplacement(t, cXmlValueForm, '\n', "&#xA;");
    SetReplacement(t, cXmlValueForm, '\t', "&#x9;");
    SetReplacement(t, cXmlValueForm, '"', "&quot;");
    SetReplacement(t, cXmlValueForm, '\'', "&apos;");

    t.Class[cXmlCommentForm]['-'] = cHyphenByte;

    SetReplacement(t, cJsonStringForm, '\\', "\\\\");
    SetReplacement(t, cJsonStringForm, '"', "\\\"");
    SetReplacement(t, cJsonStringForm, '/', "\\/");
    SetReplacement(t, cJsonStringForm, '\b', "\\b");
    SetReplacement(t, cJsonStringForm, '\f', "\\f");
    SetReplacement(t, cJsonStringForm, '\n', "\\n");
    SetReplacement(t, cJsonStringForm, '\r', "\\r");
    SetReplacement(t, cJsonStringForm, '\t', "\\t");
    return t;
}

} // namespace

// Constant-initialised, so the tables are ready before any static
// constructor of the library runs.
extern constexpr TarvelByteTables cByteTables = BuildTables();

} // namespace TarvelStreamText
