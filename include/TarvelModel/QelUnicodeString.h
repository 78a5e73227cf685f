#ifndef QEL_UNICODE_STRING_H
#define QEL_UNICODE_STRING_H

#include <TarvelModel/QelUnicodeChar.h>
#include <TarvelModel/TarvelExport.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class QelString;

/// Text of the model, held as UTF-8. Positions and lengths in characters count
/// Unicode code points. Text built from 8-bit text is taken as UTF-8; byte
/// sequences that are not valid UTF-8 are replaced by U+FFFD when the text is
/// built, so the held bytes are always valid UTF-8.
///
/// Numbers are read and written in the form of the "C" locale whatever locale
/// the host has set. Only the formats listed at each conversion are accepted.
class TARVEL_EXPORT QelUnicodeString
{
public:
    /// The empty text.
    QelUnicodeString();
    QelUnicodeString(const char* utf8);              ///< null gives the empty text
    /// The first byteLength bytes of utf8.
    QelUnicodeString(const char* utf8, int byteLength);
    /// The bytes of text, taken as UTF-8.
    QelUnicodeString(const QelString& text);
    /// A copy of other (the empty text when memory cannot be had).
    QelUnicodeString(const QelUnicodeString& other);
    /// Takes the text of other, which is left empty.
    QelUnicodeString(QelUnicodeString&& other) noexcept;
    ~QelUnicodeString();

    /// Takes a copy of other's text (unchanged when memory cannot be had).
    QelUnicodeString& operator=(const QelUnicodeString& other);
    /// Takes the text of other, which is left empty.
    QelUnicodeString& operator=(QelUnicodeString&& other) noexcept;
    /// The text utf8 (null gives the empty text).
    QelUnicodeString& operator=(const char* utf8);

    ///@{
    /// Comparisons are by code point (byte order of UTF-8 gives the same).
    /// Equality is inline: readers compare one name against many constants;
    /// short texts compare as two words, longer ones by length first.
    int operator==(const QelUnicodeString& other) const
    {
        const unsigned char room = _storage[cRoomAt];
        if (room != other._storage[cRoomAt])
            // Texts in place of different sizes, or a text on the heap
            // against one in place (equal only for a short text left in a
            // block).
            return room != cHeapMark && other._storage[cRoomAt] != cHeapMark ? 0 : _equalForms(other);
        if (room != cHeapMark)
        {
            // Texts in place are followed by nulls and their room: equal
            // texts are equal storage, compared in two words.
            std::uint64_t a[2], b[2];
            std::memcpy(a, _storage, sizeof a);
            std::memcpy(b, other._storage, sizeof b);
            return ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0 ? 1 : 0;
        }
        // Both on the heap: the sizes first; the null that ends every text
        // settles an empty one.
        std::uint32_t size, otherSize;
        std::memcpy(&size, _storage + sizeof(const char*), sizeof size);
        std::memcpy(&otherSize, other._storage + sizeof(const char*), sizeof otherSize);
        if (size != otherSize)
            return 0;
        const char* a;
        const char* b;
        std::memcpy(&a, _storage, sizeof a);
        std::memcpy(&b, other._storage, sizeof b);
        return a[0] == b[0] && std::memcmp(a, b, size) == 0 ? 1 : 0;
    }
    int operator!=(const QelUnicodeString& other) const;
    int operator<=(const QelUnicodeString& other) const;
    int operator<(const QelUnicodeString& other) const;
    ///@}
    /// Nonzero when both texts are equal, 0 when they differ.
    int Compare(const QelUnicodeString& other) const;

    ///@{
    /// Append to this text and answer it; it stays unchanged when memory
    /// cannot be had. text may be this text itself; null utf8 appends
    /// nothing and its invalid sequences become U+FFFD; a character that is
    /// not a Unicode scalar value (a surrogate, past U+10FFFF) is U+FFFD.
    QelUnicodeString& Append(const QelUnicodeString& text);
    QelUnicodeString& Append(const char* utf8);
    QelUnicodeString& Append(QelUnicodeChar c);
    ///@}

    /// The length in characters (code points).
    int GetLengthInChar() const;
    /// The length of the UTF-8 text in bytes.
    int GetLengthInByte() const;
    int IsNull() const;                               ///< 1 for the empty text

