/*
 * Checks that message texts are found in .nls files of "key = value" lines, kept below
 * resources/msgcatalog in a folder that QelInstallPath lists. The fixture writes one catalog to a
 * temporary folder and points the variable at it; Message then asks for a key and gets "<default>"
 * back when there is no text. The variable and the catalog cache both belong to the whole process,
 * so TearDown puts back the one and empties the other.
 */
#include <TarvelModel/QelMsgCatalog.h>
#include <TarvelModel/QelString.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Points QelInstallPath at a private folder with a test catalog for the time
// of a test, then restores it.
class MsgCatalogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("QelInstallPath");
        // Unset and empty are different states that _oldPath alone cannot tell apart. Recorded
        // before the first ASSERT, as TearDown also runs after a failed SetUp.
        _hadPath = old != nullptr;
        if (old)
            _oldPath = old;
        ASSERT_TRUE(_dir.Valid());
        _catalogDir = _dir.Path() + "/resources/msgcatalog";
        ASSERT_TRUE(MakeDirectories(_catalogDir));
        WriteCatalog("# A test catalog\n"
                     "\n"
                     "Greeting = Hello world\n"
                     "   Spaced   =   padded text   \n"
                     "Unicode = caf\xC3\xA9\n"
                     "line without an equal sign\n"
                     "Formula = a = b\r\n"
                     "Blank =\n"
                     "# Commented = never\n"
                     "Greeting = second definition\n");
        // The folder with the catalog comes last, behind a missing folder and an empty entry
        // between two colons, so a search that gave up at either would find nothing.
        UseInstallPath("/nonexistent/first::" + _dir.Path());
    }
    void TearDown() override
    {
        if (_hadPath)
            setenv("QelInstallPath", _oldPath.c_str(), 1);
        else
            unsetenv("QelInstallPath");
        QelMsgCatalog::ClearCache();
    }
    void WriteCatalog(const std::string& text)
    {
        ASSERT_TRUE(WriteFile(_catalogDir + "/TarvelTest.nls", text));
    }
    static void UseInstallPath(const std::string& value)
    {
        setenv("QelInstallPath", value.c_str(), 1);
    }
    static std::string Message(const std::string& catalog, const char* key)
    {
        return QelMsgCatalog::BuildMessage(QelString(catalog.c_str()), QelString(key), nullptr, 0,
                                           QelUnicodeString("<default>"), nullptr)
            .UTF8();
    }

    TempDir _dir;
    std::string _catalogDir;

private:
    bool _hadPath = false;
    std::string _oldPath;
};
} // namespace

TEST_F(MsgCatalogTest, KeysAndDefaults)
{
    // Formula splits at its first equal sign and loses its carriage return; Greeting keeps its
    // first definition. Blank gives an empty text, since the key exists. The name with "../" leads
    // to the very same file, so its default shows that such a name is not followed.
    const struct
    {
        const char* catalog;
        const char* key;
        const char* expected;
    } cases[] = {
        {"TarvelTest", "Greeting", "Hello world"},
        {"TarvelTest", "Spaced", "padded text"},
        {"TarvelTest", "Unicode", "caf\xC3\xA9"},
        {"TarvelTest", "Formula", "a = b"},
        {"TarvelTest", "Blank", ""},
        {"TarvelTest", "Commented", "<default>"},
        {"TarvelTest", "Missing", "<default>"},
        {"TarvelTest", "", "<default>"},
        {"NoSuchCatalog", "Greeting", "<default>"},
        {"", "Greeting", "<default>"},
        {"../msgcatalog/TarvelTest", "Greeting", "<default>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Message(c.catalog, c.key), c.expected) << c.catalog << " / " << c.key;
}

TEST_F(MsgCatalogTest, ReadOnceAndKeptPerInstallPath)
{
    EXPECT_EQ(Message("TarvelTest", "Greeting"), "Hello world");
    WriteCatalog("Greeting = changed\n");
    EXPECT_EQ(Message("TarvelTest", "Greeting"), "Hello world"); // from the cache
    QelMsgCatalog::ClearCache();
    EXPECT_EQ(Message("TarvelTest", "Greeting"), "changed");

    // Texts cached under the former value must not answer here, and these two misses must not
    // stick: the last path, ending in a slash, finds the file again.
    unsetenv("QelInstallPath");
    EXPECT_EQ(Message("TarvelTest", "Greeting"), "<default>");
    UseInstallPath("/nonexistent");
    EXPECT_EQ(Message("TarvelTest", "Greeting"), "<default>");
    UseInstallPath(_dir.Path() + "/");
    EXPECT_EQ(Message("TarvelTest", "Greeting"), "changed");
}

// Look-ups from eight threads at once, two of which also empty the cache
// again and again, so that catalogs are read, found and forgotten while the
// others read texts out of them.
TEST_F(MsgCatalogTest, LookUpsFromEightThreads)
{
    WriteCatalog("Greeting = Hello world\nUnicode = caf\xC3\xA9\n");
    ASSERT_TRUE(WriteFile(_catalogDir + "/Second.nls", "Greeting = second catalog\n"));
    constexpr int cThreads = 8;
    constexpr int cRounds = 400;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t)
        threads.emplace_back([t, &wrong] {
            for (int round = 0; round < cRounds; ++round)
            {
                // Threads 0 and 1 empty the cache in rounds 0, 16 and so on up to 384, 25 times
                // each.
                if (t < 2 && round % 16 == 0)
                    QelMsgCatalog::ClearCache();
                if (Message("TarvelTest", "Greeting") != "Hello world" ||
                    Message("TarvelTest", "Unicode") != "caf\xC3\xA9" ||
                    Message("Second", "Greeting") != "second catalog" ||
                    Message("TarvelTest", "Missing") != "<default>" ||
                    Message("Catalog" + std::to_string(round % 8), "Greeting") != "<default>")
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins, when no thread can still add to the count.
    EXPECT_EQ(wrong.load(), 0);
}
