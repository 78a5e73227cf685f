// The output buffer: the append rule at its exact boundaries, flush and grow
// paths, refusals, the file life cycle (temporary file put in place at
// Commit), the encodings and the base64 coders.

#include <TarvelModel/QelCompression.h>
#include <TarvelModel/QelFile.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelXMLStream.h>

#include "test_writer_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using TarvelTest::FileExists;
using TarvelTest::ReadFile;
using TarvelTest::ScratchDirectory;
using TarvelTest::WriteFile;

namespace
{

std::string Held(const TarvelStreamBuffer& buffer)
{
    const char* bytes = nullptr;
    unsigned int length = 0;
    EXPECT_EQ(0, buffer.AccessToUTF8Buffer(bytes, length));
    if (bytes == nullptr)
        return std::string();
    EXPECT_EQ(0, bytes[length]) << "held text not followed by a zero byte";
    return std::string(bytes, length);
}

// A file of the scratch directory opened with QelFOpen, for buffers built on
// a descriptor.
struct DescriptorFile
{
    explicit DescriptorFile(const std::string& path) : Path(path)
    {
        EXPECT_GE(QelFOpen(QelUnicodeString(path.c_str()), "w+", Descriptor), 0);
    }
    ~DescriptorFile() { QelFClose(Descriptor); }
    std::string Content() const { return ReadFile(Path); }
    std::string Path;
    unsigned int Descriptor = 0xFFFFFFFFu;
};

// One append and what it leaves: the result, the held text and what has
// reached the file so far.
struct AppendStep
{
    const char* Text;
    int Result;
    const char* HeldAfter;
    const char* FileAfter;
};

struct AppendCase
{
    const char* Name;
    int Options;
    int Capacity;
    std::vector<AppendStep> Steps;
};

} // namespace

// Estimate = 4 x characters + 4; a text is appended only when used length +
// estimate is strictly below the capacity, otherwise the buffer flushes (or
// grows in grow mode) first.
TEST(StreamBufferAppend, BoundariesOfTheAppendRule)
{
    const std::vector<AppendCase> cases = {
        {"estimate one below the free space fits", 0, 24,
         {{"abc", 0, "abc", ""}, {"wxyz", 0, "abcwxyz", ""}}},
        {"estimate equal to the free space flushes first", 0, 24,
         {{"abcd", 0, "abcd", ""}, {"wxyz", 0, "wxyz", "abcd"}}},
        {"estimate counts characters, not bytes", 0, 12,
         {{"\xE2\x82\xAC", 0, "\xE2\x82\xAC", ""},
          {"\xE2\x82\xAC", 0, "\xE2\x82\xAC\xE2\x82\xAC", ""},
          {"\xE2\x82\xAC", 0, "\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC"}}},
        // 5 characters: estimate 24, the whole capacity. The buffer flushes,
        // then doubles to 48 (> 0 + 24). A 9-character text (estimate 40)
        // then fits behind the 5 held bytes (45 < 48), and a 10-character one
        // (estimate 44) behind 14 bytes does not: the capacity is exactly 48.
        {"a text as large as the buffer flushes it and grows it", 0, 24,
         {{"ab", 0, "ab", ""},
          {"abcde", 0, "abcde", "ab"},
          {"123456789", 0, "abcde123456789", "ab"},
          {"0123456789", 0, "0123456789", "ababcde123456789"}}},
        {"grow mode keeps everything in memory", 2, 16,
         {{"abc", 0, "abc", ""},
          {"abcdefg", 0, "abcabcdefg", ""},
          {"0123456789012345678901234567890123456789", 0, "abcabcdefg0123456789012345678901234567890123456789", ""}}},
        {"an empty text adds nothing, even without storage", 0, 0, {{"", 0, "", ""}}},
        {"no storage refuses every text", 0, 0, {{"a", 1, "", ""}, {"b", 1, "", ""}}},
        {"no storage cannot grow either", 2, 0, {{"a", 1, "", ""}}},
    };
    for (const AppendCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        ScratchDirectory directory;
        DescriptorFile file(directory.File("out.txt"));
        TarvelStreamBuffer buffer(file.Descriptor, c.Options, c.Capacity);
        for (const AppendStep& step : c.Steps)
        {
            SCOPED_TRACE(step.Text);
            EXPECT_EQ(step.Result, buffer.AddStringInBuffer(QelUnicodeString(step.Text)));
            EXPECT_EQ(step.HeldAfter, Held(buffer));
            EXPECT_EQ(step.FileAfter, file.Content());
        }
    }
}

