#include <TarvelModel/QelHashTableMultiple.h>

#include "HashTableMultipleWalk.h"

#include "QelMemoryInternal.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
struct Item
{
    unsigned int key;
    int id;
};

// The key is its own hash, so a test picks the bucket (key % dimension).
unsigned int HashKey(const void* p)
{
    return static_cast<const Item*>(p)->key;
}

int CompareKey(const void* a, const void* b)
{
    return static_cast<const Item*>(a)->key == static_cast<const Item*>(b)->key ? 0 : 1;
}

std::string Stats(const QelHashTableMultiple& table)
{
    testing::internal::CaptureStdout();
    table.PrintStats();
    return testing::internal::GetCapturedStdout();
}

struct MemoryFailures
{
    explicit MemoryFailures(int count)
    {
        QelMemFailNext(count);
    }
    ~MemoryFailures()
    {
        QelMemFailNext(0);
    }
};
} // namespace

TEST(QelHashTableMultiple, DimensionFromTheSizeAsked)
{
    const struct
    {
        int size;
        int dimension;
    } cases[] = {{-1, 29}, {0, 29}, {1, 29}, {5, 29}, {6, 7}, {30, 31}, {2003, 2003}};
    for (const auto& c : cases)
    {
        QelHashTableMultiple table(HashKey, CompareKey, c.size);
        EXPECT_EQ(table.Dimension(), c.dimension) << c.size;
        EXPECT_EQ(table.Unused(), c.dimension);
        EXPECT_EQ(table.Size(), 0);
        EXPECT_EQ(table.Collisions(), 0);
    }
}

TEST(QelHashTableMultiple, HalvesTheDimensionWhenMemoryIsShort)
{
    {
        MemoryFailures fail(1);
        QelHashTableMultiple table(HashKey, CompareKey, 2003);
        EXPECT_EQ(table.Dimension(), QelHashCodeCollec::UpToNiceModulo(1001));
    }
    {
        MemoryFailures fail(1000);
        QelHashTableMultiple table(HashKey, CompareKey, 2003);
        EXPECT_EQ(table.Dimension(), 0);
        EXPECT_EQ(table.Unused(), 0);
        Item a{1, 1};
        EXPECT_EQ(table.Insert(&a), 0);
        EXPECT_EQ(table.Size(), 0);
        int bucket = 0, slot = 0;
        EXPECT_EQ(table.LocatePosition(&a, bucket, slot), nullptr);
        EXPECT_EQ(table.NextItem(bucket, slot), nullptr);
        EXPECT_EQ(table.Retrieve(0, 1), nullptr);
        EXPECT_EQ(table.Remove(&a), nullptr);
        EXPECT_EQ(table.RemovePosition(0, 1), nullptr);
        // No buckets: no division by zero in the statistics.
        EXPECT_EQ(Stats(table), "( dimensionned to 0  buckets with 0 unused ==> 0.000000 %\n"
                                "( containing 0 items with 0 in collision)\n");
        QelMemFailNext(0);
        QelHashTableMultiple copy(table);
        EXPECT_EQ(copy.Dimension(), 0);
    }
    {
        QelHashTableMultiple source(HashKey, CompareKey, 7);
        Item a{1, 1};
        source.Insert(&a);
        MemoryFailures fail(1);
        QelHashTableMultiple copy(source); // no block for the copy
        EXPECT_EQ(copy.Dimension(), 0);
        EXPECT_EQ(copy.Size(), 0);
        EXPECT_EQ(copy.Insert(&a), 0);
    }
}

TEST(QelHashTableMultiple, SameItemTwice)
{
    QelHashTableMultiple table(HashKey, CompareKey, 7);
    Item a{3, 1};
    EXPECT_EQ(table.Insert(nullptr), 0);
    EXPECT_EQ(table.Insert(&a), 1);
    EXPECT_EQ(table.Insert(&a), 1);
    EXPECT_EQ(table.Size(), 2);
    EXPECT_EQ(table.Collisions(), 1);
    EXPECT_EQ(table.Unused(), 6);
    EXPECT_EQ(table.Remove(&a), &a);
    EXPECT_EQ(table.Size(), 1);
    EXPECT_EQ(table.Collisions(), 0);
    EXPECT_EQ(table.Remove(&a), &a);
    EXPECT_EQ(table.Size(), 0);
    EXPECT_EQ(table.Remove(&a), nullptr);
    EXPECT_EQ(table.Unused(), 7);
}

