// The OID index: entries follow SetOid, several objects may share an OID,
// and an object's entry always lives in the index that serves it where it
// stands, whichever operation moved it there.

#include <TarvelModel/QelHashTableMultiple.h>
#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelEngine.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelMapping.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelSet.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <functional>
#include <vector>

#include "test_domain_support.h"

using namespace domain_test;

namespace
{

// root > executions A and B, each with an object set.
class OidIndexTest : public ::testing::Test
{
public:  // the table of moves reaches the fixture through a reference
    void SetUp() override
    {
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
        root = new TarvelNode();
        a = new TarvelExecution(root);
        a->SetName("A");
        setA = new TarvelSet(a);
        b = new TarvelExecution(root);
        b->SetName("B");
        setB = new TarvelSet(b);
    }
    void TearDown() override
    {
        if (root)
            root->Delete();
    }

    QelHashTableMultiple* IndexOf(TarvelExecution* execution) { return ServingIndex(execution); }

    // Checks that object has exactly one entry, in expected (none when
    // null), and none in the index of the other execution.
    void ExpectEntryIn(TarvelBaseObject* object, TarvelExecution* expected)
    {
        for (TarvelExecution* execution : {a, b})
            EXPECT_EQ(EntriesFor(IndexOf(execution), object), execution == expected ? 1 : 0)
                << Text(execution->GetName());
        if (expected)
        {
            EXPECT_EQ(expected->SearchByOid(object->GetOid()), object);
        }
    }

    TarvelNode* root = nullptr;
    TarvelExecution* a = nullptr;
    TarvelExecution* b = nullptr;
    TarvelSet* setA = nullptr;
    TarvelSet* setB = nullptr;
};

}  // namespace

TEST_F(OidIndexTest, ExecutionsAndEnginesOwnAnIndex)
{
    QelHashTableMultiple* index = nullptr;
    EXPECT_EQ(a->_getOidHashList(index), 1);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->Dimension(), 2003);
    TarvelEngine* engine = new TarvelEngine(a);
    QelHashTableMultiple* own = nullptr;
    EXPECT_EQ(engine->_getOidHashList(own), 1);
    EXPECT_NE(own, index);
    EXPECT_EQ(ServingIndex(setA), index);
    // A copy has a fresh index of its own.
    TarvelExecution* copy = new TarvelExecution(*a);
    EXPECT_NE(ServingIndex(copy), index);
    EXPECT_NE(ServingIndex(copy), nullptr);
}

TEST_F(OidIndexTest, SetOidMovesTheEntryBetweenOids)
{
    TarvelObject* object = new TarvelObject(setA);
    ASSERT_EQ(object->SetOid("OLD", 1), QEL_S_OK);
    ASSERT_EQ(object->SetOid("NEW", 1), QEL_S_OK);
    EXPECT_EQ(EntriesOf(IndexOf(a)), 1);
    EXPECT_EQ(EntriesFor(IndexOf(a), object), 1);
    EXPECT_EQ(a->SearchByOid("OLD"), nullptr);
    EXPECT_EQ(a->SearchByOid("NEW"), object);
    ASSERT_EQ(object->SetOid("", 1), QEL_S_OK);
    EXPECT_EQ(EntriesOf(IndexOf(a)), 0);
    EXPECT_EQ(a->SearchByOid("NEW"), nullptr);
}

TEST_F(OidIndexTest, TwoObjectsWithOneOid)
{
    TarvelObject* first = new TarvelObject(setA);
    TarvelMapping* second = new TarvelMapping(setA);
    first->SetOid("SAME", 1);
    second->SetOid("SAME", 1);
    QelListPtrTarvelNode found;
    EXPECT_EQ(setA->SearchByOid(2, "SAME", found), 0);
    ASSERT_EQ(found.Size(), 2);
    EXPECT_NE(found.Locate(first), 0);
    EXPECT_NE(found.Locate(second), 0);
    EXPECT_EQ(setA->SearchByOid(770, "SAME", found), 0);
    ASSERT_EQ(found.Size(), 1);
    EXPECT_EQ(found[1], second);
    first->Delete();
    EXPECT_EQ(a->SearchByOid("SAME"), second);
}

TEST_F(OidIndexTest, TheSameOidStillTakesTheIndexFlag)
{
    TarvelObject* object = new TarvelObject(setA);
    const struct
    {
        int UpdateIndex;
        int Entries;
    } steps[] = {{0, 0}, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {1, 1}};
    for (const auto& step : steps)
    {
        EXPECT_EQ(object->SetOid("SAME", step.UpdateIndex), QEL_S_OK);
        EXPECT_EQ(EntriesFor(IndexOf(a), object), step.Entries) << step.UpdateIndex;
        EXPECT_EQ(a->SearchByOid("SAME"), step.Entries ? object : nullptr);
    }
    object->Delete();
    EXPECT_EQ(EntriesOf(IndexOf(a)), 0);
}

