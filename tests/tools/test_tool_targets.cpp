// Every file tarvel-report writes (pages, reports, history pages, tables),
// onto every kind of target a user or an attacker may name: the old target
// and its folder afterwards, as they were or with the new file in place,
// never half a file, a removed device or a folder left with a temporary
// file; and kills during html and export, after which a reader finds the old
// file or the new one, a run's tables all or none.

#include "ToolRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>

using namespace tooltest;

namespace
{
const uid_t cNobody = 65534;

// Mounts made here live in a mount namespace of this test process alone, so
// that they vanish with it whatever happens. Empty when mounts may be made;
// otherwise why not.
std::string MountsRefused()
{
    static const std::string refused = [] {
        if (geteuid() != 0)
            return std::string("not running as root");
        if (unshare(CLONE_NEWNS) != 0)
            return std::string("unshare: ") + std::strerror(errno);
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mount --make-rprivate /: ") + std::strerror(errno);
        return std::string();
    }();
    return refused;
}

// A tmpfs of size bytes at folder; "" or why not.
std::string MountSmallFileSystem(const std::string& folder, const char* size)
{
    std::string refused = MountsRefused();
    if (!refused.empty())
        return refused;
    const std::string options = std::string("size=") + size + ",mode=0755";
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("mount tmpfs: ") + std::strerror(errno);
    return std::string();
}

bool RemountReadOnly(const std::string& folder)
{
    return mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void Unmount(const std::string& folder)
{
    umount2(folder.c_str(), MNT_DETACH);
}

// Runs the tool with args, as nobody when asked, within a time limit (status
// 124 when it runs out).
ToolResult RunLimited(const std::vector<std::string>& args, bool asNobody = false, int limit = 120)
{
    std::vector<std::string> all = {std::to_string(limit)};
    if (asNobody)
        all.insert(all.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    all.push_back(TARVEL_REPORT_TOOL);
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/timeout", all);
}

// The tool runs as user nobody through setpriv when this process is root and
// nobody can reach the tool and its library (a build in a private folder,
// such as one made by mktemp -d, cannot be).
bool CanRunAsNobody()
{
    static const bool can = geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0 &&
                            RunLimited({"--help"}, true, 30).status == 0;
    return can;
}

// What a folder holds, below it, without following links: for each path its
// kind and, for a file, its bytes and permission bits, for a link its target.
std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    std::error_code failed;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, failed);
         !failed && it != std::filesystem::recursive_directory_iterator(); it.increment(failed))
    {
        const std::string path = it->path().string();
        const std::string name = path.substr(folder.size() + 1);
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISREG(st.st_mode))
            contents[name] = "file " + std::to_string(st.st_mode & 07777) + " " + ReadWhole(path);
        else if (S_ISLNK(st.st_mode))
            contents[name] = "link " + std::filesystem::read_symlink(path).string();
        else if (S_ISDIR(st.st_mode))
            contents[name] = "folder";
        else if (S_ISFIFO(st.st_mode))
            contents[name] = "fifo";
        else
            contents[name] = "other";
    }
    return contents;
}

std::string Listing(const std::map<std::string, std::string>& contents)
{
    std::string text;
    for (const auto& entry : contents)
        text += entry.first + ": " + entry.second.substr(0, 40) + "\n";
    return text;
}

// A run of objects objects, each with an attribute, every tenth with an
// error: a report whose page and tables take a while to write.
std::string RunReport(const std::string& name, int objects)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Node Id=\"1\" Name=\"Root\">\n"
                      "<Execution Id=\"2\" Name=\"" + name + "\" version=\"1\" status=\"Warning\">\n"
                      "<Engine Id=\"3\" Name=\"Copier\" status=\"Succeeded\"/>\n<Set Id=\"4\" Name=\"ObjectSet\">\n";
    xml.reserve(static_cast<std::size_t>(objects) * 220);
    int id = 10;
    for (int i = 0; i < objects; ++i)
    {
        const std::string n = std::to_string(i);
        xml += "<Object Id=\"" + std::to_string(id) + "\" Name=\"Part" + n + "\" Oid=\"" + name + n +
               "\" oper=\"Create\" type=\"Entity\">\n<Attribute Id=\"" + std::to_string(id + 1) +
               "\" Name=\"Mass\" type=\"float\" isSet=\"T\" value=\"" + n + ".5\"/>\n";
        id += 2;
        if (i % 10 == 0)
            xml += "<Notification Id=\"" + std::to_string(id++) + "\" Name=\"E" + n +
                   "\" Sev=\"Error\" msg=\"refused by the target\"/>\n";
        xml += "</Object>\n";
    }
    xml += "</Set>\n</Execution>\n</Node>\n";
    return xml;
}

