// Reading a report back through LoadReport, on the facade and on a recorder:
// the loaded model goes on as the model it was saved from, and a load that
// fails leaves the open model as it was.

#include "test_service_runs.h"
#include "test_service_support.h"

#include "../foundation/TempDir.h"

#include <TarvelModel/QelResult.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>

namespace
{
using namespace service_runs;

const int cFilter = TarvelBasicNode::AttributesFilter | TarvelBasicNode::ClassesFilter | TarvelBasicNode::OidsFilter |
                    TarvelBasicNode::DataSourcesFilter;
const char* const cSheet = "TarvelReport.xsl";

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The report with the instance ids above lastOld (of nodes made after the
// report was read) replaced by "new": a model read back gives its new nodes
// ids above every id it read, not the ids the original model gives next.
// Answers the number of ids replaced.
int MaskNewIds(std::string& report, int lastOld)
{
    static const std::regex id("(Id=\"|\"Id\":)([0-9]+)");
    std::string masked;
    int replaced = 0;
    std::size_t from = 0;
    for (std::sregex_iterator m(report.begin(), report.end(), id), end; m != end; ++m)
    {
        masked.append(report, from, static_cast<std::size_t>(m->position(2)) - from);
        if (std::stoi(m->str(2)) > lastOld)
        {
            masked += "new";
            ++replaced;
        }
        else
            masked += m->str(2);
        from = static_cast<std::size_t>(m->position(2) + m->length(2));
    }
    masked.append(report, from, std::string::npos);
    report.swap(masked);
    return replaced;
}

// The largest instance id in the model of root.
int LastId(const TarvelNode* root)
{
    int last = 0, depth = 0;
    for (TarvelNode* n = root->ScanTree(TarvelBasicNode::NodeCode, nullptr, depth); n;
         n = root->ScanTree(TarvelBasicNode::NodeCode, n, depth))
    {
        int id = 0;
        n->GetInstanceId(id);
        last = std::max(last, id);
    }
    return last;
}

// What a run does after the report was read back: finds an object by OID,
// adds an object of the found object's class with a notification, and
// records a metric on the execution.
template <class R>
void GoOn(R& r, TarvelExecution* execution)
{
    QelListPtrTarvelNode found;
    ASSERT_EQ(r.SearchByOid(TarvelBasicNode::ObjectCode, Oid(13), found), 0);
    ASSERT_EQ(found.Size(), 1);
    TarvelObject* part = dynamic_cast<TarvelObject*>(found[1]);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetFather(), r.GetObjectSet());
    ASSERT_NE(part->GetObjectClass(), nullptr);
    EXPECT_EQ(part->GetObjectClass()->GetName(), QelUnicodeString("Part"));
    TarvelObject* added = nullptr;
    ASSERT_EQ(r.CreateObject(TarvelNode::Entity, "00000000000FFFFF", added, part->GetObjectClass()), 0);
    TarvelNotification* notification = nullptr;
    ASSERT_EQ(r.CreateNotification(added, 16, "Late", "Found after the run", notification), 0);
    TarvelMetric* metric = nullptr;
    ASSERT_EQ(r.CreateMetric(execution, "Resumed", cInteger, "1", 1, metric), 0);
    ASSERT_EQ(r.SearchByOid(TarvelBasicNode::ObjectCode, "00000000000FFFFF", found), 0);
    EXPECT_EQ(found[1], added);
}

template <class Original, class Reader>
void ExpectReadBackGoesOnAsTheOriginal(Original& original, Reader& reader, int format, const std::string& dir)
{
    SCOPED_TRACE(format == TarvelBasicNode::JsonFormat ? "JSON" : "XML");
    const std::string saved = dir + "/saved";
    const std::string expected = dir + "/expected";
    const std::string actual = dir + "/actual";
    RecordTheSampleRun(original);
    ASSERT_EQ(original.SaveReport(saved.c_str(), cSheet, cFilter, format), 0);

    QelUnicodeString message = "stale";
    ASSERT_EQ(reader.LoadReport(saved.c_str(), message), 0) << message.CastToCharPtr();
    EXPECT_TRUE(message.IsNull());
    ASSERT_NE(reader.GetRoot(), nullptr);
    ASSERT_NE(reader.GetObjectSet(), nullptr);
    ASSERT_NE(reader.GetDefaultDataSource(), nullptr);
    TarvelExecution* loaded = dynamic_cast<TarvelExecution*>(reader.GetObjectSet()->GetFather());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetName(), QelUnicodeString("NightlyTransfer"));
    EXPECT_EQ(reader.GetDefaultDataSource()->GetFather(), loaded);

