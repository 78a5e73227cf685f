// What every command of tarvel-report that reads a report makes of wrong and
// hostile input: the same verdict and the same cause from all of them (the
// library's loader is the one judge), never a crash, a hang or a second line;
// and the command line's own errors in the same one-line form.

#include "ToolRun.h"

#include <TarvelModel/TarvelXMLHandler.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include <sys/resource.h>

using namespace tooltest;

namespace
{
// A small sound report: an execution with an object and a notification.
std::string SoundReport()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Node Id=\"1\" Name=\"Root\">\n"
           "<Execution Id=\"2\" Name=\"Run\" version=\"1\" status=\"Succeeded\">\n"
           "<Set Id=\"3\" Name=\"ObjectSet\">\n"
           "<Object Id=\"4\" Name=\"Part\" Oid=\"0001\" oper=\"Create\" type=\"Entity\">\n"
           "<Notification Id=\"5\" Name=\"N\" Sev=\"Warning\" msg=\"rounded\"/>\n"
           "</Object>\n</Set>\n</Execution>\n</Node>\n";
}

// One command that reads a report, run on the file at path (the folder
// around it is for what the command writes); its exit status for a report
// it cannot load, and for a file it cannot read at all.
struct Reader
{
    const char* name;
    std::function<std::vector<std::string>(const ToolFolder&, const std::string& path)> args;
    int notAReport;
    int unreadable;
    // The file its error line names: path, or the copy it reads.
    std::function<std::string(const ToolFolder&, const std::string& path)> named;
};

std::string Same(const ToolFolder&, const std::string& path)
{
    return path;
}

// The journal replay reads: the file as the snapshot of journal "run".
std::string Snapshot(const ToolFolder& folder, const std::string&)
{
    return folder.File("journal/run_0.xml");
}

std::vector<Reader> Readers(const std::string& sound)
{
    return {
        {"summary", [](const ToolFolder&, const std::string& p) { return std::vector<std::string>{"summary", p}; },
         2, 2, Same},
        {"html",
         [](const ToolFolder& f, const std::string& p) {
             return std::vector<std::string>{"html", p, "-o", f.File("page.html")};
         },
         2, 2, Same},
        {"convert",
         [](const ToolFolder& f, const std::string& p) {
             return std::vector<std::string>{"convert", p, "-o", f.File("out.json")};
         },
         2, 2, Same},
        {"validate", [](const ToolFolder&, const std::string& p) { return std::vector<std::string>{"validate", p}; },
         1, 2, Same},
        {"dump", [](const ToolFolder&, const std::string& p) { return std::vector<std::string>{"dump", p}; }, 2, 2,
         Same},
        {"diff (A)",
         [sound](const ToolFolder&, const std::string& p) { return std::vector<std::string>{"diff", p, sound}; }, 2,
         2, Same},
        {"diff (B)",
         [sound](const ToolFolder&, const std::string& p) { return std::vector<std::string>{"diff", sound, p}; }, 2,
         2, Same},
        {"replay",
         [](const ToolFolder& f, const std::string& p) {
             std::error_code ignored;
             std::filesystem::remove_all(f.File("journal"), ignored);
             std::filesystem::create_directories(f.File("journal"));
             if (std::filesystem::exists(p))
                 std::filesystem::copy(p, f.File("journal/run_0.xml"), std::filesystem::copy_options::recursive);
             return std::vector<std::string>{"replay", f.File("journal"), "run", "-o", f.File("replayed.xml")};
         },
         2, 2, Snapshot},
        {"export",
         [](const ToolFolder& f, const std::string& p) {
             return std::vector<std::string>{"export", p, "-o", f.File("tables"), "--quiet"};
         },
         1, 1, Same},
    };
}

// The cause in an error line "tarvel-report: FILE: CAUSE", or the whole
// line when it does not name file.
std::string CauseAfter(const std::string& line, const std::string& file)
{
    const std::string start = "tarvel-report: " + file + ": ";
    return line.rfind(start, 0) == 0 ? line.substr(start.size()) : "(names another file) " + line;
}

