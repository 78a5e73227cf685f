#include "TarvelModelDump.h"

#include <TarvelModel/TarvelNode.h>

#include <cstdio>
#include <cstring>

// The report service's listing of a whole model: one line per named node in
// pre-order, each behind a prefix that shows its depth below the root.

namespace
{
// Deeper nodes keep the prefix of this depth and show their depth in it.
const int cDeepestDrawnDepth = 11;

// Empty for the root; "+", two minus signs per level and ">" down to depth
// 11; from depth 12 on, "+", 24 minus signs and the depth.
const char* _dumpPrefix(int depth, char (&buffer)[64])
{
    if (depth <= 0)
    {
        buffer[0] = '\0';
        return buffer;
    }
    int dashes = 2 * (depth <= cDeepestDrawnDepth ? depth : cDeepestDrawnDepth + 1);
    buffer[0] = '+';
    std::memset(buffer + 1, '-', dashes);
    if (depth <= cDeepestDrawnDepth)
        std::snprintf(buffer + 1 + dashes, sizeof buffer - 1 - dashes, ">");
    else
        std::snprintf(buffer + 1 + dashes, sizeof buffer - 1 - dashes, "(%d) >", depth);
    return buffer;
}
} // namespace

void TarvelPrintModelTree(const TarvelNode* root)
{
    int depth = 0;
    char prefix[64];
    for (TarvelNode* n = root->ScanTree(TarvelBasicNode::NodeCode, nullptr, depth); n;
         n = root->ScanTree(TarvelBasicNode::NodeCode, n, depth))
    {
        n->_print(_dumpPrefix(depth, prefix), nullptr, 1);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}
