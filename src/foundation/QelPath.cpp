/*
 * Joins, splits and searches for paths with '/' as the separator. QelMakePath extends a path in
 * place, QelSplitPath cuts one at its last slash, and QelFindPath tries a relative name under the
 * members of a colon-separated list in turn, using QelMakePath to build the candidates.
 */
#include <TarvelModel/QelPath.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/QelUnicodeString.h>

#include <string>
#include <sys/stat.h>

const char* const QelPathSeparator = "/";

int QelMakePath(QelUnicodeString& path, const QelUnicodeString& name)
{
    if (path.IsNull())
    {
        path = name;
        return QEL_S_OK;
    }
    if (name.IsNull())
        return QEL_S_OK;
    const std::string_view head = path.View();
    const std::string_view tail = name.View();
    bool headEnds = head.back() == '/';
    bool tailStarts = tail.front() == '/';
    // Exactly one slash ends up at the joint: "a/" and "/b" give "a/b", as do "a" and "b".
    if (headEnds && tailStarts)
        path.Append(QelUnicodeString(tail.data() + 1, static_cast<int>(tail.size() - 1)));
    else
    {
        if (!headEnds && !tailStarts)
            path.Append(QelPathSeparator);
        path.Append(name);
    }
    return QEL_S_OK;
}

int QelSplitPath(const QelUnicodeString& path, QelUnicodeString& directory, QelUnicodeString& file)
{
    if (path.IsNull())
        return QEL_E_INVALIDARG;
    const std::string_view text = path.View();
    std::size_t at = text.rfind('/');
    if (at == std::string_view::npos)
    {
        directory = ".";
        file = path;
        return QEL_S_OK;
    }
    // "/x" splits into "/" and "x", "a/b/c" into "a/b" and "c". Both parts are built before either
    // is assigned, since text is a view of path and an output could be the same object.
    QelUnicodeString dir = at == 0 ? QelUnicodeString("/") : QelUnicodeString(text.data(), static_cast<int>(at));
    QelUnicodeString name(text.data() + at + 1, static_cast<int>(text.size() - at - 1));
    directory = dir;
    file = name;
    return QEL_S_OK;
}

QelUnicodeString QelFindPath(const QelUnicodeString& relative, const QelUnicodeString& searchList)
{
    if (relative.IsNull())
        return QelUnicodeString();
    const std::string_view list = searchList.View();
    std::size_t begin = 0;
    while (begin <= list.size())
    {
        std::size_t end = list.find(':', begin);
        if (end == std::string_view::npos)
            end = list.size();
        // Empty members of the list (as in "a::b") are skipped.
        if (end > begin)
        {
            QelUnicodeString candidate(list.data() + begin, static_cast<int>(end - begin));
            QelMakePath(candidate, relative);
            struct stat st;
            // Existence is enough: a directory matches too, and the earliest list member wins.
            if (stat(candidate.CastToCharPtr(), &st) == 0)
                return candidate;
        }
        begin = end + 1;
    }
    return QelUnicodeString();
}
