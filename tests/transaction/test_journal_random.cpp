// Random change sequences on a journalled model (creations, insertions
// before siblings, moves, ordering, renames, value changes, status changes,
// deletions, cuts and moves to and from another tree), over several
// openings, with the compact object form on and off: after each
// closing the snapshot and the partial files, replayed onto a fresh root,
// save to the bytes of the live model.

#include "test_journal_support.h"

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelSet.h>
#include <TarvelModel/TarvelTransaction.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using journal_test::Named;
using journal_test::ScratchDirectory;

namespace
{

// Both models are saved to the same file name, one after the other, so the text is read back
// before the next save overwrites it.
std::string Saved(TarvelNode* root, const ScratchDirectory& dir, int filter)
{
    const std::string path = dir.File("saved.xml");
    if (root->SaveStreamAsFile(QelUnicodeString(path.c_str()), filter, QelUnicodeString(), 1) != 0)
        return "(save failed)";
    return ScratchDirectory::ReadFile(path);
}

// Draws each change from one seeded generator, so a failing seed can be run again with the same
// standard library and gives the same sequence.
class RandomJournal
{
public:
    explicit RandomJournal(unsigned seed) : _random(seed) {}

    // Both ends are included: Pick(0, 3) == 0 holds one time in four.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_random); }

    // The named nodes of root's subtree, root included.
    static std::vector<TarvelNode*> Nodes(TarvelNode* root)
    {
        // The list is built anew for each pick, because a step may delete or move nodes and leave
        // older pointers stale.
        std::vector<TarvelNode*> nodes;
        int depth = 0;
        for (TarvelBasicNode* n = root->ScanTree(nullptr, depth); n; n = root->ScanTree(n, depth))
            if (n->IsOfType(TarvelBasicNode::NodeCode))
                nodes.push_back(static_cast<TarvelNode*>(n));
        return nodes;
    }

    TarvelNode* Any(TarvelNode* root) // root included
    {
        const std::vector<TarvelNode*> nodes = Nodes(root);
        // The root is in the list, so it has at least one entry and the upper bound does not fall
        // below 0.
        return nodes[static_cast<std::size_t>(Pick(0, static_cast<int>(nodes.size()) - 1))];
    }

    TarvelNode* AnyBelow(TarvelNode* root) // root excluded; null when none
    {
        const std::vector<TarvelNode*> nodes = Nodes(root);
        if (nodes.size() < 2)
            return nullptr;
        // Index 0 is the root, as the scan starts there, so the draw begins at 1.
        return nodes[static_cast<std::size_t>(Pick(1, static_cast<int>(nodes.size()) - 1))];
    }

    // A node counts as below itself. The moves use this to refuse a father that is the node or
    // lies in its subtree, which would make a cycle.
    static bool IsBelow(const TarvelBasicNode* node, const TarvelBasicNode* ancestor)
    {
        for (const TarvelBasicNode* n = node; n; n = n->GetAllFather())
            if (n == ancestor)
                return true;
        return false;
    }

