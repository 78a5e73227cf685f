// The bytes of reports, listings and journals of a fixed set of models,
// compared with the files kept under tests/service/expected. The internal
// structures (OID index, usage lists, metric values) may change shape; what
// a caller reads must not. Small outputs are kept whole; large ones as a
// 64-bit FNV-1a digest and their size.
//
// A change of format made on purpose rewrites the expected files with
//     TARVEL_REGENERATE_EXPECTED=1 ctest -R ReportBytes
// (review the difference with git diff before committing it).

#include <TarvelModel/TarvelModel.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "test_service_runs.h"
#include "test_service_support.h"

namespace
{
using Service = TarvelReportService;
using namespace service_runs;

const int cXml = 1;
const int cJson = 2;
const char* const cStyleSheet = "TarvelReport.xsl";
// Outputs up to this size are kept whole.
const std::size_t cWholeUpTo = 12000;

// Reads in binary mode so that no line ending is translated before the comparison. A file that
// cannot be opened gives an empty string, which then shows up as a difference from any output that
// is not empty.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// FNV-1a: each byte is first combined by exclusive or, then the hash is multiplied, wrapping
// modulo 2^64. The size is written next to the hash, so a change of length is readable in the
// failure message. Empty input leaves the start value: cbf29ce484222325 size 0.
std::string Digest(const std::string& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    // The bytes are taken as unsigned char. As signed char, a byte from 0x80 up would be
    // sign-extended and change the upper bits of the hash as well.
    for (unsigned char c : bytes)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    // The longest line needs 8 + 16 + 6 + 20 + 1 characters and the final zero, 52 in all, so it
    // is not cut off.
    char text[64];
    std::snprintf(text, sizeof text, "fnv1a64 %016" PRIx64 " size %zu\n", h, bytes.size());
    return text;
}

// TARVEL_SOURCE_DIR is a macro holding the source directory, so the result does not depend on the
// directory the tests are started from. Regenerating writes straight into the source tree.
std::string ExpectedDirectory()
{
    return std::string(TARVEL_SOURCE_DIR) + "/tests/service/expected";
}

// Unset, empty and exactly "0" mean no. Other values count as yes, including "false" and "00".
bool Regenerating()
{
    const char* value = std::getenv("TARVEL_REGENERATE_EXPECTED");
    return value && *value && std::string(value) != "0";
}

// Compares bytes with the expected file name (or name.digest), or rewrites
// it when regenerating.
void ExpectSameAsBefore(const std::string& name, const std::string& bytes)
{
    const std::string whole = ExpectedDirectory() + "/" + name;
    const std::string digest = whole + ".digest";
    if (Regenerating())
    {
        // Both forms are removed first. If an output grows past the limit, a whole file left
        // behind would win the lookup below over the new digest. The error code keeps a missing
        // file from throwing.
        std::error_code ignored;
        std::filesystem::remove(whole, ignored);
        std::filesystem::remove(digest, ignored);
        // The limit itself still counts as small: 12000 bytes are kept whole, 12001 become a
        // digest.
        if (bytes.size() <= cWholeUpTo)
            WriteAll(whole, bytes);
        else
            WriteAll(digest, Digest(bytes));
        // Nothing is compared when regenerating, so such a run says nothing about whether the
        // bytes were right.
        return;
    }
    // The whole file is asked for first since its comparison shows the differing text, which a
    // digest cannot do. With neither file present the check fails instead of passing silently.
    if (std::filesystem::exists(whole))
        EXPECT_EQ(bytes, ReadAll(whole)) << name;
    else if (std::filesystem::exists(digest))
        EXPECT_EQ(Digest(bytes), ReadAll(digest)) << name;
    else
        ADD_FAILURE() << "no expected file for " << name << " (TARVEL_REGENERATE_EXPECTED=1 writes it)";
}

// A path in the temporary directory that is removed when the object goes out of scope. The process
// id separates test processes running at the same time; within one process, objects alive together
// need different tags, as "full.xml", "reloaded.xml" and "reloaded.json" have below.
class ScratchFile
{
public:
    explicit ScratchFile(const char* tag)
        : _path((std::filesystem::temp_directory_path() /
                 ("tarvel_bytes_" + std::to_string(static_cast<long>(getpid())) + "_" + tag))
                    .string())
    {
    }
    ~ScratchFile()
    {
        // The overload with an error code does not throw for a file that was never written or
        // cannot be removed, which matters in a destructor.
        std::error_code ignored;
        std::filesystem::remove(_path, ignored);
    }
    const std::string& Path() const { return _path; }
    std::string Read() const { return ReadAll(_path); }

private:
    std::string _path;
};

// A model whose structures are worked hard before it is saved: objects
// sharing OIDs, removed from the middle; users of a class and of objects
// added twice and removed; a metric of node values whose nodes go; objects
// moved between executions; a class deleted under its users.
void RecordTheChurnedRun()
{
    TarvelExecution* run = nullptr;
    TarvelExecution* other = nullptr;
    ASSERT_EQ(Service::InitTarvelModel(), 0);
    ASSERT_EQ(Service::CreateExecution("Churn", run), 0);
    TarvelClassObject *itemClass = nullptr, *spareClass = nullptr;
    TarvelClassAttribute* classAttribute = nullptr;
    Service::CreateObjectClass(TarvelNode::Entity, "Item", itemClass, nullptr);
    Service::CreateAttributeClass(itemClass, "Size", cInteger, classAttribute);
    Service::CreateObjectClass(TarvelNode::Entity, "Spare", spareClass, nullptr);
    ASSERT_TRUE(itemClass && spareClass);
    TarvelMetric* held = nullptr;
    Service::CreateMetric(run, "Held", cString, held);
    ASSERT_NE(held, nullptr);
    // Keeps creation order, so an index here is also the i used for OID, size and links. Entries
    // of deleted objects stay in the vector and must not be used afterwards.
    std::vector<TarvelObject*> objects;
    for (int i = 0; i < 40; ++i)
    {
        TarvelObject* object = nullptr;
        // Every fourth object shares one OID.
        ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, i % 4 ? Oid(i) : Oid(1000), object,
                                        i % 5 == 4 ? spareClass : itemClass),
                  0);
        SetClassAttribute(object, "Size", cInteger, Number(i));
        // Each object points from its predecessor and to the one at half its index: object 7 comes
        // from 6 and goes to 3. Objects therefore have several users, from both kinds of link.
        if (i > 0)
            object->SetFromObject(objects[static_cast<std::size_t>(i - 1)]);
        if (i > 1)
            object->SetToObject(objects[static_cast<std::size_t>(i / 2)]);
        objects.push_back(object);
    }
    // Holds objects 0, 3, 6 up to 39, fourteen values. Object 3 is then added again, so the metric
    // uses it twice and its deletion has to clear both values.
    for (int i = 0; i < 40; i += 3)
        held->SetValue(-1, objects[static_cast<std::size_t>(i)]);
    held->SetValue(-1, objects[3]);
    // Links changed: users leave the middle of lists and come back.
    objects[10]->SetFromObject(objects[2]);
    // Object 11 stays with object 2, while object 10 returns to object 9, its original source.
    // Object 12 is made to point to itself, so it is its own user.
    objects[11]->SetFromObject(objects[2]);
    objects[10]->SetFromObject(objects[9]);
    objects[12]->SetToObject(objects[12]);
    // Deleted: the first, a middle and the last object of the OID shared,
    // objects held by the metric and linked from others.
    for (int i : {0, 16, 36, 3, 21, 30})
        objects[static_cast<std::size_t>(i)]->Delete();
    // A second execution; objects move into it and back.
    ASSERT_EQ(Service::CreateExecution("Other", other), 0);
    // Creating the execution made Other the current one, but this set is attached to it directly.
    // Append takes an object out of its present father, so objects 5 and 8 leave the set they were
    // created in.
    TarvelSet* set = new TarvelSet(other);
    set->SetName("Moved");
    set->Append(objects[5]);
    set->Append(objects[8]);
    // Object 8 returns to the execution Run itself, not to its object set, so it now sits at
    // another depth than the objects that never moved.
    run->Append(objects[8]);
    // The spare class goes while objects use it.
    spareClass->Delete();
    TarvelObject* late = nullptr;
    // Without this the late object would be created in the object set of Other, which is still
    // current.
    Service::SetExecutionAsCurrent(run);
    // Ten objects started with this OID and three were deleted. The late one makes eight again,
    // added behind a list that has lost its first, a middle and its last entry.
    ASSERT_EQ(Service::CreateObject(TarvelNode::Entity, Oid(1000), late, itemClass), 0);
    QelListPtrTarvelNode found;
    ASSERT_EQ(Service::SearchByOid(TarvelBasicNode::ObjectCode, Oid(1000), found), 0);
    // The OID order of the search shows as the order of a metric.
    TarvelMetric* order = nullptr;
    Service::CreateMetric(run, "SearchOrder", cString, order);
    ASSERT_NE(order, nullptr);
    // The list counts from 1 to Size(). Each hit is added as the next metric value, so a search
    // that returned the same nodes in another order would change the report.
    for (int i = 1; i <= found.Size(); ++i)
        order->SetValue(-1, found[i]);
}

