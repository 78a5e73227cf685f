#include <TarvelModel/QelHashTable.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Item
{
    int key;
    int id;
};

unsigned int HashKey(const void* p)
{
    return static_cast<unsigned int>(static_cast<const Item*>(p)->key) * 2654435761u;
}

unsigned int HashNothing(const void*)
{
    return 0; // every item in one chain
}

int CompareKey(const void* a, const void* b)
{
    return static_cast<const Item*>(a)->key == static_cast<const Item*>(b)->key ? 0 : 1;
}

std::vector<Item> MakeItems(int n)
{
    std::vector<Item> items(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        items[static_cast<std::size_t>(i)] = Item{i, i};
    return items;
}

// The ids met by a full walk from (1, 0).
std::vector<int> Walk(const QelHashTable& table)
{
    std::vector<int> ids;
    int bucket = 1, slot = 0;
    while (void* p = table.Next(bucket, slot))
        ids.push_back(static_cast<Item*>(p)->id);
    return ids;
}
} // namespace

TEST(QelHashTable, InsertLocateRemove)
{
    QelHashTable table(7, HashKey, CompareKey);
    Item a{1, 10}, b{2, 20}, a2{1, 11};
    EXPECT_EQ(table.Insert(nullptr), 0);
    EXPECT_EQ(table.Insert(&a), 1);
    EXPECT_EQ(table.Insert(&b), 1);
    EXPECT_EQ(table.Insert(&a2), 1); // equal key: held as well
    EXPECT_EQ(table.Size(), 3);

    Item probe{1, -1};
    EXPECT_EQ(table.Locate(&probe), &a); // the first one inserted
    EXPECT_EQ(table.Locate(nullptr), nullptr);
    Item absent{3, -1};
    EXPECT_EQ(table.Locate(&absent), nullptr);
    EXPECT_EQ(table.Remove(&absent), nullptr);

    EXPECT_EQ(table.Remove(&probe), &a);
    EXPECT_EQ(table.Locate(&probe), &a2);
    EXPECT_EQ(table.Remove(&probe), &a2);
    EXPECT_EQ(table.Locate(&probe), nullptr);
    EXPECT_EQ(table.Size(), 1);
    EXPECT_EQ(table.Remove(nullptr), nullptr);

    table.RemoveAll();
    EXPECT_EQ(table.Size(), 0);
    EXPECT_EQ(Walk(table), std::vector<int>{});
    EXPECT_EQ(table.Insert(&b), 1);
    EXPECT_EQ(Walk(table), std::vector<int>{20});
}

// The walk is in insertion order whatever the hashes, the starting size and
// the growth on the way.
TEST(QelHashTable, WalkFollowsInsertionOrder)
{
    const struct
    {
        const char* name;
        int buckets;
        QelHashCodeCollec::HashFunction hash;
        int count;
    } cases[] = {
        {"grows from a tiny table", 1, HashKey, 5000},
        {"large start", 100003, HashKey, 1000},
        {"one chain", 17, HashNothing, 300},
        {"negative size", -5, HashKey, 50},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Item> items = MakeItems(c.count);
        QelHashTable table(c.buckets, c.hash, CompareKey);
        // Inserting in a scrambled key order shows the walk does not follow keys.
        std::vector<int> expected;
        for (int i = 0; i < c.count; ++i)
        {
            int k = (i * 7919) % c.count;
            ASSERT_EQ(table.Insert(&items[static_cast<std::size_t>(k)]), 1);
            expected.push_back(k);
        }
        EXPECT_EQ(table.Size(), c.count);
        EXPECT_EQ(Walk(table), expected);
        for (int k = 0; k < c.count; k += 97)
            EXPECT_EQ(table.Locate(&items[static_cast<std::size_t>(k)]), &items[static_cast<std::size_t>(k)]);
    }
}

