// A walk over a loaded report that knows where each node stands, and the
// texts of a node that the export and the comparison of reports read alike.
#pragma once

#include <TarvelModel/TarvelModel.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarvel_report
{
// The name of an execution or engine status; "Unknown" for a code without one.
const char* StatusName(int status);
// The name of a notification severity; null for a code without one.
const char* SeverityName(int severity);

// The node as its class when its type code and its class say so, else null.
// A node built with the type code of a class it is not (a placeholder) is
// never taken for one.
TarvelObject* AsObject(TarvelBasicNode* node);
TarvelNotification* AsNotification(TarvelBasicNode* node);
TarvelExecution* AsExecution(TarvelBasicNode* node);
TarvelEngine* AsEngine(TarvelBasicNode* node);
TarvelMetric* AsMetric(TarvelBasicNode* node);
TarvelAttribute* AsAttribute(TarvelBasicNode* node);

// Calls each(data, size) with every property word of an object
// ("BySelection", "Update", ...), in bit order, without copying the words.
template <class Each>
void ForEachPropertyWord(const TarvelBaseObject& object, Each each)
{
    // The library's own words, each followed by a blank but the last.
    QelUnicodeString text;
    object.ComputePropertyString(text);
    const std::string_view bytes = text.View();
    std::size_t start = 0;
    while (start < bytes.size())
    {
        std::size_t end = bytes.find(' ', start);
        if (end == std::string::npos)
            end = bytes.size();
        if (end > start)
            each(bytes.data() + start, end - start);
        start = end + 1;
    }
}

// The property words of an object ("BySelection", "Update", ...), in bit order.
std::vector<std::string> PropertyWords(const TarvelBaseObject& object);

// The texts of a valued node's positions, empty when its value is not set.
std::vector<std::string> ValueTexts(const TarvelBasicMetric& metric);

// A pre-order walk of every node below a root (the root itself excluded),
// made of loops over the tree's links, so that a deep report costs no call
// stack. The walk keeps the path from the root to the current node.
class ReportWalk
{
  public:
    explicit ReportWalk(TarvelBasicNode* root);

    // The next node, or null at the end of the walk.
    TarvelBasicNode* Next();
    // Leaves out the subtree of the node Next gave last.
    void SkipChildren() { _skip = true; }

    // The ancestors of the current node, the root first and its father last.
    const std::vector<TarvelBasicNode*>& Ancestors() const { return _path; }
    // The nearest ancestor that is an execution, and the nearest that is an
    // object; null when there is none.
    TarvelExecution* Execution() const;
    TarvelObject* Object() const;
    // The names of the ancestors from the nearest execution (the report's
    // top when there is none) down to the father.
    std::vector<std::string> OwnerNames() const;

  private:
    TarvelBasicNode* _root;
    TarvelBasicNode* _current = nullptr;
    std::vector<TarvelBasicNode*> _path;
    bool _skip = false;
    bool _done = false;
};
} // namespace tarvel_report
