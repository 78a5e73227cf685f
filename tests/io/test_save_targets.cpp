// What a save does to the file it replaces: symbolic links are followed and
// stay, FIFOs and devices are written in place, the replaced file's
// permission bits and owner are kept, a file the saver may not write is
// refused, and the temporary files of killed saves are cleaned away.

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelReportService.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelTransaction.h>

#include "../foundation/TempDir.h"
#include "../stream/test_walk_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using TarvelTest::ExampleTree;

namespace
{

using U = QelUnicodeString;

// Save and SaveInChild pass this same mask, so the text from ExampleReport can be compared byte
// for byte with what a child process wrote.
const int cExampleMask = 30;
// Users that are not the saver: one to own files, one to save as.
const uid_t cOtherOwner = 54321;
const uid_t cUnprivileged = 65534;

std::string Read(const std::string& path)
{
    return TarvelTest::ReadFile(path);
}

void Write(const std::string& path, const std::string& text)
{
    TarvelTest::WriteFile(path, text);
}

// With follow false the link itself is examined, not what it leads to. A path that cannot be
// examined answers mode 0, so the S_IS... checks and the permission comparisons fail on it.
struct stat Status(const std::string& path, bool follow = true)
{
    struct stat st {};
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0)
        st.st_mode = 0;
    return st;
}

// Saves the example tree to path, in a child process that runs as an
// unprivileged user when asked (and when this process may switch users),
// and answers the save's result (-1 when the child did not finish).
int SaveInChild(const std::string& path, bool unprivileged)
{
    // Dropping root cannot be undone, so the save runs in a child and the test process keeps its
    // rights for the later cases and checks.
    const pid_t child = fork();
    if (child == 0)
    {
        // The group has to change first: once setuid has given up root, setgid would be refused.
        // Exit code 100 keeps a failed switch apart from 1, a refused save.
        if (unprivileged && geteuid() == 0 && (setgid(cUnprivileged) != 0 || setuid(cUnprivileged) != 0))
            _exit(100);
        ExampleTree tree;
        // _exit skips the exit handlers and stream flushing that the child inherited from the test
        // program.
        _exit(tree.root->SaveStreamAsFile(U(path.c_str()), cExampleMask, U(), 0) == 0 ? 0 : 1);
    }
    int status = 0;
    // The order matters: status is decoded only after waitpid has filled it in. A child ended by a
    // signal answers -1, which matches neither expected result.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int Save(const std::string& path)
{
    ExampleTree tree;
    return tree.root->SaveStreamAsFile(U(path.c_str()), cExampleMask, U(), 0);
}

// The report the example tree saves to.
std::string ExampleReport(const std::string& directory)
{
    // The file is removed again after reading, so it does not show up in the directory listings
    // that the tests compare.
    const std::string path = directory + "/expected.xml";
    Save(path);
    const std::string text = Read(path);
    unlink(path.c_str());
    return text;
}

// The id of a process that has ended.
long EndedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    // Waiting reaps the child. Until then it would remain as a zombie, whose id still counts as an
    // existing process.
    waitpid(child, &status, 0);
    return static_cast<long>(child);
}

// Leaves a temporary file of a save of path as a killed save would: a
// child writes part of a report and ends without finishing it.
void KilledSave(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0)
    {
        TarvelStreamBuffer* buffer = new TarvelStreamBuffer(U(path.c_str()), 1, 64);
        for (int i = 0; i < 10; ++i)
            buffer->AddStringInBuffer(U("part of a report that never ends\n"));
        // The buffer is neither closed nor deleted, and _exit runs no destructors, so the
        // unfinished temporary file stays in the directory.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// One row of the table: Prepare sets up a fresh directory, a child saves to the path it answers,
// and Check looks at what is left. The result itself is compared with Refused in the loop, not in
// Check.
struct SaveTargetCase
{
    const char* Name;
    // Prepares the directory; answers the path to save to.
    std::function<std::string(const std::string& directory)> Prepare;
    bool Unprivileged;   // saved by a user that owns nothing here
    bool Refused;
    // Checks the directory after the save; report is what a save writes.
    std::function<void(const std::string& directory, const std::string& report)> Check;
};

} // namespace

