// tarvel-report html: one self-contained HTML page of a report, made by the
// installed default style sheet, the same one xsltproc applies to the report
// (HtmlReader.h tells how a large report is trimmed for it).

#include "Commands.h"
#include "Common.h"
#include "HtmlReader.h"
#include "HtmlStyleSheet.h"
#include "HtmlTransform.h"

#include <libxml/parser.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace tarvel_report
{
namespace
{
constexpr long long cDefaultMaxRows = 10000;
// The largest page made unless --max-bytes says otherwise: a page costs
// about twenty times its size in memory and a tenth of a second a megabyte
// to make (2 GB and 10 s at this size), and browsers open pages far smaller
// than that comfortably.
constexpr unsigned long long cDefaultMaxBytes = 100ull * 1000 * 1000;

struct HtmlOptions : ReportOptions
{
    std::string out;
    long long maxRows = cDefaultMaxRows;
    unsigned long long maxBytes = cDefaultMaxBytes;
};

// The page's name for a report: its name with ".html" for its extension.
std::string DefaultPageName(const std::string& report)
{
    const std::size_t slash = report.find_last_of('/');
    const std::size_t dot = report.find_last_of('.');
    const std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                                 ? report.substr(0, dot)
                                 : report;
    return stem + ".html";
}

// Reads the XML form of a loaded report with read(path, error): the library
// writes it into a pipe from a thread of its own while read reads the other
// end.
template <class Read>
bool ReadXmlForm(const LoadedReport& model, Read read, std::string& error)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
    {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    std::thread writer;
    try
    {
        writer = std::thread([&model, ends] {
            TarvelXMLStream stream(static_cast<unsigned int>(ends[1]), TarvelStreamBuffer::cReportOption,
                                   TarvelStreamBuffer::cReportBufferSize);
            model.Root()->SaveInStreamBuffer(stream, TarvelBasicNode::EverythingFilter, QelUnicodeString());
            close(ends[1]);
        });
    }
    catch (const std::exception&)
    {
        close(ends[0]);
        close(ends[1]);
        error = "cannot start a thread";
        return false;
    }
    const bool done = read("/proc/self/fd/" + std::to_string(ends[0]), error);
    // A writer still writing (the reader stopped early) gets EPIPE and ends.
    close(ends[0]);
    writer.join();
    return done;
}

// Reads the report into model, through the library's loader as every
// command does, then twice more for the page: the census decides what the
// page shows, then reader keeps it. An XML report is read for the page
// beside the load; the page's reads stop when the loader refuses the report.
// A page that would pass --max-bytes is refused once the loader has read the
// report.
bool ReadReport(const HtmlOptions& options, LoadedReport& model, PageCensus& census, TrimmedReader& reader)
{
    std::string error;
    if (TarvelBasicNode::GetReportFormOfFile(options.report.c_str()) != TarvelBasicNode::XmlFormat)
    {
        if (!model.Load(options.report, error, options.quiet))
        {
            PrintError(options.report, error);
            return false;
        }
        const bool read =
            ReadXmlForm(model, [&census](const std::string& path, std::string& problem) {
                return census.Read(path, nullptr, problem);
            }, error) &&
            ReadXmlForm(model, [&reader](const std::string& path, std::string& problem) {
                return reader.Read(path, nullptr, problem);
            }, error);
        if (!read)
        {
            PrintError(options.report, census.TooLarge() ? error : "cannot make the page: " + error);
            return false;
        }
        return true;
    }
    std::atomic<bool> refused{false};
    std::string readError;
    bool read = false;
    auto readTwice = [&](const std::atomic<bool>* stop) {
        return census.Read(options.report, stop, readError) && reader.Read(options.report, stop, readError);
    };
    std::thread beside;
    try
    {
        beside = std::thread([&] { read = readTwice(&refused); });
    }
    catch (const std::exception&)
    {
    }
    const bool loaded = model.Load(options.report, error, options.quiet);
    if (!loaded)
        refused = true;
    if (beside.joinable())
        beside.join();
    else if (loaded)
        read = readTwice(nullptr);
    if (!loaded)
    {
        PrintError(options.report, error);
        return false;
    }
    if (!read)
    {
        PrintError(options.report, census.TooLarge() ? readError : "cannot make the page: " + readError);
        return false;
    }
    return true;
}

int RunHtml(const HtmlOptions& options)
{
    if (options.maxRows < 0)
    {
        PrintError(options.report, "--max-rows: must be 0 (all rows) or more, not " + std::to_string(options.maxRows));
        return cExitError;
    }
    const std::string out = options.out.empty() ? DefaultPageName(options.report) : options.out;
    std::error_code ignored;
    if (out == options.report || std::filesystem::equivalent(out, options.report, ignored))
    {
        PrintError(options.report, "the page would replace the report; name another file with -o");
        return cExitError;
    }
    const std::string sheet = FindStyleSheet();
    if (sheet.empty())
    {
        PrintError(options.report, "the default style sheet resources/xsl/TarvelReport.xsl is not found "
                                   "(set QelInstallPath to the installation directory)");
        return cExitError;
    }
    // A pipe whose reader went away answers a write with EPIPE.
    signal(SIGPIPE, SIG_IGN);
    xmlInitParser();

    std::unique_ptr<LoadedReport> model(new LoadedReport);
    // The census and the reader's tree, like the model, are left to the end
    // of the process unless every model is freed (cFreeModels).
    std::unique_ptr<PageCensus> census(new PageCensus(options.maxRows, options.maxBytes));
    std::unique_ptr<TrimmedReader> reader(new TrimmedReader(census->Plan()));
    struct Leave
    {
        std::unique_ptr<PageCensus>& census;
        std::unique_ptr<TrimmedReader>& reader;
        ~Leave()
        {
            if (!cFreeModels)
            {
                reader.release();
                census.release();
            }
        }
    } leave{census, reader};
    if (!ReadReport(options, *model, *census, *reader))
        return cExitError;
    // The page is made of the reader's tree alone: the model is freed
    // beside the transformation, which takes the memory the model gave back.
    std::thread freeing;
    try
    {
        LoadedReport* loaded = model.get();
        freeing = std::thread([loaded] { delete loaded; });
        model.release();
    }
    catch (const std::exception&)
    {
        ReleaseModel(model);
    }
    std::string error;
    const bool written = WritePage(sheet, reader->Document(), options.maxRows, out, error);
    if (freeing.joinable())
        freeing.join();
    if (!written)
    {
        PrintError(out, error);
        return cExitError;
    }
    return cExitOk;
}
} // namespace

void AddHtmlCommand(CLI::App& app, int& status)
{
    auto options = std::make_shared<HtmlOptions>();
    CLI::App* command = AddReportCommand(
        app, status, options, "html", "Make a self-contained HTML page of a report",
        "The page is made by the installed default style sheet (the one xsltproc applies), with\n"
        "all style and script inline: it opens from disk and offline. Each table shows at most\n"
        "--max-rows rows and says how many more the report holds; the summary counts are always\n"
        "of the whole report. A table with more rows shows first those that the page's links lead\n"
        "to. A page that would pass --max-bytes is refused before it is made.\n\n"
        "Example:\n  tarvel-report html run.xml -o run.html\n\n"
        "Exit status: 0 done, 2 error.",
        RunHtml, "Report file to read (XML or JSON)");
    command->add_option("-o,--output", options->out,
                        "Page to write (default: the report's name with .html; - for standard output)");
    command->add_option("--max-rows", options->maxRows, "Rows kept per table, 0 for all (default 10000)");
    command->add_option("--max-bytes", options->maxBytes,
                        "Largest page made, in bytes (100MB, 1GB or a number); 0 for no limit (default 100MB)")
        ->transform(CLI::AsSizeValue(true));
}
} // namespace tarvel_report
