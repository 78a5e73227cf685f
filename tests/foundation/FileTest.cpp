/*
 * Checks the file, path, environment and timer functions against a real POSIX system. The file
 * tests work in a temporary folder of their own and compare the functions under test with results
 * prepared or read back by separate helpers and system calls. In and Raw name the same entry for
 * these two sides. Negative results mean failure, and several cases pin the exact code so that a
 * missing entry, a denied access and a bad argument stay distinguishable.
 */
#include <TarvelModel/QelEnvironment.h>
#include <TarvelModel/QelFile.h>
#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/QelPath.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/QelTimer.h>
#include <TarvelModel/QelUnicodeString.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// GoogleTest builds a new fixture for each test, so no test sees the files of another.
class FileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so nothing runs without a
        // valid folder.
        ASSERT_TRUE(_dir.Valid());
    }
    // Path in the string type that the tested functions take.
    QelUnicodeString In(const std::string& name) const
    {
        return QelUnicodeString((_dir.Path() + "/" + name).c_str());
    }
    // The same path as a standard string, for the helpers and for system calls such as symlink and
    // chmod.
    std::string Raw(const std::string& name) const
    {
        return _dir.Path() + "/" + name;
    }

    TempDir _dir;
};

// Copies the list so that it can be compared in one step. Its positions count from 1 up to and
// including Size().
std::vector<std::string> Names(const QelListValQelUnicodeString& list)
{
    std::vector<std::string> out;
    for (int i = 1; i <= list.Size(); ++i)
        out.push_back(list[i].UTF8());
    return out;
}
} // namespace

