#include <TarvelModel/QelMsgCatalog.h>
#include <TarvelModel/QelEnvironment.h>
#include <TarvelModel/QelString.h>

#include "QelDataFile.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace
{
typedef std::map<std::string, std::string> Catalog;

// Catalogs read so far, by install path value and catalog name (the other
// places of the lookup stay the same for the process); a catalog that was
// not found is kept as absent so the disk is not searched again.
struct CachedCatalog
{
    bool found;
    Catalog texts;
};
typedef std::map<std::pair<std::string, std::string>, CachedCatalog> CatalogCache;

// Any thread may look a message up: the cache is reached only under its
// mutex, and a text leaves it as a copy made under the mutex, so that a
// ClearCache of another thread never takes an entry from under a reader.
struct GuardedCache
{
    std::mutex mutex;
    CatalogCache catalogs;
};

GuardedCache& _cache()
{
    static GuardedCache cache;
    return cache;
}

void _trim(std::string& s)
{
    // Carriage return counts as blank so that files with CRLF line ends parse the same; a string
    // of blanks alone becomes empty.
    std::size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
    {
        s.clear();
        return;
    }
    std::size_t end = s.find_last_not_of(" \t\r");
    s = s.substr(begin, end - begin + 1);
}

bool _read(const std::string& path, Catalog& texts)
{
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file)
        return false;
    std::string content;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        content.append(chunk, n);
    std::fclose(file);
    // Without this a UTF-8 byte order mark would become part of the first line.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        content.erase(0, 3);
    std::size_t begin = 0;
    while (begin < content.size())
    {
        std::size_t end = content.find('\n', begin);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(begin, end - begin);
        begin = end + 1;
        _trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        // The first '=' splits the line and later ones belong to the text: "a = b=c" gives key "a"
        // and text "b=c".
        std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        std::string text = line.substr(eq + 1);
        _trim(key);
        _trim(text);
        if (!key.empty())
            texts.emplace(key, text); // the first definition of a key wins
    }
    return true;
}

// The catalog's entry in cache, read from disk on first use. The caller
// holds the cache's mutex.
const CachedCatalog& _lookup(CatalogCache& cache, const std::string& installPath, const std::string& name)
{
    std::pair<std::string, std::string> id(installPath, name);
    CatalogCache::iterator it = cache.find(id);
    if (it != cache.end())
        return it->second;
    CachedCatalog entry{false, Catalog()};
    // A name is one file name, never a path out of the catalog folder.
    if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..")
    {
        const std::string relative = "resources/msgcatalog/" + name + ".nls";
        const QelUnicodeString path =
            QelFindDataFile(QelUnicodeString(relative.c_str(), static_cast<int>(relative.size())),
                            installPath.empty() ? nullptr : installPath.c_str(), nullptr, QelOwnDataPlaces());
        if (!path.IsNull())
            entry.found = _read(path.CastToCharPtr(), entry.texts);
    }
    return cache.emplace(std::move(id), std::move(entry)).first->second;
}
} // namespace

QelUnicodeString QelMsgCatalog::BuildMessage(const QelString& catalog, const QelString& key,
                                             const QelUnicodeString* /*parameters*/, int /*count*/,
                                             const QelUnicodeString& defaultText, void* /*reserved*/)
{
    try
    {
        const char* installPath = QelGetEnv("QelInstallPath");
        GuardedCache& cache = _cache();
        std::lock_guard<std::mutex> hold(cache.mutex);
        const CachedCatalog& entry = _lookup(cache.catalogs, installPath ? installPath : "", catalog.CastToCharPtr());
        if (!entry.found)
            return defaultText;
        Catalog::const_iterator it = entry.texts.find(key.CastToCharPtr());
        if (it == entry.texts.end())
            return defaultText;
        return QelUnicodeString(it->second.c_str(), static_cast<int>(it->second.size()));
    }
    catch (...)
    {
        return defaultText;
    }
}

void QelMsgCatalog::ClearCache()
{
    GuardedCache& cache = _cache();
    try
    {
        std::lock_guard<std::mutex> hold(cache.mutex);
        cache.catalogs.clear();
    }
    catch (...)
    {
    }
}