    TarvelExecution* run = dynamic_cast<TarvelExecution*>(original.GetObjectSet()->GetFather());
    const int lastOld = LastId(original.GetRoot());
    EXPECT_EQ(LastId(reader.GetRoot()), lastOld);
    GoOn(original, run);
    GoOn(reader, loaded);
    ASSERT_EQ(original.SaveReport(expected.c_str(), cSheet, cFilter, format), 0);
    ASSERT_EQ(reader.SaveReport(actual.c_str(), cSheet, cFilter, format), 0);
    std::string actualBytes = ReadFile(actual), expectedBytes = ReadFile(expected);
    // The object, its two class attributes' attributes, the notification and
    // the metric.
    EXPECT_EQ(MaskNewIds(expectedBytes, lastOld), 5);
    EXPECT_EQ(MaskNewIds(actualBytes, lastOld), 5);
    EXPECT_TRUE(actualBytes == expectedBytes) << FirstDifference(actualBytes, expectedBytes);
    EXPECT_EQ(original.CloseTarvelModel(), 0);
    EXPECT_EQ(reader.CloseTarvelModel(), 0);
}

class LoadReportTest : public ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_TRUE(dir.Valid());
    }
    TempDir dir;
};
} // namespace

// The sample run, saved, read back and extended, saves as the original
// extended the same way: read by the facade (into the place of its open
// model) and by a recorder, from XML and from JSON.
TEST_F(LoadReportTest, ReadBackGoesOnAsTheOriginal)
{
    for (int format : {TarvelBasicNode::XmlFormat, TarvelBasicNode::JsonFormat})
    {
        TarvelReportRecorder original;
        FacadeCalls facade;
        ASSERT_EQ(facade.InitTarvelModel(), 0);
        ExpectReadBackGoesOnAsTheOriginal(original, facade, format, dir.Path());
        TarvelReportRecorder reader;
        ExpectReadBackGoesOnAsTheOriginal(facade, reader, format, dir.Path());
    }
}

namespace
{
struct FailedLoadRow
{
    const char* Name;
    // Makes the file to load in dir and answers its path.
    std::string (*Make)(const std::string& dir, const std::string& report);
};

const FailedLoadRow cFailedLoads[] = {
    {"missing file", [](const std::string& dir, const std::string&) { return dir + "/missing.xml"; }},
    {"directory", [](const std::string& dir, const std::string&) { return dir; }},
    {"empty file",
     [](const std::string& dir, const std::string&) {
         WriteFile(dir + "/empty.xml", "");
         return dir + "/empty.xml";
     }},
    {"truncated XML",
     [](const std::string& dir, const std::string& report) {
         WriteFile(dir + "/cut.xml", report.substr(0, report.size() / 2));
         return dir + "/cut.xml";
     }},
    {"truncated JSON",
     [](const std::string& dir, const std::string&) {
         WriteFile(dir + "/cut.json", "{\"class\":\"Node\",\"Id\":1,\"Name\":\"Root\",\"children\":[{\"class\":\"Execution\"");
         return dir + "/cut.json";
     }},
};

// A load that fails leaves subject's model (the sample run) exactly as it
// was: the same pointers, the same answers, the same report.
template <class R>
void ExpectFailedLoadsKeepTheModel(R& subject, const std::string& dir)
{
    RecordTheSampleRun(subject);
    const std::string before = dir + "/before.xml";
    ASSERT_EQ(subject.SaveReport(before.c_str(), cSheet, cFilter, TarvelBasicNode::XmlFormat), 0);
    const std::string report = ReadFile(before);
    TarvelNode* root = subject.GetRoot();
    TarvelSet* set = subject.GetObjectSet();
    TarvelDataSource* source = subject.GetDefaultDataSource();
    for (const FailedLoadRow& row : cFailedLoads)
    {
        SCOPED_TRACE(row.Name);
        QelUnicodeString message;
        EXPECT_EQ(subject.LoadReport(row.Make(dir, report).c_str(), message), QEL_E_FAIL);
        EXPECT_FALSE(message.IsNull());
        EXPECT_EQ(subject.GetRoot(), root);
        EXPECT_EQ(subject.GetObjectSet(), set);
        EXPECT_EQ(subject.GetDefaultDataSource(), source);
        QelListPtrTarvelNode found;
        EXPECT_EQ(subject.SearchByOid(TarvelBasicNode::ObjectCode, Oid(7), found), 0);
        const std::string after = dir + "/after.xml";
        ASSERT_EQ(subject.SaveReport(after.c_str(), cSheet, cFilter, TarvelBasicNode::XmlFormat), 0);
        EXPECT_TRUE(ReadFile(after) == report);
    }
    EXPECT_EQ(subject.CloseTarvelModel(), 0);

    // Without a model, a failed load leaves none.
    QelUnicodeString message;
    EXPECT_EQ(subject.LoadReport((dir + "/missing.xml").c_str(), message), QEL_E_FAIL);
    EXPECT_EQ(subject.GetRoot(), nullptr);
}
} // namespace