// Saves the model of the facade as XML and JSON under each mask, its
// listing, and the XML report loaded back and saved again.
void ExpectReportsAsBefore(const std::string& model, const std::vector<int>& xmlMasks,
                           const std::vector<int>& jsonMasks, bool listing)
{
    for (int mask : xmlMasks)
    {
        // Declared inside the loop, so the file of one mask is gone before the next save and no
        // remains of a longer report can be read.
        ScratchFile file("report.xml");
        ASSERT_EQ(Service::SaveReport(file.Path().c_str(), cStyleSheet, mask, cXml), 0);
        // The mask is part of the file name in decimal: 2 | 8 gives sample_10.xml. Changing a mask
        // in a test therefore asks for another expected file.
        ExpectSameAsBefore(model + "_" + std::to_string(mask) + ".xml", file.Read());
    }
    for (int mask : jsonMasks)
    {
        ScratchFile file("report.json");
        ASSERT_EQ(Service::SaveReport(file.Path().c_str(), cStyleSheet, mask, cJson), 0);
        ExpectSameAsBefore(model + "_" + std::to_string(mask) + ".json", file.Read());
    }
    if (listing)
        ExpectSameAsBefore(model + "_dump.txt", Captured([] { Service::DumpTarvelModel(); }));

    // Mask 30 is 2 + 4 + 8 + 16: attributes, classes, OIDs and data sources, so links to classes
    // and between objects can be restored on loading.
    ScratchFile saved("full.xml");
    ASSERT_EQ(Service::SaveReport(saved.Path().c_str(), cStyleSheet, 30, cXml), 0);
    // Loaded into a tree of its own, outside the facade's model, which stays untouched. It starts
    // as a set, the type the facade gives its root as well.
    TarvelNode* copy = new TarvelNode(TarvelBasicNode::SetCode);
    ASSERT_EQ(copy->LoadFromFile(saved.Path().c_str(), 1), 0);
    ScratchFile xml("reloaded.xml");
    ScratchFile json("reloaded.json");
    EXPECT_EQ(copy->SaveStreamAsFile(xml.Path().c_str(), 30, cStyleSheet, cXml), 0);
    EXPECT_EQ(copy->SaveStreamAsFile(json.Path().c_str(), 30, cStyleSheet, cJson), 0);
    // The copy belongs to this function and is deleted once both files are written; the
    // comparisons need only the files.
    EXPECT_EQ(copy->Delete(), 0);
    // The reloaded reports have expected files of their own. They are not compared with the first
    // save, so a difference that loading brings in is recorded rather than refused.
    ExpectSameAsBefore(model + "_reloaded.xml", xml.Read());
    ExpectSameAsBefore(model + "_reloaded.json", json.Read());
}
} // namespace