TEST(ToolInputs, EveryCommandGivesTheSameVerdictAndCause)
{
    ToolFolder folder;
    const std::string sound = folder.File("sound.xml");
    ASSERT_TRUE(WriteWhole(sound, SoundReport()));
    const std::string report = SoundReport();
    const std::string json = "{\"class\":\"Node\",\"Id\":1,\"Name\":\"Root\",\"children\":[{\"class\":\"Execution\","
                             "\"Id\":2,\"Name\":\"Run\",\"children\":[{\"class\":\"Object\",\"Id\":3,\"Name\":\"Part\"}]}]}\n";
    const std::string nul = "{\"class\":\"Node\",\"Id\":1,\"Name\":\"Ass\\u0000embly\"}";
    struct Input
    {
        const char* what;
        std::string name;
        std::string content; // written unless the row is the missing file or the folder
        bool unreadable;     // the file cannot be read at all
        std::string cause;   // the cause every command gives; "" when every command accepts the file
    } inputs[] = {
        {"a missing file", "missing.xml", "", true, "No such file or directory"},
        {"a directory", "folder.xml", "", true, "is a directory"},
        {"an empty file", "empty.xml", "", false, "byte 0: an empty file is not a report"},
        {"blanks only", "blank.xml", " \n\t\r\n ", false, "byte 6: an empty file is not a report"},
        {"a PNG image", "image.xml", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false,
         "byte 0: not a report (a report begins with \"<\" or \"{\")"},
        {"a JSON array", "array.json", "[" + json + "]", false,
         "byte 0: not a report (a report begins with \"<\" or \"{\")"},
        {"invalid UTF-8", "bytes.xml", "<Node Id=\"1\" Name=\"R\xC3\x28\"/>\n", false, "line 1, column "},
        {"truncated XML", "cut.xml", report.substr(0, report.find("<Notification") + 20), false, "line 6, column "},
        {"truncated JSON", "cut.json", json.substr(0, 60), false, "byte 60: "},
        {"an escaped NUL in a JSON string", "nul.json", nul, false,
         "byte " + std::to_string(nul.find("\\u0000")) + ": "},
        {"an internal DTD entity", "entity.xml",
         "<!DOCTYPE Node [<!ENTITY who \"Root\">]>\n<Node Id=\"1\" Name=\"&who;\">\n"
         "<Execution Id=\"2\" Name=\"Run\"/>\n</Node>\n",
         false, ""},
    };
    for (const Input& input : inputs)
    {
        SCOPED_TRACE(input.what);
        ToolFolder work;
        const std::string path = work.File(input.name);
        if (std::string(input.what) == "a directory")
        {
            ASSERT_TRUE(std::filesystem::create_directory(path));
        }
        else if (std::string(input.what) != "a missing file")
        {
            ASSERT_TRUE(WriteWhole(path, input.content));
        }
        std::string firstCause;
        for (const Reader& reader : Readers(sound))
        {
            SCOPED_TRACE(reader.name);
            const bool replay = std::string(reader.name) == "replay";
            // A journal without its snapshot is replay's own error.
            if (replay && std::string(input.what) == "a missing file")
                continue;
            ToolResult run = RunProgram("/usr/bin/timeout", [&] {
                std::vector<std::string> args = {"60", TARVEL_REPORT_TOOL};
                for (const std::string& arg : reader.args(work, path))
                    args.push_back(arg);
                return args;
            }());
            if (input.cause.empty())
            {
                // diff compares it with another report: different, not wrong.
                EXPECT_EQ(std::string(reader.name).rfind("diff", 0) == 0 ? 1 : 0, run.status) << run.err;
                EXPECT_EQ("", run.err);
                continue;
            }
            EXPECT_EQ(input.unreadable ? reader.unreadable : reader.notAReport, run.status) << run.err;
            const std::vector<std::string> lines = Lines(run.err);
            ASSERT_EQ(1u, lines.size()) << run.err;
            const std::string cause = CauseAfter(lines[0], reader.named(work, path));
            EXPECT_EQ(0u, cause.find(input.cause)) << cause;
            if (firstCause.empty())
                firstCause = cause;
            EXPECT_EQ(firstCause, cause);
        }
        // Nothing was written for a file that is not a report.
        if (!input.cause.empty())
        {
            for (const char* written : {"page.html", "out.json", "replayed.xml"})
                EXPECT_FALSE(std::filesystem::exists(work.File(written))) << written;
        }
    }
}