TEST(SaveTargets, ASaveLeavesWhatItReplacesAsItWas)
{
    // umask can only be read by setting it, so the second call puts the old value back at once.
    // The saving children inherit it; with 022 a new file is expected to have 0666 & ~022 = 0644.
    const mode_t mask = umask(022);
    umask(mask);
    const SaveTargetCase cases[] = {
        {"new file",
         [](const std::string& d) { return d + "/run.xml"; }, false, false,
         [mask](const std::string& d, const std::string& report) {
             EXPECT_EQ(report, Read(d + "/run.xml"));
             EXPECT_EQ(0666u & ~mask, Status(d + "/run.xml").st_mode & 07777);
         }},
        {"symbolic link",
         [](const std::string& d) {
             Write(d + "/target.xml", "old\n");
             symlink("target.xml", (d + "/link.xml").c_str());
             return d + "/link.xml";
         },
         false, false,
         [](const std::string& d, const std::string& report) {
             EXPECT_TRUE(S_ISLNK(Status(d + "/link.xml", false).st_mode));
             EXPECT_EQ(report, Read(d + "/target.xml"));
             // The exact listing also proves that no temporary file was left beside the target.
             EXPECT_EQ((std::vector<std::string>{"link.xml", "target.xml"}), Entries(d));
         }},
        {"link to a link in another directory",
         [](const std::string& d) {
             mkdir((d + "/sub").c_str(), 0700);
             Write(d + "/sub/target.xml", "old\n");
             chmod((d + "/sub/target.xml").c_str(), 0640);
             // Each relative link counts from its own directory: outer.xml leads to sub/inner.xml,
             // and from there target.xml means sub/target.xml. A save that resolved it from the
             // top directory would leave an extra target.xml there, which the listing would show.
             symlink("target.xml", (d + "/sub/inner.xml").c_str());
             symlink("sub/inner.xml", (d + "/outer.xml").c_str());
             return d + "/outer.xml";
         },
         false, false,
         [](const std::string& d, const std::string& report) {
             EXPECT_TRUE(S_ISLNK(Status(d + "/outer.xml", false).st_mode));
             EXPECT_TRUE(S_ISLNK(Status(d + "/sub/inner.xml", false).st_mode));
             EXPECT_EQ(report, Read(d + "/sub/target.xml"));
             EXPECT_EQ(0640u, Status(d + "/sub/target.xml").st_mode & 07777);
             EXPECT_EQ((std::vector<std::string>{"outer.xml", "sub"}), Entries(d));
             EXPECT_EQ((std::vector<std::string>{"inner.xml", "target.xml"}), Entries(d + "/sub"));
         }},
        {"character device behind a link",
         [](const std::string& d) {
             symlink("/dev/null", (d + "/null.xml").c_str());
             return d + "/null.xml";
         },
         false, false,
         [](const std::string& d, const std::string&) {
             EXPECT_TRUE(S_ISLNK(Status(d + "/null.xml", false).st_mode));
             // Moving a finished temporary file over the device would leave a regular file here,
             // so this shows that the device node itself survived.
             EXPECT_TRUE(S_ISCHR(Status("/dev/null").st_mode));
             EXPECT_EQ(std::vector<std::string>{"null.xml"}, Entries(d));
         }},
        {"0600 file",
         [](const std::string& d) {
             Write(d + "/run.xml", "old\n");
             chmod((d + "/run.xml").c_str(), 0600);
             return d + "/run.xml";
         },
         false, false,
         [](const std::string& d, const std::string& report) {
             EXPECT_EQ(report, Read(d + "/run.xml"));
             EXPECT_EQ(0600u, Status(d + "/run.xml").st_mode & 07777);
         }},
        {"file of another owner, writable by the saver",
         [](const std::string& d) {
             Write(d + "/run.xml", "old\n");
             chown((d + "/run.xml").c_str(), cOtherOwner, cOtherOwner);   // fails unless root
             // 0664 has a group write bit that a usual umask of 022 takes away (0664 & ~022 =
             // 0644), so creating the new file with this mode is not enough to keep it.
             chmod((d + "/run.xml").c_str(), 0664);
             return d + "/run.xml";
         },
         false, false,
         [](const std::string& d, const std::string& report) {
             EXPECT_EQ(report, Read(d + "/run.xml"));
             const struct stat st = Status(d + "/run.xml");
             EXPECT_EQ(0664u, st.st_mode & 07777);
             if (geteuid() == 0)
             {
                 EXPECT_EQ(cOtherOwner, st.st_uid);
                 EXPECT_EQ(cOtherOwner, st.st_gid);
             }
         }},
        {"0444 file of another owner in a world-writable directory",
         [](const std::string& d) {
             // Anyone may create and rename files in this directory, so only the file's own
             // read-only mode can be the reason for the refusal.
             chmod(d.c_str(), 0777);
             Write(d + "/run.xml", "old\n");
             chown((d + "/run.xml").c_str(), cOtherOwner, cOtherOwner);
             chmod((d + "/run.xml").c_str(), 0444);
             return d + "/run.xml";
         },
         true, true,
         [](const std::string& d, const std::string&) {
             EXPECT_EQ("old\n", Read(d + "/run.xml"));
             const struct stat st = Status(d + "/run.xml");
             EXPECT_EQ(0444u, st.st_mode & 07777);
             if (geteuid() == 0)
             {
                 EXPECT_EQ(cOtherOwner, st.st_uid);
             }
             EXPECT_EQ(std::vector<std::string>{"run.xml"}, Entries(d));
         }},
        {"writable file in a read-only directory",
         [](const std::string& d) {
             Write(d + "/run.xml", "old\n");
             chown((d + "/run.xml").c_str(), cUnprivileged, cUnprivileged);
             chmod((d + "/run.xml").c_str(), 0666);
             // Here it is the other way round: the file is writable but no temporary file can be
             // created beside it. This comes last because a saver without root could no longer
             // create run.xml afterwards.
             chmod(d.c_str(), 0555);
             return d + "/run.xml";
         },
         true, true,
         [](const std::string& d, const std::string&) {
             EXPECT_EQ("old\n", Read(d + "/run.xml"));
             EXPECT_EQ(std::vector<std::string>{"run.xml"}, Entries(d));
         }},
        {"leftovers of killed saves",
         [](const std::string& d) {
             Write(d + "/run.xml", "old\n");
             // Two leftovers of the same target show that a save clears all of them and not just
             // the first it finds.
             KilledSave(d + "/run.xml");
             KilledSave(d + "/run.xml");
             KilledSave(d + "/other.xml");
             return d + "/run.xml";
         },
         false, false,
         [](const std::string& d, const std::string& report) {
             EXPECT_EQ(report, Read(d + "/run.xml"));
             // Only the save of run.xml cleans; other.xml's leftover waits
             // for a save of other.xml.
             const std::vector<std::string> entries = Entries(d);
             // A failed ASSERT leaves only this lambda, before the entries are indexed; the loop
             // still restores the directory's mode.
             ASSERT_EQ(2u, entries.size());
             EXPECT_EQ(0u, entries[0].rfind("other.xml.tmp-", 0)) << entries[0];
             EXPECT_EQ("run.xml", entries[1]);
         }},
    };
    for (const SaveTargetCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TempDir directory;
        ASSERT_TRUE(directory.Valid());
        chmod(directory.Path().c_str(), 0755);   // the unprivileged saver passes through
        // Taken before Prepare, which may make the directory read-only or put links in it.
        const std::string report = ExampleReport(directory.Path());
        ASSERT_FALSE(report.empty());
        const std::string path = c.Prepare(directory.Path());
        const int result = SaveInChild(path, c.Unprivileged);
        EXPECT_EQ(c.Refused ? 1 : 0, result);
        c.Check(directory.Path(), report);
        // Gives back write permission, without which the entries of the 0555 directory could not
        // be removed by a user other than root.
        chmod(directory.Path().c_str(), 0700);
    }
}

