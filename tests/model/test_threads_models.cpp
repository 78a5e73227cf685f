// Independent models on independent threads: each thread builds, moves,
// searches and deletes in a tree of its own while the others do the same,
// and gets the answers it would get alone. Run in the normal build and
// under ThreadSanitizer, which reports any state the trees still share.

#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelEngine.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelSet.h>
#include <TarvelModel/TarvelTransaction.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TarvelTreeCheck.h"
#include "RunTogether.h"
#include "../foundation/TempDir.h"

#include <dirent.h>
#include <set>

namespace
{

const int cThreads = 4;

std::vector<std::string> RunTogether(const std::function<std::string(int)>& body)
{
    return ::RunTogether(cThreads, body);
}

void ExpectNoFailure(const std::vector<std::string>& failures)
{
    for (int t = 0; t < cThreads; ++t)
        EXPECT_EQ(failures[t], "") << "thread " << t;
}

std::string Oid(int thread, int i)
{
    return "T" + std::to_string(thread) + "-" + std::to_string(i);
}

// The number of nodes that SearchByOid finds for oid from node.
int Found(const TarvelNode* node, const std::string& oid)
{
    QelListPtrTarvelNode found(0);
    node->SearchByOid(TarvelBasicNode::ObjectCode, QelString(oid.c_str()), found);
    return found.Size();
}

// A tree root > executions A and B, objects in a set of A; the objects move
// to a set of B and back, each step checked by OID from both executions,
// then the objects are deleted where they stand.
std::string MoveBetweenExecutions(int thread, int objects, int rounds)
{
    TarvelNode* root = new TarvelNode();
    TarvelExecution* a = new TarvelExecution(root);
    TarvelExecution* b = new TarvelExecution(root);
    TarvelSet* setA = new TarvelSet(a);
    TarvelSet* setB = new TarvelSet(b);
    std::vector<TarvelObject*> made;
    for (int i = 0; i < objects; ++i)
    {
        TarvelObject* object = new TarvelObject(setA);
        object->SetOid(QelString(Oid(thread, i).c_str()), 1);
        made.push_back(object);
    }
    std::string failure;
    for (int round = 0; round < rounds && failure.empty(); ++round)
    {
        TarvelSet* to = round % 2 == 0 ? setB : setA;
        TarvelExecution* there = round % 2 == 0 ? b : a;
        TarvelExecution* away = round % 2 == 0 ? a : b;
        for (int i = 0; i < objects && failure.empty(); ++i)
        {
            to->Append(made[i]);
            const std::string oid = Oid(thread, i);
            if (there->SearchByOid(QelString(oid.c_str())) != made[i])
                failure = "round " + std::to_string(round) + ": " + oid + " not found where it went";
            else if (Found(away, oid) != 0)
                failure = "round " + std::to_string(round) + ": " + oid + " still found where it was";
        }
    }
    // The objects stand in B after an odd number of rounds; deleting them
    // takes their entries out of B's index.
    for (int i = 0; i < objects; ++i)
        made[i]->Delete();
    for (int i = 0; i < objects && failure.empty(); ++i)
        if (Found(a, Oid(thread, i)) + Found(b, Oid(thread, i)) != 0)
            failure = Oid(thread, i) + " found after its deletion";
    if (failure.empty())
    {
        const ::testing::AssertionResult sound = TreeIsSound(root->GetRoot());
        if (!sound)
            failure = sound.message();
    }
    root->Delete();
    return failure;
}

// Two trees of one thread, each root > execution > set: objects move from
// one tree to the other and back (their ids, records and OID entries follow
// them), an engine with an index of its own moves along with objects below.
std::string MoveBetweenTrees(int thread, int objects)
{
    TarvelNode* first = new TarvelNode();
    TarvelNode* second = new TarvelNode();
    TarvelExecution* a = new TarvelExecution(first);
    TarvelExecution* b = new TarvelExecution(second);
    TarvelSet* setA = new TarvelSet(a);
    TarvelSet* setB = new TarvelSet(b);
    TarvelEngine* engine = new TarvelEngine(setA);
    std::vector<TarvelObject*> made;
    for (int i = 0; i < objects; ++i)
    {
        TarvelObject* object = new TarvelObject(i % 4 == 0 ? static_cast<TarvelNode*>(engine) : setA);
        object->SetOid(QelString(Oid(thread, i).c_str()), 1);
        made.push_back(object);
    }
    second->OpenTransaction();
    std::string failure;
    // The engine's objects stay in its own index wherever it stands.
    setB->Append(engine);
    for (int i = 0; i < objects && failure.empty(); i += 4)
        if (engine->SearchByOid(QelString(Oid(thread, i).c_str())) != made[i] || Found(a, Oid(thread, i)) != 0)
            failure = Oid(thread, i) + " not in the moved engine's index alone";
    for (int i = 1; i < objects && failure.empty(); ++i)
    {
        if (i % 4 == 0)
            continue;
        setB->Append(made[i]);
        if (b->SearchByOid(QelString(Oid(thread, i).c_str())) != made[i] || Found(a, Oid(thread, i)) != 0)
            failure = Oid(thread, i) + " not found in the tree it went to";
    }
    if (failure.empty() && first->GetNumberOfNodesInSession() != 3)
        failure = "first tree counts " + std::to_string(first->GetNumberOfNodesInSession()) + " nodes";
    // Back again, then deleted in the first tree while the second records.
    for (int i = 1; i < objects && failure.empty(); ++i)
        if (i % 4 != 0)
            setA->Append(made[i]);
    for (int i = 1; i < objects; ++i)
        if (i % 4 != 0)
            made[i]->Delete();
    engine->Delete(); // recorded by the second tree: kept until its close
    for (int i = 0; i < objects && failure.empty(); ++i)
        if (Found(a, Oid(thread, i)) + Found(b, Oid(thread, i)) != 0)
            failure = Oid(thread, i) + " found after its deletion";
    if (failure.empty())
        for (TarvelNode* root : {first, second})
        {
            const ::testing::AssertionResult sound = TreeIsSound(root->GetRoot());
            if (!sound)
                failure = sound.message();
        }
    second->CloseTransaction(1);
    first->Delete();
    second->Delete();
    return failure;
}

// Per thread, a journal in a folder shared by all: a snapshot, an opening
// with creations, changes and deletions, its partial file at the close; then
// the pattern open, delete the top node, close.
std::string Journal(const std::string& folder, int thread)
{
    const QelUnicodeString name(("journal" + std::to_string(thread)).c_str());
    TarvelNode* root = new TarvelNode();
    root->SetName("Root");
    TarvelExecution* execution = new TarvelExecution(root);
    std::vector<TarvelObject*> made;
    for (int i = 0; i < 50; ++i)
    {
        TarvelObject* object = new TarvelObject(execution);
        object->SetOid(QelString(Oid(thread, i).c_str()), 1);
        made.push_back(object);
    }
    if (root->SaveAtCloseTransaction(QelUnicodeString(folder.c_str()), name) != QEL_S_OK)
    {
        root->Delete();
        return "journal not started";
    }
    TarvelTransaction* transaction = root->GetCurrentTransaction();
    for (int i = 0; i < 50; i += 2)
        made[i]->Delete();
    for (int i = 1; i < 50; i += 2)
        made[i]->SetName("changed");
    new TarvelObject(execution);
    std::string failure;
    int events = 0;
    TarvelTransaction::TarvelEventTransactionIterator it;
    int order = 0, kinds = 0;
    TarvelNode* node = nullptr;
    while (transaction->GetNextEvent(it, order, kinds, node) == 0)
        ++events;
    if (events != 51)
        failure = std::to_string(events) + " records instead of 51";
    if (transaction->CloseTransaction(1) != QEL_S_OK && failure.empty())
        failure = "partial file not written";
    // Open, delete the top node, close: the transaction waits for the close.
    transaction->OpenTransaction();
    root->Delete();
    if (failure.empty() && transaction->GetNumberOfNodesInSession() != 0)
        failure = "nodes left in the session";
    transaction->CloseTransaction(1);
    return failure;
}

} // namespace

TEST(ThreadsModels, ObjectsMovedBetweenExecutionsAreFoundByOidOnEveryThread)
{
    ExpectNoFailure(RunTogether([](int t) { return MoveBetweenExecutions(t, 2000, 21); }));
}

TEST(ThreadsModels, ObjectsMovedBetweenTreesOfOneThreadKeepTheirEntries)
{
    ExpectNoFailure(RunTogether([](int t) { return MoveBetweenTrees(t, 2000); }));
}

TEST(ThreadsModels, JournalsOfEveryThreadInOneFolder)
{
    TempDir folder;
    ASSERT_TRUE(folder.Valid());
    ExpectNoFailure(RunTogether([&](int t) { return Journal(folder.Path(), t); }));
    // Each journal: its snapshot, the partial file of its first opening and
    // that of the opening whose close ended the tree.
    std::set<std::string> expected;
    for (int t = 0; t < cThreads; ++t)
        for (int order : {0, 1, 2})
            expected.insert("journal" + std::to_string(t) + "_" + std::to_string(order) + ".xml");
    EXPECT_EQ(FilesOf(folder.Path()), expected);
}
