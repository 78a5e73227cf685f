#ifndef QEL_UNICODE_CHAR_H
#define QEL_UNICODE_CHAR_H

#include <TarvelModel/TarvelExport.h>

/// One character of a QelUnicodeString: a Unicode code point.
class TARVEL_EXPORT QelUnicodeChar
{
public:
    /// The character U+0000.
    QelUnicodeChar() : _code(0) {}
    ///@{
    /// An 8-bit character is taken as the code point of the same value.
    QelUnicodeChar(char c) : _code(static_cast<unsigned char>(c)) {}
    explicit QelUnicodeChar(unsigned int codePoint) : _code(codePoint) {}
    ///@}

    /// The code point as given: it is not checked to be a Unicode scalar
    /// value (a surrogate or a value past U+10FFFF is kept).
    unsigned int GetCode() const { return _code; }
    ///@{
    /// Compare the code points alone, without case folding ('a' and 'A'
    /// differ).
    bool operator==(const QelUnicodeChar& other) const { return _code == other._code; }
    bool operator!=(const QelUnicodeChar& other) const { return _code != other._code; }
    ///@}

private:
    unsigned int _code;
};

#endif
