// Recorders on several threads: independent recorders record what they
// record alone, and threads recording into one recorder make one valid run
// holding everything once, found by OID from any thread.

#include "test_service_runs.h"
#include "test_service_support.h"

#include "../foundation/TempDir.h"

#include <TarvelModel/QelResult.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace service_runs;

const int cThreads = 8;
const int cFilter = TarvelBasicNode::AttributesFilter | TarvelBasicNode::ClassesFilter | TarvelBasicNode::OidsFilter |
                    TarvelBasicNode::DataSourcesFilter;
const char* const cSheet = "TarvelReport.xsl";

// The run of thread t, a different one for each thread.
template <class R>
void RecordRunOfThread(R& r, int t)
{
    if (t % 2 == 0)
        RecordTheSampleRun(r);
    else
        RecordTheGeneratedRun(r, 300 + 50 * t);
}

class RecorderThreadsTest : public ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_TRUE(dir.Valid());
    }
    std::string Path(const std::string& name) const
    {
        return dir.Path() + "/" + name;
    }
    TempDir dir;
};

// The objects that one thread records into a shared run: each with an OID,
// the class, one attribute, a notification under every fifth.
template <class R>
void RecordObjectsOfThread(R& r, TarvelClassObject* objectClass, int t, int count)
{
    TarvelAttribute* attribute = nullptr;
    TarvelNotification* notification = nullptr;
    for (int i = 0; i < count; ++i)
    {
        TarvelObject* object = nullptr;
        ASSERT_EQ(r.CreateObject(TarvelNode::Entity, Oid(t * count + i), object, objectClass), 0);
        ASSERT_EQ(r.CreateAttribute(object, "Index", cInteger, Number(i), 1, attribute), 0);
        if (i % 5 == 0)
        {
            ASSERT_EQ(r.CreateNotification(object, 8, "Checked", "Looked at twice", notification), 0);
        }
    }
}

template <class R>
TarvelClassObject* StartSharedRun(R& r)
{
    TarvelExecution* run = nullptr;
    TarvelClassObject* objectClass = nullptr;
    TarvelClassAttribute* classAttribute = nullptr;
    EXPECT_EQ(r.InitTarvelModel(), 0);
    EXPECT_EQ(r.CreateExecution("Shared", run), 0);
    EXPECT_EQ(r.CreateObjectClass(TarvelNode::Entity, "Part", objectClass, nullptr), 0);
    EXPECT_EQ(r.CreateAttributeClass(objectClass, "Mass", cFloat, classAttribute), 0);
    EXPECT_EQ(r.CreateAttributeClass(objectClass, "Name", cString, classAttribute), 0);
    return objectClass;
}

// Every object of the object set, each OID once, the OIDs of 0 to count - 1.
void ExpectEveryObjectOnce(const TarvelSet* set, int count)
{
    std::set<std::string> oids;
    int objects = 0;
    for (TarvelNode* n = set->ScanChildren(TarvelBasicNode::ObjectCode, nullptr); n;
         n = set->ScanChildren(TarvelBasicNode::ObjectCode, n), ++objects)
        oids.insert(n->GetOid().CastToCharPtr());
    EXPECT_EQ(objects, count);
    ASSERT_EQ(static_cast<int>(oids.size()), count);
    EXPECT_EQ(*oids.begin(), Oid(0).CastToCharPtr());
    EXPECT_EQ(*oids.rbegin(), Oid(count - 1).CastToCharPtr());
}
} // namespace