TEST(StreamBufferAppend, GrowModeHoldsAReportLargerThanItsFirstSize)
{
    TarvelStreamBuffer buffer(QelUnicodeString(), 6, TarvelStreamBuffer::cReportBufferSize);
    std::string expected;
    for (int i = 0; i < 20000; ++i)
    {
        const std::string line = "<Node Name=\"n" + std::to_string(i) + "\"/>\n";
        ASSERT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString(line.c_str())));
        expected += line;
    }
    EXPECT_GT(expected.size(), 65512u * 4);
    EXPECT_EQ(expected, Held(buffer));
    EXPECT_EQ(6, buffer.GetBufferOptions());
}

TEST(StreamBufferAppend, AFileThatCannotBeOpenedKeepsTheHeldText)
{
    ScratchDirectory directory;
    const std::string name = directory.File("missing/report.xml");
    TarvelStreamBuffer buffer(QelUnicodeString(name.c_str()), 1, 16);
    EXPECT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString("ab")));
    EXPECT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString("cd")));
    // 4 + 12 = 16: the buffer must flush, and cannot.
    EXPECT_EQ(1, buffer.AddStringInBuffer(QelUnicodeString("ef")));
    EXPECT_EQ("abcd", Held(buffer));
    EXPECT_EQ(1, buffer.Commit());
    EXPECT_EQ("abcd", Held(buffer));
    EXPECT_TRUE(directory.Entries().empty());
}

TEST(StreamBufferAppend, AnEncodingBufferWithoutANameNeverTouchesTheDisk)
{
    ScratchDirectory directory;
    ASSERT_EQ(0, chdir(directory.Path.c_str()));
    {
        // Flush mode on an empty name: the flush cannot open anything.
        TarvelStreamBuffer buffer(QelUnicodeString(), 4, 16);
        EXPECT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString("ab")));
        EXPECT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString("cd")));
        EXPECT_EQ(1, buffer.AddStringInBuffer(QelUnicodeString("ef")));
        EXPECT_EQ(1, buffer.Commit());
    }
    EXPECT_TRUE(directory.Entries().empty());
    ASSERT_EQ(0, chdir(TARVEL_BINARY_DIR));
}

TEST(StreamBufferAppend, ResetDropsTheHeldTextOnly)
{
    ScratchDirectory directory;
    DescriptorFile file(directory.File("out.txt"));
    TarvelStreamBuffer buffer(file.Descriptor, 0, 16);
    EXPECT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString("ab")));
    EXPECT_EQ(0, buffer.Commit());
    EXPECT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString("cd")));
    EXPECT_EQ(0, buffer.Reset());
    EXPECT_EQ("", Held(buffer));
    EXPECT_EQ(0, buffer.Commit());
    EXPECT_EQ("ab", file.Content());
}

// A buffer built on a name writes "<name>.tmp-<pid>-XXXXXX" and puts it in place of
// the name at Commit; until then the name keeps its earlier content.
class StreamBufferFile : public testing::Test
{
protected:
    void SetUp() override
    {
        Name = Directory.File("report.xml");
        WriteFile(Name, "earlier report\n");
    }
    QelUnicodeString UnicodeName() const { return QelUnicodeString(Name.c_str()); }
    // Appends count lines of text; with a small buffer every few lines flush.
    static std::string Fill(TarvelStreamBuffer& buffer, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
        {
            const std::string line = "line " + std::to_string(i) + "\n";
            EXPECT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString(line.c_str())));
            text += line;
        }
        return text;
    }
    std::vector<std::string> TemporaryFiles() const
    {
        std::vector<std::string> found;
        for (const std::string& entry : Directory.Entries())
            if (entry != "report.xml")
                found.push_back(entry);
        return found;
    }

    ScratchDirectory Directory;
    std::string Name;
};