// ---- The targets of the commands that write a file ------------------------------------

struct Target
{
    const char* what;
    // Prepares the folder out and answers the path to give; sets skip to
    // why the row cannot run here.
    std::function<std::string(const std::string& out, std::string& skip)> prepare;
    bool asNobody;
    std::string cause;   // a piece of the error line; "" when the file is written
    std::string written; // the file below out that gets the new bytes ("" for none)
};

std::vector<Target> Targets()
{
    return {
        {"a new file", [](const std::string& out, std::string&) { return out + "/new.xml"; }, false, "", "new.xml"},
        {"an existing file",
         [](const std::string& out, std::string&) {
             WriteWhole(out + "/page.xml", "old\n");
             chmod((out + "/page.xml").c_str(), 0640);
             return out + "/page.xml";
         },
         false, "", "page.xml"},
        {"a read-only file, written by an unprivileged user",
         [](const std::string& out, std::string& skip) {
             if (!CanRunAsNobody())
                 skip = "cannot run as nobody";
             WriteWhole(out + "/page.xml", "old\n");
             chown(out.c_str(), cNobody, cNobody);
             chown((out + "/page.xml").c_str(), cNobody, cNobody);
             chmod((out + "/page.xml").c_str(), 0444);
             return out + "/page.xml";
         },
         true, "cannot be written: Permission denied", ""},
        {"a symbolic link",
         [](const std::string& out, std::string&) {
             WriteWhole(out + "/target.xml", "old\n");
             symlink("target.xml", (out + "/link.xml").c_str());
             return out + "/link.xml";
         },
         false, "", "target.xml"},
        {"a loop of links",
         [](const std::string& out, std::string&) {
             symlink("b.xml", (out + "/a.xml").c_str());
             symlink("a.xml", (out + "/b.xml").c_str());
             return out + "/a.xml";
         },
         false, "cannot be written: Too many levels of symbolic links", ""},
        {"a folder",
         [](const std::string& out, std::string&) {
             std::filesystem::create_directory(out + "/folder.xml");
             return out + "/folder.xml";
         },
         false, "cannot be written: Is a directory", ""},
        {"a character device that takes the bytes",
         [](const std::string& out, std::string&) {
             symlink("/dev/null", (out + "/null.xml").c_str());
             return out + "/null.xml";
         },
         false, "", ""},
        {"a character device that refuses them",
         [](const std::string& out, std::string&) {
             symlink("/dev/full", (out + "/full.xml").c_str());
             return out + "/full.xml";
         },
         false, "cannot be written: No space left on device", ""},
        {"a FIFO without a reader",
         [](const std::string& out, std::string&) {
             mkfifo((out + "/pipe.xml").c_str(), 0644);
             return out + "/pipe.xml";
         },
         false, "cannot be written: no process reads the FIFO", ""},
        {"a full file system",
         [](const std::string& out, std::string& skip) {
             skip = MountSmallFileSystem(out, "8k");
             WriteWhole(out + "/page.xml", "old\n");
             return out + "/page.xml";
         },
         false, "cannot be written: No space left on device", ""},
        {"a read-only file system",
         [](const std::string& out, std::string& skip) {
             skip = MountSmallFileSystem(out, "64k");
             WriteWhole(out + "/page.xml", "old\n");
             if (skip.empty() && !RemountReadOnly(out))
                 skip = std::string("remount read-only: ") + std::strerror(errno);
             return out + "/page.xml";
         },
         false, "cannot be written: Read-only file system", ""},
    };
}

