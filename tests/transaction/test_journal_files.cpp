// The journal files of a transaction: their names, the snapshot and the
// partial file of every closing, the cleaning of an old journal, and what a
// snapshot that cannot be written leaves behind.

#include "test_journal_support.h"

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelTransaction.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using journal_test::Named;
using journal_test::ScratchDirectory;

namespace
{

const char* const cXmlDeclaration = "<?xml";

std::string SaveDirectory(TarvelTransaction* t)
{
    QelUnicodeString directory, name;
    t->GetTransactionSaveInformation(directory, name);
    return std::string(directory.CastToCharPtr()) + "|" + name.CastToCharPtr();
}

// A model root "Root" with a few children, in the transaction of its own.
class JournalFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Path().empty());
        root = Named("Root", nullptr);
        Named("A", root);
        Named("B", root);
        t = root->GetCurrentTransaction();
        ASSERT_NE(t, nullptr);
    }
    void TearDown() override
    {
        // Closed first: a deletion in an open transaction is kept until its
        // close. The transaction then goes with the last node of its session.
        t->ActivateEventRecording();
        t->CloseTransaction(1);
        root->Delete();
    }

    ScratchDirectory dir;
    TarvelNode* root = nullptr;
    TarvelTransaction* t = nullptr;
};

TEST_F(JournalFixture, SaveInformationIsStoredAndCopiedOut)
{
    EXPECT_EQ(SaveDirectory(t), "|");
    EXPECT_EQ(t->SetTransactionSaveInformation("d", "run"), QEL_S_FALSE);
    EXPECT_EQ(SaveDirectory(t), "d|run");
    QelUnicodeString directory, name;
    EXPECT_EQ(t->GetTransactionSaveInformation(directory, name), QEL_S_OK);
}

TEST_F(JournalFixture, SnapshotThenOnePartialFilePerClosing)
{
    ASSERT_EQ(root->SaveAtCloseTransaction(dir.Text(), "run"), QEL_S_OK);
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"run_0.xml"}));
    EXPECT_EQ(t->GetTransactionState(), TarvelTransaction::OpenState);
    EXPECT_EQ(t->GetTransactionOrder(), 1);
    EXPECT_EQ(SaveDirectory(t), dir.Path() + "|run");
    const std::string snapshot = dir.Read("run_0.xml");
    EXPECT_EQ(snapshot.rfind(cXmlDeclaration, 0), 0u);
    EXPECT_NE(snapshot.find("<Node Id=\"1\" Name=\"Root\">\n<Node Id=\"2\" Name=\"A\"/>\n<Node Id=\"3\" Name=\"B\"/>"),
              std::string::npos)
        << snapshot;

    Named("C", root);
    EXPECT_EQ(t->CloseTransaction(1), QEL_S_OK);
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"run_0.xml", "run_1.xml"}));
    const std::string partial = dir.Read("run_1.xml");
    EXPECT_EQ(partial.rfind(cXmlDeclaration, 0), 0u);
    EXPECT_NE(partial.find("<Transaction Transaction=\"1\" NextOper=\"1\" status=\"Open\">\n"
                           "<Node Id=\"4\" Name=\"C\" Create=\"1\"/>\n</Transaction>"),
              std::string::npos)
        << partial;

    // Closing through any node of the tree, and a closing without records.
    root->OpenTransaction();
    EXPECT_EQ(root->CloseTransaction(1), QEL_S_OK);
    root->OpenTransaction();
    t->CloseTransaction(1);
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"run_0.xml", "run_1.xml", "run_2.xml", "run_3.xml"}));
}

TEST_F(JournalFixture, TheSnapshotHoldsWhatPartialFilesMayReferTo)
{
    // Object classes, objects without notifications and private nodes are
    // all in the snapshot, under the filter of the partial files.
    TarvelClassObject* part = new TarvelClassObject(root);
    part->SetName("Part");
    TarvelObject* object = new TarvelObject(root);
    object->SetName("P1");
    object->SetOid(QelString("00AB"), 1);
    object->SetObjectClass(part, 0);
    Named("Secret", root)->SetPrivate(1);
    Named("Quiet", root)->SetHideStatus(1);
    ASSERT_EQ(root->SaveAtCloseTransaction(dir.Text(), "run"), QEL_S_OK);
    const std::string snapshot = dir.Read("run_0.xml");
    for (const char* piece : {"<ClassObject Id=\"4\" Name=\"Part\"",
                              "<Object Id=\"5\" Name=\"P1\" Oid=\"00AB\" class=\"4\"",
                              "<Data encoding=\"1\" value=\"", "Name=\"Quiet\" Hidden=\"T\""})
        EXPECT_NE(snapshot.find(piece), std::string::npos) << piece << "\n" << snapshot;
}