TEST_F(StreamBufferFile, CommitReplacesTheFileOnlyWhenTheReportIsComplete)
{
    TarvelStreamBuffer buffer(UnicodeName(), 1, 64);
    const std::string text = Fill(buffer, 100);
    // Flushes went to the temporary file; the earlier report is still there.
    EXPECT_EQ("earlier report\n", ReadFile(Name));
    const std::vector<std::string> temporary = TemporaryFiles();
    ASSERT_EQ(1u, temporary.size());
    // "<name>.tmp-<pid>-XXXXXX": the writer's process tells a leftover apart.
    const std::string prefix = "report.xml.tmp-" + std::to_string(getpid()) + "-";
    EXPECT_EQ(0u, temporary[0].rfind(prefix, 0)) << temporary[0];
    EXPECT_EQ(prefix.size() + 6, temporary[0].size());

    EXPECT_EQ(0, buffer.Commit());
    EXPECT_EQ(text, ReadFile(Name));
    EXPECT_TRUE(TemporaryFiles().empty());

    // After Commit a new report starts a new file.
    const std::string second = Fill(buffer, 3);
    EXPECT_EQ(0, buffer.Commit());
    EXPECT_EQ(second, ReadFile(Name));
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(StreamBufferFile, CommitWithoutTextCreatesNoFile)
{
    const std::string absent = Directory.File("never.xml");
    {
        TarvelStreamBuffer buffer(QelUnicodeString(absent.c_str()), 1, 64);
        EXPECT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString()));
        EXPECT_EQ(0, buffer.Commit());
    }
    EXPECT_FALSE(FileExists(absent));
    EXPECT_EQ(std::vector<std::string>{"report.xml"}, Directory.Entries());
}

TEST_F(StreamBufferFile, AbortAndDestructionLeaveTheEarlierFileUntouched)
{
    {
        TarvelStreamBuffer buffer(UnicodeName(), 1, 64);
        Fill(buffer, 100);
        EXPECT_EQ(1u, TemporaryFiles().size());
        EXPECT_EQ(0, buffer.Abort());
        EXPECT_EQ("", Held(buffer));
        EXPECT_TRUE(TemporaryFiles().empty());
        EXPECT_EQ(0, buffer.Abort());   // before any flush
    }
    {
        TarvelStreamBuffer buffer(UnicodeName(), 1, 64);
        Fill(buffer, 100);
        // destroyed without Commit
    }
    EXPECT_EQ("earlier report\n", ReadFile(Name));
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST(StreamBufferDescriptor, TheCallersDescriptorIsFlushedAndNeverClosed)
{
    ScratchDirectory directory;
    DescriptorFile file(directory.File("out.txt"));
    {
        TarvelStreamBuffer buffer(file.Descriptor, 1, 64);
        EXPECT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString("first")));
        EXPECT_EQ(0, buffer.Abort());   // nothing written yet
        EXPECT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString("second")));
        EXPECT_EQ(0, buffer.Commit());
        EXPECT_EQ(1, buffer.Abort());   // bytes already reached the file
        EXPECT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString("third")));
        EXPECT_EQ(0, buffer.Commit());
        EXPECT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString("lost")));
    }
    EXPECT_NE(-1, fcntl(static_cast<int>(file.Descriptor), F_GETFD));
    EXPECT_EQ("secondthird", file.Content());
}