TEST_F(OidIndexTest, WithoutIndexUpdateTheObjectStaysOut)
{
    TarvelObject* object = new TarvelObject(setA);
    object->SetOid("IN", 1);
    // Changing the OID without index update must not leave the old entry
    // behind under a hash that no longer matches the object.
    EXPECT_EQ(object->SetOid("OUT", 0), QEL_S_OK);
    EXPECT_EQ(EntriesFor(IndexOf(a), object), 0);
    EXPECT_EQ(a->SearchByOid("IN"), nullptr);
    EXPECT_EQ(a->SearchByOid("OUT"), nullptr);
    // Such an object does not join an index when it moves either.
    setB->Append(object);
    EXPECT_EQ(EntriesFor(IndexOf(b), object), 0);
    object->Delete();
    EXPECT_EQ(EntriesOf(IndexOf(a)) + EntriesOf(IndexOf(b)), 0);
}

TEST_F(OidIndexTest, EveryMoveCarriesTheEntryToTheNewIndex)
{
    struct Move
    {
        const char* name;
        std::function<void(OidIndexTest&, TarvelObject*)> move;
    };
    const Move moves[] = {
        {"Append", [](OidIndexTest& t, TarvelObject* o) { t.setB->Append(o); }},
        {"InsertBefore", [](OidIndexTest& t, TarvelObject* o) { t.setB->InsertBefore(o, nullptr); }},
        {"Append of the set", [](OidIndexTest& t, TarvelObject*) { t.b->Append(t.setA); }},
        {"ReplaceOneNodebyAnother", [](OidIndexTest& t, TarvelObject*) {
             TarvelNode::ReplaceOneNodebyAnother(t.setA, t.setB);
         }},
        {"OrganizeObjectHierachy", [](OidIndexTest& t, TarvelObject* o) {
             TarvelObject* owner = new TarvelObject(t.setB);
             o->SetFromObject(owner);
             TarvelObject::OrganizeObjectHierachy(t.root, 0x1);
         }},
        {"assignment", [](OidIndexTest& t, TarvelObject* o) {
             TarvelObject* source = new TarvelObject(t.setB);
             *o = *source;
         }},
    };
    for (const Move& move : moves)
    {
        SCOPED_TRACE(move.name);
        TearDown();
        SetUp();
        TarvelObject* object = new TarvelObject(setA);
        object->SetOid("MOVING", 1);
        TarvelObject* inside = new TarvelObject(object);  // the entries of a whole subtree move
        inside->SetOid("INSIDE", 1);
        ExpectEntryIn(object, a);
        move.move(*this, object);
        ExpectEntryIn(object, b);
        ExpectEntryIn(inside, b);
        // The old index no longer reaches the objects once they are gone.
        object->Delete();
        EXPECT_EQ(a->SearchByOid("MOVING"), nullptr);
        EXPECT_EQ(a->SearchByOid("INSIDE"), nullptr);
        EXPECT_EQ(EntriesOf(IndexOf(a)) + EntriesOf(IndexOf(b)), 0);
    }
}

TEST_F(OidIndexTest, CuttingTakesTheEntryOutOfTheIndex)
{
    TarvelObject* object = new TarvelObject(setA);
    object->SetOid("CUT", 1);
    object->CutFromFather();
    ExpectEntryIn(object, nullptr);
    // Linked again, it enters the index that serves it there.
    setA->Append(object);
    ExpectEntryIn(object, a);
    a->Delete();
    EXPECT_EQ(root->SearchByOid("CUT"), nullptr);
}

TEST_F(OidIndexTest, AnObjectMadeAloneEntersTheIndexWhenPlaced)
{
    TarvelObject* object = new TarvelObject();
    EXPECT_EQ(object->SetOid("LATE", 1), QEL_S_OK);
    setA->Append(object);
    ExpectEntryIn(object, a);
}

TEST_F(OidIndexTest, MovesInsideOneIndexKeepTheEntry)
{
    TarvelObject* object = new TarvelObject(setA);
    object->SetOid("STAY", 1);
    TarvelSet* other = new TarvelSet(a);
    other->Append(object);
    setA->InsertBefore(object, nullptr);
    a->Append(setA);
    ExpectEntryIn(object, a);
    EXPECT_EQ(EntriesOf(IndexOf(a)), 1);
}

