#include <TarvelModel/QelString.h>

#include <cstring>
#include <new>
#include <utility>

QelString::QelString()
{
}

QelString::QelString(const char* text)
{
    try
    {
        if (text)
            _text.assign(text);
    }
    catch (...)
    {
        _text.clear();
    }
}

QelString::QelString(const char* text, int length)
{
    try
    {
        if (text && length > 0)
            _text.assign(text, static_cast<std::size_t>(length));
    }
    catch (...)
    {
        _text.clear();
    }
}

QelString::QelString(const QelString& other)
{
    try
    {
        _text = other._text;
    }
    catch (...)
    {
        _text.clear();
    }
}

QelString::QelString(QelString&& other) noexcept : _text(std::move(other._text))
{
}

QelString::~QelString()
{
}

QelString& QelString::operator=(const QelString& other)
{
    if (this != &other)
    {
        try
        {
            _text = other._text;
        }
        catch (...)
        {
            // Out of memory: the text keeps its former value.
        }
    }
    return *this;
}

QelString& QelString::operator=(QelString&& other) noexcept
{
    _text.swap(other._text);
    return *this;
}

QelString& QelString::operator=(const char* text)
{
    try
    {
        if (text)
            _text.assign(text);
        else
            _text.clear();
    }
    catch (...)
    {
    }
    return *this;
}

int QelString::operator==(const QelString& other) const
{
    return _text == other._text ? 1 : 0;
}

int QelString::operator!=(const QelString& other) const
{
    return _text != other._text ? 1 : 0;
}

int QelString::operator<(const QelString& other) const
{
    return _text < other._text ? 1 : 0;
}

QelString& QelString::Append(const QelString& text)
{
    try
    {
        _text.append(text._text);
    }
    catch (...)
    {
    }
    return *this;
}

QelString& QelString::Append(const char* text)
{
    try
    {
        if (text)
            _text.append(text);
    }
    catch (...)
    {
    }
    return *this;
}

int QelString::GetLengthInChar() const
{
    return static_cast<int>(_text.size());
}

int QelString::IsNull() const
{
    return _text.empty() ? 1 : 0;
}

const char* QelString::CastToCharPtr() const
{
    return _text.c_str();
}

void QelString::Resize(int length, QelChar fill, int /*keep*/)
{
    if (length < 0)
        length = 0;
    try
    {
        _text.resize(static_cast<std::size_t>(length), fill);
    }
    catch (...)
    {
    }
}

QelString& QelString::Strip(int mode, QelChar fill)
{
    std::size_t begin = 0;
    std::size_t end = _text.size();
    if (mode & 1)
        while (begin < end && _text[begin] == fill)
            ++begin;
    if (mode & 2)
        while (end > begin && _text[end - 1] == fill)
            --end;
    // Erasing never allocates.
    _text.erase(end);
    _text.erase(0, begin);
    return *this;
}

unsigned int QelString::ComputeHashKey() const
{
    // FNV-1a: cheap, well spread, and the same on every run and machine.
    unsigned int hash = 2166136261u;
    for (unsigned char c : _text)
    {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}