TEST(QelHashTableMultiple, EqualKeysInOneBucket)
{
    QelHashTableMultiple table(HashKey, CompareKey, 7);
    Item first{3, 1}, second{3, 2}, other{10, 3}; // 10 % 7 == 3: same bucket, other key
    table.Insert(&first);
    table.Insert(&other);
    table.Insert(&second);
    EXPECT_EQ(table.Unused(), 6);
    EXPECT_EQ(table.Collisions(), 2);

    int bucket = -1, slot = -1;
    Item probe{3, 0};
    EXPECT_EQ(table.LocatePosition(&probe, bucket, slot), &first);
    EXPECT_EQ(bucket, 3);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(table.NextPosition(&probe, bucket, slot), &second);
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(table.NextPosition(&probe, bucket, slot), nullptr);
    EXPECT_EQ(table.Retrieve(3, 2), &other);

    // Removal by identity: the other item of the same key stays.
    EXPECT_EQ(table.Remove(&second), &second);
    EXPECT_EQ(table.Remove(&other), &other);
    EXPECT_EQ(table.Retrieve(3, 1), &first); // back in the bucket entry
    EXPECT_EQ(table.Retrieve(3, 2), nullptr);
    EXPECT_EQ(table.Unused(), 6);
    EXPECT_EQ(table.Size(), 1);
    bucket = slot = 0;
    EXPECT_EQ(table.LocatePosition(&probe, bucket, slot), &first);
    EXPECT_EQ(table.NextPosition(&probe, bucket, slot), nullptr);
    EXPECT_EQ(slot, 2);

    // An item with the key but not held is not removed.
    Item stranger{3, 9};
    EXPECT_EQ(table.Remove(&stranger), nullptr);
    EXPECT_EQ(table.Size(), 1);
}

TEST(QelHashTableMultiple, LocateAbsentKeys)
{
    QelHashTableMultiple table(HashKey, CompareKey, 7);
    Item one{1, 1}, two{2, 2}, nine{9, 3};
    table.Insert(&one);
    table.Insert(&two);
    table.Insert(&nine); // bucket 2 now holds a list of two
    const struct
    {
        const char* name;
        unsigned int key;
        int bucket;
        int slot;
    } cases[] = {
        {"empty bucket", 5, 6, 77},       // slot untouched
        {"bucket of one item", 8, 2, 2},  // 8 % 7 == 1
        {"bucket list", 16, 3, 3},        // 16 % 7 == 2, two items
        {"last bucket", 13, 7, 77},       // one past the last bucket
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Item probe{c.key, 0};
        int bucket = 77, slot = 77;
        EXPECT_EQ(table.LocatePosition(&probe, bucket, slot), nullptr);
        EXPECT_EQ(bucket, c.bucket);
        EXPECT_EQ(slot, c.slot);
        EXPECT_EQ(table.NextPosition(&probe, bucket, slot), nullptr);
    }
    int bucket = 5, slot = 5;
    EXPECT_EQ(table.LocatePosition(nullptr, bucket, slot), &one); // the first item of the table
    EXPECT_EQ(bucket, 1);
    EXPECT_EQ(slot, 1);
}

