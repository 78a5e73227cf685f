// A table large enough to add to its bucket blocks in batches: every read,
// removal and copy must see the items inserted before it, in order.

#include <TarvelModel/QelHashTableMultiple.h>

#include "HashTableMultipleWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
struct Item
{
    unsigned int key;
};

// The key is its own hash, so an item belongs in bucket key % dimension, the same sum the test
// uses to pick a Reference bucket.
unsigned int HashKey(const void* p)
{
    return static_cast<const Item*>(p)->key;
}

// Zero means equal. Two items with one key match in a search, while the Reference tells them apart
// by address.
int CompareKey(const void* a, const void* b)
{
    return static_cast<const Item*>(a)->key == static_cast<const Item*>(b)->key ? 0 : 1;
}

// The same items kept per bucket in insertion order.
struct Reference
{
    explicit Reference(int dimension) : buckets(static_cast<size_t>(dimension)) {}
    // Joins the buckets in ascending order, which is the order a walk of the table must give.
    std::vector<void*> All() const
    {
        std::vector<void*> out;
        for (const auto& bucket : buckets)
            out.insert(out.end(), bucket.begin(), bucket.end());
        return out;
    }
    std::vector<std::vector<void*>> buckets;
};
} // namespace

TEST(QelHashTableMultipleLarge, ReadsSeeEveryInsertInOrder)
{
    QelHashTableMultiple table(HashKey, CompareKey, 2003);
    // Read back from the table, since the dimension may differ from the size asked and the
    // Reference must split the items the same way.
    const int dimension = table.Dimension();
    Reference reference(dimension);
    // Sized once and never resized: the table and the Reference both hold pointers into it. With
    // 60000 items and 20000 possible keys, a key has about three items.
    std::vector<Item> items(60000);
    std::mt19937 random(7);
    for (Item& item : items)
        item.key = random() % 20000;

    size_t inserted = 0;
    for (int round = 0; round < 80000; ++round)
    {
        const unsigned int op = random() % 100;
        // About 85 rounds in 100 insert. Once all 60000 items are used, at around round 70600,
        // these rounds fall through to the removal below.
        if (op < 85 && inserted < items.size())
        {
            Item* item = &items[inserted++];
            ASSERT_EQ(1, table.Insert(item));
            reference.buckets[item->key % dimension].push_back(item);
        }
        else if (op < 93 && inserted > 0)
        {
            Item* item = &items[random() % inserted];
            auto& bucket = reference.buckets[item->key % dimension];
            // The item drawn may already be gone; Remove must then return null.
            auto found = std::find(bucket.begin(), bucket.end(), static_cast<void*>(item));
            EXPECT_EQ(found == bucket.end() ? nullptr : item, table.Remove(item));
            if (found != bucket.end())
                bucket.erase(found);
        }
        else if (op < 99)
        {
            Item probe{static_cast<unsigned int>(random() % 20000)};
            std::vector<void*> got, wanted;
            int bucket = 0, slot = 0;
            for (void* p = table.LocatePosition(&probe, bucket, slot); p; p = table.NextPosition(&probe, bucket, slot))
                got.push_back(p);
            // A bucket mixes keys, so only the probed key's items are wanted, in insertion order.
            for (void* p : reference.buckets[probe.key % dimension])
                if (static_cast<Item*>(p)->key == probe.key)
                    wanted.push_back(p);
            ASSERT_EQ(wanted, got) << "round " << round;
        }
        else
        {
            const int b = static_cast<int>(random() % static_cast<unsigned int>(dimension));
            auto& bucket = reference.buckets[b];
            // An empty bucket would make the modulo below divide by zero.
            if (bucket.empty())
                continue;
            // Slots count from 1: in a bucket of three, the remainders 0 to 2 give slots 1 to 3,
            // held at index slot - 1.
            const int slot = 1 + static_cast<int>(random() % bucket.size());
            EXPECT_EQ(bucket[slot - 1], table.Retrieve(b, slot));
            EXPECT_EQ(bucket[slot - 1], table.RemovePosition(b, slot));
            bucket.erase(bucket.begin() + slot - 1);
        }
    }
    const std::vector<void*> all = reference.All();
    EXPECT_EQ(static_cast<int>(all.size()), table.Size());
    EXPECT_EQ(all, WalkAll(table));
    const QelHashTableMultiple copy(table);
    EXPECT_EQ(all, WalkAll(copy));
    QelHashTableMultiple assigned(HashKey, CompareKey, 7);
    assigned = table;
    // Only the count is compared, because the target was built with another size and may spread
    // the keys over its buckets differently.
    EXPECT_EQ(all.size(), WalkAll(assigned).size());
    table.RemoveAll();
    EXPECT_EQ(0, table.Size());
    EXPECT_TRUE(WalkAll(table).empty());
    // A long run of inserts without a read in between (after emptying, so
    // from clean blocks) comes out in order too.
    Reference again(dimension);
    for (size_t i = 0; i < items.size(); ++i)
    {
        ASSERT_EQ(1, table.Insert(&items[i]));
        again.buckets[items[i].key % dimension].push_back(&items[i]);
    }
    EXPECT_EQ(again.All(), WalkAll(table));
}
