// A recorder on one thread: the facade's report for the same calls, a model
// of its own that nothing else touches, its lock, and its end.

#include "test_service_runs.h"
#include "test_service_support.h"

#include "../foundation/TempDir.h"

#include <TarvelModel/QelResult.h>

#include <mutex>
#include <string>
#include <thread>

namespace
{
using namespace service_runs;

const char* const cSheet = "TarvelReport.xsl";

class RecorderTest : public ServiceTest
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
} // namespace

// The sample run through a recorder saves to the facade's bytes, in both
// formats and under several masks, and lists the same model.
TEST_F(RecorderTest, ReportIsTheFacadeReport)
{
    FacadeCalls facade;
    TarvelReportRecorder recorder;
    RecordTheSampleRun(facade);
    RecordTheSampleRun(recorder);
    for (int format : {TarvelBasicNode::XmlFormat, TarvelBasicNode::JsonFormat})
        for (int mask : {0, 30, 2 | 8, 30 | 0x20000})
        {
            SCOPED_TRACE(std::to_string(format) + " / " + std::to_string(mask));
            ASSERT_EQ(facade.SaveReport(Path("facade").c_str(), cSheet, mask, format), 0);
            ASSERT_EQ(recorder.SaveReport(Path("recorder").c_str(), cSheet, mask, format), 0);
            EXPECT_TRUE(ReadFile(Path("facade")) == ReadFile(Path("recorder")));
        }
    EXPECT_EQ(Captured([&] { facade.DumpTarvelModel(); }), Captured([&] { recorder.DumpTarvelModel(); }));
}

// Two recorders and the facade, all open: each operation acts on its own
// model only, and closing one leaves the others.
TEST_F(RecorderTest, RecordersAndTheFacadeShareNothing)
{
    FacadeCalls facade;
    TarvelReportRecorder first;
    TarvelReportRecorder second;
    TarvelExecution* e = nullptr;
    ASSERT_EQ(facade.InitTarvelModel(), 0);
    ASSERT_EQ(facade.CreateExecution("Facade", e), 0);
    ASSERT_EQ(first.InitTarvelModel(), 0);
    ASSERT_EQ(first.CreateExecution("First", e), 0);
    EXPECT_EQ(first.GetExecution(), e);
    EXPECT_EQ(second.GetRoot(), nullptr);
    EXPECT_EQ(second.InitTarvelModel(), 0);
    EXPECT_NE(second.GetRoot(), first.GetRoot());
    EXPECT_NE(first.GetRoot(), TarvelReportService::_xTarvelModelRoot);
    EXPECT_NE(first.GetObjectSet(), TarvelReportService::_xObjectSet);

    TarvelObject* o = nullptr;
    ASSERT_EQ(first.CreateObject(TarvelNode::Entity, "0A", o, nullptr), 0);
    EXPECT_EQ(o->GetFather(), first.GetObjectSet());
    QelListPtrTarvelNode found;
    EXPECT_EQ(first.SearchByOid(2, "0A", found), 0);
    EXPECT_EQ(facade.SearchByOid(2, "0A", found), 1);
    // The second recorder has no execution yet.
    EXPECT_EQ(second.SearchByOid(2, "0A", found), QEL_E_FAIL);

    // Deleting what a recorder designates reaches that recorder alone.
    first.GetExecution()->Delete();
    EXPECT_EQ(first.GetExecution(), nullptr);
    EXPECT_EQ(first.GetObjectSet(), nullptr);
    EXPECT_EQ(first.GetDefaultDataSource(), nullptr);
    EXPECT_NE(TarvelReportService::_xObjectSet, nullptr);
    EXPECT_EQ(first.CreateObject(TarvelNode::Entity, "0B", o, nullptr), QEL_E_FAIL);

    EXPECT_EQ(first.CloseTarvelModel(), 0);
    EXPECT_NE(TarvelReportService::_xTarvelModelRoot, nullptr);
    EXPECT_NE(second.GetRoot(), nullptr);
    EXPECT_EQ(facade.CloseTarvelModel(), 0);
    EXPECT_NE(second.GetRoot(), nullptr);
}

