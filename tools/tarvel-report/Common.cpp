#include "Common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace tarvel_report
{
void PrintError(const std::string& file, const std::string& cause)
{
    std::fprintf(stderr, "tarvel-report: %s: %s\n", file.c_str(), cause.c_str());
}

LoadedReport::~LoadedReport()
{
    if (_root)
        _root->Delete();
}

bool LoadedReport::Load(const std::string& path, std::string& error)
{
    std::ifstream probe(path, std::ios::binary);
    if (!probe)
    {
        error = std::strerror(errno ? errno : ENOENT);
        return false;
    }
    probe.close();
    if (!_root)
        _root = new TarvelNode(TarvelBasicNode::SetCode);
    if (_root->LoadFromFile(path.c_str(), 1) != 0)
    {
        error = "not a readable report";
        return false;
    }
    return true;
}
} // namespace tarvel_report
