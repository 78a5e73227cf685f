/*
 * Looks up nodes by OID in hash tables split over shards. One hash picks both the shard and the
 * first slot to probe, and slots point into a vector of entries that only grows until Clear.
 * Insert and Find each lock a single shard, while the exact flag is common to all: a failed
 * Insert, Invalidate or Clear lowers it, and Find then answers -1. A refill therefore runs Clear,
 * the Inserts, then SetExact.
 */
#include "TarvelOidDirectory.h"

#include <TarvelModel/TarvelNode.h>

#include <functional>
#include <string_view>

unsigned long TarvelOidDirectory::_hash(const QelString& oid)
{
    return static_cast<unsigned long>(std::hash<std::string_view>()(oid.View()));
}

bool TarvelOidDirectory::_grow(Shard& shard)
{
    try
    {
        const std::size_t size = shard.Slots.empty() ? 256 : 2 * shard.Slots.size();
        // Built aside and swapped in last, so a failed allocation leaves the old table intact.
        std::vector<unsigned int> slots(size, 0);
        const std::size_t mask = size - 1;
        // Going in entry order keeps entries of one OID in sequence for Find.
        for (std::size_t e = 0; e < shard.Entries.size(); ++e)
        {
            // The low six bits are equal throughout a shard, so they are dropped: hash 1000 lies
            // in shard 40 and starts at slot 15.
            std::size_t at = (shard.Entries[e].Hash >> 6) & mask;
            while (slots[at])
                at = (at + 1) & mask;
            slots[at] = static_cast<unsigned int>(e + 1);
        }
        shard.Slots.swap(slots);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool TarvelOidDirectory::Insert(const QelString& oid, int type, TarvelNode* node)
{
    const unsigned long hash = _hash(oid);
    Shard& shard = _shards[hash % cShards];
    std::lock_guard<std::mutex> hold(shard.Mutex);
    bool entered = false;
    // With 256 slots the 128th entry still fits; the 129th (258 > 256) doubles the table first.
    if (2 * (shard.Entries.size() + 1) <= shard.Slots.size() || _grow(shard))
    {
        try
        {
            // This may throw, so it precedes the slot write: no slot names a missing entry.
            shard.Entries.push_back({oid, hash, type, node});
            const std::size_t mask = shard.Slots.size() - 1;
            std::size_t at = (hash >> 6) & mask;
            while (shard.Slots[at])
                at = (at + 1) & mask;
            shard.Slots[at] = static_cast<unsigned int>(shard.Entries.size());
            entered = true;
        }
        catch (...)
        {
        }
    }
    // A directory that misses an object may not answer: the searches go to
    // the model until it is filled again.
    if (!entered)
        _exact.store(false, std::memory_order_release);
    return entered;
}

int TarvelOidDirectory::Find(int type, const QelString& oid, QelListPtrTarvelNode& found)
{
    const unsigned long hash = _hash(oid);
    Shard& shard = _shards[hash % cShards];
    std::lock_guard<std::mutex> hold(shard.Mutex);
    if (!_exact.load(std::memory_order_acquire))
        return -1;
    int count = 0;
    if (shard.Slots.empty())
        return 0;
    const std::size_t mask = shard.Slots.size() - 1;
    // Entries of one OID lie in the probe sequence in the order they were
    // entered; the answer keeps that order.
    for (std::size_t at = (hash >> 6) & mask; shard.Slots[at]; at = (at + 1) & mask)
    {
        const Entry& entry = shard.Entries[shard.Slots[at] - 1];
        // Every bit of type must be set in the entry's: 2 matches 6, 8 does not.
        if (entry.Hash != hash || !(entry.Oid == oid) || (entry.Type & type) != type)
            continue;
        if (!found.Append(entry.Node))
        {
            // No memory for the answer: the model is searched instead.
            found.RemoveAll();
            return -1;
        }
        ++count;
    }
    return count;
}

void TarvelOidDirectory::Invalidate()
{
    _exact.store(false, std::memory_order_release);
    for (Shard& shard : _shards)
    {
        std::lock_guard<std::mutex> pass(shard.Mutex);
    }
}

void TarvelOidDirectory::Clear()
{
    _exact.store(false, std::memory_order_release);
    for (Shard& shard : _shards)
    {
        std::lock_guard<std::mutex> hold(shard.Mutex);
        shard.Entries.clear();
        // With no slots left, the next Insert allocates 256 again.
        shard.Slots.clear();
    }
}