// Eight recorders on eight threads, each recording a run of its own and
// saving it in both formats: each report holds the bytes of the same calls
// made alone afterwards.
TEST_F(RecorderThreadsTest, EightRecordersRecordWhatTheyRecordAlone)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t)
        threads.emplace_back([this, t] {
            TarvelReportRecorder recorder;
            RecordRunOfThread(recorder, t);
            QelListPtrTarvelNode found;
            EXPECT_EQ(recorder.SearchByOid(TarvelBasicNode::ObjectCode, Oid(t), found), 0);
            const std::string name = "thread_" + std::to_string(t);
            EXPECT_EQ(recorder.SaveReport(Path(name + ".xml").c_str(), cSheet, cFilter, TarvelBasicNode::XmlFormat), 0);
            EXPECT_EQ(recorder.SaveReport(Path(name + ".json").c_str(), cSheet, cFilter, TarvelBasicNode::JsonFormat),
                      0);
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < cThreads; ++t)
    {
        SCOPED_TRACE("thread " + std::to_string(t));
        TarvelReportRecorder alone;
        RecordRunOfThread(alone, t);
        ASSERT_EQ(alone.SaveReport(Path("alone.xml").c_str(), cSheet, cFilter, TarvelBasicNode::XmlFormat), 0);
        ASSERT_EQ(alone.SaveReport(Path("alone.json").c_str(), cSheet, cFilter, TarvelBasicNode::JsonFormat), 0);
        const std::string name = "thread_" + std::to_string(t);
        EXPECT_TRUE(ReadFile(Path(name + ".xml")) == ReadFile(Path("alone.xml")));
        EXPECT_TRUE(ReadFile(Path(name + ".json")) == ReadFile(Path("alone.json")));
    }
}

