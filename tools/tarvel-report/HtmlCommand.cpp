// tarvel-report html: one self-contained HTML page of a report, made by the
// installed default style sheet, the same one xsltproc applies to the report
// (HtmlReader.h tells how a large report is trimmed for it).

#include "Commands.h"
#include "Common.h"
#include "HtmlReader.h"
#include "HtmlStyleSheet.h"
#include "HtmlTransform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace tarvel_report
{
namespace
{
constexpr long long cDefaultMaxRows = 10000;

struct HtmlOptions : ReportOptions
{
    std::string out;
    long long maxRows = cDefaultMaxRows;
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

// A JSON report, loaded by the library and saved again as XML into a
// temporary file, removed with this object.
class XmlCopy
{
  public:
    XmlCopy() = default;
    XmlCopy(const XmlCopy&) = delete;
    XmlCopy& operator=(const XmlCopy&) = delete;
    ~XmlCopy()
    {
        if (!_path.empty())
            std::remove(_path.c_str());
    }

    bool Make(const std::string& report, bool quiet, std::string& error)
    {
        LoadedReport loaded;
        if (!loaded.Load(report, error, quiet))
            return false;
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarvel-report-html-XXXXXX.xml";
        const int fd = mkstemps(&pattern[0], 4);
        if (fd < 0)
        {
            error = std::string("cannot make a temporary file: ") + std::strerror(errno);
            return false;
        }
        close(fd);
        _path = pattern;
        std::string saveError;
        if (!SaveReportFile(loaded.Root(), _path, TarvelBasicNode::TransactionFileFilter, std::string(), true, 0, saveError))
        {
            error = "cannot be written as XML: " + saveError;
            return false;
        }
        return true;
    }
    const std::string& Path() const { return _path; }

  private:
    std::string _path;
};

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

    std::string error;
    XmlCopy copy;
    std::string source = options.report;
    if (TarvelBasicNode::GetReportFormOfFile(options.report.c_str()) == TarvelBasicNode::JsonFormat)
    {
        if (!copy.Make(options.report, options.quiet, error))
        {
            PrintError(options.report, error);
            return cExitError;
        }
        source = copy.Path();
    }

    TrimmedReader reader(options.maxRows);
    if (!reader.Read(source, options.quiet, error))
    {
        PrintError(options.report, error);
        return cExitError;
    }
    if (!WritePage(sheet, reader.Document(), options.maxRows, out, error))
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
        "of the whole report.\n\n"
        "Example:\n  tarvel-report html run.xml -o run.html\n\n"
        "Exit status: 0 done, 2 error.",
        RunHtml, "Report file to read (XML or JSON)");
    command->add_option("-o,--output", options->out,
                        "Page to write (default: the report's name with .html; - for standard output)");
    command->add_option("--max-rows", options->maxRows, "Rows kept per table, 0 for all (default 10000)");
}
} // namespace tarvel_report
