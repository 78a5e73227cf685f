// Independent models on independent threads: each thread builds, moves,
// searches and deletes in a tree of its own while the others do the same,
// and gets the answers it would get alone. Run in the normal build and
// under ThreadSanitizer, which reports any state the trees still share.

#include <TarvelModel/QelListPtrTarvelNode.h>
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

namespace
{

const int cThreads = 4;

// Runs body(thread number) on cThreads threads at once, started together
// so that their work overlaps, and collects what each found wrong.
std::vector<std::string> RunTogether(const std::function<std::string(int)>& body)
{
    std::vector<std::string> failures(cThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < cThreads)
                std::this_thread::yield();
            failures[t] = body(t);
        });
    for (std::thread& thread : threads)
        thread.join();
    return failures;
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

} // namespace

TEST(ThreadsModels, ObjectsMovedBetweenExecutionsAreFoundByOidOnEveryThread)
{
    ExpectNoFailure(RunTogether([](int t) { return MoveBetweenExecutions(t, 400, 11); }));
}