// Eight threads record into one recorder, searching for objects the others
// have recorded while they go on; each thread's objects stay staged until
// its Flush, made in an order the test notes. The report holds every object
// once, each found by OID, loads back, and holds the bytes the facade writes
// for the same calls made thread by thread in that order.
TEST_F(RecorderThreadsTest, EightThreadsRecordOneRun)
{
    // Few enough objects per thread that none moves its batch before its
    // Flush.
    const int cPerThread = 200;
    TarvelReportRecorder recorder;
    TarvelClassObject* objectClass = StartSharedRun(recorder);
    ASSERT_NE(objectClass, nullptr);
    // How many objects each thread has recorded so far: what the others may
    // look for.
    std::unique_ptr<std::atomic<int>[]> recorded(new std::atomic<int>[cThreads]);
    for (int t = 0; t < cThreads; ++t)
        recorded[t] = 0;
    std::mutex flushing;
    std::vector<int> flushOrder;
    std::atomic<int> missed{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t)
        threads.emplace_back([&, t] {
            TarvelAttribute* attribute = nullptr;
            TarvelNotification* notification = nullptr;
            QelListPtrTarvelNode found;
            for (int i = 0; i < cPerThread; ++i)
            {
                TarvelObject* object = nullptr;
                ASSERT_EQ(recorder.CreateObject(TarvelNode::Entity, Oid(t * cPerThread + i), object, objectClass), 0);
                ASSERT_EQ(recorder.CreateAttribute(object, "Index", cInteger, Number(i), 1, attribute), 0);
                if (i % 5 == 0)
                {
                    ASSERT_EQ(recorder.CreateNotification(object, 8, "Checked", "Looked at twice", notification), 0);
                }
                recorded[t].store(i + 1, std::memory_order_release);
                // An object of another thread, recorded before.
                const int other = (t + 1 + i) % cThreads;
                const int known = recorded[other].load(std::memory_order_acquire);
                if (known > 0)
                {
                    const QelString oid = Oid(other * cPerThread + (i * 7) % known);
                    if (recorder.SearchByOid(TarvelBasicNode::ObjectCode, oid, found) != 0 || found.Size() != 1 ||
                        found[1]->GetOid() != oid)
                        ++missed;
                }
            }
            std::lock_guard<std::mutex> hold(flushing);
            EXPECT_EQ(recorder.Flush(), 0);
            flushOrder.push_back(t);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(missed.load(), 0);
    ASSERT_EQ(static_cast<int>(flushOrder.size()), cThreads);

    const std::string saved = Path("shared.xml");
    ASSERT_EQ(recorder.SaveReport(saved.c_str(), cSheet, cFilter, TarvelBasicNode::XmlFormat), 0);
    ExpectEveryObjectOnce(recorder.GetObjectSet(), cThreads * cPerThread);
    QelListPtrTarvelNode found;
    for (int n = 0; n < cThreads * cPerThread; ++n)
        ASSERT_EQ(recorder.SearchByOid(TarvelBasicNode::ObjectCode, Oid(n), found), 0) << n;
    {
        // Under the lock a search reads the execution's OID index itself:
        // every object moved in has its entry there.
        std::lock_guard<TarvelReportRecorder> hold(recorder);
        for (int n = 0; n < cThreads * cPerThread; ++n)
        {
            ASSERT_EQ(recorder.SearchByOid(TarvelBasicNode::ObjectCode, Oid(n), found), 0) << n;
            ASSERT_EQ(found.Size(), 1);
            EXPECT_EQ(found[1]->GetFather(), recorder.GetObjectSet());
        }
    }

    TarvelReportRecorder reader;
    QelUnicodeString message;
    ASSERT_EQ(reader.LoadReport(saved.c_str(), message), 0) << message.CastToCharPtr();
    ExpectEveryObjectOnce(reader.GetObjectSet(), cThreads * cPerThread);

    FacadeCalls facade;
    objectClass = StartSharedRun(facade);
    for (int t : flushOrder)
        RecordObjectsOfThread(facade, objectClass, t, cPerThread);
    const std::string serial = Path("serial.xml");
    ASSERT_EQ(facade.SaveReport(serial.c_str(), cSheet, cFilter, TarvelBasicNode::XmlFormat), 0);
    const std::string report = ReadFile(saved), expected = ReadFile(serial);
    EXPECT_TRUE(report == expected) << FirstDifference(report, expected);
}

// Threads that record below each other's objects, and use nodes directly
// under the recorder's lock, while every batch moves on its own: one valid
// run with every object and every notification once.
TEST_F(RecorderThreadsTest, ThreadsRecordBelowEachOthersObjects)
{
    const int cPerThread = 700;
    TarvelReportRecorder recorder;
    TarvelClassObject* objectClass = StartSharedRun(recorder);
    std::unique_ptr<std::atomic<int>[]> recorded(new std::atomic<int>[cThreads]);
    for (int t = 0; t < cThreads; ++t)
        recorded[t] = 0;
    std::atomic<int> notifications{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t)
        threads.emplace_back([&, t] {
            TarvelAttribute* attribute = nullptr;
            TarvelNotification* notification = nullptr;
            QelListPtrTarvelNode found;
            for (int i = 0; i < cPerThread; ++i)
            {
                TarvelObject* object = nullptr;
                ASSERT_EQ(recorder.CreateObject(TarvelNode::Entity, Oid(t * cPerThread + i), object, objectClass), 0);
                ASSERT_EQ(recorder.CreateAttribute(object, "Index", cInteger, Number(i), 1, attribute), 0);
                recorded[t].store(i + 1, std::memory_order_release);
                const int other = (t + 1) % cThreads;
                const int known = recorded[other].load(std::memory_order_acquire);
                if (known == 0 || i % 3)
                    continue;
                ASSERT_EQ(recorder.SearchByOid(TarvelBasicNode::ObjectCode, Oid(other * cPerThread + known - 1), found),
                          0);
                TarvelObject* theirs = dynamic_cast<TarvelObject*>(found[1]);
                ASSERT_NE(theirs, nullptr);
                ASSERT_EQ(recorder.CreateNotification(theirs, 4, "Seen", "by a neighbour", notification), 0);
                ++notifications;
                if (i % 30 == 0)
                {
                    std::lock_guard<TarvelReportRecorder> hold(recorder);
                    theirs->SetOperation("Update");
                    object->SetFromObject(theirs);
                }
            }
        });
    for (std::thread& t : threads)
        t.join();

    const std::string saved = Path("neighbours.json");
    ASSERT_EQ(recorder.SaveReport(saved.c_str(), cSheet, cFilter, TarvelBasicNode::JsonFormat), 0);
    ExpectEveryObjectOnce(recorder.GetObjectSet(), cThreads * cPerThread);
    TarvelReportRecorder reader;
    QelUnicodeString message;
    ASSERT_EQ(reader.LoadReport(saved.c_str(), message), 0) << message.CastToCharPtr();
    ExpectEveryObjectOnce(reader.GetObjectSet(), cThreads * cPerThread);
    // Each notification under the object it was made for.
    int seen = 0, depth = 0;
    for (TarvelNode* n = reader.GetRoot()->ScanTree(TarvelBasicNode::NodeCode, nullptr, depth); n;
         n = reader.GetRoot()->ScanTree(TarvelBasicNode::NodeCode, n, depth))
        seen += n->IsOfType(TarvelBasicNode::NotificationCode) && n->GetFather() &&
                n->GetFather()->IsOfType(TarvelBasicNode::ObjectCode);
    EXPECT_EQ(seen, notifications.load());
}

// Once several threads have called, searches from any thread follow what
// the model becomes: a closed model, a report loaded in its place, another
// current execution, objects deleted under the lock.
TEST_F(RecorderThreadsTest, SearchesFollowTheModel)
{
    TarvelReportRecorder recorder;
    TarvelClassObject* objectClass = StartSharedRun(recorder);
    // On another thread: what it finds of oid, or -1 when the search fails.
    auto foundElsewhere = [&recorder](const QelString& oid) {
        int count = -2;
        std::thread([&] {
            QelListPtrTarvelNode found;
            const long result = recorder.SearchByOid(TarvelBasicNode::ObjectCode, oid, found);
            count = result == QEL_E_FAIL ? -1 : found.Size();
        }).join();
        return count;
    };
    std::thread([&] { RecordObjectsOfThread(recorder, objectClass, 0, 50); }).join();
    EXPECT_EQ(foundElsewhere(Oid(7)), 1);
    const std::string saved = Path("follow.xml");
    ASSERT_EQ(recorder.SaveReport(saved.c_str(), cSheet, cFilter, TarvelBasicNode::XmlFormat), 0);

    // Deleted under the lock: gone for every thread.
    {
        std::lock_guard<TarvelReportRecorder> hold(recorder);
        QelListPtrTarvelNode found;
        ASSERT_EQ(recorder.SearchByOid(TarvelBasicNode::ObjectCode, Oid(7), found), 0);
        found[1]->Delete();
    }
    EXPECT_EQ(foundElsewhere(Oid(7)), 0);
    EXPECT_EQ(foundElsewhere(Oid(8)), 1);

    // Another execution: its objects only.
    TarvelExecution* first = recorder.GetExecution();
    TarvelExecution* second = nullptr;
    ASSERT_EQ(recorder.CreateExecution("Second", second), 0);
    EXPECT_EQ(foundElsewhere(Oid(8)), 0);
    std::thread([&] {
        TarvelObject* object = nullptr;
        EXPECT_EQ(recorder.CreateObject(TarvelNode::Entity, Oid(500), object, nullptr), 0);
    }).join();
    EXPECT_EQ(foundElsewhere(Oid(500)), 1);
    ASSERT_EQ(recorder.SetExecutionAsCurrent(first), 0);
    EXPECT_EQ(foundElsewhere(Oid(8)), 1);
    EXPECT_EQ(foundElsewhere(Oid(500)), 0);

    // Closed, then the saved report read in its place.
    ASSERT_EQ(recorder.CloseTarvelModel(), 0);
    EXPECT_EQ(foundElsewhere(Oid(8)), -1);
    QelUnicodeString message;
    ASSERT_EQ(recorder.LoadReport(saved.c_str(), message), 0) << message.CastToCharPtr();
    EXPECT_EQ(foundElsewhere(Oid(7)), 1);
    EXPECT_EQ(foundElsewhere(Oid(49)), 1);
}