class ToolTargets : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Inputs that an unprivileged run can read.
        chmod(inputs.Path().c_str(), 0755);
        report = inputs.File("run.xml");
        ASSERT_TRUE(WriteWhole(report, RunReport("Nightly", 300)));
        std::filesystem::create_directory(inputs.File("journal"));
        ASSERT_TRUE(WriteWhole(inputs.File("journal/run_0.xml"), RunReport("Journal", 300)));
        for (const char* file : {"run.xml", "journal", "journal/run_0.xml"})
            chmod(inputs.File(file).c_str(), std::string(file) == "journal" ? 0755 : 0644);
    }

    ToolFolder inputs;
    std::string report;
};

TEST_F(ToolTargets, EveryWrittenFileGoesInPlaceWholeOrNotAtAll)
{
    struct Command
    {
        const char* name;
        std::function<std::vector<std::string>(const std::string& target)> args;
    };
    const std::string journal = inputs.File("journal");
    const std::vector<Command> commands = {
        {"html", [this](const std::string& t) { return std::vector<std::string>{"html", report, "-o", t}; }},
        {"convert", [this](const std::string& t) { return std::vector<std::string>{"convert", report, "-o", t}; }},
        {"replay",
         [journal](const std::string& t) { return std::vector<std::string>{"replay", journal, "run", "-o", t}; }},
        {"history", [this](const std::string& t) { return std::vector<std::string>{"history", report, "-o", t}; }},
    };
    for (const Command& command : commands)
    {
        SCOPED_TRACE(command.name);
        // What the command writes to a plain new file.
        ToolFolder reference;
        ToolResult made = RunLimited(command.args(reference.File("expected.xml")));
        ASSERT_EQ(0, made.status) << made.err;
        const std::string expected = ReadWhole(reference.File("expected.xml"));
        ASSERT_GT(expected.size(), 8192u);

        for (const Target& target : Targets())
        {
            SCOPED_TRACE(target.what);
            ToolFolder base;
            chmod(base.Path().c_str(), 0755);
            const std::string out = base.File("out");
            std::filesystem::create_directory(out);
            chmod(out.c_str(), 0755);
            std::string skip;
            const std::string path = target.prepare(out, skip);
            if (!skip.empty())
            {
                std::cout << "[ SKIPPED  ] " << command.name << " onto " << target.what << ": " << skip << "\n";
                Unmount(out);
                continue;
            }
            std::map<std::string, std::string> expectedAfter = Contents(out);
            const auto start = std::chrono::steady_clock::now();
            ToolResult run = RunLimited(command.args(path), target.asNobody);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
            if (target.cause.empty())
            {
                EXPECT_EQ(0, run.status) << run.err;
                EXPECT_EQ("", run.err);
                if (!target.written.empty())
                {
                    // A new file has the usual mode, a replaced one keeps its own.
                    const std::string before = expectedAfter[target.written];
                    const mode_t mask = umask(0);
                    umask(mask);
                    const std::string mode = before.empty() ? std::to_string(0666 & ~mask)
                                                            : before.substr(5, before.find(' ', 5) - 5);
                    expectedAfter[target.written] = "file " + mode + " " + expected;
                }
            }
            else
            {
                EXPECT_EQ(2, run.status) << run.err;
                const std::vector<std::string> lines = Lines(run.err);
                ASSERT_EQ(1u, lines.size()) << run.err;
                EXPECT_EQ("tarvel-report: " + path + ": " + target.cause, lines[0]);
            }
            const std::map<std::string, std::string> after = Contents(out);
            EXPECT_TRUE(after == expectedAfter) << "before:\n" << Listing(expectedAfter) << "after:\n" << Listing(after);
            struct stat device {};
            EXPECT_EQ(0, stat("/dev/full", &device));
            EXPECT_TRUE(S_ISCHR(device.st_mode));
            EXPECT_EQ(0, stat("/dev/null", &device));
            EXPECT_TRUE(S_ISCHR(device.st_mode));
            Unmount(out);
        }
    }
}

// ---- Export -----------------------------------------------------------------------------

// The table folders of an export's directory.
std::vector<std::string> Tables(const std::string& directory)
{
    std::vector<std::string> tables;
    std::error_code failed;
    for (auto it = std::filesystem::directory_iterator(directory, failed);
         !failed && it != std::filesystem::directory_iterator(); it.increment(failed))
        if (it->is_directory())
            tables.push_back(it->path().filename().string());
    return tables;
}