TEST_F(OidIndexTest, NestedIndexOwnersKeepTheirEntries)
{
    TarvelEngine* engine = new TarvelEngine(setA);
    TarvelObject* engineObject = new TarvelObject(engine);
    engineObject->SetOid("ENGINE", 1);
    TarvelObject* setObject = new TarvelObject(setA);
    setObject->SetOid("SET", 1);
    QelHashTableMultiple* engineIndex = ServingIndex(engine);
    ASSERT_EQ(EntriesFor(engineIndex, engineObject), 1);
    ASSERT_EQ(EntriesFor(IndexOf(a), engineObject), 0);

    b->Append(setA);
    EXPECT_EQ(EntriesFor(engineIndex, engineObject), 1);
    EXPECT_EQ(EntriesFor(IndexOf(b), engineObject), 0);
    ExpectEntryIn(setObject, b);
    // Moving the engine itself moves no entry.
    setB->Append(engine);
    EXPECT_EQ(EntriesFor(engineIndex, engineObject), 1);
    EXPECT_EQ(EntriesOf(IndexOf(b)), 1);
}

TEST_F(OidIndexTest, AnIndexGivenByTheCallerIsRespectedByMoves)
{
    // A set given an index of its own serves its objects wherever it goes.
    TarvelSet* indexed = new TarvelSet(setA);
    ASSERT_EQ(indexed->InitOidAccess(), 0);
    TarvelObject* object = new TarvelObject(indexed);
    object->SetOid("OWN", 1);
    QelHashTableMultiple* own = ServingIndex(indexed);
    TarvelSet* holder = new TarvelSet(setA);
    holder->Append(indexed);
    b->Append(holder);
    EXPECT_EQ(EntriesFor(own, object), 1);
    EXPECT_EQ(EntriesOf(IndexOf(a)) + EntriesOf(IndexOf(b)), 0);
}

TEST_F(OidIndexTest, AnIndexGivenLaterTakesOverTheEntriesBelowIt)
{
    TarvelSet* inner = new TarvelSet(setA);
    TarvelObject* object = new TarvelObject(inner);
    object->SetOid("EARLY", 1);
    TarvelEngine* engine = new TarvelEngine(inner);
    TarvelObject* engineObject = new TarvelObject(engine);
    engineObject->SetOid("ENGINE", 1);
    TarvelObject* outside = new TarvelObject(setA);
    outside->SetOid("OUTSIDE", 1);
    ASSERT_EQ(EntriesFor(IndexOf(a), object), 1);

    ASSERT_EQ(inner->InitOidAccess(), 0);
    QelHashTableMultiple* own = ServingIndex(inner);
    EXPECT_EQ(EntriesFor(own, object), 1);
    EXPECT_EQ(EntriesFor(IndexOf(a), object), 0);
    EXPECT_EQ(inner->SearchByOid("EARLY"), object);
    // Objects served by another owner, or standing outside, keep theirs.
    EXPECT_EQ(EntriesFor(ServingIndex(engine), engineObject), 1);
    EXPECT_EQ(EntriesFor(own, engineObject), 0);
    ExpectEntryIn(outside, a);

    // Later OID changes and the deletion find the entry where it lives, so
    // the execution's index keeps nothing of the deleted object.
    object->SetOid("LATE", 1);
    object->Delete();
    EXPECT_EQ(a->SearchByOid("EARLY"), nullptr);
    EXPECT_EQ(EntriesOf(own), 0);
    EXPECT_EQ(EntriesOf(IndexOf(a)), 1);

    // An object given an index of its own takes its own entry along.
    outside->InitOidAccess();
    EXPECT_EQ(EntriesFor(ServingIndex(outside), outside), 1);
    EXPECT_EQ(EntriesOf(IndexOf(a)), 0);
    outside->Delete();

    // Where no index reached, objects set with index update enter the new
    // one; those set without stay out.
    TarvelSet* lone = new TarvelSet();
    TarvelObject* updated = new TarvelObject(lone);
    updated->SetOid("UPDATED", 1);
    TarvelObject* kept = new TarvelObject(lone);
    kept->SetOid("KEPT", 0);
    ASSERT_EQ(lone->InitOidAccess(), 0);
    EXPECT_EQ(lone->SearchByOid("UPDATED"), updated);
    EXPECT_EQ(lone->SearchByOid("KEPT"), nullptr);
    EXPECT_EQ(EntriesOf(ServingIndex(lone)), 1);
    lone->Delete();
}

