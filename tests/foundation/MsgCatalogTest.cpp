/*
 * Checks how a message is found from a catalog name and a key, by way of the folders listed in
 * QelInstallPath. The fixture writes a small catalog to a temporary folder and points the variable
 * there. Both the variable and the message cache belong to the whole process, so each test has to
 * put them back.
 */
#include <TarvelModel/QelMsgCatalog.h>
#include <TarvelModel/QelString.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
        // Set before the first assertion, because TearDown runs even when SetUp fails. It also
        // tells an unset variable from an empty one.
        _hadPath = old != nullptr;
        if (old)
            _oldPath = old;
        ASSERT_TRUE(_dir.Valid());
        _catalogDir = _dir.Path() + "/resources/msgcatalog";
        ASSERT_TRUE(MakeDirectories(_catalogDir));
        // Each line tries one parsing rule: outer blanks and the carriage return are dropped, only
        // the first equal sign splits, and the first definition of a key wins.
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
        // The lookup must get past a missing folder and an empty entry to reach the real one.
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
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(WriteFile(_catalogDir + "/TarvelTest.nls", text));
    }
    static void UseInstallPath(const std::string& value)
    {
        setenv("QelInstallPath", value.c_str(), 1);
    }
    static std::string Message(const char* catalog, const char* key)
    {
        return QelMsgCatalog::BuildMessage(QelString(catalog), QelString(key), nullptr, 0,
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
    // Blank expects an empty text, not the default, since the key exists. The name with "../"
    // leads back to the real file, so getting the default shows that such names are refused.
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

    // No ClearCache here: a changed path alone must hide the messages already read.
    unsetenv("QelInstallPath");
    EXPECT_EQ(Message("TarvelTest", "Greeting"), "<default>");
    UseInstallPath("/nonexistent");
    EXPECT_EQ(Message("TarvelTest", "Greeting"), "<default>");
    UseInstallPath(_dir.Path() + "/");
    EXPECT_EQ(Message("TarvelTest", "Greeting"), "changed");
}