TEST_F(JournalFixture, ClosingWithoutSaveInformationWritesNoFile)
{
    // Directory without name, and no save information at all.
    t->SetTransactionSaveInformation(dir.Text(), "");
    t->OpenTransaction();
    Named("C", root);
    EXPECT_EQ(t->CloseTransaction(1), QEL_S_OK);
    EXPECT_TRUE(dir.Entries().empty());
}

TEST_F(JournalFixture, ASecondSnapshotRemovesOnlyTheJournalsOwnFiles)
{
    ASSERT_EQ(root->SaveAtCloseTransaction(dir.Text(), "run"), QEL_S_OK);
    t->CloseTransaction(1);
    const std::string firstSnapshot = dir.Read("run_0.xml");
    struct Row
    {
        const char* entry;
        bool survives;
    };
    const Row rows[] = {
        {"run_1.xml", false},     {"run_12.xml", false},   {"run_007.xml", false},  {"other.xml", true},
        {"runaway.txt", true},    {"runaway.xml", true},   {"run.xml", true},       {"run_.xml", true},
        {"run_1a.xml", true},     {"run_1.xml.bak", true}, {"run_-1.xml", true},    {"Run_1.xml", true},
        {"rerun_1.xml", true},    {"run_1.XML", true},     {"run_1_2.xml", true},   {"run_x.xml", true},
        {"run_0.xml.keep", true}, {"run", true},
    };
    std::set<std::string> expected{"run_0.xml"};
    for (const Row& row : rows)
    {
        if (!dir.Holds(row.entry))
            dir.Touch(row.entry);
        if (row.survives)
            expected.insert(row.entry);
    }
    Named("C", root);
    ASSERT_EQ(root->SaveAtCloseTransaction(dir.Text(), "run"), QEL_S_OK);
    EXPECT_EQ(dir.Entries(), expected);
    EXPECT_EQ(dir.Read("other.xml"), "x");
    EXPECT_NE(dir.Read("run_0.xml"), firstSnapshot) << "the snapshot holds the node made since";
    EXPECT_EQ(t->GetTransactionOrder(), 2);
    EXPECT_EQ(t->GetTransactionState(), TarvelTransaction::OpenState);
}

TEST(JournalCleaning, DeletesOnlyNameDigitsXml)
{
    ScratchDirectory home;
    for (const char* entry : {"r_0.xml", "r_1.xml", "r_25.xml", "readme", "r.txt", "run_1.xml", "r_notes.xml", "r"})
        home.Touch(entry);
    EXPECT_EQ(TarvelTransaction::CleanPartialSaveFiles(home.Text(), "r"), QEL_S_OK);
    EXPECT_EQ(home.Entries(), (std::set<std::string>{"readme", "r.txt", "run_1.xml", "r_notes.xml", "r"}));

    // Nothing of the journal left: the answer is that of the listing.
    EXPECT_EQ(TarvelTransaction::CleanPartialSaveFiles(home.Text(), "r"), QEL_S_OK);
    EXPECT_EQ(home.Entries().size(), 5u);
}

TEST(JournalCleaning, RefusalsAndAbsentDirectory)
{
    ScratchDirectory home;
    home.Touch("r_1.xml");
    EXPECT_EQ(TarvelTransaction::CleanPartialSaveFiles("", "r"), QEL_S_FALSE);
    EXPECT_EQ(TarvelTransaction::CleanPartialSaveFiles(home.Text(), ""), QEL_S_FALSE);
    EXPECT_TRUE(home.Holds("r_1.xml"));
    EXPECT_LT(TarvelTransaction::CleanPartialSaveFiles(QelUnicodeString(home.File("absent").c_str()), "r"), 0);
}

TEST(JournalCleaning, TheSnapshotGoesLast)
{
    // A snapshot that cannot be deleted (a directory in its place) is the
    // last deletion tried: the partial files are gone and its failure is the
    // answer. Deleting it first would leave partial files without a base.
    ScratchDirectory home;
    std::filesystem::create_directory(home.File("r_0.xml"));
    for (const char* entry : {"r_1.xml", "r_2.xml", "r_10.xml"})
        home.Touch(entry);
    EXPECT_LT(TarvelTransaction::CleanPartialSaveFiles(home.Text(), "r"), 0);
    EXPECT_EQ(home.Entries(), (std::set<std::string>{"r_0.xml"}));
}

