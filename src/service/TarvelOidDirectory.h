#ifndef TARVEL_OID_DIRECTORY_H
#define TARVEL_OID_DIRECTORY_H

#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelString.h>

#include <atomic>
#include <mutex>
#include <vector>

class TarvelNode;

// A recorder's directory of objects by OID while several threads record:
// what SearchByOid finds without the recorder's lock. It holds a copy of
// each OID with the node and its type code, in shards by the OID's hash,
// each behind a mutex of its own, so that threads searching and entering
// objects at the same time seldom wait for each other.
//
// It answers only while it is exact: while it holds what the OID index of
// the current object set holds, and the objects staged for it, no more and
// no less. The recorder enters every object it makes; whatever else may
// change the index (a caller holding the recorder's lock, another current
// execution, a load) makes it inexact first, and the recorder searches the
// model itself until it fills the directory again from the index.
//
// A search checks exactness inside its shard: Invalidate, which passes
// through every shard after clearing the flag, returns only when no search
// that saw the directory exact is still reading it.
class TarvelOidDirectory
{
public:
    TarvelOidDirectory() = default;
    TarvelOidDirectory(const TarvelOidDirectory&) = delete;
    TarvelOidDirectory& operator=(const TarvelOidDirectory&) = delete;

    // Enters node (of type code type) under oid. False without memory: the
    // directory is then inexact.
    bool Insert(const QelString& oid, int type, TarvelNode* node);
    // Appends to found the nodes of type under oid, in the order they were
    // entered, and answers how many; -1 (found unchanged) when the directory
    // is not exact.
    int Find(int type, const QelString& oid, QelListPtrTarvelNode& found);
    bool Exact() const
    {
        return _exact.load(std::memory_order_acquire);
    }
    // Makes the directory inexact; on return no search is still reading it.
    void Invalidate();
    // Empties it (inexact). Nothing may enter or search meanwhile: the
    // recorder holds every staging area.
    void Clear();
    // Declares what it holds exact (same conditions as Clear).
    void SetExact()
    {
        _exact.store(true, std::memory_order_release);
    }

private:
    struct Entry
    {
        QelString Oid;
        unsigned long Hash;
        int Type;
        TarvelNode* Node;
    };
    // Open addressing over the entries: a slot holds an entry's index + 1,
    // 0 when free; the table is kept at most half full.
    struct alignas(64) Shard
    {
        std::mutex Mutex;
        std::vector<Entry> Entries;
        std::vector<unsigned int> Slots;
    };
    static const int cShards = 64;

    static unsigned long _hash(const QelString& oid);
    static bool _grow(Shard& shard);

    Shard _shards[cShards];
    std::atomic<bool> _exact{false};
};

#endif