TEST(QelHashTableMultiple, WalkRetrieveAndRemovePosition)
{
    QelHashTableMultiple table(HashKey, CompareKey, 11);
    std::vector<Item> items;
    for (unsigned int i = 0; i < 40; ++i)
        items.push_back(Item{i * 3, static_cast<int>(i)});
    for (Item& it : items)
        ASSERT_EQ(table.Insert(&it), 1);
    std::vector<void*> walked = WalkAll(table);
    EXPECT_EQ(walked.size(), items.size());
    EXPECT_EQ(std::set<void*>(walked.begin(), walked.end()).size(), items.size());
    // Ascending buckets.
    for (std::size_t i = 1; i < walked.size(); ++i)
        EXPECT_LE(static_cast<Item*>(walked[i - 1])->key % 11, static_cast<Item*>(walked[i])->key % 11);

    int bucket = -7, slot = 3; // a negative bucket starts the walk
    EXPECT_EQ(table.NextItem(bucket, slot), walked[0]);
    bucket = 11;
    EXPECT_EQ(table.NextItem(bucket, slot), nullptr);

    Item lone{5, 99};
    QelHashTableMultiple small(HashKey, CompareKey, 7);
    small.Insert(&lone);
    EXPECT_EQ(small.Retrieve(5, 1), &lone);
    EXPECT_EQ(small.Retrieve(5, 2), nullptr);
    EXPECT_EQ(small.Retrieve(5, 0), nullptr);
    EXPECT_EQ(small.Retrieve(4, 1), nullptr);
    EXPECT_EQ(small.Retrieve(-1, 1), nullptr);
    EXPECT_EQ(small.Retrieve(7, 1), nullptr);
    EXPECT_EQ(small.RemovePosition(5, 2), nullptr);
    EXPECT_EQ(small.RemovePosition(7, 1), nullptr);
    EXPECT_EQ(small.RemovePosition(4, 1), nullptr);
    bucket = 7;
    EXPECT_EQ(small.NextPosition(&lone, bucket, slot), nullptr);
    EXPECT_EQ(small.RemovePosition(5, 1), &lone);
    EXPECT_EQ(small.Size(), 0);

    // Emptying by position while walking from the start each time.
    while (table.Size() > 0)
    {
        bucket = 0;
        slot = 0;
        void* p = table.NextItem(bucket, slot);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(table.RemovePosition(bucket, slot), p);
    }
    EXPECT_EQ(table.Unused(), 11);
    EXPECT_EQ(WalkAll(table).size(), 0u);
}

TEST(QelHashTableMultiple, CopyAndAssignment)
{
    QelHashTableMultiple table(HashKey, CompareKey, 7);
    Item a{1, 1}, b{8, 2}, c{2, 3};
    table.Insert(&a);
    table.Insert(&b);
    table.Insert(&c);

    QelHashTableMultiple copy(table);
    EXPECT_EQ(copy.Dimension(), 7);
    EXPECT_EQ(copy.Size(), 3);
    EXPECT_EQ(copy.Unused(), table.Unused());
    EXPECT_EQ(WalkAll(copy), WalkAll(table));
    EXPECT_EQ(copy.Remove(&b), &b); // its own lists
    EXPECT_EQ(table.Size(), 3);
    EXPECT_EQ(table.Retrieve(1, 2), &b);

    // Assignment keeps the target's own dimension and functions.
    QelHashTableMultiple other(HashKey, CompareKey, 30);
    Item z{50, 4};
    other.Insert(&z);
    other = table;
    EXPECT_EQ(other.Dimension(), 31);
    EXPECT_EQ(other.Size(), 3);
    Item probe{8, 0};
    int bucket = 0, slot = 0;
    EXPECT_EQ(other.LocatePosition(&probe, bucket, slot), &b);
    EXPECT_EQ(bucket, 8);

    table = table;
    EXPECT_EQ(table.Size(), 3);
    EXPECT_EQ(table.Retrieve(1, 1), &a);

    table.RemoveAll();
    EXPECT_EQ(table.Size(), 0);
    EXPECT_EQ(table.Unused(), 7);
    EXPECT_EQ(table.Dimension(), 7);
}

TEST(QelHashTableMultiple, PrintStatsExactText)
{
    QelHashTableMultiple empty(HashKey, CompareKey, 0);
    EXPECT_EQ(Stats(empty), "( dimensionned to 29  buckets with 29 unused ==> 100.000000 %\n"
                            "( containing 0 items with 0 in collision)\n");

    QelHashTableMultiple table(HashKey, CompareKey, 7);
    Item a{0, 1}, b{7, 2}, c{1, 3};
    table.Insert(&a);
    table.Insert(&b);
    table.Insert(&c);
    EXPECT_EQ(Stats(table), "( dimensionned to 7  buckets with 5 unused ==> 71.428571 %\n"
                            "( containing 3 items with 1 in collision ==> 33.333333%)\n");
}

namespace
{
// The items of key in the order a search hands them out.
std::vector<int> IdsOfKey(const QelHashTableMultiple& table, unsigned int key)
{
    Item probe{key, -1};
    std::vector<int> ids;
    int bucket = 0, slot = 0;
    for (void* p = table.LocatePosition(&probe, bucket, slot); p; p = table.NextPosition(&probe, bucket, slot))
        ids.push_back(static_cast<Item*>(p)->id);
    return ids;
}
} // namespace