TEST(JournalCleaning, StopsAtAFileThatCannotBeDeleted)
{
    // What is left is the snapshot with its oldest partial files, never a
    // journal with a gap.
    ScratchDirectory home;
    for (const char* entry : {"r_0.xml", "r_1.xml", "r_3.xml"})
        home.Touch(entry);
    std::filesystem::create_directory(home.File("r_2.xml"));
    EXPECT_LT(TarvelTransaction::CleanPartialSaveFiles(home.Text(), "r"), 0);
    EXPECT_EQ(home.Entries(), (std::set<std::string>{"r_0.xml", "r_1.xml", "r_2.xml"}));
}

TEST(JournalPartialFile, SaveTransactionInFile)
{
    ScratchDirectory home;
    TarvelNode* root = Named("Root", nullptr);
    TarvelTransaction* t = root->GetCurrentTransaction();
    EXPECT_EQ(TarvelBasicNode::SaveTransactionInFile("", t), QEL_S_FALSE);
    EXPECT_EQ(TarvelBasicNode::SaveTransactionInFile(QelUnicodeString(home.File("p.xml").c_str()), nullptr),
              QEL_S_FALSE);
    EXPECT_TRUE(home.Entries().empty());

    t->OpenTransaction();
    Named("A", root);
    EXPECT_EQ(TarvelBasicNode::SaveTransactionInFile(QelUnicodeString(home.File("p.xml").c_str()), t), QEL_S_OK);
    EXPECT_EQ(home.Read("p.xml").rfind(cXmlDeclaration, 0), 0u);
    EXPECT_NE(home.Read("p.xml").find("<Node Id=\"2\" Name=\"A\" Create=\"1\"/>"), std::string::npos);
    // Writing a listing changes nothing in the transaction.
    EXPECT_EQ(t->GetTransactionState(), TarvelTransaction::OpenState);
    EXPECT_EQ(t->GetTransactionOrder(), 1);

    // A path in a directory that does not exist is a writer failure.
    EXPECT_NE(TarvelBasicNode::SaveTransactionInFile(QelUnicodeString(home.File("absent/p.xml").c_str()), t), 0);
    t->CloseTransaction(1);
    root->Delete();
}

TEST_F(JournalFixture, BadDirectoryOrNameIsRefusedBeforeAnythingHappens)
{
    t->OpenTransaction();
    Named("C", root);
    const std::string inside = dir.File("sub");
    std::filesystem::create_directory(inside);
    const struct
    {
        QelUnicodeString directory;
        QelUnicodeString name;
    } rows[] = {
        {"", "run"},
        {dir.Text(), ""},
        {dir.Text(), "sub/run"},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(root->SaveAtCloseTransaction(row.directory, row.name), QEL_E_INVALIDARG)
            << row.directory.CastToCharPtr() << " " << row.name.CastToCharPtr();
        EXPECT_EQ(t->GetTransactionState(), TarvelTransaction::OpenState);
        EXPECT_EQ(t->GetTransactionOrder(), 1);
        EXPECT_EQ(SaveDirectory(t), "|");
    }
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"sub"}));
    EXPECT_TRUE(std::filesystem::is_empty(inside));
}

TEST(JournalStart, ATreeWithoutTransactionGetsOne)
{
    ScratchDirectory home;
    TarvelBasicNode* top = new TarvelBasicNode();
    TarvelBasicNode* below = new TarvelBasicNode(top);
    ASSERT_EQ(below->GetCurrentTransaction(), nullptr);
    EXPECT_EQ(below->SaveAtCloseTransaction(home.Text(), "run"), QEL_S_OK);
    TarvelTransaction* t = below->GetCurrentTransaction();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(below->GetRoot(), t);
    EXPECT_EQ(top->GetAllFather(), t);
    EXPECT_EQ(t->GetTransactionState(), TarvelTransaction::OpenState);
    EXPECT_EQ(t->GetTransactionOrder(), 1);
    EXPECT_EQ(home.Entries(), (std::set<std::string>{"run_0.xml"}));
    t->CloseTransaction(1);
    EXPECT_TRUE(home.Holds("run_1.xml"));
    // Nothing named is in its session: the caller owns the transaction.
    delete t;
}

TEST_F(JournalFixture, AStoppedOpeningIsClosedIntoItsOwnJournal)
{
    ASSERT_EQ(root->SaveAtCloseTransaction(dir.Text(), "a"), QEL_S_OK);
    Named("C", root);
    t->StopEventRecording();
    ASSERT_EQ(root->SaveAtCloseTransaction(dir.Text(), "b"), QEL_S_OK);
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"a_0.xml", "a_1.xml", "b_0.xml"}));
    EXPECT_NE(dir.Read("a_1.xml").find("Name=\"C\" Create=\"1\""), std::string::npos);
    EXPECT_EQ(t->GetTransactionOrder(), 2);
    EXPECT_EQ(t->GetTransactionState(), TarvelTransaction::OpenState);
    // No record of the stopped opening carries over into the new journal.
    TarvelTransaction::TarvelEventTransactionIterator it;
    int order = 0, events = 0;
    TarvelNode* node = nullptr;
    EXPECT_EQ(t->GetNextEvent(it, order, events, node), QEL_S_FALSE);
}

