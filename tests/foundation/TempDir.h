#ifndef TARVEL_TEST_TEMP_DIR_H
#define TARVEL_TEST_TEMP_DIR_H

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A fresh directory under the temporary folder, removed with its content at
// the end of the test.
class TempDir
{
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp needs the six trailing X characters
        // and overwrites them in place, hence the writable buffer.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarvel-test-XXXXXX";
        if (mkdtemp(&pattern[0]))
            _path = pattern;
    }
    ~TempDir()
    {
        if (_path.empty())
            return;
        // Give every folder its write access back first: a test may have
        // taken it away.
        nftw(_path.c_str(), &TempDir::_unlock, 16, FTW_PHYS);
        // FTW_DEPTH visits the content before its folder, since only an empty folder can be
        // removed; FTW_PHYS keeps the walk from following links out of the directory.
        nftw(_path.c_str(), &TempDir::_remove, 16, FTW_DEPTH | FTW_PHYS);
    }
    // A copy would remove the same directory a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool Valid() const
    {
        return !_path.empty();
    }
    const std::string& Path() const
    {
        return _path;
    }

private:
    static int _unlock(const char* path, const struct stat*, int type, struct FTW*)
    {
        if (type == FTW_D || type == FTW_DNR)
            chmod(path, 0700);
        // Any other value would end the walk early.
        return 0;
    }
    static int _remove(const char* path, const struct stat*, int, struct FTW*)
    {
        std::remove(path);
        return 0;
    }
    std::string _path;
};

inline bool MakeDirectories(const std::string& path)
{
    // For "/a/b" this makes "/a", then "/a/b"; starting at 1 skips the leading slash. Folders that
    // already exist are accepted.
    for (std::size_t at = 1; at <= path.size(); ++at)
        if (at == path.size() || path[at] == '/')
        {
            std::string part = path.substr(0, at);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    return true;
}

// The names in a directory, those starting with a dot left out; empty when
// it cannot be read.
inline std::set<std::string> FilesOf(const std::string& directory)
{
    std::set<std::string> names;
    if (DIR* dir = opendir(directory.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

// Every name in a directory but "." and "..", sorted; empty when it cannot
// be read.
inline std::vector<std::string> Entries(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(directory.c_str()))
    {
        while (dirent* e = readdir(d))
        {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline bool WriteFile(const std::string& path, const std::string& content)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    // fclose comes first so that the file is closed even after a short write; its own failure
    // counts too, as buffered bytes may be written only then.
    return std::fclose(f) == 0 && ok;
}

inline std::string ReadFile(const std::string& path)
{
    std::string content;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return content;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        content.append(buffer, n);
    std::fclose(f);
    return content;
}

#endif
