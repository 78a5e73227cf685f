#ifndef QEL_STRING_H
#define QEL_STRING_H

#include <TarvelModel/QelChar.h>
#include <TarvelModel/TarvelExport.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

/// 8-bit text for identifiers and keys (OIDs, catalog keys). Bytes are kept as
/// given; lengths and positions count bytes.
class TARVEL_EXPORT QelString
{
public:
    /// The empty text.
    QelString();
    QelString(const char* text);                ///< null gives the empty text
    /// The first length bytes of text, zero bytes included; the empty text
    /// for a null text or a length below 1.
    QelString(const char* text, int length);
    /// A copy of other (the empty text when memory cannot be had).
    QelString(const QelString& other);
    /// Takes the text of other, which is left empty.
    QelString(QelString&& other) noexcept;
    ~QelString();

    /// Takes a copy of other's bytes (unchanged when memory cannot be had).
    QelString& operator=(const QelString& other);
    /// Takes the text of other, which is left empty.
    QelString& operator=(QelString&& other) noexcept;
    /// The bytes of text (null gives the empty text).
    QelString& operator=(const char* text);

    ///@{
    /// Compare the bytes, zero bytes inside included: == answers 1 for the
    /// same bytes, != 1 for different ones; the other answers 0.
    int operator==(const QelString& other) const;
    int operator!=(const QelString& other) const;
    ///@}
    /// 1 when this text comes first in byte order, else 0.
    int operator<(const QelString& other) const;

    /// Appends text, which may be this text itself; answers this text
    /// (unchanged when memory cannot be had).
    QelString& Append(const QelString& text);
    /// Appends text (null appends nothing); answers this text (unchanged
    /// when memory cannot be had).
    QelString& Append(const char* text);

    /// The length in bytes (a QelChar is one byte).
    int GetLengthInChar() const;
    int IsNull() const;                         ///< 1 for the empty text
    /// Never null; valid until the text next changes.
    const char* CastToCharPtr() const;

    /// Sets the length: longer texts are padded with fill, a negative length
    /// empties; keep is ignored (the kept part is always the start of the
    /// text). Unchanged when memory cannot be had.
    void Resize(int length, QelChar fill = ' ', int keep = 1);
    /// Removes fill characters: mode 1 at the start, 2 at the end, 3 both.
    QelString& Strip(int mode = 3, QelChar fill = ' ');

    /// Stable 32-bit hash of the bytes (the same text always gives the same key).
    unsigned int ComputeHashKey() const;

    /// The held bytes, without a copy; valid until the text next changes.
    std::string_view View() const noexcept
    {
        if (_storage[cRoomAt] != cHeapMark)
            return std::string_view(reinterpret_cast<const char*>(_storage), cInline - _storage[cRoomAt]);
        const char* block;
        std::uint32_t size;
        std::memcpy(&block, _storage, sizeof block);
        std::memcpy(&size, _storage + sizeof block, sizeof size);
        return std::string_view(block, size);
    }

private:
    // Texts of up to cInline bytes (OIDs of 16 and 20 characters) are held in
    // place, longer ones in a heap block; the last byte tells which
    // (cHeapMark) or the room left in place.
    static constexpr std::size_t cInline = 23;
    static constexpr std::size_t cRoomAt = 23;
    static constexpr unsigned char cHeapMark = 0xFF;
    alignas(8) unsigned char _storage[24];
};

#endif