// Gives folder and everything below it to user nobody.
void GiveToNobody(const std::string& folder)
{
    chown(folder.c_str(), cNobody, cNobody);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        lchown(entry.path().c_str(), cNobody, cNobody);
}

// The run ids that have a file in some table folder of directory.
std::vector<std::string> RunIds(const std::string& directory)
{
    std::vector<std::string> ids;
    for (const std::string& table : Tables(directory))
    {
        std::error_code failed;
        for (auto it = std::filesystem::directory_iterator(directory + "/" + table, failed);
             !failed && it != std::filesystem::directory_iterator(); it.increment(failed))
        {
            const std::string name = it->path().filename().string();
            const std::size_t dot = name.find('.');
            const std::string id = name.substr(0, dot);
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
    }
    return ids;
}

// Checks that every run in directory has all its tables, each as the
// reference export of that report wrote it, and that nothing else is there.
void ExpectWholeRuns(const std::string& directory, const std::map<std::string, std::string>& reference)
{
    for (const auto& entry : Contents(directory))
    {
        if (entry.second == "folder")
            continue;
        EXPECT_EQ(reference.count(entry.first), 1u) << "unexpected " << entry.first;
        if (reference.count(entry.first))
        {
            EXPECT_TRUE(reference.at(entry.first) == entry.second) << entry.first << " differs from its export";
        }
    }
    const std::vector<std::string> tables = Tables(directory);
    EXPECT_NE(tables.end(), std::find(tables.begin(), tables.end(), "runs"));
    for (const std::string& id : RunIds(directory))
        for (const std::string& table : tables)
            EXPECT_TRUE(std::filesystem::exists(directory + "/" + table + "/" + id + ".ndjson"))
                << "run " << id << " lacks its " << table << " table";
}

TEST_F(ToolTargets, AnExportThatCannotWriteEveryTableLeavesNoneOfThem)
{
    // The tables of the report, as an export into a fresh folder writes them.
    ToolFolder referenceFolder;
    ToolResult made = RunLimited({"export", report, "-o", referenceFolder.File("t"), "--quiet"});
    ASSERT_EQ(0, made.status) << made.err;
    const std::map<std::string, std::string> reference = Contents(referenceFolder.File("t"));

    struct Row
    {
        const char* what;
        // Prepares out (made already) and answers the folder to give to -o.
        std::function<std::string(const std::string& out, std::string& skip)> prepare;
        bool asNobody;
        std::string cause;      // a piece of the error line; "" when exported
        std::string namedFile;  // the path the line names, when not the report
        bool earlierExportKept; // an earlier export of the run stays whole
    } rows[] = {
        {"a full file system",
         [](const std::string& out, std::string& skip) {
             skip = MountSmallFileSystem(out, "16k");
             return out + "/tables";
         },
         false, "No space left on device", "", false},
        {"a read-only file system",
         [](const std::string& out, std::string& skip) {
             skip = MountSmallFileSystem(out, "64k");
             if (skip.empty() && !RemountReadOnly(out))
                 skip = "remount read-only failed";
             return out + "/tables";
         },
         false, "cannot make the folder: Read-only file system", "/tables", false},
        {"a file",
         [](const std::string& out, std::string&) {
             WriteWhole(out + "/tables", "not a folder\n");
             return out + "/tables";
         },
         false, "cannot make the folder: ", "/tables", false},
        {"a loop of links",
         [](const std::string& out, std::string&) {
             symlink("loop2", (out + "/tables").c_str());
             symlink("tables", (out + "/loop2").c_str());
             return out + "/tables";
         },
         false, "cannot make the folder: ", "/tables", false},
        {"a link to a folder",
         [](const std::string& out, std::string&) {
             std::filesystem::create_directory(out + "/real");
             symlink("real", (out + "/tables").c_str());
             return out + "/tables";
         },
         false, "", "", false},
        {"a runs folder the exporting user may not write",
         [](const std::string& out, std::string& skip) {
             if (!CanRunAsNobody())
                 skip = "cannot run as nobody";
             for (const char* table : {"engines", "objects", "notifications", "metrics", "runs"})
                 std::filesystem::create_directories(out + "/tables/" + table);
             GiveToNobody(out);
             chmod((out + "/tables/runs").c_str(), 0555);
             return out + "/tables";
         },
         true, "cannot be written: Permission denied", "", false},
        // The earlier runs file cannot go: the run stays whole, its other
        // tables in place.
        {"an earlier export, and a runs folder the user may not write",
         [this](const std::string& out, std::string& skip) {
             if (!CanRunAsNobody())
                 skip = "cannot run as nobody";
             RunLimited({"export", report, "-o", out + "/tables", "--quiet"});
             GiveToNobody(out);
             chmod((out + "/tables/runs").c_str(), 0555);
             return out + "/tables";
         },
         true, "cannot be written: Permission denied", "", true},
        {"an earlier export, and an engines folder the user may not write",
         [this](const std::string& out, std::string& skip) {
             if (!CanRunAsNobody())
                 skip = "cannot run as nobody";
             RunLimited({"export", report, "-o", out + "/tables", "--quiet"});
             GiveToNobody(out);
             chmod((out + "/tables/engines").c_str(), 0555);
             return out + "/tables";
         },
         true, "cannot be written: Permission denied", "", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        ToolFolder base;
        chmod(base.Path().c_str(), 0755);
        const std::string out = base.File("out");
        std::filesystem::create_directory(out);
        chmod(out.c_str(), 0755);
        std::string skip;
        const std::string directory = row.prepare(out, skip);
        if (!skip.empty())
        {
            std::cout << "[ SKIPPED  ] export into " << row.what << ": " << skip << "\n";
            Unmount(out);
            continue;
        }
        const std::map<std::string, std::string> before = Contents(out);
        ToolResult run = RunLimited({"export", report, "-o", directory, "--quiet"}, row.asNobody);
        std::error_code failed;
        const std::string tables = std::filesystem::is_directory(directory + "/runs", failed) ? directory : std::string();
        if (row.cause.empty())
        {
            EXPECT_EQ(0, run.status) << run.err;
            ASSERT_FALSE(tables.empty());
            EXPECT_TRUE(Contents(tables) == reference) << Listing(Contents(tables));
        }
        else
        {
            EXPECT_EQ(2, run.status) << run.err;
            const std::vector<std::string> lines = Lines(run.err);
            ASSERT_EQ(1u, lines.size()) << run.err;
            const std::string named = row.namedFile.empty() ? report : out + row.namedFile;
            EXPECT_EQ(0u, lines[0].rfind("tarvel-report: " + named + ": ", 0)) << lines[0];
            EXPECT_NE(std::string::npos, lines[0].find(row.cause)) << lines[0];
            if (row.earlierExportKept)
            {
                // Nothing of the failed export stays: the earlier tables are as
                // they were, byte for byte.
                std::map<std::string, std::string> now = Contents(out);
                EXPECT_TRUE(now == before) << Listing(now);
            }
            else if (!tables.empty())
            {
                // None of the run's tables, and nothing left beside them.
                for (const auto& entry : Contents(tables))
                    EXPECT_EQ("folder", entry.second) << entry.first;
            }
            if (tables.empty())
            {
                EXPECT_TRUE(Contents(out) == before) << Listing(Contents(out));
            }
        }
        if (!tables.empty())
            ExpectWholeRuns(tables, reference);
        chmod((out + "/tables/runs").c_str(), 0755);
        chmod((out + "/tables/engines").c_str(), 0755);
        Unmount(out);
    }
}

// ---- Kills ------------------------------------------------------------------------------------

// Starts the tool with args in a process group of its own; its id, or -1.
pid_t StartTool(const std::vector<std::string>& args)
{
    std::vector<std::string> words = {TARVEL_REPORT_TOOL};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, TARVEL_REPORT_TOOL, &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// Kills the whole group of the tool started as pid after delay and waits
// until every process of it is gone (this process adopts the orphans of the
// group, so it can wait for them too).
void KillAfter(pid_t pid, std::chrono::microseconds delay)
{
    std::this_thread::sleep_for(delay);
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(-pid, &status, 0) > 0 || errno == EINTR)
    {
    }
}

double SecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(ToolTargets, AKilledPageLeavesTheOldPageOrTheNewOne)
{
    ToolFolder folder;
    const std::string before = folder.File("before.xml");
    const std::string after = folder.File("after.xml");
    ASSERT_TRUE(WriteWhole(before, RunReport("Before", 2000)));
    ASSERT_TRUE(WriteWhole(after, RunReport("After", 40000)));
    const std::string page = folder.File("run.html");
    ToolResult made = RunTool({"html", after, "-o", page, "--max-rows", "0", "--quiet"});
    ASSERT_EQ(0, made.status) << made.err;
    const std::string newPage = ReadWhole(page);
    double seconds = 0;
    seconds = SecondsOf([&] { made = RunTool({"html", before, "-o", page, "--max-rows", "0", "--quiet"}); });
    ASSERT_EQ(0, made.status) << made.err;
    const std::string oldPage = ReadWhole(page);
    seconds = SecondsOf([&] { RunTool({"html", after, "-o", folder.File("timed.html"), "--max-rows", "0"}); });

    std::mt19937 random(20231);
    int oldSeen = 0, newSeen = 0;
    for (int trial = 0; trial < 12; ++trial)
    {
        SCOPED_TRACE("trial " + std::to_string(trial));
        ASSERT_TRUE(WriteWhole(page, oldPage));
        const pid_t pid = StartTool({"html", after, "-o", page, "--max-rows", "0", "--quiet"});
        ASSERT_GT(pid, 0);
        std::uniform_real_distribution<double> at(0.0, seconds * 1.1);
        KillAfter(pid, std::chrono::microseconds(static_cast<long>(at(random) * 1e6)));
        const std::string found = ReadWhole(page);
        EXPECT_TRUE(found == oldPage || found == newPage) << "a torn page of " << found.size() << " bytes";
        oldSeen += found == oldPage;
        newSeen += found == newPage;
    }
    std::cout << "kills: the old page found " << oldSeen << " times, the new one " << newSeen << " times\n";
    // The next page cleans what the killed ones left beside it.
    made = RunTool({"html", after, "-o", page, "--max-rows", "0", "--quiet"});
    ASSERT_EQ(0, made.status) << made.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"after.xml", "before.xml", "run.html", "timed.html"}), names);
}