TEST_F(LoadReportTest, FailedLoadsKeepTheOpenModel)
{
    FacadeCalls facade;
    ExpectFailedLoadsKeepTheModel(facade, dir.Path());
    TarvelReportRecorder recorder;
    ExpectFailedLoadsKeepTheModel(recorder, dir.Path());
}

// A report without a complete execution is loaded, with nothing current:
// QEL_S_FALSE, and the model goes on once an execution is made.
TEST_F(LoadReportTest, ReportsWithoutACurrentExecution)
{
    TarvelReportRecorder writer;
    const std::string bare = dir.Path() + "/bare.xml";
    const std::string half = dir.Path() + "/half.json";
    ASSERT_EQ(writer.InitTarvelModel(), 0);
    ASSERT_EQ(writer.SaveReport(bare.c_str(), cSheet, cFilter, TarvelBasicNode::XmlFormat), 0);
    TarvelExecution* run = nullptr;
    ASSERT_EQ(writer.CreateExecution("Run", run), 0);
    writer.GetObjectSet()->Delete();
    ASSERT_EQ(writer.SaveReport(half.c_str(), cSheet, cFilter, TarvelBasicNode::JsonFormat), 0);

    TarvelReportRecorder reader;
    QelUnicodeString message;
    EXPECT_EQ(reader.LoadReport(bare.c_str(), message), QEL_S_FALSE);
    EXPECT_FALSE(message.IsNull());
    ASSERT_NE(reader.GetRoot(), nullptr);
    EXPECT_EQ(reader.GetRoot()->GetName(), QelUnicodeString("Root"));
    EXPECT_EQ(reader.GetExecution(), nullptr);
    TarvelObject* object = nullptr;
    EXPECT_EQ(reader.CreateObject(TarvelNode::Entity, "01", object, nullptr), QEL_E_FAIL);
    ASSERT_EQ(reader.CreateExecution("Next", run), 0);
    EXPECT_EQ(reader.CreateObject(TarvelNode::Entity, "01", object, nullptr), 0);

    // An execution without its object set: current, with its data source.
    EXPECT_EQ(reader.LoadReport(half.c_str(), message), QEL_S_FALSE);
    ASSERT_NE(reader.GetExecution(), nullptr);
    EXPECT_EQ(reader.GetExecution()->GetName(), QelUnicodeString("Run"));
    EXPECT_EQ(reader.GetObjectSet(), nullptr);
    EXPECT_NE(reader.GetDefaultDataSource(), nullptr);
    TarvelClassObject* objectClass = nullptr;
    EXPECT_EQ(reader.CreateObjectClass(TarvelNode::Entity, "C", objectClass, nullptr), 0);
}