class ReportBytes : public ServiceTest
{
};

TEST_F(ReportBytes, SampleClientRun)
{
    FacadeCalls facade;
    RecordTheSampleRun(facade);
    ExpectReportsAsBefore("sample", {30, 0, 2 | 8, 4 | 16 | 0x10000, 30 | 0x20000}, {30, 0, 2 | 8}, true);
}

TEST_F(ReportBytes, ChurnedRun)
{
    RecordTheChurnedRun();
    ExpectReportsAsBefore("churn", {30, 8, 64 | 0x100}, {30, 4 | 8}, true);
}

TEST_F(ReportBytes, GeneratedRun)
{
    FacadeCalls facade;
    RecordTheGeneratedRun(facade, 20000);
    ExpectReportsAsBefore("generated", {30}, {30}, false);
}

// The journal of a transaction in which users come and go: deletion
// notifications reach the records in the order users were added.
TEST(ReportBytesJournal, UsersComeAndGo)
{
    // Built from nodes directly, without the facade. It is a plain TEST under another suite name
    // because googletest does not allow TEST and TEST_F in one suite; the name still matches the
    // filter ReportBytes.
    TarvelNode* root = new TarvelNode(TarvelBasicNode::NodeCode);
    root->SetName("Root");
    TarvelTransaction* t = root->GetCurrentTransaction();
    ASSERT_NE(t, nullptr);
    TarvelExecution* run = new TarvelExecution(root);
    run->SetName("Run");
    TarvelClassObject* objectClass = new TarvelClassObject(run);
    objectClass->SetName("Thing");
    TarvelMetric* metric = new TarvelMetric(run);
    metric->SetName("Held");
    std::vector<TarvelObject*> objects;
    // Twelve objects share three OIDs, four objects each, and all use the same class. All of this
    // exists before the transaction opens.
    for (int i = 0; i < 12; ++i)
    {
        TarvelObject* object = new TarvelObject(run);
        object->SetOid(Oid(i % 3), 1);
        object->SetObjectClass(objectClass, 1);
        objects.push_back(object);
    }
    ASSERT_EQ(t->OpenTransaction(), 0);
    // Recording starts only here, so the changes that follow reach the journal as events and the
    // construction above does not.
    t->ActivateEventRecording();
    // 5 and 12 have no common factor, so each object is added exactly once, in the order 0, 5, 10,
    // 3, 8, 1, 6, 11, 4, 9, 2, 7. This differs from the creation order, which makes the two
    // distinguishable in the journal.
    for (int i = 0; i < 12; ++i)
        metric->SetValue(-1, objects[static_cast<std::size_t>((i * 5) % 12)]);
    for (int i = 1; i < 12; ++i)
        objects[static_cast<std::size_t>(i)]->SetFromObject(objects[0]);
    // Object 4 now uses object 0 through both of its links, so it counts as a user twice when it
    // is deleted next.
    objects[4]->SetToObject(objects[0]);
    // Users leave from the middle, the end and the front before object 0 itself goes; eight
    // objects still come from it then. The same eight still use the class when it is deleted.
    objects[4]->Delete();
    objects[11]->Delete();
    objects[1]->Delete();
    objects[0]->Delete();
    objectClass->Delete();
    ScratchFile journal("journal.xml");
    // Saved while the transaction is still open, since closing it ends the recording and releases
    // the deleted nodes.
    ASSERT_EQ(TarvelBasicNode::SaveTransactionInFile(journal.Path().c_str(), t), 0);
    ExpectSameAsBefore("journal_users.xml", journal.Read());
    t->CloseTransaction(1);
    // No facade owns this tree, so the root is deleted here, after the transaction has been
    // closed.
    root->Delete();
}