TEST(SaveTargets, AFifoIsWrittenInPlaceForItsReader)
{
    TempDir directory;
    const std::string fifo = directory.Path() + "/pipe.xml";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The reading end is opened first, and without blocking, since no writer exists yet. Nothing
    // is read until Save returns, so the whole report has to fit into the pipe's buffer.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_LE(0, reader);
    EXPECT_EQ(0, Save(fifo));
    std::string received;
    char chunk[4096];
    ssize_t n;
    // Once the writer has closed its end, read answers 0 after the last byte and the loop ends.
    while ((n = read(reader, chunk, sizeof chunk)) > 0)
        received.append(chunk, static_cast<std::size_t>(n));
    close(reader);
    EXPECT_TRUE(S_ISFIFO(Status(fifo).st_mode));
    EXPECT_EQ(ExampleReport(directory.Path()), received);
    EXPECT_EQ(std::vector<std::string>{"pipe.xml"}, Entries(directory.Path()));
}

TEST(SaveTargets, ATemporaryFileInUseIsNeverTakenForALeftover)
{
    TempDir directory;
    const std::string path = directory.Path() + "/run.xml";
    // Named after an ended process but locked: a writer in another process
    // namespace. Unlocked but named after a live process: a writer that has
    // not locked it yet.
    const std::string locked = path + ".tmp-" + std::to_string(EndedProcess()) + "-AAAAAA";
    // The parent of the test program is alive during the test and is not the saving process
    // itself.
    const std::string live = path + ".tmp-" + std::to_string(static_cast<long>(getppid())) + "-BBBBBB";
    const std::string ended = path + ".tmp-" + std::to_string(EndedProcess()) + "-CCCCCC";
    for (const std::string& file : {locked, live, ended})
        Write(file, "partial");
    // An flock belongs to the open file, not to the process, so the save below meets this lock
    // although it runs in the same process. It has to stay open until Save has returned.
    const int lock = open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(0, flock(lock, LOCK_EX));
    EXPECT_EQ(0, Save(path));
    close(lock);
    std::vector<std::string> expected = {"run.xml", locked.substr(directory.Path().size() + 1),
                                         live.substr(directory.Path().size() + 1)};
    // The names contain process ids, so their order differs from run to run.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, Entries(directory.Path()));
}