TEST_F(JournalFixture, ASnapshotThatCannotTakeItsNameFails)
{
    ASSERT_EQ(root->SaveAtCloseTransaction(dir.Text(), "run"), QEL_S_OK);
    // A non-empty directory under the snapshot's name cannot be replaced.
    std::filesystem::remove(dir.File("run_0.xml"));
    std::filesystem::create_directory(dir.File("run_0.xml"));
    dir.Touch("run_0.xml/inside");
    EXPECT_EQ(root->SaveAtCloseTransaction(dir.Text(), "run"), QEL_E_FAIL);
    EXPECT_EQ(t->GetTransactionState(), TarvelTransaction::CloseState);
    EXPECT_EQ(t->GetTransactionOrder(), 1);
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"run_0.xml"})) << "no temporary file is left";
    // Its partial file is gone: the journal cannot go on.
    EXPECT_EQ(SaveDirectory(t), "|");
}

TEST_F(JournalFixture, AnOldPartialFileThatResistsKeepsTheNewSnapshotOut)
{
    ASSERT_EQ(root->SaveAtCloseTransaction(dir.Text(), "run"), QEL_S_OK);
    t->CloseTransaction(1);
    t->OpenTransaction();
    t->CloseTransaction(1);
    t->OpenTransaction();
    const std::string snapshot = dir.Read("run_0.xml");
    // A non-empty directory in the place of partial file 1 cannot go. The
    // newer files (2, and 3 written by the closing) go first; then the
    // cleaning stops, and the new snapshot is not put in place.
    std::filesystem::remove(dir.File("run_1.xml"));
    std::filesystem::create_directory(dir.File("run_1.xml"));
    dir.Touch("run_1.xml/inside");
    Named("C", root);
    EXPECT_EQ(root->SaveAtCloseTransaction(dir.Text(), "run"), QEL_E_FAIL);
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"run_0.xml", "run_1.xml"}));
    EXPECT_EQ(dir.Read("run_0.xml"), snapshot);
    EXPECT_EQ(t->GetTransactionState(), TarvelTransaction::CloseState);
    // The journal lost its newer partial files: it cannot go on.
    EXPECT_EQ(SaveDirectory(t), "|");
}

TEST_F(JournalFixture, APartialFileThatCannotBeWrittenEndsTheJournal)
{
    ASSERT_EQ(root->SaveAtCloseTransaction(dir.Text(), "run"), QEL_S_OK);
    std::filesystem::create_directory(dir.File("run_1.xml"));
    Named("C", root);
    // It still closes, and says that the journal now has a gap.
    EXPECT_EQ(t->CloseTransaction(1), QEL_E_FAIL);
    EXPECT_EQ(t->GetTransactionState(), TarvelTransaction::CloseState);
    EXPECT_EQ(SaveDirectory(t), "|");
    t->OpenTransaction();
    Named("D", root);
    t->CloseTransaction(1);
    EXPECT_EQ(dir.Entries(), (std::set<std::string>{"run_0.xml", "run_1.xml"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("run_1.xml")));
}

// Exit code of a child process whose checks all passed; any other code
// names the check that failed.
const int cChildPassed = 0;

// In a child process: a journal is started and one opening closed; then a
// file-size limit lets the partial file of the next closing through but
// not the new snapshot. The old journal must come out whole, the
// transaction closed with its save information, and the failure answered.
int RunSnapshotBeyondFileSizeLimit(const std::string& path, const char* newName)
{
    const QelUnicodeString directory(path.c_str());
    TarvelNode* root = Named("Root", nullptr);
    for (int i = 0; i < 2000; ++i)
        Named("SomeNodeWithALongishName", root);
    TarvelTransaction* t = root->GetCurrentTransaction();
    if (root->SaveAtCloseTransaction(directory, "run") != QEL_S_OK)
        return 1;
    t->CloseTransaction(1);
    t->OpenTransaction();
    const std::string snapshot = ScratchDirectory::ReadFile(path + "/run_0.xml");
    const std::string partial = ScratchDirectory::ReadFile(path + "/run_1.xml");
    const rlim_t limit = snapshot.size() / 2;
    if (limit <= partial.size() + 512)
        return 7; // the limit would stop the partial file too

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit size;
    getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = limit;
    if (setrlimit(RLIMIT_FSIZE, &size) != 0)
        return 2;
    if (root->SaveAtCloseTransaction(directory, newName) != QEL_E_FAIL)
        return 3;
    if (ScratchDirectory::ReadFile(path + "/run_0.xml") != snapshot ||
        ScratchDirectory::ReadFile(path + "/run_1.xml") != partial)
        return 4;
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        entries.insert(entry.path().filename().string());
    // The closing wrote the partial file of opening 2 into the old journal.
    if (entries != std::set<std::string>{"run_0.xml", "run_1.xml", "run_2.xml"})
        return 5;
    if (t->GetTransactionState() != TarvelTransaction::CloseState || SaveDirectory(t) != path + "|run")
        return 6;
    return cChildPassed;
}

TEST(JournalFailure, ASnapshotBeyondTheFileSizeLimitLeavesTheOldJournal)
{
    for (const char* newName : {"run", "fresh"})
    {
        ScratchDirectory home;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(RunSnapshotBeyondFileSizeLimit(home.Path(), newName));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), cChildPassed) << "journal " << newName;
    }
}