TEST_F(OidIndexTest, DeletingAnIndexOwnerLeavesNoEntryBehind)
{
    TarvelObject* moved = new TarvelObject(setA);
    moved->SetOid("MOVED", 1);
    TarvelObject* staying = new TarvelObject(setA);
    staying->SetOid("STAYING", 1);
    setB->Append(moved);
    a->Delete();
    a = nullptr;
    EXPECT_EQ(b->SearchByOid("MOVED"), moved);
    EXPECT_EQ(root->SearchByOid("STAYING"), nullptr);
    // The moved object still leaves its own index cleanly.
    moved->Delete();
    EXPECT_EQ(EntriesOf(IndexOf(b)), 0);
}

TEST_F(OidIndexTest, DeferredDeletionOfAnIndexOwner)
{
    TarvelObject* object = new TarvelObject(setA);
    object->SetOid("KEPT", 1);
    root->OpenTransaction();
    a->Delete();
    a = nullptr;
    EXPECT_EQ(root->SearchByOid("KEPT"), nullptr);
    root->CloseTransaction(0);
}

// The serving index noted in nodes along a deep chain stays right through
// every change of which index serves them: a chain grown downwards, an
// index given in its middle and taken away, the chain's tail moved to the
// other execution, cut out, and brought back.
TEST_F(OidIndexTest, ServingIndexFollowsEveryChangeAlongADeepChain)
{
    const int cDepth = 300;
    std::vector<TarvelObject*> chain;
    TarvelNode* father = setA;
    for (int i = 0; i < cDepth; ++i)
    {
        TarvelObject* object = new TarvelObject(nullptr);
        father->Append(object);
        char oid[16];
        std::snprintf(oid, sizeof oid, "C%04d", i);
        object->SetOid(oid, 1);
        chain.push_back(object);
        father = object;
    }
    TarvelObject* middle = chain[cDepth / 2];
    TarvelObject* deep = chain[cDepth - 1];
    ExpectEntryIn(deep, a);
    EXPECT_EQ(EntriesOf(IndexOf(a)), cDepth);

    // An index given in the middle takes the lower half.
    ASSERT_EQ(middle->InitOidAccess(), 0);
    EXPECT_EQ(ServingIndex(deep), ServingIndex(middle));
    EXPECT_EQ(EntriesOf(ServingIndex(middle)), cDepth - cDepth / 2);
    EXPECT_EQ(EntriesOf(IndexOf(a)), cDepth / 2);
    EXPECT_EQ(middle->SearchByOid(deep->GetOid()), deep);

    // The upper part of the chain moves to B: the middle keeps its own.
    setB->Append(chain[1]);
    EXPECT_EQ(EntriesOf(IndexOf(a)), 1);
    EXPECT_EQ(EntriesOf(IndexOf(b)), cDepth / 2 - 1);
    ExpectEntryIn(chain[2], b);
    EXPECT_EQ(ServingIndex(deep), ServingIndex(middle));

    // Cut out, nothing serves the chain any more; back under A, A does.
    chain[1]->CutFromFather();
    EXPECT_EQ(EntriesOf(IndexOf(b)), 0);
    EXPECT_EQ(ServingIndex(chain[2]), nullptr);
    chain[0]->Append(chain[1]);
    ExpectEntryIn(chain[cDepth / 2 - 1], a);
    // New objects at the bottom go to the middle's index.
    TarvelObject* below = new TarvelObject(deep);
    below->SetOid("BELOW", 1);
    EXPECT_EQ(middle->SearchByOid("BELOW"), below);
    EXPECT_EQ(EntriesFor(IndexOf(a), below), 0);
}

// Many objects of one OID: deleted from the front, the back and the middle,
// the others are still found in the order they were filed.
TEST_F(OidIndexTest, ManyObjectsOfOneOidDeletedInAnyOrder)
{
    std::vector<TarvelObject*> objects;
    for (int i = 0; i < 600; ++i)
    {
        TarvelObject* object = new TarvelObject(setA);
        object->SetOid(i % 5 ? "SHARED" : QelString(std::to_string(i).c_str()), 1);
        objects.push_back(object);
    }
    std::vector<TarvelNode*> expected;
    for (int i = 0; i < 600; ++i)
    {
        const bool shared = i % 5 != 0;
        const bool goes = i < 100 || i >= 500 || i % 2 == 1;
        if (shared && goes)
            objects[static_cast<std::size_t>(i)]->Delete();
        else if (shared)
            expected.push_back(objects[static_cast<std::size_t>(i)]);
    }
    QelListPtrTarvelNode found(0);
    ASSERT_EQ(a->SearchByOid(TarvelBasicNode::ObjectCode, "SHARED", found), 0);
    std::vector<TarvelNode*> got;
    for (int i = 1; i <= found.Size(); ++i)
        got.push_back(found[i]);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(a->SearchByOid("300"), objects[300]);
    EXPECT_EQ(EntriesOf(IndexOf(a)), static_cast<int>(expected.size()) + 120);
}