    // Applies one of eleven equally likely draws. A draw that finds no suitable node, or an
    // impossible move, changes nothing, so a step is not sure to leave an entry in the journal.
    void Step(TarvelNode* live, TarvelNode* other)
    {
        // Counts steps, not nodes, so a name drawn here is not used again by a later step.
        const std::string name = "n" + std::to_string(++_made);
        switch (Pick(0, 10))
        {
        case 0:
        case 1:
            // Of these creations 1/4 are metrics, 3/16 objects with an attribute and 9/16 plain
            // nodes.
            if (Pick(0, 3) == 0)
                NewMetric(Any(live), name);
            else if (Pick(0, 3) == 0)
            {
                TarvelObject* object = new TarvelObject(Any(live));
                object->SetName(name.c_str());
                TarvelAttribute* attribute = new TarvelAttribute(Pick(0, 1) ? object : Any(live));
                attribute->SetName("Weight");
                // Ninths such as 50 / 9.0 have no short decimal form, so the written value must
                // keep enough digits to save alike after the replay.
                attribute->SetValue(Pick(0, 99) / 9.0);
            }
            else
                Named(name.c_str(), Any(live));
            break;
        case 2:
        case 3:
        {
            // Before a sibling, or first.
            TarvelNode* node = AnyBelow(live);
            TarvelNode* father = Any(live);
            if (!node || IsBelow(father, node))
                break;
            TarvelBasicNode* before = father->TarvelBasicNode::ScanChildren(nullptr);
            // Skips up to three siblings. Running off the end leaves null, which asks for the
            // first place: with two children, a skip of 2 does so.
            for (int skip = Pick(0, 3); before && skip > 0; --skip)
                before = father->TarvelBasicNode::ScanChildren(before);
            // A node cannot be placed before itself, so it goes first instead.
            if (before == node)
                before = nullptr;
            father->InsertBefore(node, before);
            break;
        }
        case 4:
        {
            TarvelNode* node = AnyBelow(live);
            TarvelNode* father = Any(live);
            if (node && !IsBelow(father, node))
                father->Append(node);
            break;
        }
        case 5:
            if (Pick(0, 4) == 0)
                live->OrderTree();
            else
                Any(live)->OrderDirectChildren();
            break;
        case 6:
            if (TarvelNode* node = AnyBelow(live))
            {
                if (node->IsOfType(TarvelBasicNode::MetricCode))
                    static_cast<TarvelMetric*>(node)->SetValue(Pick(0, 99) / 3.0);
                else
                    node->SetName(name.c_str());
            }
            break;
        case 7:
            if (TarvelNode* node = AnyBelow(live))
                node->Delete();
            break;
        case 8:
            // To the other tree, or from it.
            if (Pick(0, 1) == 0)
            {
                // The two trees share no nodes, so neither direction needs the IsBelow check; the
                // other root is never moved, as AnyBelow leaves it out.
                if (TarvelNode* node = AnyBelow(live))
                    other->Append(node);
            }
            else if (TarvelNode* node = AnyBelow(other))
                Any(live)->Append(node);
            break;
        case 9:
            if (TarvelNode* node = AnyBelow(live))
            {
                // Unlike the plain deletion above, the node is already out of the live tree when
                // it is deleted.
                node->CutFromFather();
                node->Delete();
            }
            break;
        default:
            if (TarvelNode* node = AnyBelow(live))
            {
                // Toggling lets a later step turn off what an earlier one turned on, so both
                // directions can occur.
                if (Pick(0, 1) == 0)
                    node->SetHideStatus(node->IsHidden() ? 0 : 1);
                else
                    node->SetPrivate(node->IsPrivate() ? 0 : 1);
            }
            break;
        }
    }

    void NewMetric(TarvelNode* father, const std::string& name)
    {
        TarvelMetric* metric = new TarvelMetric(father);
        metric->SetName(name.c_str());
        metric->SetValue(1);
        // About one metric in three gets a second call, with an index, after its plain value.
        if (Pick(0, 2) == 0)
            metric->SetValue(-1, Pick(0, 9) / 7.0);
    }

private:
    std::mt19937 _random;
    int _made = 0;
};

TEST(JournalRandom, ReplaysGiveTheLiveModelBytes)
{
    for (unsigned seed = 1; seed <= 60; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The option word's compact object form changes nothing of a journal.
        TarvelBasicNode::SetOptions(seed % 2);
        ScratchDirectory journal, work;
        RandomJournal random(seed);
        TarvelNode* live = Named("Root", nullptr);
        TarvelNode* other = Named("Other", nullptr);
        other->GetCurrentTransaction()->OpenTransaction();
        // These steps come before the journal starts, so their result reaches the replay through
        // the snapshot run_0.xml.
        for (int i = 0; i < 12; ++i)
            random.Step(live, other);
        ASSERT_EQ(QEL_S_OK, live->SaveAtCloseTransaction(journal.Text(), "run"));
        bool same = true;
        // Stops at the first opening that differs, since later ones build on the same files and
        // would repeat the failure.
        for (int opening = 1; opening <= 3 && same; ++opening)
        {
            for (int i = 0; i < 15; ++i)
                random.Step(live, other);
            ASSERT_EQ(QEL_S_OK, live->CloseTransaction(1));
            TarvelNode* replayed = Named("Root", nullptr);
            // Each round replays from the beginning onto a fresh root: opening 3 loads run_0.xml
            // to run_3.xml in that order.
            for (int file = 0; file <= opening; ++file)
            {
                const std::string path = journal.File("run_" + std::to_string(file) + ".xml");
                EXPECT_EQ(0, replayed->LoadFromFile(QelUnicodeString(path.c_str()), 1)) << file;
            }
            for (const int filter : {127, 2 | 0x100})
            {
                const std::string expected = Saved(live, work, filter);
                const std::string actual = Saved(replayed, work, filter);
                EXPECT_EQ(expected, actual) << "opening " << opening << " filter " << filter << "\n"
                                            << journal.Read("run_" + std::to_string(opening) + ".xml");
                same = same && expected == actual;
            }
            replayed->Delete();
            // The next round's steps need an open transaction. The last round reopens too, which
            // is why the live model is closed once more before its deletion.
            live->OpenTransaction();
        }
        live->CloseTransaction(1);
        live->Delete();
        other->CloseTransaction(1);
        other->Delete();
    }
    TarvelBasicNode::SetOptions(0);
}

} // namespace
