// The table against a plain model (per key, its items in insertion order)
// under random inserts, removals by item and by position, searches, walks
// that remove, settling, growth, copies and assignments. Few keys make long
// buckets of equal keys; many make growth; a growing table past a few
// thousand items holds its inserts back.

#include <TarvelModel/QelHashTableMultiple.h>

#include "HashTableMultipleWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
struct Item
{
    unsigned int key;
};

// A poor hash on purpose: keys that differ in high bits share buckets.
unsigned int HashKey(const void* p)
{
    return static_cast<const Item*>(p)->key * 2654435761u >> 8;
}

int CompareKey(const void* a, const void* b)
{
    return static_cast<const Item*>(a)->key == static_cast<const Item*>(b)->key ? 0 : 1;
}

struct Model
{
    explicit Model(std::vector<Item>& items) : base(items.data()), count(items.size()) {}

    void Insert(Item* item)
    {
        byKey[item->key].push_back(item);
        ++count[static_cast<std::size_t>(item - base)];
        ++size;
    }
    // The first entry of item; false when it has none.
    bool Remove(Item* item)
    {
        std::vector<Item*>& items = byKey[item->key];
        auto at = std::find(items.begin(), items.end(), item);
        if (at == items.end())
            return false;
        items.erase(at);
        --count[static_cast<std::size_t>(item - base)];
        --size;
        return true;
    }
    // The entries of each item, as a walk of a table holding them counts them.
    std::vector<int> Counts(const std::vector<void*>& walked) const
    {
        std::vector<int> counts(count.size());
        for (void* p : walked)
            ++counts[static_cast<std::size_t>(static_cast<Item*>(p) - base)];
        return counts;
    }

    Item* base;
    std::unordered_map<unsigned int, std::vector<Item*>> byKey;
    std::vector<int> count; // per item
    std::size_t size = 0;
};

// The items of key, by LocatePosition and NextPosition; one that Retrieve
// does not find at its position comes out null.
std::vector<Item*> Search(const QelHashTableMultiple& table, unsigned int key)
{
    Item probe{key};
    std::vector<Item*> found;
    int bucket = 0, slot = 0;
    for (void* p = table.LocatePosition(&probe, bucket, slot); p; p = table.NextPosition(&probe, bucket, slot))
        found.push_back(table.Retrieve(bucket, slot) == p ? static_cast<Item*>(p) : nullptr);
    return found;
}

struct Case
{
    const char* name;
    int size;        // asked at construction
    int growing;
    unsigned int keys; // keys drawn from 0 .. keys - 1
    int items;
    int rounds;
    int settleEvery; // rounds, or 0: at random, once in 100 rounds
    int prefill;     // items inserted before the first round
};