TEST(QelHashTableMultiple, GrowingTableRefilesItemsKeepingTheOrderOfEqualKeys)
{
    // Distinct keys, with one key (7) filed throughout, so that growth
    // (on the way of the inserts, then at the search) happens while equal
    // keys sit in one bucket among others.
    const int cItems = 6000;
    std::vector<Item> items;
    for (int i = 0; i < cItems; ++i)
        items.push_back({i % 3 == 0 ? 7u : static_cast<unsigned int>(i * 31 + 11), i});
    QelHashTableMultiple table(HashKey, CompareKey, 29);
    table.SetGrowing(1);
    EXPECT_EQ(table.IsGrowing(), 1);
    for (Item& item : items)
        ASSERT_EQ(table.Insert(&item), 1);
    EXPECT_EQ(table.Size(), cItems);
    EXPECT_GT(table.Dimension(), 29);
    // Inserts grow the table only far past the load of a search; the next
    // search grows it to that load.
    EXPECT_LE(table.Size(), 128 * table.Dimension());
    std::vector<int> sevens;
    for (const Item& item : items)
        if (item.key == 7u)
            sevens.push_back(item.id);
    EXPECT_EQ(IdsOfKey(table, 7u), sevens);
    EXPECT_LE(table.Size(), 8 * table.Dimension());
    EXPECT_EQ(table.Dimension(), QelHashCodeCollec::UpToNiceModulo(table.Dimension()));
    EXPECT_EQ(IdsOfKey(table, 2 * 31 + 11), std::vector<int>{2});
    EXPECT_EQ(WalkAll(table).size(), static_cast<std::size_t>(cItems));
    EXPECT_EQ(table.Size() - table.Collisions(), table.Dimension() - table.Unused());
    // Removals and further inserts after growth.
    EXPECT_EQ(table.Remove(&items[0]), &items[0]);
    EXPECT_EQ(table.Remove(&items[cItems - 3]), &items[cItems - 3]);
    sevens.erase(sevens.begin());
    sevens.pop_back();
    EXPECT_EQ(IdsOfKey(table, 7u), sevens);
    EXPECT_EQ(table.Size(), cItems - 2);
}

TEST(QelHashTableMultiple, FixedTableKeepsItsDimension)
{
    std::vector<Item> items;
    for (int i = 0; i < 500; ++i)
        items.push_back({static_cast<unsigned int>(i), i});
    QelHashTableMultiple table(HashKey, CompareKey, 29);
    EXPECT_EQ(table.IsGrowing(), 0);
    for (Item& item : items)
        table.Insert(&item);
    EXPECT_EQ(table.Dimension(), 29);
    // Turned on later, the table grows at once to serve what it holds.
    table.SetGrowing(1);
    EXPECT_GT(table.Dimension(), 29);
    EXPECT_LE(table.Size(), 8 * table.Dimension());
    EXPECT_EQ(IdsOfKey(table, 123u), std::vector<int>{123});
    EXPECT_EQ(WalkAll(table).size(), 500u);
}

TEST(QelHashTableMultiple, TableThatCannotGrowKeepsWorking)
{
    // 400 items in 29 buckets: more than eight per bucket, due to grow.
    std::vector<Item> items;
    for (int i = 0; i < 400; ++i)
        items.push_back({static_cast<unsigned int>(i % 40), i});
    std::vector<int> fives;
    for (int i = 5; i < 400; i += 40)
        fives.push_back(i);
    QelHashTableMultiple table(HashKey, CompareKey, 29);
    table.SetGrowing(1);
    {
        MemoryFailures failures(1000);
        for (Item& item : items)
            ASSERT_EQ(table.Insert(&item), 1);
        EXPECT_EQ(IdsOfKey(table, 5u), fives);
        EXPECT_EQ(table.Dimension(), 29);
    }
    // With memory again it tries only once its items have doubled since
    // the failed try.
    EXPECT_EQ(table.Remove(&items[85]), &items[85]);
    fives.erase(fives.begin() + 2);
    EXPECT_EQ(IdsOfKey(table, 5u), fives);
    EXPECT_EQ(table.Dimension(), 29);
    std::vector<Item> more;
    for (int i = 0; i < 500; ++i)
        more.push_back({static_cast<unsigned int>(1000 + i), 1000 + i});
    for (Item& item : more)
        table.Insert(&item);
    EXPECT_EQ(IdsOfKey(table, 5u), fives);
    EXPECT_GT(table.Dimension(), 29);
    EXPECT_EQ(table.Size(), 899);
    EXPECT_EQ(WalkAll(table).size(), 899u);
}