// ---- Hostile files -------------------------------------------------------------

// A report nested levels deep (a chain of nodes under the execution, a
// notification at the bottom).
std::string DeepReport(long levels)
{
    std::string text = "<Node Id=\"1\" Name=\"Root\">\n<Execution Id=\"2\" Name=\"Run\">\n";
    text.reserve(static_cast<std::size_t>(levels) * 24 + 200);
    for (long i = 0; i < levels; ++i)
        text += "<Node Name=\"n\">";
    text += "<Notification Name=\"E\" Sev=\"Error\" msg=\"deep\"/>";
    for (long i = 0; i < levels; ++i)
        text += "</Node>";
    text += "\n</Execution>\n</Node>\n";
    return text;
}

// A report whose execution carries count attributes.
std::string WideReport(long count)
{
    std::string text = "<Node Id=\"1\" Name=\"Root\">\n<Execution Id=\"2\" Name=\"Run\"";
    for (long i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"v\"";
    text += "/>\n</Node>\n";
    return text;
}

std::vector<std::vector<std::string>> EveryCommand(const ToolFolder& folder, const std::string& path)
{
    return {{"summary", path},
            {"validate", path},
            {"dump", path},
            {"convert", path, "-o", folder.File("out.xml")},
            {"convert", path, "-o", folder.File("out.json")},
            {"diff", path, path},
            {"html", path, "-o", folder.File("page.html")},
            {"export", path, "-o", folder.File("tables"), "--quiet"}};
}

struct Timed
{
    ToolResult result;
    double seconds = 0;
};

double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the tool with a time limit (status 124 when it runs out). The time
// is the processor time the tool used, which other work on a shared machine
// stretches far less than the wall clock.
Timed RunTimed(const std::vector<std::string>& args, int limit)
{
    std::vector<std::string> all = {std::to_string(limit), TARVEL_REPORT_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    const double before = ChildrenCpuSeconds();
    Timed timed;
    timed.result = RunProgram("/usr/bin/timeout", all);
    timed.seconds = ChildrenCpuSeconds() - before;
    return timed;
}

std::string Joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& arg : args)
        text += arg + " ";
    return text;
}

// Files deep or wide enough to exhaust a recursive reader or to make one of
// quadratic cost run for minutes: every command answers each within the
// limit, with a result or one error line. (Under AddressSanitizer these runs
// are the memory check too.)
TEST(ToolInputs, DeepAndWideFilesThroughEveryCommand)
{
    ToolFolder folder;
    std::string deepJson = "{\"class\":\"Node\",\"Name\":\"R\",\"x\":";
    deepJson += std::string(100000, '[') + std::string(100000, ']') + "}";
    std::string cutJson = "{\"class\":\"Node\",\"Name\":\"R\"";
    for (int i = 0; i < 100000; ++i)
        cutJson += ",\"children\":[{\"class\":\"Node\",\"Name\":\"n\"";
    struct Hostile
    {
        const char* what;
        std::string name;
        std::string text;
        bool accepted;
    } files[] = {
        {"1,000,000 levels", "deep.xml", DeepReport(1000000), true},
        {"1,000,000 attributes", "wide.xml", WideReport(1000000), true},
        {"100,000 nested JSON arrays", "arrays.json", deepJson, false},
        {"a deeply nested JSON report cut short", "cut.json", cutJson, false},
    };
    for (const Hostile& file : files)
    {
        SCOPED_TRACE(file.what);
        const std::string path = folder.File(file.name);
        ASSERT_TRUE(WriteWhole(path, file.text));
        for (const std::vector<std::string>& args : EveryCommand(folder, path))
        {
            SCOPED_TRACE(Joined(args));
            const Timed run = RunTimed(args, 300);
            ASSERT_NE(124, run.result.status) << "no answer within the limit";
            if (file.accepted)
            {
                EXPECT_EQ(0, run.result.status) << run.result.err;
                EXPECT_EQ("", run.result.err);
            }
            else
            {
                EXPECT_EQ(args[0] == "validate" || args[0] == "export" ? 1 : 2, run.result.status) << run.result.err;
                ASSERT_EQ(1u, Lines(run.result.err).size()) << run.result.err;
                EXPECT_EQ(0u, run.result.err.find("tarvel-report: " + path + ": byte ")) << run.result.err;
            }
        }
    }
}

