#ifndef QEL_STRING_H
#define QEL_STRING_H

#include <TarvelModel/QelChar.h>
#include <TarvelModel/TarvelExport.h>

#include <string>

/// 8-bit text for identifiers and keys (OIDs, catalog keys). Bytes are kept as
/// given; lengths and positions count bytes.
class TARVEL_EXPORT QelString
{
public:
    QelString();
    QelString(const char* text);                ///< null gives the empty text
    QelString(const char* text, int length);    ///< the first length bytes
    QelString(const QelString& other);
    QelString(QelString&& other) noexcept;
    ~QelString();

    QelString& operator=(const QelString& other);
    QelString& operator=(QelString&& other) noexcept;
    QelString& operator=(const char* text);

    int operator==(const QelString& other) const;
    int operator!=(const QelString& other) const;
    int operator<(const QelString& other) const;

    QelString& Append(const QelString& text);
    QelString& Append(const char* text);

    int GetLengthInChar() const;
    int IsNull() const;                         ///< 1 for the empty text
    /// Never null; valid until the text next changes.
    const char* CastToCharPtr() const;

    /// Sets the length: longer texts are padded with fill; keep is ignored
    /// (the kept part is always the start of the text).
    void Resize(int length, QelChar fill = ' ', int keep = 1);
    /// Removes fill characters: mode 1 at the start, 2 at the end, 3 both.
    QelString& Strip(int mode = 3, QelChar fill = ' ');

    /// Stable 32-bit hash of the bytes (the same text always gives the same key).
    unsigned int ComputeHashKey() const;

private:
    std::string _text;
};

#endif
