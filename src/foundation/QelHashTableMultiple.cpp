#include <TarvelModel/QelHashTableMultiple.h>
#include <TarvelModel/QelMemory.h>
#include <TarvelModel/QelRawCollPV.h>

#include <cstdio>
#include <cstring>
#include <new>

// Bucket entry: null, the item itself (mark 0) or a QelRawCollPV of two or
// more items (mark 1).

void QelHashTableMultiple::_allocate(int dimension)
{
    _buckets = nullptr;
    _marks = nullptr;
    _dimension = 0;
    _size = 0;
    _unused = 0;
    while (dimension > 0)
    {
        std::size_t bytes = static_cast<std::size_t>(dimension) * (sizeof(void*) + 1);
        void* block = QelMemAlloc(bytes);
        if (block)
        {
            std::memset(block, 0, bytes);
            _buckets = static_cast<void**>(block);
            _marks = reinterpret_cast<unsigned char*>(_buckets + dimension);
            _dimension = dimension;
            _unused = dimension;
            return;
        }
        if (dimension <= 2)
            return;
        dimension = QelHashCodeCollec::UpToNiceModulo(dimension / 2);
    }
}

QelHashTableMultiple::QelHashTableMultiple(HashFunction hash, CompareFunction compare, int size)
    : _hash(hash), _compare(compare), _buckets(nullptr), _marks(nullptr), _dimension(0), _size(0), _unused(0)
{
    if (size <= 5)
        size = 29;
    _allocate(QelHashCodeCollec::UpToNiceModulo(size));
}

QelHashTableMultiple::QelHashTableMultiple(const QelHashTableMultiple& other)
    : QelHashCodeCollec(), _hash(other._hash), _compare(other._compare), _buckets(nullptr), _marks(nullptr),
      _dimension(0), _size(0), _unused(0)
{
    if (other._dimension <= 0)
        return;
    std::size_t bytes = static_cast<std::size_t>(other._dimension) * (sizeof(void*) + 1);
    void* block = QelMemAlloc(bytes);
    if (!block)
        return;
    std::memset(block, 0, bytes);
    _buckets = static_cast<void**>(block);
    _marks = reinterpret_cast<unsigned char*>(_buckets + other._dimension);
    _dimension = other._dimension;
    _unused = _dimension;
    for (int b = 0; b < _dimension; ++b)
    {
        void* entry = other._buckets[b];
        if (!entry)
            continue;
        if (other._marks[b])
        {
            QelRawCollPV* list = new (std::nothrow) QelRawCollPV(*static_cast<QelRawCollPV*>(entry));
            int n = list ? list->Size() : 0;
            if (!list || n != static_cast<QelRawCollPV*>(entry)->Size())
            {
                // No memory for this bucket: the copy keeps what it has so
                // far and stays consistent.
                delete list;
                continue;
            }
            _buckets[b] = list;
            _marks[b] = 1;
            _size += n;
        }
        else
        {
            _buckets[b] = entry;
            ++_size;
        }
        --_unused;
    }
}

QelHashTableMultiple& QelHashTableMultiple::operator=(const QelHashTableMultiple& other)
{
    if (this == &other)
        return *this;
    RemoveAll();
    for (int b = other._dimension - 1; b >= 0; --b)
    {
        void* entry = other._buckets[b];
        if (!entry)
            continue;
        if (other._marks[b])
        {
            const QelRawCollPV* list = static_cast<const QelRawCollPV*>(entry);
            for (int i = 1; i <= list->Size(); ++i)
                Insert((*list)[i]);
        }
        else
            Insert(entry);
    }
    return *this;
}

QelHashTableMultiple::~QelHashTableMultiple()
{
    RemoveAll();
    QelMemFree(_buckets);
}

int QelHashTableMultiple::Insert(void* item)
{
    if (!item || _dimension <= 0)
        return 0;
    int b = static_cast<int>(_hash(item) % static_cast<unsigned int>(_dimension));
    void* entry = _buckets[b];
    if (!entry)
    {
        _buckets[b] = item;
        _marks[b] = 0;
        --_unused;
        ++_size;
        return 1;
    }
    if (!_marks[b])
    {
        QelRawCollPV* list = new (std::nothrow) QelRawCollPV(2);
        if (!list)
            return 0;
        if (!list->Append(entry) || !list->Append(item))
        {
            delete list;
            return 0;
        }
        _buckets[b] = list;
        _marks[b] = 1;
        ++_size;
        return 1;
    }
    if (!static_cast<QelRawCollPV*>(entry)->Append(item))
        return 0;
    ++_size;
    return 1;
}

void* QelHashTableMultiple::LocatePosition(void* item, int& bucket, int& slot) const
{
    if (!item)
    {
        bucket = 0;
        slot = 0;
        return NextItem(bucket, slot);
    }
    if (_dimension <= 0)
        return nullptr;
    bucket = static_cast<int>(_hash(item) % static_cast<unsigned int>(_dimension));
    void* entry = _buckets[bucket];
    if (!entry)
    {
        ++bucket;
        return nullptr;
    }
    if (!_marks[bucket])
    {
        slot = 1;
        if (_compare(item, entry) == 0)
            return entry;
        slot = 2;
        ++bucket;
        return nullptr;
    }
    const QelRawCollPV* list = static_cast<const QelRawCollPV*>(entry);
    const int n = list->Size();
    for (slot = 1; slot <= n; ++slot)
    {
        void* candidate = (*list)[slot];
        if (_compare(item, candidate) == 0)
            return candidate;
    }
    slot = n + 1;
    ++bucket;
    return nullptr;
}