TEST_F(ToolTargets, AKilledExportLeavesWholeRunsOnceTheNextExportRan)
{
    // Orphans of the killed group are adopted by this process.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    ToolFolder folder;
    std::vector<std::string> reports;
    for (int i = 0; i < 4; ++i)
    {
        reports.push_back(folder.File("run" + std::to_string(i) + ".xml"));
        ASSERT_TRUE(WriteWhole(reports.back(), RunReport("Run" + std::to_string(i), 50000)));
    }
    const std::string late = folder.File("late.xml");
    ASSERT_TRUE(WriteWhole(late, RunReport("Late", 10)));
    // Every table of every report, as a whole export writes it.
    std::vector<std::string> all = {"export"};
    all.insert(all.end(), reports.begin(), reports.end());
    all.insert(all.end(), {late, "-o", folder.File("reference"), "--jobs", "2", "--quiet"});
    ToolResult made;
    const double seconds = SecondsOf([&] { made = RunTool(all); });
    ASSERT_EQ(0, made.status) << made.err;
    const std::map<std::string, std::string> reference = Contents(folder.File("reference"));

    std::mt19937 random(777);
    int runsSeen = 0;
    for (int trial = 0; trial < 10; ++trial)
    {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::string tables = folder.File("tables" + std::to_string(trial));
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), reports.begin(), reports.end());
        args.insert(args.end(), {"-o", tables, "--jobs", "2", "--quiet"});
        const pid_t pid = StartTool(args);
        ASSERT_GT(pid, 0);
        std::uniform_real_distribution<double> at(0.0, seconds);
        KillAfter(pid, std::chrono::microseconds(static_cast<long>(at(random) * 1e6)));
        // The next export into the folder finishes what the kill left.
        ToolResult next = RunTool({"export", late, "-o", tables, "--quiet"});
        ASSERT_EQ(0, next.status) << next.err;
        ExpectWholeRuns(tables, reference);
        runsSeen += static_cast<int>(RunIds(tables).size()) - 1;
    }
    std::cout << "kills: " << runsSeen << " of 40 runs found whole, the others none of their tables\n";
}
} // namespace