    /// Characters start .. start+length-1 (0-based, clipped to the text).
    QelUnicodeString SubString(int start, int length) const;
    /// Position of the first (mode 1) occurrence at or after start, or of the
    /// last (mode 2) occurrence; negative when absent.
    int SearchSubString(const QelUnicodeString& text, int start = 0, int mode = 1) const;
    /// Replaces every occurrence of old; answers the number of replacements.
    int ReplaceAll(const QelUnicodeString& old, const QelUnicodeString& replacement);
    /// Removes fill characters: mode 1 at the start, 2 at the end, 3 both.
    QelUnicodeString& Strip(int mode = 3, QelUnicodeChar fill = ' ');
    /// Upper case of the ASCII letters; other characters are kept.
    QelUnicodeString& ToUpper();
    /// Sets the length in characters: longer texts are padded with fill;
    /// keep is ignored. Resize(0, ' ', 1) empties the text.
    void Resize(int length, QelUnicodeChar fill = ' ', int keep = 1);

    /// The text as 8-bit (UTF-8) text.
    QelString ConvertToChar() const;
    /// Never null; valid until the text next changes.
    const char* CastToCharPtr() const;

    ///@{
    /// sscanf-style reading in the "C" locale. Formats: "%d", "%i", "%u", "%x",
    /// "%X", "%8X" for integers; "%le", "%lf", "%lg", "%e", "%f", "%g" for
    /// doubles. Leading white space and an optional sign are read; reading
    /// stops at the first other character. 1 when a number was read (value
    /// set), 0 otherwise (value untouched, also for an unknown format).
    int ConvertToNum(int* value, const char* format = "%d") const;
    int ConvertToNum(double* value, const char* format = "%le") const;
    ///@}
    ///@{
    /// sprintf-style writing in the "C" locale. Formats: "%d", "%i", "%u", "%x",
    /// "%X", "%8X", "%08X", "%0.8X" for integers; "%g", "%e", "%f", "%le",
    /// "%lf", "%lg", "%.17g" for doubles. Answers 0, or -1 (text emptied)
    /// for an unknown format.
    int BuildFromNum(int value, const char* format = "%d");
    int BuildFromNum(double value, const char* format = "%g");
    ///@}

    /// Copies the UTF-8 bytes and a terminating null into buffer when they fit
    /// in capacity bytes; answers the byte length of the text (without the
    /// null), or -1 when buffer is null or too small.
    int ConvertToUTF8(char* buffer, int capacity) const;
    /// Replaces the text by length bytes of UTF-8 (invalid sequences become
    /// U+FFFD); answers 0.
    int BuildFromUTF8(const char* bytes, int length);

    /// A copy of the UTF-8 bytes (the empty string when no memory is left).
    /// Reading the text without a copy: View().
    std::string UTF8() const;
    /// The held UTF-8 bytes, without a copy; valid until the text next
    /// changes. The fast access for readers and writers.
    std::string_view View() const noexcept { return std::string_view(_bytes(), _byteSize()); }

private:
    // Texts of up to cInline bytes are held in place, longer ones in a heap
    // block; the last byte tells which (cHeapMark) or the room left in place.
    static constexpr std::size_t cInline = 15;
    static constexpr std::size_t cRoomAt = 15;
    static constexpr unsigned char cHeapMark = 0xFF;
    alignas(8) unsigned char _storage[16];

    int _equalForms(const QelUnicodeString& other) const noexcept { return View() == other.View() ? 1 : 0; }
    // Both forms read without a branch: every byte of the storage is set.
    std::size_t _byteSize() const noexcept
    {
        std::uint32_t heapSize;
        std::memcpy(&heapSize, _storage + sizeof(const char*), sizeof heapSize);
        const unsigned char room = _storage[cRoomAt];
        return room == cHeapMark ? heapSize : cInline - room;
    }
    const char* _bytes() const noexcept
    {
        const char* block;
        std::memcpy(&block, _storage, sizeof block);
        return _storage[cRoomAt] == cHeapMark ? block : reinterpret_cast<const char*>(_storage);
    }
};

#endif