namespace
{

// Runs body in a child process whose files cannot grow past limit bytes
// (SIGXFSZ ignored, so writes fail with EFBIG), and answers its exit code.
template <class Body>
int RunWithFileSizeLimit(rlim_t limit, Body body)
{
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
            _exit(100);
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST_F(StreamBufferFile, AWriteThatFailsHalfWayKeepsTheEarlierReport)
{
    const std::string name = Name;
    const ScratchDirectory& directory = Directory;
    // A save in the manner of the report files: the sum of the writer's
    // results is nonzero, so the writer is destroyed without Commit.
    const int abandoned = RunWithFileSizeLimit(4096, [&]() {
        int code = 0;
        {
            TarvelXMLStream writer(QelUnicodeString(name.c_str()), 1, 1024);
            int sum = writer.AddHeader();
            for (int i = 0; i < 1000; ++i)
            {
                sum += writer.OpenNode(QelUnicodeString("Object"));
                sum += writer.AddAttribute(QelUnicodeString("Name"), QelUnicodeString("a name of some length"));
                sum += writer.CloseNode();
            }
            if (sum == 0)
                code |= 1;   // the failed write must show in the results
            if (directory.Entries() != std::vector<std::string>{"report.xml"})
                code |= 2;   // the failed temporary file is gone, and no new one was begun
        }
        return code;
    });
    EXPECT_EQ(0, abandoned);
    EXPECT_EQ("earlier report\n", ReadFile(Name));
    EXPECT_TRUE(TemporaryFiles().empty());

    // The last flush, at Commit, fails: Commit answers 1, and a second
    // Commit cannot put the tail of the report in place either.
    const int committed = RunWithFileSizeLimit(1000, [&]() {
        int code = 0;
        TarvelStreamBuffer buffer(QelUnicodeString(name.c_str()), 1, 65512);
        for (int i = 0; i < 100; ++i)
            if (buffer.AddStringInBuffer(QelUnicodeString("0123456789012345678901234567890123456789")) != 0)
                code |= 1;
        if (buffer.Commit() != 1)
            code |= 2;
        if (buffer.Commit() != 0)
            code |= 4;
        return code;
    });
    EXPECT_EQ(0, committed);
    EXPECT_EQ("earlier report\n", ReadFile(Name));
    EXPECT_TRUE(TemporaryFiles().empty());

    // On a caller's descriptor a failed write drops the held text and answers 1.
    const std::string other = Directory.File("caller.txt");
    const int described = RunWithFileSizeLimit(100, [&]() {
        int code = 0;
        unsigned int descriptor = 0;
        if (QelFOpen(QelUnicodeString(other.c_str()), "w+", descriptor) < 0)
            return 8;
        TarvelStreamBuffer buffer(descriptor, 1, 65512);
        for (int i = 0; i < 10; ++i)
            buffer.AddStringInBuffer(QelUnicodeString("0123456789012345678901234567890123456789"));
        if (buffer.Commit() != 1)
            code |= 1;
        if (Held(buffer) != "")
            code |= 2;
        QelFClose(descriptor);
        return code;
    });
    EXPECT_EQ(0, described);
    unlink(other.c_str());
}

TEST_F(StreamBufferFile, ADirectoryWithoutWriteAccessRefusesTheSave)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "directory permissions do not stop root";
    ASSERT_EQ(0, chmod(Directory.Path.c_str(), 0555));
    {
        TarvelStreamBuffer buffer(UnicodeName(), 1, 64);
        int sum = 0;
        for (int i = 0; i < 100; ++i)
            sum += buffer.AddStringInBuffer(QelUnicodeString("some text"));
        EXPECT_NE(0, sum);
        EXPECT_EQ(1, buffer.Commit());
    }
    ASSERT_EQ(0, chmod(Directory.Path.c_str(), 0755));
    EXPECT_EQ("earlier report\n", ReadFile(Name));
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST(StreamBufferEncoding, EmptyBufferAndUnsupportedCodes)
{
    TarvelStreamBuffer buffer(QelUnicodeString(), 6, 64);
    for (int encoding : {0, 1})
    {
        QelUnicodeString text("left over");
        EXPECT_EQ(0, buffer.GetEncodedStream(encoding, text)) << encoding;
        EXPECT_TRUE(text.IsNull()) << encoding;
    }
    EXPECT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString("<Node/>")));
    for (int encoding : {2, -1})
    {
        QelUnicodeString text("left over");
        EXPECT_EQ(1, buffer.GetEncodedStream(encoding, text)) << encoding;
        EXPECT_TRUE(text.IsNull()) << encoding;
    }
    QelUnicodeString text("unchanged");
    EXPECT_EQ(1, TarvelStreamBuffer::DecodeStream(2, text));
    EXPECT_EQ(0, TarvelStreamBuffer::DecodeStream(0, text));
    EXPECT_EQ("unchanged", text.UTF8());
}

