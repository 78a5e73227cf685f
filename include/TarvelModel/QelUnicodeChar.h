#ifndef QEL_UNICODE_CHAR_H
#define QEL_UNICODE_CHAR_H

#include <TarvelModel/TarvelExport.h>

/// One character of a QelUnicodeString: a Unicode code point.
class TARVEL_EXPORT QelUnicodeChar
{
public:
    QelUnicodeChar() : _code(0) {}
    ///@{
    /// An 8-bit character is taken as the code point of the same value.
    QelUnicodeChar(char c) : _code(static_cast<unsigned char>(c)) {}
    explicit QelUnicodeChar(unsigned int codePoint) : _code(codePoint) {}
    ///@}

    unsigned int GetCode() const { return _code; }
    bool operator==(const QelUnicodeChar& other) const { return _code == other._code; }
    bool operator!=(const QelUnicodeChar& other) const { return _code != other._code; }

private:
    unsigned int _code;
};

#endif
