// A report read from an input that can be read only once (a pipe, a process
// substitution, standard input): the load opens it once and reads on from
// the bytes its form was told by, so that it loads as the same bytes in a
// file do, whole or cut short, with the same answer and message, whatever
// pieces the writer sends.

#include "test_load_support.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace loadtest;

namespace
{
const int cXml = 1;
const int cJson = 2;

// The read end of a pipe, named as a path, whose writer (a thread) sends
// text in pieces of a given size and then closes its end. A writer whose
// reader stops early ends when the read end is closed.
class PipeWithWriter
{
public:
    PipeWithWriter(const std::string& text, std::size_t piece)
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        _read = ends[0];
        const int write = ends[1];
        _writer = std::thread([text, piece, write] {
            // A reader gone makes the write fail rather than end the test.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            for (std::size_t at = 0; at < text.size();)
            {
                const ssize_t put = ::write(write, text.data() + at, std::min(piece, text.size() - at));
                if (put <= 0)
                    break;
                at += static_cast<std::size_t>(put);
            }
            ::close(write);
        });
    }
    ~PipeWithWriter()
    {
        if (_read >= 0)
            ::close(_read);
        if (_writer.joinable())
            _writer.join();
    }
    PipeWithWriter(const PipeWithWriter&) = delete;
    PipeWithWriter& operator=(const PipeWithWriter&) = delete;

    bool Valid() const { return _read >= 0; }
    std::string Path() const { return "/dev/fd/" + std::to_string(_read); }

private:
    int _read = -1;
    std::thread _writer;
};

struct Loaded
{
    int Answer = -1;
    std::string Message;
    std::string Picture;
};

Loaded Load(const std::string& path)
{
    TarvelNode* root = FreshRoot();
    QelUnicodeString message;
    Loaded loaded;
    loaded.Answer = root->LoadFromFile(QelUnicodeString(path.c_str()), 1, message);
    loaded.Message = message.CastToCharPtr();
    loaded.Picture = Picture(root);
    root->Delete();
    return loaded;
}

// A report of some hundred kilobytes: several chunks of the XML reader.
std::string Report(const Folder& folder, int format)
{
    TarvelNode* root = FreshRoot();
    TarvelSet* set = new TarvelSet(root);
    set->SetName("Objects");
    for (int i = 0; i < 3000; ++i)
    {
        TarvelObject* object = new TarvelObject(set);
        object->SetName(("object " + std::to_string(i)).c_str());
        TarvelAttribute* weight = new TarvelAttribute(object);
        weight->SetName("Weight");
        weight->SetValue(i / 4.0);
    }
    const std::string path = folder.File(format == cJson ? "report.json" : "report.xml");
    const int saved = root->SaveStreamAsFile(QelUnicodeString(path.c_str()), 127, QelUnicodeString(), format);
    root->Delete();
    return saved == 0 ? ReadFile(path) : std::string();
}
} // namespace

TEST(LoadPipes, APipeLoadsAsTheSameBytesInAFile)
{
    Folder folder;
    const std::string xml = Report(folder, cXml);
    const std::string json = Report(folder, cJson);
    ASSERT_GT(xml.size(), 3u * QelSAXReader::cChunkSize);
    ASSERT_GT(json.size(), 3u * QelSAXReader::cChunkSize);
    const struct
    {
        const char* What;
        std::string Text;
        bool Loads;
    } rows[] = {
        {"XML", xml, true},
        {"XML cut short", xml.substr(0, xml.size() / 2), false},
        {"XML after a byte order mark", "\xEF\xBB\xBF" + xml, true},
        {"JSON", json, true},
        {"JSON cut short", json.substr(0, json.size() / 2), false},
        {"JSON after a byte order mark", "\xEF\xBB\xBF" + json, true},
        // More white space than one first read holds: a file is read again
        // from its start, a pipe keeps what it gave.
        {"JSON after much white space", std::string(200000, ' ') + json, true},
        {"JSON cut short after much white space", std::string(200000, '\n') + json.substr(0, 1000), false},
        {"blanks only", std::string(70000, ' '), false},
        {"not a report", "  report", false},
    };
    for (const auto& row : rows)
    {
        const std::string path = folder.Write("input", row.Text);
        const Loaded fromFile = Load(path);
        EXPECT_EQ(fromFile.Answer, row.Loads ? 0 : 1) << row.What << ": " << fromFile.Message;
        EXPECT_EQ(fromFile.Message.empty(), row.Loads) << row.What;
        for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(5000), row.Text.size()})
        {
            // One byte at a time is slow with large texts: the first rows
            // show it.
            if (piece == 1 && row.Text.size() > 300000)
                continue;
            SCOPED_TRACE(std::string(row.What) + ", pieces of " + std::to_string(piece));
            PipeWithWriter pipe(row.Text, piece);
            ASSERT_TRUE(pipe.Valid());
            const Loaded fromPipe = Load(pipe.Path());
            EXPECT_EQ(fromPipe.Answer, fromFile.Answer);
            EXPECT_EQ(fromPipe.Message, fromFile.Message);
            EXPECT_EQ(fromPipe.Picture, fromFile.Picture);
        }
    }
}

TEST(LoadPipes, TheFormOfAPipeIsItsFirstByte)
{
    // Telling the form reads the pipe: what it read is gone for a later load.
    for (const auto& row : {std::make_pair(std::string(" \n<Node/>"), int(TarvelBasicNode::XmlFormat)),
                            std::make_pair(std::string("{\"class\":\"Node\"}"), int(TarvelBasicNode::JsonFormat)),
                            std::make_pair(std::string("x"), 0)})
    {
        PipeWithWriter pipe(row.first, 1);
        ASSERT_TRUE(pipe.Valid());
        EXPECT_EQ(TarvelBasicNode::GetReportFormOfFile(pipe.Path().c_str()), row.second) << row.first;
    }
}