// The page's reader takes time in proportion to the file: at a million
// levels and at a million attributes html stays within a few times the time
// of summary, which loads the same file (a generous bound: a reader that
// goes over its open elements or attributes again for each new one takes
// minutes here).
TEST(ToolInputs, HtmlOfDeepAndWideReportsTakesAFewTimesTheLoad)
{
    ToolFolder folder;
    for (const auto& file : {std::make_pair(std::string("deep.xml"), DeepReport(1000000)),
                             std::make_pair(std::string("wide.xml"), WideReport(1000000))})
    {
        SCOPED_TRACE(file.first);
        const std::string path = folder.File(file.first);
        ASSERT_TRUE(WriteWhole(path, file.second));
        double summary = 1e9, html = 1e9;
        // Best of two, each.
        for (int i = 0; i < 2; ++i)
        {
            const Timed load = RunTimed({"summary", path}, 300);
            ASSERT_EQ(0, load.result.status) << load.result.err;
            summary = std::min(summary, load.seconds);
            const Timed page = RunTimed({"html", path, "-o", folder.File("page.html")}, 300);
            ASSERT_EQ(0, page.result.status) << page.result.err;
            html = std::min(html, page.seconds);
        }
        EXPECT_LT(html, 8 * summary + 1.0) << "html " << html << " s, summary " << summary << " s";
    }
}

// A document nested past the loader's limit is refused by html as by the
// other commands.
TEST(ToolInputs, HtmlKeepsTheLoadersNestingLimit)
{
    ToolFolder folder;
    const std::string path = folder.File("deeper.xml");
    ASSERT_TRUE(WriteWhole(path, DeepReport(TarvelXMLHandler::cMaxNestingDepth + 10)));
    const Timed summary = RunTimed({"summary", path}, 300);
    ASSERT_EQ(2, summary.result.status);
    const Timed html = RunTimed({"html", path, "-o", folder.File("page.html")}, 300);
    EXPECT_EQ(2, html.result.status);
    EXPECT_EQ(summary.result.err, html.result.err);
    EXPECT_EQ(1u, Lines(html.result.err).size()) << html.result.err;
    EXPECT_FALSE(std::filesystem::exists(folder.File("page.html")));
}

// ---- The command line --------------------------------------------------------------

TEST(ToolInputs, CommandLineErrorsAreOneLineWithStatusTwo)
{
    ToolFolder folder;
    const std::string report = folder.File("run.xml");
    ASSERT_TRUE(WriteWhole(report, SoundReport()));
    struct Row
    {
        std::vector<std::string> args;
        std::string line; // the whole error line
    } rows[] = {
        {{"convert", report, "-o", folder.File("o.xml"), "--no-style-sheet", "--style-sheet", "a.xsl"},
         "tarvel-report: --style-sheet excludes --no-style-sheet"},
        {{"convert", report, "-o", folder.File("o.xml"), "--style-sheet", "a.xsl", "--no-style-sheet"},
         "tarvel-report: --style-sheet excludes --no-style-sheet"},
        {{"html", report, "--max-rows", "abc"}, "tarvel-report: could not convert: --max-rows = abc"},
        {{}, "tarvel-report: a subcommand is required"},
        {{"diff"}, "tarvel-report: A is required"},
        {{"summary", report, "extra"}, "tarvel-report: the following argument was not expected: extra"},
        {{"export", report, "-o", folder.File("t"), "-j", "0"}, "tarvel-report: --jobs: Value 0 not in range 1 to 256"},
        {{"export", report, "-o", "/proc/nope"}, "tarvel-report: /proc/nope: cannot make the folder: "},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(Joined(row.args));
        ToolResult run = RunTool(row.args);
        EXPECT_EQ(2, run.status);
        EXPECT_EQ("", run.out);
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_EQ(1u, lines.size()) << run.err;
        EXPECT_EQ(0u, lines[0].find(row.line)) << lines[0];
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File("o.xml")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("t")));
}
} // namespace
