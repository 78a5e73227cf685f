#ifndef TEST_JOURNAL_SUPPORT_H
#define TEST_JOURNAL_SUPPORT_H

// Helpers of the journal tests: a private directory per test and a look at
// the files in it.

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelNode.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace journal_test
{

// A fresh directory, removed with everything in it at the end of the test.
class ScratchDirectory
{
public:
    ScratchDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvel_journal_XXXXXX").string();
        if (mkdtemp(pattern.data()))
            _path = pattern;
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        if (!_path.empty())
            std::filesystem::remove_all(_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& Path() const { return _path; }
    QelUnicodeString Text() const { return QelUnicodeString(_path.c_str()); }
    std::string File(const std::string& name) const { return _path + "/" + name; }

    // The names of the entries, sorted.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(_path))
            names.insert(entry.path().filename().string());
        return names;
    }
    bool Holds(const std::string& name) const { return std::filesystem::exists(File(name)); }
    void Touch(const std::string& name, const std::string& content = "x") const
    {
        std::ofstream(File(name), std::ios::binary) << content;
    }
    std::string Read(const std::string& name) const { return ReadFile(File(name)); }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

private:
    std::string _path;
};

inline TarvelNode* Named(const char* name, TarvelBasicNode* father, int type = 2)
{
    TarvelNode* node = new TarvelNode(type, father);
    node->SetName(name);
    return node;
}

} // namespace journal_test

#endif