// Many items of one key in a growing table: removals in any order leave the
// others in the order they were inserted, and walks, searches and positions
// step over what was removed.
TEST(QelHashTableMultiple, RemovalAmongManyItemsOfOneKey)
{
    const int cItems = 1000;
    // Each case: which items go, as a function of the index.
    const struct
    {
        const char* name;
        bool (*goes)(int);
    } cases[] = {
        {"first to last half", [](int i) { return i < 500; }},
        {"last half", [](int i) { return i >= 500; }},
        {"every third", [](int i) { return i % 3 == 1; }},
        {"all but the middle one", [](int i) { return i != 500; }},
        {"all", [](int) { return true; }},
    };
    for (const auto& c : cases)
    {
        std::vector<Item> items;
        for (int i = 0; i < cItems; ++i)
            items.push_back({i % 10 == 9 ? 100u + static_cast<unsigned int>(i) : 42u, i});
        QelHashTableMultiple table(HashKey, CompareKey, 29);
        table.SetGrowing(1);
        for (Item& item : items)
            ASSERT_EQ(table.Insert(&item), 1);
        std::vector<int> kept;
        // From the back for "last half", so that the holes come from both ends.
        for (int k = 0; k < cItems; ++k)
        {
            const int i = c.goes(cItems - 1) && !c.goes(0) ? cItems - 1 - k : k;
            if (items[i].key == 42u && c.goes(i))
            {
                EXPECT_EQ(table.Remove(&items[i]), &items[i]) << c.name << " " << i;
            }
        }
        for (const Item& item : items)
            if (item.key == 42u && !c.goes(item.id))
                kept.push_back(item.id);
        EXPECT_EQ(IdsOfKey(table, 42u), kept) << c.name;
        EXPECT_EQ(table.Size(), static_cast<int>(kept.size()) + cItems / 10) << c.name;
        EXPECT_EQ(WalkAll(table).size(), static_cast<std::size_t>(table.Size())) << c.name;
        EXPECT_EQ(table.Remove(&items[0]), c.goes(0) ? nullptr : &items[0]) << c.name;
        // A removed item may come back; it goes to the end of its key.
        table.Insert(&items[2]);
        std::vector<int> again = IdsOfKey(table, 42u);
        EXPECT_EQ(again.back(), 2) << c.name;
        // Positions: the first item of the key is where a search finds it.
        Item probe{42u, -1};
        int bucket = 0, slot = 0;
        void* first = table.LocatePosition(&probe, bucket, slot);
        EXPECT_EQ(table.Retrieve(bucket, slot), first) << c.name;
        EXPECT_EQ(table.RemovePosition(bucket, slot), first) << c.name;
        QelHashTableMultiple copy(table);
        EXPECT_EQ(IdsOfKey(copy, 42u), IdsOfKey(table, 42u)) << c.name;
        EXPECT_EQ(copy.Size(), table.Size()) << c.name;
        table.RemoveAll();
        EXPECT_EQ(table.Size(), 0);
        EXPECT_TRUE(WalkAll(table).empty());
    }
}