TEST(StreamBufferEncoding, DecodeGivesBackTheHeldText)
{
    TarvelStreamBuffer buffer(QelUnicodeString(), 6, TarvelStreamBuffer::cReportBufferSize);
    std::string expected;
    for (int i = 0; i < 5000; ++i)
    {
        const std::string line = "<Object Name=\"\xC3\xA9l\xC3\xA9ment " + std::to_string(i) + " \xF0\x9F\x98\x80\"/>\n";
        ASSERT_EQ(0, buffer.AddStringInBuffer(QelUnicodeString(line.c_str())));
        expected += line;
    }
    QelUnicodeString plain;
    EXPECT_EQ(0, buffer.GetEncodedStream(0, plain));
    EXPECT_EQ(expected, plain.UTF8());

    QelUnicodeString encoded;
    ASSERT_EQ(0, buffer.GetEncodedStream(1, encoded));
    EXPECT_EQ(expected, Held(buffer));   // the buffer is not changed
    const std::string& base64 = encoded.UTF8();
    EXPECT_LT(base64.size(), expected.size() / 4);   // compressed
    EXPECT_EQ(0u, base64.size() % 4);
    EXPECT_EQ(std::string::npos,
              base64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="));

    ASSERT_EQ(0, TarvelStreamBuffer::DecodeStream(1, encoded));
    EXPECT_EQ(expected, encoded.UTF8());
}

TEST(StreamBufferEncoding, DecodeRefusesWhatIsNotABlock)
{
    struct Case
    {
        const char* Text;
        int Result;
    };
    const Case cases[] = {
        {"", 0},                 // nothing to decode
        {"Zm9", 0},              // shorter than one group: no bytes
        {"Zm9vYmFy", 1},         // base64, but not compressed data
        {"!!!!????", 1},         // outside the alphabet: zero bytes, not compressed data
    };
    for (const Case& c : cases)
    {
        QelUnicodeString text(c.Text);
        EXPECT_EQ(c.Result, TarvelStreamBuffer::DecodeStream(1, text)) << c.Text;
        EXPECT_EQ(c.Text, text.UTF8());
    }
}

TEST(StreamBufferEncoding, ADecodedBlockOfInvalidUtf8BecomesValidText)
{
    // A hostile report may carry a block whose bytes are not UTF-8: the
    // decoded text must still hold valid UTF-8 only.
    const unsigned char raw[] = {'a', 0xFF, 'b', 0xC0, 0x80, 'c', 0xED, 0xA0, 0x80};
    unsigned long packedLength = QelSysCompressBound(sizeof raw);
    std::vector<unsigned char> packed(packedLength);
    ASSERT_GE(QelSysCompressEx(raw, sizeof raw, 3, packed.data(), packedLength), 0);
    char* base64 = nullptr;
    unsigned int base64Length = 0;
    ASSERT_EQ(0, TarvelStreamBuffer::EncodeToBase64(reinterpret_cast<const char*>(packed.data()),
                                                    static_cast<unsigned int>(packedLength), base64, base64Length));
    QelUnicodeString text(base64, static_cast<int>(base64Length - 1));
    delete[] base64;
    ASSERT_EQ(0, TarvelStreamBuffer::DecodeStream(1, text));
    const std::string& bytes = text.UTF8();
    EXPECT_EQ('a', bytes.front());
    EXPECT_EQ(std::string::npos, bytes.find('\xFF'));
    EXPECT_EQ(std::string::npos, bytes.find('\xC0'));
    EXPECT_EQ(std::string::npos, bytes.find("\xED\xA0\x80"));
}

TEST(StreamBufferBase64, EncodedLengthsAndPadding)
{
    struct Case
    {
        std::string Bytes;
        const char* Text;
        unsigned int TextLength;
    };
    const Case cases[] = {
        {"f", "Zg==", 5},
        {"fo", "Zm8=", 5},
        {"foo", "Zm9v", 5},
        {"foob", "Zm9vYg==", 9},
        {"fooba", "Zm9vYmE=", 9},
        {"foobar", "Zm9vYmFy", 9},
        {std::string("\0\0\0", 3), "AAAA", 5},
        {"\xFF\xFE\xFD\xFC", "//79/A==", 9},
    };
    for (const Case& c : cases)
    {
        char* text = nullptr;
        unsigned int textLength = 0;
        ASSERT_EQ(0, TarvelStreamBuffer::EncodeToBase64(c.Bytes.data(), static_cast<unsigned int>(c.Bytes.size()), text,
                                                        textLength));
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(c.TextLength, textLength) << c.Text;
        EXPECT_STREQ(c.Text, text);
        EXPECT_EQ(0, text[textLength - 1]);
        delete[] text;
    }
    char* text = reinterpret_cast<char*>(1);
    unsigned int textLength = 7;
    EXPECT_EQ(0, TarvelStreamBuffer::EncodeToBase64("x", 0, text, textLength));
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(0u, textLength);
}

TEST(StreamBufferBase64, DecodedLengthsAndPadding)
{
    struct Case
    {
        std::string Text;
        std::string Bytes;        // the decoded bytes, terminating zero left out
        unsigned int BytesLength; // counts the terminating zero
    };
    const Case cases[] = {
        {"Zg==", "f", 2},
        {"Zm8=", "fo", 3},
        {"Zm9v", "foo", 4},
        {"Zm9vY", "foo", 4},                                // the fifth character is ignored
        {"Zm9vYmFyZg==", "foobarf", 8},
        {"Zg", "", 1},                                      // shorter than one group
        {"Zg==Zg==", std::string("f\0\0f", 4), 5},          // "=" outside the last group counts as 0
        {"Z\n==", std::string("d", 1), 2},                  // a line break counts as 0
        {"Z\xC3\xA9=", std::string("d\0", 2), 3},            // bytes of 0x80 and above count as 0
    };
    for (const Case& c : cases)
    {
        char* bytes = nullptr;
        unsigned int bytesLength = 0;
        ASSERT_EQ(0, TarvelStreamBuffer::DecodeFromBase64(c.Text.data(), static_cast<unsigned int>(c.Text.size()), bytes,
                                                          bytesLength));
        ASSERT_NE(nullptr, bytes);
        EXPECT_EQ(c.BytesLength, bytesLength) << c.Text;
        EXPECT_EQ(c.Bytes, std::string(bytes, bytesLength - 1)) << c.Text;
        EXPECT_EQ(0, bytes[bytesLength - 1]);
        delete[] bytes;
    }
    char* bytes = reinterpret_cast<char*>(1);
    unsigned int bytesLength = 7;
    EXPECT_EQ(0, TarvelStreamBuffer::DecodeFromBase64("Zg==", 0, bytes, bytesLength));
    EXPECT_EQ(nullptr, bytes);
    EXPECT_EQ(0u, bytesLength);
}

TEST(StreamBufferBase64, EveryLengthAndByteRoundTrips)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    for (unsigned int length = 1; length <= all.size(); ++length)
    {
        char* text = nullptr;
        unsigned int textLength = 0;
        ASSERT_EQ(0, TarvelStreamBuffer::EncodeToBase64(all.data(), length, text, textLength));
        char* bytes = nullptr;
        unsigned int bytesLength = 0;
        ASSERT_EQ(0, TarvelStreamBuffer::DecodeFromBase64(text, textLength - 1, bytes, bytesLength));
        EXPECT_EQ(length + 1, bytesLength);
        EXPECT_EQ(0, std::memcmp(all.data(), bytes, length)) << length;
        delete[] text;
        delete[] bytes;
    }
}
