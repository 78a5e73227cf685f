/*
 * Carries a report from a path on disk to a node tree and back, and turns what fails on the way
 * into one line of text. LoadReportInto first asks the file system whether the path can be read,
 * then runs the library's loader, then refuses a tree with nothing in it. Saving picks the format
 * from the extension and words its failures through WriteFailure, which SavedFile uses as well.
 * errno is cleared before a library write and copied right after it, because later calls may
 * overwrite it.
 */
#include "Common.h"

#include "Progress.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvel_report
{
namespace
{
// Keeps the first problem the reader reports.
class ProblemCollector : public QelISAXErrorHandler
{
  public:
    int Warning(const QelSAXParseError&) override { return 0; }
    int Error(const QelSAXParseError& error) override { return _keep(error); }
    int FatalError(const QelSAXParseError& error) override { return _keep(error); }

    bool found = false;
    std::string problem;

  protected:
    // Protected: the collector lives on the heap and is given back through Release, not by delete
    // or by leaving a scope.
    ~ProblemCollector() override = default;

  private:
    int _keep(const QelSAXParseError& error)
    {
        if (!found)
        {
            found = true;
            problem = "line " + std::to_string(error.Line) + ", column " + std::to_string(error.Column) + ": " +
                      (error.Message ? error.Message : "not well-formed");
        }
        return -1;
    }
};

// The cause of a file that cannot be read, or "" when it can be.
std::string ReadableCause(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return std::strerror(errno);
    // The loader's own word for it.
    if (S_ISDIR(info.st_mode))
        return "is a directory";
    // stat needs no read permission on the file itself, so only opening it shows whether this
    // process may read it. EACCES is the answer when the stream fails without setting errno.
    std::ifstream probe(path, std::ios::binary);
    if (!probe)
        return std::strerror(errno ? errno : EACCES);
    return std::string();
}

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which UTF-8 bytes from 0x80 up are where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test comes first: with a text shorter than end, the subtraction would wrap and
    // compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

void PrintError(const std::string& file, const std::string& cause)
{
    std::fprintf(stderr, "tarvel-report: %s: %s\n", file.c_str(), cause.c_str());
}

void AddQuietOption(CLI::App* command, bool& quiet)
{
    command->add_flag("-q,--quiet", quiet, "Show no progress bar");
}

int FormatFromExtension(const std::string& path)
{
    const std::string lower = Lower(path);
    if (EndsWith(lower, ".xml"))
        return TarvelBasicNode::XmlFormat;
    if (EndsWith(lower, ".json"))
        return TarvelBasicNode::JsonFormat;
    return 0;
}

bool CheckXmlDocument(const std::string& path, std::string& problem)
{
    ProblemCollector* collector = new ProblemCollector();
    QelSAXReader reader;
    reader.SetErrorHandler(collector);
    const long result = reader.Parse(QelSAXInputSource::FromFile(path.c_str(), "TarvelFileNodeReader"));
    const bool wellFormed = result == 0 && !collector->found;
    if (!wellFormed)
        problem = collector->found ? collector->problem : std::string("cannot be read");
    // Detached before the release, because the reader lives until the end of the function and
    // would otherwise hold a pointer to a collector that may be gone.
    reader.SetErrorHandler(nullptr);
    collector->Release();
    return wellFormed;
}

std::uint64_t FileSize(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

LoadedReport::~LoadedReport()
{
    if (_root)
        _root->Delete();
}

bool LoadedReport::Load(const std::string& path, std::string& error)
{
    return Load(path, error, false);
}

bool LoadedReport::Load(const std::string& path, std::string& error, bool quiet)
{
    // The former tree goes first, so a pointer taken from Root() does not survive another Load.
    // The new root stays even when the load fails; the next Load or the destructor deletes it.
    if (_root)
        _root->Delete();
    _root = new TarvelNode(TarvelBasicNode::SetCode);
    return LoadReportInto(_root, path, error, quiet, _unreadable);
}

void ReleaseModel(std::unique_ptr<LoadedReport>& model)
{
    if (cFreeModels)
        model.reset();
    else
        model.release();
}

bool LoadReportInto(TarvelNode* root, const std::string& path, std::string& error, bool quiet, bool& unreadable)
{
    error = ReadableCause(path);
    unreadable = !error.empty();
    if (unreadable)
        return false;
    int loaded = 1;
    QelUnicodeString message;
    {
        ProgressWatch progress(ProgressWatch::Direction::Reading, path, quiet);
        loaded = root->LoadFromFile(path.c_str(), 1, message);
        progress.Finish(loaded == 0);
    }
    if (loaded != 0)
    {
        error = message.UTF8();
        if (error.empty())
            error = "not a readable report";
        return false;
    }
    // A well-formed document of other elements leaves the root unnamed and
    // childless: it is not a report.
    if (root->GetName().IsNull() && !root->ScanChildren(nullptr))
    {
        error = "not a report (no report elements)";
        return false;
    }
    return true;
}

bool ParseMask(const std::string& text, int& mask)
{
    // strtol would read an empty text as 0 with end on the terminator, which the tests below would
    // accept.
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix pick the base: 127 and 0x7f both give 127, 010 gives 8. end must
    // reach the terminator, so 12x is refused, and the upper limit keeps the value within a 32-bit
    // int.
    const long value = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value < 0 || value > 0x7fffffffL)
        return false;
    mask = static_cast<int>(value);
    return true;
}

bool LoadReportOrSay(LoadedReport& report, const std::string& path, bool quiet)
{
    std::string error;
    if (report.Load(path, error, quiet))
        return true;
    PrintError(path, error);
    return false;
}

void AddOutputOptions(CLI::App* command, std::string& out, std::string& filter)
{
    command->add_option("-o,--output", out, "File to write, ending in .xml or .json")->required();
    command->add_option("--filter", filter,
                        "Filter mask of what to write, decimal or 0x hexadecimal (default 127: everything)");
}

bool CheckOutputOptions(const std::string& out, const std::string& filterText, int& filter)
{
    // Set first, since ParseMask is not called for an empty text and leaves filter untouched when
    // it fails.
    filter = TarvelBasicNode::EverythingFilter;
    if (!filterText.empty() && !ParseMask(filterText, filter))
    {
        PrintError(out, "--filter: not a mask: " + filterText);
        return false;
    }
    if (FormatFromExtension(out) == 0)
    {
        PrintError(out, "unknown format: the name must end in .xml or .json");
        return false;
    }
    return true;
}

long LoadedReport::CountNodes() const
{
    if (!_root)
        return 0;
    // The walk gives the root first.
    long count = 0;
    int depth = 0;
    for (TarvelNode* node = _root->ScanTree(TarvelBasicNode::NodeCode, nullptr, depth); node;
         node = _root->ScanTree(TarvelBasicNode::NodeCode, node, depth))
        ++count;
    return count;
}

bool SaveReportFile(TarvelNode* root, const std::string& path, int filter, const std::string& styleSheet,
                    bool quiet, std::uint64_t expected, std::string& error)
{
    const int format = FormatFromExtension(path);
    if (format == 0)
    {
        error = "unknown format: the name must end in .xml or .json";
        return false;
    }
    int saved = 1;
    int cause = 0;
    {
        ProgressWatch progress(ProgressWatch::Direction::Writing, path, quiet, expected);
        errno = 0;
        saved = root->SaveStreamAsFile(path.c_str(), filter, styleSheet.c_str(), format);
        cause = errno;
        progress.Finish(saved == 0);
    }
    if (saved != 0)
    {
        error = saved == static_cast<int>(QEL_E_FAIL) ? std::string("the filter leaves out the report's root element")
                                                      : WriteFailure(path, cause);
        return false;
    }
    return true;
}

std::string WriteFailure(const std::string& path, int cause)
{
    if (cause == 0)
        return "cannot be written";
    struct stat info;
    // Opening some devices can give ENXIO too, so stat confirms the FIFO before it is blamed.
    if (cause == ENXIO && stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode))
        return "cannot be written: no process reads the FIFO";
    return std::string("cannot be written: ") + std::strerror(cause);
}

SavedFile::SavedFile(const std::string& path)
    : TarvelStreamBuffer(QelUnicodeString(path.c_str(), static_cast<int>(path.size())), 0, cReportBufferSize),
      _path(path)
{
}

bool SavedFile::Append(const char* bytes, std::size_t length)
{
    // The buffer makes room for four bytes a character: long texts go in
    // pieces, each ending on a character's boundary.
    constexpr std::size_t cPiece = 8192;
    while (_cause == 0 && length > 0)
    {
        std::size_t end = length < cPiece ? length : cPiece;
        // Steps back while the first byte after the piece continues a character. With a three-byte
        // character at 8191 to 8193, the piece shrinks to 8191 bytes and the character opens the
        // next one. end < length prevents a read past the text; end > 1 leaves at least one byte,
        // so the loop moves on even through ill-formed text.
        while (end < length && end > 1 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        std::size_t characters = 0;
        for (std::size_t i = 0; i < end; ++i)
            characters += (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80;
        errno = 0;
        // _cause must become nonzero on any failure, as it is also the flag that stops this loop,
        // later Appends and Finish; EIO covers a failure that left errno at 0.
        if (_appendUTF8(bytes, static_cast<unsigned int>(end), characters) != 0)
            _cause = errno ? errno : EIO;
        bytes += end;
        length -= end;
    }
    return _cause == 0;
}

bool SavedFile::Finish()
{
    // A file with a failed write is abandoned and not committed, so that a truncated text does not
    // replace path.
    if (_cause != 0)
    {
        Abort();
        return false;
    }
    errno = 0;
    if (Commit() != 0)
    {
        _cause = errno ? errno : EIO;
        return false;
    }
    return true;
}

std::string SavedFile::Failure() const
{
    return WriteFailure(_path, _cause);
}

std::string JsonQuote(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escaped;
            }
            else
                out += c;
        }
    }
    out += '"';
    return out;
}

std::string DefaultStyleSheet()
{
    QelUnicodeString path;
    if (TarvelBasicNode::GetDefaultReportStyleSheet(path) != 0)
        return std::string();
    return path.UTF8();
}

QelListValQelUnicodeString ProgramDataDirectories()
{
    QelListValQelUnicodeString directories;
    char self[4096];
    // readlink adds no terminator, so the string is built from the length returned. A program at
    // /opt/t/bin/tarvel-report gives /opt/t/bin/../share/TarvelModel; when the link cannot be
    // read, the list stays empty.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0)
    {
        const std::string program(self, static_cast<std::size_t>(length));
        const std::size_t slash = program.find_last_of('/');
        if (slash != std::string::npos)
            directories.Append((program.substr(0, slash) + "/../share/TarvelModel").c_str());
    }
    return directories;
}

std::string InstalledDataFile(const std::string& relative)
{
    QelUnicodeString path;
    if (TarvelBasicNode::FindDataFile(QelUnicodeString(relative.c_str()), ProgramDataDirectories(), path) != 0)
        return std::string();
    return path.UTF8();
}
} // namespace tarvel_report
