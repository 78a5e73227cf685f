#ifndef TARVEL_STAGED_NODES_H
#define TARVEL_STAGED_NODES_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

class TarvelNode;

// The nodes of one staging area: a set of pointers, open addressing with
// linear probing in a power-of-two table kept at most half full. Insert and
// Contains cost one probe or a few; Clear empties the table, keeping its
// room. Allocation is malloc's: a set that cannot grow keeps what it holds
// and refuses the node (Insert answers false).
class TarvelStagedNodes
{
public:
    TarvelStagedNodes() : _slots(static_cast<const TarvelNode**>(std::calloc(cFirstSize, sizeof(void*)))),
                          _mask(_slots ? cFirstSize - 1 : 0), _size(0)
    {
    }
    ~TarvelStagedNodes()
    {
        std::free(_slots);
    }
    TarvelStagedNodes(const TarvelStagedNodes&) = delete;
    TarvelStagedNodes& operator=(const TarvelStagedNodes&) = delete;

    bool Valid() const
    {
        return _slots != nullptr;
    }
    int Size() const
    {
        return _size;
    }
    bool Contains(const TarvelNode* node) const
    {
        if (!_slots || !node)
            return false;
        for (std::size_t i = _hash(node) & _mask;; i = (i + 1) & _mask)
        {
            if (_slots[i] == node)
                return true;
            if (!_slots[i])
                return false;
        }
    }
    bool Insert(const TarvelNode* node)
    {
        if (!_slots || !node)
            return false;
        if (2 * static_cast<std::size_t>(_size + 1) > _mask + 1 && !_grow())
            return false;
        _place(_slots, _mask, node);
        ++_size;
        return true;
    }
    void Clear()
    {
        if (_slots && _size)
            std::memset(static_cast<void*>(_slots), 0, (_mask + 1) * sizeof(void*));
        _size = 0;
    }

private:
    static const std::size_t cFirstSize = 1024;

    static std::size_t _hash(const TarvelNode* node)
    {
        // Nodes are at least 16-byte aligned: the low bits say nothing.
        const std::uint64_t bits = reinterpret_cast<std::uintptr_t>(node) >> 4;
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 20);
    }
    static void _place(const TarvelNode** slots, std::size_t mask, const TarvelNode* node)
    {
        std::size_t i = _hash(node) & mask;
        while (slots[i] && slots[i] != node)
            i = (i + 1) & mask;
        slots[i] = node;
    }
    bool _grow()
    {
        const std::size_t size = 2 * (_mask + 1);
        const TarvelNode** slots = static_cast<const TarvelNode**>(std::calloc(size, sizeof(void*)));
        if (!slots)
            return false;
        for (std::size_t i = 0; i <= _mask; ++i)
            if (_slots[i])
                _place(slots, size - 1, _slots[i]);
        std::free(_slots);
        _slots = slots;
        _mask = size - 1;
        return true;
    }

    const TarvelNode** _slots;
    std::size_t _mask;
    int _size;
};

#endif
