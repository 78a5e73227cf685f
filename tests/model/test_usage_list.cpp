// The usage list of a node: entries in the order added, a removal takes the
// first entry of its user, short and long lists alike.

#include <TarvelModel/TarvelNode.h>

#include "TarvelUsageList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Fake users: only their addresses matter to the list.
TarvelNode* User(int n)
{
    static char users[4096];
    return reinterpret_cast<TarvelNode*>(users + 8 * n);
}

// The entries through At and through the walk over holes.
void ExpectEntries(const TarvelUsageList& list, const std::vector<TarvelNode*>& expected)
{
    std::vector<TarvelNode*> walked;
    for (int i = 0; i < list.Extent(); ++i)
        if (TarvelNode* user = list.Slot(i))
            walked.push_back(user);
    EXPECT_EQ(walked, expected);
    ASSERT_EQ(list.Size(), static_cast<int>(expected.size()));
    for (int i = 1; i <= list.Size(); ++i)
        EXPECT_EQ(list.At(i), expected[static_cast<std::size_t>(i - 1)]) << i;
    EXPECT_EQ(list.At(0), nullptr);
    EXPECT_EQ(list.At(list.Size() + 1), nullptr);
}
} // namespace

TEST(UsageList, RemovalTakesTheFirstEntryOfItsUserAndKeepsTheOrder)
{
    // Each case: how many users, added in order (user 3 twice, once more at
    // the end), then the users removed one after the other.
    const struct
    {
        int users;
        std::vector<int> removed;
    } cases[] = {
        {6, {0}},                               // first
        {6, {5}},                               // last
        {6, {3, 2, 3, 99}},                     // twice, then absent
        {200, {0, 199, 100, 3, 3, 50, 51, 52}}, // long list: first, last, middle, twice
        {200, {}},
    };
    for (const auto& c : cases)
    {
        TarvelUsageList list;
        std::vector<TarvelNode*> model;
        for (int i = 0; i < c.users; ++i)
        {
            ASSERT_TRUE(list.Append(User(i)));
            model.push_back(User(i));
            if (i == 3)
            {
                ASSERT_TRUE(list.Append(User(3)));
                model.push_back(User(3));
            }
        }
        ASSERT_TRUE(list.Append(User(3)));
        model.push_back(User(3));
        for (int r : c.removed)
        {
            auto at = std::find(model.begin(), model.end(), User(r));
            EXPECT_EQ(list.Remove(User(r)), at != model.end()) << r;
            if (at != model.end())
                model.erase(at);
            ExpectEntries(list, model);
        }
        ExpectEntries(list, model);
        EXPECT_FALSE(list.Remove(nullptr));
    }
}

TEST(UsageList, ALongListEmptiedInAnyOrderAndFilledAgain)
{
    const int cUsers = 500;
    TarvelUsageList list;
    std::vector<TarvelNode*> model;
    for (int i = 0; i < cUsers; ++i)
    {
        list.Append(User(i));
        model.push_back(User(i));
    }
    // Every third user from the front, then the rest from the back, with
    // new users (and old ones again) added in between.
    for (int round = 0; round < 3; ++round)
    {
        for (int i = round; i < cUsers; i += 3)
        {
            list.Remove(User(i));
            model.erase(std::find(model.begin(), model.end(), User(i)));
            if (i % 7 == 0)
            {
                list.Append(User(i));
                model.push_back(User(i));
            }
        }
        ExpectEntries(list, model);
    }
    while (!model.empty())
    {
        TarvelNode* last = model.back();
        // The first entry of the last user goes, which may not be the last.
        EXPECT_TRUE(list.Remove(last));
        model.erase(std::find(model.begin(), model.end(), last));
    }
    ExpectEntries(list, model);
    EXPECT_EQ(list.Extent(), 0);
    list.Append(User(7));
    ExpectEntries(list, {User(7)});
}

namespace
{
// A node that notes the order in which it hears of deletions.
class Listener : public TarvelNode
{
public:
    Listener(TarvelBasicNode* father, std::vector<const Listener*>& heard) : TarvelNode(2, father), _heard(heard) {}
    int NotifyObjectDeletion(const TarvelNode*) override
    {
        _heard.push_back(this);
        return 0;
    }

private:
    std::vector<const Listener*>& _heard;
};
} // namespace

TEST(UsageList, UsersAreNotifiedInTheOrderAddedAfterRemovals)
{
    std::vector<const Listener*> heard;
    TarvelNode* root = new TarvelNode(2, nullptr);
    TarvelNode* used = new TarvelNode(2, root);
    std::vector<Listener*> listeners;
    for (int i = 0; i < 100; ++i)
    {
        listeners.push_back(new Listener(root, heard));
        used->AddOneObjectUsage(listeners.back());
    }
    std::vector<const Listener*> expected;
    for (int i = 0; i < 100; ++i)
        if (i % 4 != 1)
            expected.push_back(listeners[static_cast<std::size_t>(i)]);
    for (int i = 1; i < 100; i += 4)
        EXPECT_EQ(used->SuppressObjectUsage(listeners[static_cast<std::size_t>(i)]), 0);
    EXPECT_EQ(used->GetObjectCounter(2), 75);
    EXPECT_EQ(used->GetUsageObject(2), listeners[2]);
    used->Delete();
    EXPECT_EQ(heard, expected);
    root->Delete();
}