// A burst of inserts into a large growing table is held back, in order: the
// const members find, walk and retrieve the held items without changing the
// table; removals take them out where they are; Settle files them in one
// pass (or, with too little memory for the larger buckets, at the table's
// own dimension), equal keys in the order they came.
TEST(QelHashTableMultiple, BurstOfInsertsIsHeldUntilSettled)
{
    const int cItems = 40000;
    std::vector<Item> items;
    for (int i = 0; i < cItems; ++i)
        items.push_back({i % 5 == 0 ? 7u : static_cast<unsigned int>(i * 31 + 11), i});
    std::vector<int> sevens;
    for (const Item& item : items)
        if (item.key == 7u)
            sevens.push_back(item.id);
    struct Case
    {
        const char* name;
        int failures; // block allocations refused while settling
    };
    const Case cases[] = {
        {"settled", 0},
        {"no larger block", 1000},
    };
    for (const Case& c : cases)
    {
        QelHashTableMultiple table(HashKey, CompareKey, 2003);
        table.SetGrowing(1);
        for (Item& item : items)
            ASSERT_EQ(table.Insert(&item), 1) << c.name;
        EXPECT_EQ(table.Size(), cItems) << c.name;
        // Held: found after the items filed before them, at the bucket after
        // the last; reading changes nothing.
        EXPECT_EQ(IdsOfKey(table, 7u), sevens) << c.name;
        // The first held seven: the 8,192 items before it were filed.
        Item probe{7u, -1};
        int bucket = 0, slot = 0;
        void* p = table.LocatePosition(&probe, bucket, slot);
        while (p && bucket < 2003)
            p = table.NextPosition(&probe, bucket, slot);
        EXPECT_EQ(bucket, 2003) << c.name;
        EXPECT_EQ(p, static_cast<void*>(&items[8195])) << c.name;
        EXPECT_EQ(table.Retrieve(bucket, slot), p) << c.name;
        EXPECT_EQ(WalkAll(table).size(), static_cast<std::size_t>(cItems)) << c.name;
        EXPECT_EQ(table.Dimension(), 2003) << c.name;
        EXPECT_EQ(IdsOfKey(table, 7u), sevens) << c.name;
        // A held item removed by identity, and one by position.
        EXPECT_EQ(table.Remove(&items[cItems - 5]), &items[cItems - 5]) << c.name;
        EXPECT_EQ(table.RemovePosition(bucket, slot), p) << c.name;
        std::vector<int> expected;
        for (int id : sevens)
            if (id != cItems - 5 && id != 8195)
                expected.push_back(id);
        EXPECT_EQ(IdsOfKey(table, 7u), expected) << c.name;
        {
            MemoryFailures failures(c.failures);
            table.Settle();
        }
        if (c.failures)
            EXPECT_EQ(table.Dimension(), 2003) << c.name;
        else
            EXPECT_LE(table.Size(), 8 * table.Dimension()) << c.name;
        EXPECT_EQ(IdsOfKey(table, 7u), expected) << c.name;
        EXPECT_EQ(IdsOfKey(table, 3 * 31 + 11), std::vector<int>{3}) << c.name;
        EXPECT_EQ(WalkAll(table).size(), static_cast<std::size_t>(cItems - 2)) << c.name;
        EXPECT_EQ(table.Size() - table.Collisions(), table.Dimension() - table.Unused()) << c.name;
        // A few inserts after the burst are held, then filed one by one after
        // the others of their key.
        Item late[3] = {{7u, -1}, {7u, -2}, {99999u, -3}};
        for (Item& item : late)
            ASSERT_EQ(table.Insert(&item), 1);
        table.Settle();
        expected.push_back(-1);
        expected.push_back(-2);
        EXPECT_EQ(IdsOfKey(table, 7u), expected) << c.name;
        const QelHashTableMultiple copy(table);
        EXPECT_EQ(IdsOfKey(copy, 7u), expected) << c.name;
        EXPECT_EQ(copy.Size(), table.Size()) << c.name;
        table.RemoveAll();
        EXPECT_EQ(table.Size(), 0) << c.name;
        EXPECT_TRUE(IdsOfKey(table, 7u).empty()) << c.name;
        EXPECT_TRUE(WalkAll(table).empty()) << c.name;
    }
}