void* QelHashTableMultiple::NextPosition(void* item, int& bucket, int& slot) const
{
    if (!item || bucket < 0 || bucket >= _dimension)
        return nullptr;
    void* entry = _buckets[bucket];
    if (!entry)
        return nullptr;
    if (!_marks[bucket])
    {
        slot = 2;
        return nullptr;
    }
    const QelRawCollPV* list = static_cast<const QelRawCollPV*>(entry);
    const int n = list->Size();
    if (slot < 0)
        slot = 0;
    for (int s = slot + 1; s <= n; ++s)
    {
        void* candidate = (*list)[s];
        if (_compare(item, candidate) == 0)
        {
            slot = s;
            return candidate;
        }
    }
    return nullptr;
}

void* QelHashTableMultiple::NextItem(int& bucket, int& slot) const
{
    if (bucket < 0)
    {
        bucket = 0;
        slot = 0;
    }
    if (bucket >= _dimension)
        return nullptr;
    void* entry = _buckets[bucket];
    if (entry)
    {
        if (_marks[bucket])
        {
            const QelRawCollPV* list = static_cast<const QelRawCollPV*>(entry);
            if (slot < 0)
                slot = 0;
            if (slot < list->Size())
            {
                ++slot;
                return (*list)[slot];
            }
        }
        else if (slot == 0)
        {
            slot = 1;
            return entry;
        }
    }
    ++bucket;
    slot = 0;
    while (bucket < _dimension && !_buckets[bucket])
        ++bucket;
    if (bucket >= _dimension)
        return nullptr;
    slot = 1;
    entry = _buckets[bucket];
    if (_marks[bucket])
        return (*static_cast<const QelRawCollPV*>(entry))[1];
    return entry;
}

void* QelHashTableMultiple::Retrieve(int bucket, int slot) const
{
    if (bucket < 0 || bucket >= _dimension)
        return nullptr;
    void* entry = _buckets[bucket];
    if (!entry)
        return nullptr;
    if (_marks[bucket])
    {
        const QelRawCollPV* list = static_cast<const QelRawCollPV*>(entry);
        if (slot < 1 || slot > list->Size())
            return nullptr;
        return (*list)[slot];
    }
    return slot == 1 ? entry : nullptr;
}

void* QelHashTableMultiple::Remove(void* item)
{
    if (!item)
        return nullptr;
    int bucket = 0, slot = 0;
    void* found = LocatePosition(item, bucket, slot);
    while (found && found != item)
        found = NextPosition(item, bucket, slot);
    if (!found)
        return nullptr;
    RemovePosition(bucket, slot);
    return item;
}

void* QelHashTableMultiple::RemovePosition(int bucket, int slot)
{
    if (bucket < 0 || bucket >= _dimension)
        return nullptr;
    void* entry = _buckets[bucket];
    if (!entry)
        return nullptr;
    if (!_marks[bucket])
    {
        if (slot != 1)
            return nullptr;
        _buckets[bucket] = nullptr;
        ++_unused;
        --_size;
        return entry;
    }
    QelRawCollPV* list = static_cast<QelRawCollPV*>(entry);
    if (slot < 1 || slot > list->Size())
        return nullptr;
    void* removed = (*list)[slot];
    list->RemovePosition(slot);
    if (list->Size() == 1)
    {
        _buckets[bucket] = (*list)[1];
        _marks[bucket] = 0;
        delete list;
    }
    --_size;
    return removed;
}

void QelHashTableMultiple::RemoveAll()
{
    for (int b = _dimension - 1; b >= 0; --b)
    {
        if (_marks[b])
            delete static_cast<QelRawCollPV*>(_buckets[b]);
        _buckets[b] = nullptr;
        _marks[b] = 0;
    }
    _size = 0;
    _unused = _dimension;
}

int QelHashTableMultiple::Size() const
{
    return _size;
}

int QelHashTableMultiple::Dimension() const
{
    return _dimension;
}

int QelHashTableMultiple::Unused() const
{
    return _unused;
}

int QelHashTableMultiple::Collisions() const
{
    return _size - (_dimension - _unused);
}

void QelHashTableMultiple::PrintStats() const
{
    // A table without buckets has nothing unused: 0 %, not a division by zero.
    double unusedShare = _dimension ? 100.0 * _unused / _dimension : 0.0;
    std::printf("( dimensionned to %d  buckets with %d unused ==> %f %%\n", _dimension, _unused, unusedShare);
    std::printf("( containing %d items with %d in collision", _size, Collisions());
    if (_size != 0)
        std::printf(" ==> %f%%)\n", 100.0 * Collisions() / _size);
    else
        std::printf(")\n");
    std::fflush(stdout);
}