// The destructor closes an open model as CloseTarvelModel does (an open
// transaction with save information writes its partial file), without a
// trace line; the sanitizer build reports anything left.
TEST_F(RecorderTest, DestructionClosesTheModel)
{
    std::string out = Captured([&] {
        TarvelReportRecorder recorder;
        TarvelExecution* e = nullptr;
        ASSERT_EQ(recorder.InitTarvelModel(), 0);
        ASSERT_EQ(recorder.CreateExecution("Run", e), 0);
        TarvelTransaction* transaction = recorder.GetRoot()->GetCurrentTransaction();
        ASSERT_NE(transaction, nullptr);
        transaction->SetTransactionSaveInformation(dir.Path().c_str(), "journal");
        ASSERT_EQ(transaction->OpenTransaction(), 0);
        TarvelObject* o = nullptr;
        ASSERT_EQ(recorder.CreateObject(TarvelNode::Entity, "10", o, nullptr), 0);
        TraceOn();
    });
    TraceOff();
    EXPECT_EQ(out, "");
    EXPECT_NE(ReadFile(Path("journal_1.xml")).find("Oid=\"10\""), std::string::npos);
    // A recorder that never had a model ends quietly too.
    TarvelReportRecorder unused;
}

// The lock is BasicLockable and may be taken again by its holder, who may
// call the recorder's members and use the nodes directly meanwhile.
TEST_F(RecorderTest, LockAroundDirectNodeOperations)
{
    TarvelReportRecorder recorder;
    TarvelExecution* e = nullptr;
    ASSERT_EQ(recorder.InitTarvelModel(), 0);
    ASSERT_EQ(recorder.CreateExecution("Run", e), 0);
    {
        std::lock_guard<TarvelReportRecorder> hold(recorder);
        TarvelObject* o = nullptr;
        ASSERT_EQ(recorder.CreateObject(TarvelNode::Entity, "01", o, nullptr), 0);
        o->SetOperation("Update");
        {
            std::lock_guard<TarvelReportRecorder> again(recorder);
            EXPECT_EQ(recorder.GetExecution(), e);
            (new TarvelNotification(o))->SetNotification(8, "W", "held twice");
        }
        QelListPtrTarvelNode found;
        EXPECT_EQ(recorder.SearchByOid(TarvelBasicNode::ObjectCode, "01", found), 0);
    }
    // Released: another thread takes it.
    std::thread other([&] { std::lock_guard<TarvelReportRecorder> hold(recorder); });
    other.join();
}

namespace
{
template <class R>
void ExpectEnginesWhereAsked(R& r)
{
    TarvelExecution* first = nullptr;
    TarvelExecution* second = nullptr;
    TarvelEngine* engine = reinterpret_cast<TarvelEngine*>(1);
    ASSERT_EQ(r.InitTarvelModel(), 0);
    EXPECT_EQ(r.CreateEngine(nullptr, "Nowhere", engine), QEL_E_FAIL);
    EXPECT_EQ(engine, nullptr);
    ASSERT_EQ(r.CreateExecution("First", first), 0);
    ASSERT_EQ(r.CreateExecution("Second", second), 0);
    // Under the execution given, or the current one; an engine indexes the
    // objects below it itself.
    ASSERT_EQ(r.CreateEngine(first, "Copy", engine), 0);
    EXPECT_EQ(engine->GetFather(), first);
    EXPECT_EQ(engine->GetName(), QelUnicodeString("Copy"));
    EXPECT_EQ(engine->GetType(), TarvelBasicNode::EngineCode);
    TarvelEngine* current = nullptr;
    ASSERT_EQ(r.CreateEngine(nullptr, "Check", current), 0);
    EXPECT_EQ(current->GetFather(), second);
    TarvelObject* inEngine = new TarvelObject(engine);
    inEngine->SetOid("0E", 1);
    EXPECT_NE(engine->SearchByOid("0E"), nullptr);
    QelListPtrTarvelNode found;
    EXPECT_EQ(r.SearchByOid(TarvelBasicNode::ObjectCode, "0E", found), QEL_S_FALSE);
    EXPECT_EQ(r.CloseTarvelModel(), 0);
}
} // namespace

TEST_F(RecorderTest, EnginesWhereAsked)
{
    FacadeCalls facade;
    ExpectEnginesWhereAsked(facade);
    TarvelReportRecorder recorder;
    ExpectEnginesWhereAsked(recorder);
}