TEST(SaveTargets, TheJournalCleansTheLeftoversOfItsKilledSaves)
{
    TempDir directory;
    const std::string d = directory.Path();
    Write(d + "/run_0.xml", "snapshot");
    KilledSave(d + "/run_0.xml");
    KilledSave(d + "/run_3.xml");
    KilledSave(d + "/runner_1.xml");
    ASSERT_EQ(4u, Entries(d).size());
    // Of the four entries only the one for runner_1.xml may stay. The finished run_0.xml goes too,
    // along with the leftovers of run_0.xml and run_3.xml, while runner does not count as run.
    TarvelTransaction::CleanPartialSaveFiles(U(d.c_str()), U("run"));
    const std::vector<std::string> left = Entries(d);
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(0u, left[0].rfind("runner_1.xml.tmp-", 0)) << left[0];
}

TEST(SaveTargets, TheFacadeAnswersFailureForAFileTheSaverMayNotWrite)
{
    TempDir directory;
    chmod(directory.Path().c_str(), 0777);
    const std::string path = directory.Path() + "/run.xml";
    Write(path, "old\n");
    chown(path.c_str(), cOtherOwner, cOtherOwner);
    chmod(path.c_str(), 0444);
    // The child keeps both the change of user and the library's start and shutdown out of the test
    // process.
    const pid_t child = fork();
    if (child == 0)
    {
        if (geteuid() == 0 && (setgid(cUnprivileged) != 0 || setuid(cUnprivileged) != 0))
            _exit(100);
        if (TarvelReportService::InitTarvelModel() != QEL_S_OK)
            _exit(101);
        const long result = TarvelReportService::SaveReport(U(path.c_str()), 30, 1);
        TarvelReportService::CloseTarvelModel();
        // Only QEL_E_FAIL exactly gives 0; a success or any other error code gives 1, and 100 and
        // 101 tell of a failed setup.
        _exit(result == QEL_E_FAIL ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("old\n", Read(path));
    chmod(directory.Path().c_str(), 0700);
}
