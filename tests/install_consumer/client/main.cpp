/*
 * Exits with 0 and prints the text if its length is 16 (9 plus 7), otherwise exits with 1.
 */
#include <TarvelModel/TarvelModel.h>

#include <cstdio>

int main()
{
    QelUnicodeString text("installed");
    text.Append(QelUnicodeString(" client"));
    if (text.GetLengthInChar() != 16)
        return 1;
    std::puts(text.CastToCharPtr());
    return 0;
}