void RunAgainstModel(const Case& c)
{
    SCOPED_TRACE(c.name);
    std::mt19937 random(20240107u + c.keys);
    std::vector<Item> items(static_cast<std::size_t>(c.items));
    for (Item& item : items)
        item.key = static_cast<unsigned int>(random() % c.keys);
    QelHashTableMultiple table(HashKey, CompareKey, c.size);
    table.SetGrowing(c.growing);
    const int firstDimension = table.Dimension();
    Model model(items);
    for (int i = 0; i < c.prefill; ++i)
    {
        ASSERT_EQ(1, table.Insert(&items[static_cast<std::size_t>(i)]));
        model.Insert(&items[static_cast<std::size_t>(i)]);
    }
    auto pick = [&]() { return &items[random() % items.size()]; };
    auto check = [&](unsigned int key) {
        const auto at = model.byKey.find(key);
        const std::vector<Item*> wanted = at == model.byKey.end() ? std::vector<Item*>() : at->second;
        ASSERT_EQ(wanted, Search(table, key));
    };
    for (int round = 0; round < c.rounds; ++round)
    {
        const unsigned int op = static_cast<unsigned int>(random() % 1000);
        if (op < 600)
        {
            // Sometimes the same item again.
            Item* item = op < 20 && model.size ? pick() : &items[static_cast<std::size_t>(round + c.prefill) % items.size()];
            ASSERT_EQ(1, table.Insert(item));
            model.Insert(item);
        }
        else if (op < 800)
        {
            Item* item = pick();
            const bool held = model.Remove(item);
            ASSERT_EQ(held ? item : nullptr, table.Remove(item)) << round;
        }
        else if (op < 950)
            check(static_cast<unsigned int>(random() % c.keys));
        else if (op < 980)
        {
            // A walk over one key that removes some items it is given, by
            // position: it still meets every item of the key, in order.
            const unsigned int key = static_cast<unsigned int>(random() % c.keys);
            const std::vector<Item*> before = model.byKey[key];
            Item probe{key};
            std::vector<Item*> met, kept;
            int bucket = 0, slot = 0;
            for (void* p = table.LocatePosition(&probe, bucket, slot); p; p = table.NextPosition(&probe, bucket, slot))
            {
                met.push_back(static_cast<Item*>(p));
                if (random() % 2)
                {
                    ASSERT_EQ(p, table.RemovePosition(bucket, slot));
                    --model.count[static_cast<std::size_t>(static_cast<Item*>(p) - model.base)];
                    --model.size;
                }
                else
                    kept.push_back(static_cast<Item*>(p));
            }
            ASSERT_EQ(before, met) << round;
            model.byKey[key] = kept;
            check(key);
        }
        else if (op < 982)
        {
            ASSERT_EQ(model.count, model.Counts(WalkAll(table)));
            const QelHashTableMultiple copy(table);
            ASSERT_EQ(model.count, model.Counts(WalkAll(copy)));
            for (int k = 0; k < 20; ++k)
            {
                const unsigned int key = static_cast<unsigned int>(random() % c.keys);
                ASSERT_EQ(Search(table, key), Search(copy, key));
            }
        }
        else if (op < 984)
        {
            // Assigned to a table of its own dimension and functions.
            QelHashTableMultiple assigned(HashKey, CompareKey, 7);
            assigned = table;
            ASSERT_EQ(7, assigned.Dimension());
            ASSERT_EQ(model.count, model.Counts(WalkAll(assigned)));
            const unsigned int key = static_cast<unsigned int>(random() % c.keys);
            ASSERT_EQ(Search(table, key), Search(assigned, key));
        }
        else
            check(static_cast<unsigned int>(random() % c.keys));
        if (c.settleEvery ? round % c.settleEvery == c.settleEvery - 1 : random() % 100 == 0)
            table.Settle();
        ASSERT_EQ(static_cast<int>(model.size), table.Size()) << round;
    }
    EXPECT_EQ(model.count, model.Counts(WalkAll(table)));
    for (unsigned int key = 0; key < std::min(c.keys, 2000u); ++key)
        check(key);
    if (c.growing)
    {
        table.Settle();
        EXPECT_LE(table.Size(), 8 * table.Dimension());
    }
    else
        EXPECT_EQ(firstDimension, table.Dimension());
    EXPECT_EQ(table.Size() - table.Collisions(), table.Dimension() - table.Unused());
    // A walk that removes every item it is given meets them all.
    const std::vector<int> all = model.count;
    std::vector<void*> met;
    int bucket = 0, slot = 0;
    int turn = 0;
    while (void* p = table.NextItem(bucket, slot))
    {
        met.push_back(p);
        if (++turn % 2)
            ASSERT_EQ(p, table.RemovePosition(bucket, slot));
        else
            ASSERT_EQ(p, table.Remove(p));
    }
    EXPECT_EQ(all, model.Counts(met));
    EXPECT_EQ(0, table.Size());
    EXPECT_EQ(table.Dimension(), table.Unused());
}
} // namespace

TEST(QelHashTableMultipleDifferential, AgreesWithAPlainModel)
{
    // The last case settles rarely, so that a burst of held items grows to
    // the one-pass filing, and removals meet many held items.
    const Case cases[] = {
        {"fixed, few keys (long buckets of equal keys)", 29, 0, 12, 3000, 20000, 0, 0},
        {"fixed, many keys", 2003, 0, 100000, 20000, 40000, 0, 0},
        {"growing from small, many keys", 7, 1, 100000, 30000, 60000, 0, 0},
        {"growing, items held back, few keys", 2003, 1, 40, 30000, 60000, 0, 9000},
        {"growing, items held back, many keys", 2003, 1, 1000000, 60000, 60000, 0, 9000},
        {"growing, bursts held back, many keys", 2003, 1, 1000000, 60000, 40000, 20000, 8192},
    };
    for (const Case& c : cases)
        RunAgainstModel(c);
}