// Removing each item right after it was returned must not disturb the walk,
// by position or by item, also once removals have compacted the table.
TEST(QelHashTable, RemovingEachItemDuringTheWalk)
{
    for (int byPosition = 0; byPosition < 2; ++byPosition)
    {
        SCOPED_TRACE(byPosition ? "RemovePosition" : "Remove");
        const int n = 3000;
        std::vector<Item> items = MakeItems(n);
        QelHashTable table(11, HashKey, CompareKey);
        for (Item& it : items)
            table.Insert(&it);
        // Holes before the walk: every third item removed.
        std::vector<int> expected;
        for (int i = 0; i < n; ++i)
            if (i % 3 == 0)
                ASSERT_EQ(table.Remove(&items[static_cast<std::size_t>(i)]), &items[static_cast<std::size_t>(i)]);
            else
                expected.push_back(i);

        std::vector<int> seen;
        int bucket = 1, slot = 0;
        while (void* p = table.Next(bucket, slot))
        {
            seen.push_back(static_cast<Item*>(p)->id);
            void* removed = byPosition ? table.RemovePosition(bucket, slot) : table.Remove(p);
            ASSERT_EQ(removed, p);
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(table.Size(), 0);
    }
}

TEST(QelHashTable, PositionsAndInsertionDuringTheWalk)
{
    std::vector<Item> items = MakeItems(10);
    QelHashTable table(3, HashKey, CompareKey);
    for (int i = 0; i < 5; ++i)
        table.Insert(&items[static_cast<std::size_t>(i)]);

    // LocatePosition sets a cursor from which Next goes on in insertion order.
    int bucket = 0, slot = 0;
    EXPECT_EQ(table.LocatePosition(&items[2], bucket, slot), &items[2]);
    EXPECT_EQ(table.Next(bucket, slot), &items[3]);
    int b2 = 99, s2 = 99;
    Item absent{42, 42};
    EXPECT_EQ(table.LocatePosition(&absent, b2, s2), nullptr);
    EXPECT_EQ(b2, 99); // untouched when absent
    EXPECT_EQ(s2, 99);

    // The cursor of items[3] removes it, then is stale.
    EXPECT_EQ(table.RemovePosition(bucket, slot), &items[3]);
    EXPECT_EQ(table.RemovePosition(bucket, slot), nullptr);
    EXPECT_EQ(table.RemovePosition(1, 0), nullptr);   // before the first item
    EXPECT_EQ(table.RemovePosition(-4, 2), nullptr);
    EXPECT_EQ(table.RemovePosition(77, 77), nullptr); // never given out

    // A negative bucket starts again.
    bucket = -1;
    slot = 12;
    EXPECT_EQ(table.Next(bucket, slot), &items[0]);

    // Items inserted during a walk come last, and the walk reaches them.
    std::vector<int> seen;
    bucket = 1;
    slot = 0;
    int added = 5;
    while (void* p = table.Next(bucket, slot))
    {
        seen.push_back(static_cast<Item*>(p)->id);
        if (added < 8)
            table.Insert(&items[static_cast<std::size_t>(added++)]);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 4, 5, 6, 7}));
}

// Many rounds of filling and emptying (compaction, array reuse) keep the
// table consistent.
TEST(QelHashTable, ChurnKeepsOrderAndContents)
{
    const int n = 2000;
    std::vector<Item> items = MakeItems(n);
    QelHashTable table(29, HashKey, CompareKey);
    std::vector<int> expected;
    for (int round = 0; round < 5; ++round)
    {
        for (int i = 0; i < n; ++i)
            if (i % 5 == round)
                table.Insert(&items[static_cast<std::size_t>(i)]);
        for (int i = 0; i < n; ++i)
            if (i % 5 == round && i % 2 == 0)
                table.Remove(&items[static_cast<std::size_t>(i)]);
    }
    for (int round = 0; round < 5; ++round)
        for (int i = 0; i < n; ++i)
            if (i % 5 == round && i % 2 == 1)
                expected.push_back(i);
    EXPECT_EQ(table.Size(), static_cast<int>(expected.size()));
    EXPECT_EQ(Walk(table), expected);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(table.Locate(&items[static_cast<std::size_t>(i)]) != nullptr, i % 2 == 1) << i;
}

TEST(QelHashTable, NiceModulo)
{
    const struct
    {
        int asked;
        int expected;
    } cases[] = {{-3, 2}, {0, 2}, {2, 2}, {3, 3}, {4, 5}, {29, 29}, {30, 31}, {2003, 2003}, {2004, 2011},
                 {1000000, 1000003}, {2147483646, 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(QelHashCodeCollec::UpToNiceModulo(c.asked), c.expected) << c.asked;
}
