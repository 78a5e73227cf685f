// Why a save fails, as a caller finds it in errno, a FIFO that nobody reads,
// bytes saved through the report save path, the leftovers of killed saves
// removed on request, and the loader's word for a directory.

#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelStreamBuffer.h>

#include "../foundation/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using U = QelUnicodeString;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Saves "new\n" to path in a child process (as user nobody when asked and
// possible) and answers errno after a failed save, 0 after a success, -1
// when the child could not run as asked.
int SaveCause(const std::string& path, bool unprivileged)
{
    const pid_t child = fork();
    if (child == 0)
    {
        // A save that waits for ever ends the child, and the row fails.
        alarm(20);
        if (unprivileged && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(255);
        errno = 0;
        const int saved = TarvelStreamBuffer::SaveBytesAsFile(U(path.c_str()), "new\n", 4);
        _exit(saved == 0 ? 0 : (errno > 0 && errno < 255 ? errno : 254));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

TEST(SaveCauses, ARefusedOrFailedSaveLeavesItsCauseInErrnoAndTheOldFile)
{
    struct Row
    {
        const char* what;
        int cause;
        bool unprivileged;
    } rows[] = {
        {"a directory", EISDIR, false},
        {"a loop of links", ELOOP, false},
        {"a read-only file of the saver", EACCES, true},
        {"a full device", ENOSPC, false},
        {"a FIFO that nobody reads", ENXIO, false},
        {"a file in a missing directory", ENOENT, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.unprivileged && geteuid() != 0)
            continue;
        TempDir folder;
        ASSERT_TRUE(folder.Valid());
        const std::string d = folder.Path();
        chmod(d.c_str(), 0755);
        std::string path = d + "/run.xml";
        switch (row.cause)
        {
        case EISDIR: mkdir(path.c_str(), 0755); break;
        case ELOOP:
            symlink("b.xml", (d + "/a.xml").c_str());
            symlink("a.xml", (d + "/b.xml").c_str());
            path = d + "/a.xml";
            break;
        case EACCES:
            chown(d.c_str(), 65534, 65534);
            Write(path, "old\n");
            chown(path.c_str(), 65534, 65534);
            chmod(path.c_str(), 0444);
            break;
        case ENOSPC: symlink("/dev/full", path.c_str()); break;
        case ENXIO: mkfifo(path.c_str(), 0600); break;
        default: path = d + "/missing/run.xml"; break;
        }
        const std::vector<std::string> before = Entries(d);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(row.cause, SaveCause(path, row.unprivileged));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(before, Entries(d));
        if (row.cause == EACCES)
        {
            EXPECT_EQ("old\n", Read(path));
        }
        struct stat st {};
        if (row.cause == ENOSPC)
        {
            EXPECT_EQ(0, stat("/dev/full", &st));
            EXPECT_TRUE(S_ISCHR(st.st_mode));
        }
        chown(d.c_str(), 0, 0);
    }
}

TEST(SaveCauses, BytesGoThroughTheReportSavePath)
{
    TempDir folder;
    ASSERT_TRUE(folder.Valid());
    const std::string d = folder.Path();
    // Through a link, more bytes than one buffer holds, the replaced file's
    // mode kept.
    std::string bytes;
    for (int i = 0; bytes.size() < 3 * TarvelStreamBuffer::cReportBufferSize; ++i)
        bytes += "row " + std::to_string(i) + " \xC3\xA9\n";
    bytes += std::string("\0\xFF", 2);
    Write(d + "/page.html", "old\n");
    chmod((d + "/page.html").c_str(), 0640);
    symlink("page.html", (d + "/link.html").c_str());
    EXPECT_EQ(0, TarvelStreamBuffer::SaveBytesAsFile(U((d + "/link.html").c_str()), bytes.data(), bytes.size()));
    EXPECT_TRUE(Read(d + "/page.html") == bytes);
    struct stat st {};
    ASSERT_EQ(0, lstat((d + "/link.html").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(0, stat((d + "/page.html").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);

    // No bytes: an empty file, also in place of an old one.
    EXPECT_EQ(0, TarvelStreamBuffer::SaveBytesAsFile(U((d + "/empty.ndjson").c_str()), nullptr, 0));
    EXPECT_EQ(0, TarvelStreamBuffer::SaveBytesAsFile(U((d + "/page.html").c_str()), "", 0));
    ASSERT_EQ(0, stat((d + "/empty.ndjson").c_str(), &st));
    EXPECT_EQ(0, st.st_size);
    EXPECT_EQ("", Read(d + "/page.html"));
    EXPECT_EQ((std::vector<std::string>{"empty.ndjson", "link.html", "page.html"}), Entries(d));
}

TEST(SaveCauses, LeftoversOfKilledSavesGoOnRequest)
{
    TempDir folder;
    ASSERT_TRUE(folder.Valid());
    const std::string path = folder.Path() + "/table.ndjson";
    // A child writes part of a file and ends without finishing it.
    for (const char* name : {"table.ndjson", "other.ndjson"})
    {
        const std::string target = folder.Path() + "/" + name;
        const pid_t child = fork();
        if (child == 0)
        {
            TarvelStreamBuffer* buffer = new TarvelStreamBuffer(U(target.c_str()), 0, 64);
            for (int i = 0; i < 10; ++i)
                buffer->AddStringInBuffer(U("part of a table that never ends\n"));
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    ASSERT_EQ(2u, Entries(folder.Path()).size());
    TarvelStreamBuffer::RemoveLeftoverFiles(U(path.c_str()));
    const std::vector<std::string> left = Entries(folder.Path());
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(0u, left[0].rfind("other.ndjson.tmp-", 0)) << left[0];
}

TEST(SaveCauses, TheLoaderSaysADirectoryIsOne)
{
    TempDir folder;
    ASSERT_TRUE(folder.Valid());
    TarvelNode* root = new TarvelNode(TarvelBasicNode::SetCode);
    QelUnicodeString message;
    EXPECT_EQ(1, root->LoadFromFile(U(folder.Path().c_str()), 1, message));
    EXPECT_EQ("is a directory", message.UTF8());
    root->Delete();
}
} // namespace