// One file passes through all the stages, and each stage relies on the content the previous one
// left.
TEST_F(FileTest, WriteReadAndTruncate)
{
    unsigned int fd = 0;
    ASSERT_EQ(QelFOpen(In("out.txt"), "w+", fd), 0);
    // The extra 17 bytes keep the size from being a multiple of any usual block size, so the last
    // piece is a partial one.
    std::string big(3 * 1024 * 1024 + 17, 'x');
    // Scatters letters through the text so that a lost, repeated or misplaced piece shows in the
    // comparison. At 4093 the remainder by 26 is 11, which gives 'l'.
    for (std::size_t i = 0; i < big.size(); i += 4093)
        big[i] = static_cast<char>('a' + i % 26);
    unsigned int written = 0;
    EXPECT_EQ(QelFWrite(fd, big.data(), static_cast<unsigned int>(big.size()), written), 0);
    EXPECT_EQ(written, big.size());
    // Needs the open descriptor, so it comes before the close.
    EXPECT_EQ(QelFSync(fd), 0);
    EXPECT_EQ(QelFClose(fd), 0);
    EXPECT_EQ(ReadFile(Raw("out.txt")), big);

    // Reopening with "w+" truncates.
    ASSERT_EQ(QelFOpen(In("out.txt"), "w+", fd), 0);
    EXPECT_EQ(QelFWrite(fd, "short", 5, written), 0);
    EXPECT_EQ(QelFClose(fd), 0);
    EXPECT_EQ(ReadFile(Raw("out.txt")), "short");

    ASSERT_EQ(QelFOpen(In("out.txt"), "a", fd), 0);
    EXPECT_EQ(QelFWrite(fd, "+more", 5, written), 0);
    EXPECT_EQ(QelFClose(fd), 0);

    ASSERT_EQ(QelFOpen(In("out.txt"), "r", fd), 0);
    char buffer[64];
    unsigned int got = 0;
    EXPECT_EQ(QelFRead(fd, buffer, sizeof buffer, got), 0);
    // The buffer is larger than the file and gets no final null, so the string is built from the
    // ten bytes reported.
    EXPECT_EQ(std::string(buffer, got), "short+more");
    // The end of the file is a success with zero bytes, not an error.
    EXPECT_EQ(QelFRead(fd, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(got, 0u); // end of file
    // A descriptor opened for reading refuses writes.
    EXPECT_LT(QelFWrite(fd, "x", 1, written), 0);
    // The count still held 5 from the last write, so the refused one must have reset it.
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(QelFClose(fd), 0);

    // The descriptor is not inherited by programs the host starts.
    ASSERT_EQ(QelFOpen(In("out.txt"), "r", fd), 0);
    EXPECT_TRUE(fcntl(static_cast<int>(fd), F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(QelFClose(fd), 0);
}

// A refused open must leave the caller's descriptor variable untouched, which the odd start value
// 12345 makes visible.
TEST_F(FileTest, OpenRefusals)
{
    const struct
    {
        const char* name;
        // The case with an embedded null passes its length of 3 explicitly. As a plain C string it
        // would end after "a", and a different file would be opened.
        QelUnicodeString path;
        const char* mode;
        int expected;
    } cases[] = {
        {"missing folder", In("no/such/dir/f.xml"), "w+", QEL_E_NOTFOUND},
        {"missing file for reading", In("absent.xml"), "r", QEL_E_NOTFOUND},
        {"empty path", QelUnicodeString(), "w+", QEL_E_INVALIDARG},
        {"embedded null", QelUnicodeString("a\0b", 3), "w+", QEL_E_INVALIDARG},
        {"unknown mode", In("f.xml"), "rw+x", QEL_E_INVALIDARG},
        {"null mode", In("f.xml"), nullptr, QEL_E_INVALIDARG},
    };
    for (const auto& c : cases)
    {
        unsigned int fd = 12345;
        EXPECT_EQ(QelFOpen(c.path, c.mode, fd), c.expected) << c.name;
        EXPECT_EQ(fd, 12345u) << c.name;
    }
    unsigned int fd = 0;
    EXPECT_LT(QelFOpen(QelUnicodeString(_dir.Path().c_str()), "w+", fd), 0); // a folder

    unsigned int written = 1;
    // This number fits a signed int but belongs to no open descriptor; 0xffffffff below becomes -1
    // when converted to one.
    EXPECT_LT(QelFWrite(0x7fffff00u, "x", 1, written), 0); // not open
    EXPECT_EQ(written, 0u);
    EXPECT_LT(QelFWrite(0xffffffffu, "x", 1, written), 0);
    // Descriptor 1 is normally open, which leaves the null buffer with a length of 4 as the reason
    // for the refusal.
    EXPECT_LT(QelFWrite(1, nullptr, 4, written), 0);
    EXPECT_LT(QelFClose(0x7fffff00u), 0);
    EXPECT_LT(QelFClose(0xffffffffu), 0);
    EXPECT_LT(QelFSync(0x7fffff00u), 0);
}

// The access modes are those of the POSIX call: 0 asks for existence, 2 for writing, 4 for
// reading.
TEST_F(FileTest, AccessAndStat)
{
    ASSERT_TRUE(WriteFile(Raw("file.xml"), "12345"));
    EXPECT_GE(QelFileAccess(In("file.xml"), 2, 0), 0);
    EXPECT_GE(QelFileAccess(In("file.xml"), 0, 0), 0);
    EXPECT_GE(QelFileAccess(In("file.xml"), 4, 0), 0);
    int absent = QelFileAccess(In("absent.xml"), 2, 0);
    EXPECT_LT(absent, 0);
    // A missing file must not look like a forbidden one, since callers may react differently to
    // the two.
    EXPECT_NE(absent, QEL_E_ACCESSDENIED);
    EXPECT_LT(QelFileAccess(In("absent/deeper.xml"), 2, 0), 0);
    EXPECT_EQ(QelFileAccess(QelUnicodeString(), 2, 0), QEL_E_INVALIDARG);

    QelFileStatus status{};
    ASSERT_GE(QelFileStat(In("file.xml"), status, 1), 0);
    // The mode holds the system's type bits: 0x8000 for a regular file, 0x4000 for a folder.
    EXPECT_TRUE(status.mode & 0x8000);
    EXPECT_EQ(status.size, 5);
    EXPECT_GT(status.modificationTime, 0);
    ASSERT_GE(QelFileStat(QelUnicodeString(_dir.Path().c_str()), status, 1), 0);
    EXPECT_TRUE(status.mode & 0x4000);
    EXPECT_FALSE(status.mode & 0x8000);
    EXPECT_EQ(QelFileStat(In("absent.xml"), status, 1), QEL_E_NOTFOUND);
    EXPECT_EQ(QelFileStat(QelUnicodeString(), status, 1), QEL_E_INVALIDARG);

    // The last argument decides what is described: 1 follows the link to its file, 0 looks at the
    // link itself.
    ASSERT_EQ(symlink(Raw("file.xml").c_str(), Raw("link.xml").c_str()), 0);
    ASSERT_GE(QelFileStat(In("link.xml"), status, 1), 0);
    // The macro compares the whole type field. The bit 0x8000 alone would not do, because the type
    // of a link contains it as well.
    EXPECT_TRUE(S_ISREG(status.mode));
    ASSERT_GE(QelFileStat(In("link.xml"), status, 0), 0);
    EXPECT_TRUE(S_ISLNK(status.mode));
}

// The system grants root every write access, so this needs an ordinary user.
TEST_F(FileTest, NoWriteAccess)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root: write permission bits do not apply";
    // The file has to be written before its folder is locked; afterwards an ordinary user could
    // not create it.
    ASSERT_TRUE(MakeDirectories(Raw("locked")));
    ASSERT_TRUE(WriteFile(Raw("locked/file.xml"), "x"));
    ASSERT_EQ(chmod(Raw("locked/file.xml").c_str(), 0444), 0);
    ASSERT_EQ(chmod(Raw("locked").c_str(), 0555), 0);
    EXPECT_EQ(QelFileAccess(In("locked"), 2, 0), QEL_E_ACCESSDENIED);
    EXPECT_EQ(QelFileAccess(In("locked/file.xml"), 2, 0), QEL_E_ACCESSDENIED);
    // Reading is still allowed, so the refusals around it concern writing alone.
    EXPECT_GE(QelFileAccess(In("locked/file.xml"), 4, 0), 0);
    unsigned int fd = 0;
    EXPECT_EQ(QelFOpen(In("locked/new.xml"), "w+", fd), QEL_E_ACCESSDENIED);
    EXPECT_EQ(QelFOpen(In("locked/file.xml"), "w+", fd), QEL_E_ACCESSDENIED);
    // Removing a file needs write access to its folder, which 0555 denies.
    EXPECT_EQ(QelDeleteFile(In("locked/file.xml")), QEL_E_ACCESSDENIED);
}

TEST_F(FileTest, ListRenameDelete)
{
    // Each file contains its own name, so the content later shows which one survived a rename.
    for (const char* name : {"b", "a", "c.xml", "A", "_0.xml"})
        ASSERT_TRUE(WriteFile(Raw(name), name));
    ASSERT_TRUE(MakeDirectories(Raw("sub")));
    QelListValQelUnicodeString names;
    names.Append(QelUnicodeString("kept")); // entries are appended
    ASSERT_GE(QelListDirectory(QelUnicodeString(_dir.Path().c_str()), names), 0);
    // New entries are sorted by byte value, with 'A' (65) before '_' (95) before 'a' (97), and
    // follow the entry already present. The dot entries for the folder and its parent are left
    // out.
    EXPECT_EQ(Names(names), (std::vector<std::string>{"kept", "A", "_0.xml", "a", "b", "c.xml", "sub"}));

    // One list is used for all the failing calls and must still be empty after them.
    QelListValQelUnicodeString none;
    EXPECT_LT(QelListDirectory(In("absent"), none), 0);
    EXPECT_LT(QelListDirectory(In("b"), none), 0); // a file
    EXPECT_LT(QelListDirectory(QelUnicodeString(), none), 0);
    EXPECT_EQ(none.Size(), 0);
    QelListValQelUnicodeString empty;
    ASSERT_GE(QelListDirectory(In("sub"), empty), 0);
    EXPECT_EQ(empty.Size(), 0);

    EXPECT_EQ(QelRenameFile(In("a"), In("b")), 0); // replaces b
    EXPECT_EQ(ReadFile(Raw("b")), "a");
    // The first rename moved the file away, so the same source is now missing.
    EXPECT_EQ(QelRenameFile(In("a"), In("z")), QEL_E_NOTFOUND);
    EXPECT_EQ(QelSyncDirectory(QelUnicodeString(_dir.Path().c_str())), 0);
    EXPECT_LT(QelSyncDirectory(In("absent")), 0);

    EXPECT_EQ(QelDeleteFile(In("b")), 0);
    EXPECT_EQ(QelDeleteFile(In("b")), QEL_E_NOTFOUND);
    EXPECT_LT(QelDeleteFile(In("sub")), 0); // not a file
    EXPECT_EQ(QelDeleteFile(QelUnicodeString()), QEL_E_INVALIDARG);
}

TEST(QelPath, MakeAndSplit)
{
    // Joining gives one separator however many the two sides bring, as "a/" and "/b" make "a/b".
    // An empty side adds none. The result replaces the first argument.
    const struct
    {
        const char* path;
        const char* name;
        const char* expected;
    } joins[] = {
        {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"a/", "/b", "a/b"},
        {"", "b", "b"}, {"a", "", "a"}, {"/", "b", "/b"}, {"resources", "xsl", "resources/xsl"},
    };
    for (const auto& j : joins)
    {
        QelUnicodeString path(j.path);
        EXPECT_EQ(QelMakePath(path, QelUnicodeString(j.name)), 0);
        EXPECT_EQ(path.UTF8(), j.expected) << j.path << " + " << j.name;
    }
    EXPECT_STREQ(QelPathSeparator, "/");

    // The split is made at the last separator. A bare name gets "." as its folder, a file in the
    // root keeps "/", and a path ending in a separator has an empty file name.
    const struct
    {
        const char* path;
        const char* directory;
        const char* file;
    } splits[] = {
        {"a/b/c.xml", "a/b", "c.xml"}, {"c.xml", ".", "c.xml"}, {"/c.xml", "/", "c.xml"},
        {"dir/", "dir", ""}, {"/a/b", "/a", "b"},
    };
    for (const auto& s : splits)
    {
        // Filled beforehand so that an empty result can be told from one that was not written.
        QelUnicodeString directory("old"), file("old");
        EXPECT_EQ(QelSplitPath(QelUnicodeString(s.path), directory, file), 0);
        EXPECT_EQ(directory.UTF8(), s.directory) << s.path;
        EXPECT_EQ(file.UTF8(), s.file) << s.path;
    }
    QelUnicodeString directory("old"), file("old");
    EXPECT_EQ(QelSplitPath(QelUnicodeString(), directory, file), QEL_E_INVALIDARG);
    // A refused split leaves the old value in place.
    EXPECT_EQ(directory.UTF8(), "old");
}

// The search takes a colon-separated list and returns the first folder that contains the relative
// path. In the first case the missing folder, the empty item and "three", which lacks the file,
// are passed over. "two" then wins although "one" has the file as well.
TEST_F(FileTest, FindPathSearchesTheListInOrder)
{
    ASSERT_TRUE(MakeDirectories(Raw("one/resources/xsl")));
    ASSERT_TRUE(MakeDirectories(Raw("two/resources/xsl")));
    ASSERT_TRUE(MakeDirectories(Raw("three")));
    ASSERT_TRUE(WriteFile(Raw("one/resources/xsl/T.xsl"), "1"));
    ASSERT_TRUE(WriteFile(Raw("two/resources/xsl/T.xsl"), "2"));
    QelUnicodeString relative("resources");
    QelMakePath(relative, QelUnicodeString("xsl"));
    QelMakePath(relative, QelUnicodeString("T.xsl"));

    const struct
    {
        std::string list;
        std::string expected;
    } cases[] = {
        {"/nonexistent::" + Raw("three") + ":" + Raw("two") + ":" + Raw("one"), Raw("two/resources/xsl/T.xsl")},
        {Raw("one") + "/", Raw("one/resources/xsl/T.xsl")},
        {Raw("three"), ""},
        {"", ""},
        {":::", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QelFindPath(relative, QelUnicodeString(c.list.c_str())).UTF8(), c.expected) << c.list;
    // An empty relative path finds nothing, even though the folder in the list exists.
    EXPECT_EQ(QelFindPath(QelUnicodeString(), QelUnicodeString(Raw("one").c_str())).IsNull(), 1);
}

TEST(QelEnvironment, GetEnv)
{
    // The last argument makes setenv replace a value that may already be set.
    setenv("TARVEL_TEST_VARIABLE", "value:1", 1);
    // Stops the test on null before the text is compared.
    ASSERT_NE(QelGetEnv("TARVEL_TEST_VARIABLE"), nullptr);
    EXPECT_STREQ(QelGetEnv("TARVEL_TEST_VARIABLE"), "value:1");
    unsetenv("TARVEL_TEST_VARIABLE");
    EXPECT_EQ(QelGetEnv("TARVEL_TEST_VARIABLE"), nullptr);
    EXPECT_EQ(QelGetEnv(nullptr), nullptr);
    EXPECT_EQ(QelGetEnv(""), nullptr);
}

TEST(QelTimer, CpuAndElapsedMilliseconds)
{
    // An id of 0 stands for failure, so valid timers have other numbers.
    unsigned int id = QelResetTimes(-1);
    ASSERT_NE(id, 0u);
    // 30 million nanoseconds are 30 ms, which count as elapsed time but use almost no CPU time.
    struct timespec pause = {0, 30 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    // Burn a little CPU time.
    struct timespec start, now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    volatile unsigned long sink = 0;
    // Works in small batches until the process has used 20 ms of CPU time. A negative nanosecond
    // difference is balanced by the seconds: from 1.995 s to 2.015 s it is 1000 - 980 = 20.
    do
    {
        for (int i = 0; i < 10000; ++i)
            sink = sink + static_cast<unsigned long>(i);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    } while ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 < 20);

    int cpu = -1, elapsed = -1;
    ASSERT_EQ(QelGetTimes(id, cpu, elapsed), 0);
    // The sleep of 30 ms and at least 20 ms of work add up to 50.
    EXPECT_GE(elapsed, 50); // the monotonic clock never runs slow
    EXPECT_GE(cpu, 20);
    // CPU time covers the whole process, so a generous margin is left over the elapsed time.
    EXPECT_LE(cpu, elapsed + 1000);

    // Several timers at once, each with its own start.
    unsigned int other = QelResetTimes(-1);
    ASSERT_NE(other, 0u);
    EXPECT_NE(other, id);
    int cpu2 = -1, elapsed2 = -1;
    ASSERT_EQ(QelGetTimes(other, cpu2, elapsed2), 0);
    // The second timer began after the sleep and the work, so it must show less.
    EXPECT_LT(elapsed2, elapsed);

    EXPECT_EQ(QelReleaseTimes(id), 0);
    // A released id is no longer valid for a second release or for reading, and neither are 0 and
    // a number that was not handed out.
    EXPECT_NE(QelReleaseTimes(id), 0);
    EXPECT_NE(QelGetTimes(id, cpu, elapsed), 0);
    EXPECT_NE(QelGetTimes(0, cpu, elapsed), 0);
    EXPECT_NE(QelGetTimes(999999, cpu, elapsed), 0);
    // Releasing the first timer must not have touched this one.
    EXPECT_EQ(QelReleaseTimes(other), 0);

    // All forty timers are held at once before the first is released, so running out of room would
    // show as an id of 0.
    std::vector<unsigned int> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(QelResetTimes(-1));
    for (unsigned int t : many)
    {
        EXPECT_NE(t, 0u);
        EXPECT_EQ(QelReleaseTimes(t), 0);
    }
}