// A walk that removes the item just returned, by Remove or RemovePosition,
// meets every item once: removals move no other item, in lists of few or
// many slots, in held items, and in a walk over one key.
TEST(QelHashTableMultiple, WalkThatRemovesEachItemMeetsThemAll)
{
    const int cItems = 1000;
    const struct
    {
        const char* name;
        int size;
        int growing;
        unsigned int keys;
        bool byPosition;
    } cases[] = {
        {"fixed, lists of about 34, RemovePosition", 29, 0, 1000, true},
        {"fixed, lists of about 34, Remove", 29, 0, 1000, false},
        {"fixed, equal keys in lists of 100, Remove", 29, 0, 10, false},
        {"growing, items held back, RemovePosition", 2003, 1, 1000, true},
        {"growing, items held back, Remove", 2003, 1, 1000, false},
    };
    for (const auto& c : cases)
    {
        std::vector<Item> items;
        for (int i = 0; i < (c.growing ? 9000 : cItems); ++i)
            items.push_back({static_cast<unsigned int>(i) % c.keys, i});
        QelHashTableMultiple table(HashKey, CompareKey, c.size);
        table.SetGrowing(c.growing);
        for (Item& item : items)
            ASSERT_EQ(table.Insert(&item), 1);
        std::set<void*> met;
        int bucket = 0, slot = 0;
        while (void* p = table.NextItem(bucket, slot))
        {
            EXPECT_TRUE(met.insert(p).second) << c.name;
            EXPECT_EQ(c.byPosition ? table.RemovePosition(bucket, slot) : table.Remove(p), p) << c.name;
        }
        EXPECT_EQ(met.size(), items.size()) << c.name;
        EXPECT_EQ(table.Size(), 0) << c.name;
        EXPECT_EQ(table.Unused(), table.Dimension()) << c.name;
    }
    // Over one key, removing every other item.
    std::vector<Item> items;
    for (int i = 0; i < 300; ++i)
        items.push_back({i % 3 ? 5u : 34u, i}); // 34 % 29 == 5: one bucket, two keys
    QelHashTableMultiple table(HashKey, CompareKey, 29);
    for (Item& item : items)
        table.Insert(&item);
    std::vector<int> met, kept;
    Item probe{5u, -1};
    int bucket = 0, slot = 0;
    for (void* p = table.LocatePosition(&probe, bucket, slot); p; p = table.NextPosition(&probe, bucket, slot))
    {
        met.push_back(static_cast<Item*>(p)->id);
        if (met.size() % 2)
            EXPECT_EQ(table.RemovePosition(bucket, slot), p);
        else
            kept.push_back(static_cast<Item*>(p)->id);
    }
    EXPECT_EQ(met.size(), 200u);
    EXPECT_EQ(IdsOfKey(table, 5u), kept);
    EXPECT_EQ(IdsOfKey(table, 34u).size(), 100u);

    // Over one key whose first item is alone in its bucket and the others are
    // held back: removing the first empties the bucket, the walk goes on.
    std::vector<Item> many;
    for (int i = 0; i < 8192; ++i)
        many.push_back({static_cast<unsigned int>(i), i});
    for (int i = 0; i < 3; ++i)
        many.push_back({77u, 8192 + i});
    QelHashTableMultiple growing(HashKey, CompareKey, 2003);
    growing.SetGrowing(1);
    for (Item& item : many)
        growing.Insert(&item);
    std::vector<int> sevens;
    Item seventySeven{77u, -1};
    bucket = slot = 0;
    for (void* p = growing.LocatePosition(&seventySeven, bucket, slot); p;
         p = growing.NextPosition(&seventySeven, bucket, slot))
    {
        sevens.push_back(static_cast<Item*>(p)->id);
        EXPECT_EQ(growing.RemovePosition(bucket, slot), p);
    }
    EXPECT_EQ(sevens, (std::vector<int>{77, 8192, 8193, 8194}));
    EXPECT_TRUE(IdsOfKey(growing, 77u).empty());
}

// Assignment files the source's items into the target's own dimension with
// its own functions; without the memory for that the target keeps what it
// had, untouched.
TEST(QelHashTableMultiple, AssignmentKeepsTheTargetsDimensionOrLeavesItUnchanged)
{
    std::vector<Item> items;
    for (int i = 0; i < 9000; ++i)
        items.push_back({static_cast<unsigned int>(i % 700), i});
    QelHashTableMultiple source(HashKey, CompareKey, 2003);
    source.SetGrowing(1);
    for (Item& item : items)
        source.Insert(&item); // the last ones held back
    Item mine[2] = {{1u, -1}, {2u, -2}};
    QelHashTableMultiple target(HashKey, CompareKey, 30);
    target.Insert(&mine[0]);
    target.Insert(&mine[1]);
    {
        MemoryFailures failures(1);
        target = source;
    }
    EXPECT_EQ(target.Dimension(), 31);
    EXPECT_EQ(target.Size(), 2);
    EXPECT_EQ(IdsOfKey(target, 1u), std::vector<int>{-1});
    EXPECT_EQ(WalkAll(target).size(), 2u);

    target = source;
    EXPECT_EQ(target.Dimension(), 31);
    EXPECT_EQ(target.IsGrowing(), 0);
    EXPECT_EQ(target.Size(), 9000);
    EXPECT_EQ(IdsOfKey(target, 1u), IdsOfKey(source, 1u));
    EXPECT_EQ(IdsOfKey(target, 1u).size(), 13u);
    EXPECT_EQ(IdsOfKey(target, 699u).back(), 8399);
    EXPECT_EQ(WalkAll(target).size(), 9000u);
    // An empty source empties the target, which keeps its dimension.
    const QelHashTableMultiple empty(HashKey, CompareKey, 7);
    target = empty;
    EXPECT_EQ(target.Size(), 0);
    EXPECT_EQ(target.Dimension(), 31);
}