// In a child process: a partial file that the file-size limit cuts short
// is not put in place, and the journal ends there: no later closing writes
// a partial file after the gap.
int RunPartialFileBeyondFileSizeLimit(const std::string& path)
{
    const QelUnicodeString directory(path.c_str());
    TarvelNode* root = Named("Root", nullptr);
    TarvelTransaction* t = root->GetCurrentTransaction();
    if (root->SaveAtCloseTransaction(directory, "run") != QEL_S_OK)
        return 1;
    const std::string snapshot = ScratchDirectory::ReadFile(path + "/run_0.xml");
    for (int i = 0; i < 2000; ++i)
        Named("SomeNodeWithALongishName", root);

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit size;
    getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = 8192;
    if (setrlimit(RLIMIT_FSIZE, &size) != 0)
        return 2;
    if (t->CloseTransaction(1) != QEL_E_FAIL || t->GetTransactionState() != TarvelTransaction::CloseState)
        return 3;
    if (SaveDirectory(t) != "|")
        return 4;
    t->OpenTransaction();
    Named("After", root);
    t->CloseTransaction(1);
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        entries.insert(entry.path().filename().string());
    if (entries != std::set<std::string>{"run_0.xml"} || ScratchDirectory::ReadFile(path + "/run_0.xml") != snapshot)
        return 5;
    return cChildPassed;
}

TEST(JournalFailure, APartialFileBeyondTheFileSizeLimitEndsTheJournal)
{
    ScratchDirectory home;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(RunPartialFileBeyondFileSizeLimit(home.Path()));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), cChildPassed);
}

// The order of the "Id" attributes of the event entries in a journal file.
std::vector<int> ListedIds(const std::string& text)
{
    std::vector<int> ids;
    static const std::regex entry("\n<[A-Za-z]+ Id=\"(-?[0-9]+)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
        ids.push_back(std::stoi((*it)[1].str()));
    return ids;
}

TEST_F(JournalFixture, PartialFilesListRecordsInCreationOrder)
{
    ASSERT_EQ(root->SaveAtCloseTransaction(dir.Text(), "run"), QEL_S_OK);
    // Records are made in this order: modifications of existing nodes, many
    // creations, a move and a deletion, mixed; a record keeps the place of
    // the node's first event.
    std::vector<int> expected;
    TarvelNode* a = static_cast<TarvelNode*>(root->ScanChildren(nullptr));
    TarvelNode* b = static_cast<TarvelNode*>(root->ScanChildren(a));
    std::vector<TarvelNode*> made;
    for (int i = 0; i < 60; ++i)
    {
        TarvelNode* n = Named("N", i % 2 ? static_cast<TarvelBasicNode*>(a) : root);
        made.push_back(n);
        int id = 0;
        n->GetInstanceId(id);
        expected.push_back(id);
        if (i == 20)
        {
            b->SetName("B2");
            b->GetInstanceId(id);
            expected.push_back(id);
        }
        if (i == 40)
        {
            a->SetHideStatus(1);
            a->GetInstanceId(id);
            expected.push_back(id);
        }
    }
    made[3]->SetName("again"); // a later event keeps the record's place
    b->Append(made[5]);
    ASSERT_EQ(t->CloseTransaction(1), QEL_S_OK);
    EXPECT_EQ(ListedIds(dir.Read("run_1.xml")), expected);
}

} // namespace
