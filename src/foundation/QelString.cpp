/*
 * Keeps a text as bytes with a stored size, in 24 bytes of storage that hold up to 23 bytes in
 * place and otherwise refer to a heap block. Constructors set the storage up first, and the other
 * methods then read, grow or cut it through the Text helper, which finds the bytes in either form.
 * Lengths and positions count bytes, not characters, and yes-or-no answers are the ints 1 and 0.
 */
#include <TarvelModel/QelString.h>

#include "QelSmallText.h"

#include <cstring>

namespace
{
using Text = QelSmallText<24>;
} // namespace

QelString::QelString()
{
    Text::InitEmpty(_storage);
}

QelString::QelString(const char* text)
{
    Text::InitEmpty(_storage);
    if (text)
        Text::Assign(_storage, text, std::strlen(text));
}

QelString::QelString(const char* text, int length)
{
    Text::InitEmpty(_storage);
    // The sign is tested before the cast: a length of -1 would otherwise become a huge unsigned
    // size.
    if (text && length > 0)
        Text::Assign(_storage, text, static_cast<std::size_t>(length));
}

QelString::QelString(const QelString& other)
{
    Text::CopyFrom(_storage, other._storage);
}

QelString::QelString(QelString&& other) noexcept
{
    Text::MoveFrom(_storage, other._storage);
}

QelString::~QelString()
{
    // Only the heap form owns memory. It is given back with std::free, so the block has to come
    // from the malloc family.
    if (Text::IsHeap(_storage))
        std::free(Text::Block(_storage));
}

QelString& QelString::operator=(const QelString& other)
{
    // Out of memory: the text keeps its former value.
    if (this != &other)
        Text::AssignFrom(_storage, other._storage);
    return *this;
}

QelString& QelString::operator=(QelString&& other) noexcept
{
    if (this != &other)
    {
        // MoveFrom also fills fresh storage in the move constructor, so the old block is released
        // here first. Without the self test above, this would release the very text about to be
        // taken.
        Text::Release(_storage);
        Text::MoveFrom(_storage, other._storage);
    }
    return *this;
}

QelString& QelString::operator=(const char* text)
{
    // Null empties the text here, whereas Append leaves the text alone on null.
    if (text)
        Text::Assign(_storage, text, std::strlen(text));
    else
        Text::SetSize(_storage, 0);
    return *this;
}

int QelString::operator==(const QelString& other) const
{
    // Texts in place are followed by nulls and their room: equal texts are
    // equal storage.
    if (!Text::IsHeap(_storage) && !Text::IsHeap(other._storage))
        return std::memcmp(_storage, other._storage, sizeof _storage) == 0 ? 1 : 0;
    return View() == other.View() ? 1 : 0;
}

int QelString::operator!=(const QelString& other) const
{
    return *this == other ? 0 : 1;
}

int QelString::operator<(const QelString& other) const
{
    return View() < other.View() ? 1 : 0;
}

QelString& QelString::Append(const QelString& text)
{
    // Safe when text is this text: the bytes are found again after growth.
    Text::Append(_storage, Text::Data(text._storage), Text::Size(text._storage));
    return *this;
}

QelString& QelString::Append(const char* text)
{
    if (text)
        Text::Append(_storage, text, std::strlen(text));
    return *this;
}

int QelString::GetLengthInChar() const
{
    return static_cast<int>(Text::Size(_storage));
}

int QelString::IsNull() const
{
    return Text::Size(_storage) == 0 ? 1 : 0;
}

const char* QelString::CastToCharPtr() const
{
    return Text::Data(_storage);
}

// Lengthens with fill or cuts at the end; a negative length counts as 0. "ab" resized to 4 with
// '*' has size 2 and n 4, so two bytes are set at offset 2, giving "ab**".
void QelString::Resize(int length, QelChar fill, int /*keep*/)
{
    if (length < 0)
        length = 0;
    const std::size_t size = Text::Size(_storage);
    const std::size_t n = static_cast<std::size_t>(length);
    if (n <= size)
    {
        Text::SetSize(_storage, n);
        return;
    }
    // On no memory the text stays as it was.
    if (!Text::Reserve(_storage, n, false))
        return;
    // Data is asked for only after Reserve, since growth may move the bytes to another block.
    std::memset(Text::Data(_storage) + size, fill, n - size);
    Text::SetSize(_storage, n);
}

// Bit 1 of mode strips the front and bit 2 the back, so 3 does both. "--a-" with '-' and mode 3
// gives begin 2 and end 3, which keeps "a". A text made only of fill ends with begin equal to end
// and becomes empty.
QelString& QelString::Strip(int mode, QelChar fill)
{
    const char* text = Text::Data(_storage);
    std::size_t begin = 0;
    std::size_t end = Text::Size(_storage);
    if (mode & 1)
        while (begin < end && text[begin] == fill)
            ++begin;
    if (mode & 2)
        while (end > begin && text[end - 1] == fill)
            --end;
    Text::Keep(_storage, begin, end);
    return *this;
}

unsigned int QelString::ComputeHashKey() const
{
    // FNV-1a: cheap, well spread, and the same on every run and machine.
    unsigned int hash = 2166136261u;
    // Read as unsigned: a signed byte above 0x7F would be sign-extended and alter the upper bits
    // of the hash.
    const unsigned char* text = reinterpret_cast<const unsigned char*>(Text::Data(_storage));
    const std::size_t n = Text::Size(_storage);
    for (std::size_t i = 0; i < n; ++i)
    {
        hash ^= text[i];
        hash *= 16777619u;
    }
    return hash;
}

// The inline accessor of the header reads the same layout as the storage.
static_assert(sizeof(QelString) == 24, "a text takes 24 bytes");
static_assert(alignof(QelString) == 8, "the heap form holds an aligned pointer");
static_assert(Text::cInline == 23 && Text::cHeapMark == 0xFF && Text::cSizeAt == sizeof(char*),
              "the header's View() reads this layout");
