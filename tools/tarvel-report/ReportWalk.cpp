/*
 * Gives the nodes of a report as typed pointers, names and texts, and walks its tree without
 * recursion. ReportWalk::Next moves the current node and the stack of its ancestors together, so
 * Execution, Object and OwnerNames, which read that stack, answer for the node Next gave last.
 * SkipChildren acts on the following call of Next, which then clears the request.
 */
#include "ReportWalk.h"

namespace tarvel_report
{
namespace
{
// The exact type code first (one virtual call), the class only then: most
// nodes are refused without a dynamic cast.
template <class Node>
Node* AsClass(TarvelBasicNode* node, int code)
{
    if (node == nullptr || node->GetType() != code)
        return nullptr;
    return dynamic_cast<Node*>(node);
}
} // namespace

const char* StatusName(int status)
{
    switch (status)
    {
    case 1:
        return "Succeeded";
    case 2:
        return "Warning";
    case 4:
        return "Error";
    case 8:
        return "Abort";
    default:
        return "Unknown";
    }
}

// Codes are matched whole: 0 or a sum such as 24 gives null, so a caller that prints the result
// must pass a code known to be listed.
const char* SeverityName(int severity)
{
    switch (severity)
    {
    case 1:
        return "Trace";
    case 2:
        return "Debug";
    case 4:
        return "Info";
    case 8:
        return "Warning";
    case 16:
        return "Error";
    case 32:
        return "Fatal";
    default:
        return nullptr;
    }
}

TarvelObject* AsObject(TarvelBasicNode* node)
{
    return AsClass<TarvelObject>(node, TarvelBasicNode::ObjectCode);
}

TarvelNotification* AsNotification(TarvelBasicNode* node)
{
    return AsClass<TarvelNotification>(node, TarvelBasicNode::NotificationCode);
}

TarvelExecution* AsExecution(TarvelBasicNode* node)
{
    return AsClass<TarvelExecution>(node, TarvelBasicNode::ExecutionCode);
}

TarvelEngine* AsEngine(TarvelBasicNode* node)
{
    return AsClass<TarvelEngine>(node, TarvelBasicNode::EngineCode);
}

TarvelMetric* AsMetric(TarvelBasicNode* node)
{
    return AsClass<TarvelMetric>(node, TarvelBasicNode::MetricCode);
}

TarvelAttribute* AsAttribute(TarvelBasicNode* node)
{
    return AsClass<TarvelAttribute>(node, TarvelBasicNode::AttributeCode);
}

std::vector<std::string> PropertyWords(const TarvelBaseObject& object)
{
    std::vector<std::string> words;
    // The words are copied because the data points into a string local to ForEachPropertyWord,
    // gone once it returns.
    ForEachPropertyWord(object, [&words](const char* data, std::size_t size) { words.emplace_back(data, size); });
    return words;
}

std::vector<std::string> ValueTexts(const TarvelBasicMetric& metric)
{
    std::vector<std::string> texts;
    QelListValQelUnicodeString list;
    if (metric.GetValue(list) != 0)
        return texts;
    texts.reserve(static_cast<std::size_t>(list.Size()));
    // The list counts its positions from 1, so Size() itself is a valid index.
    for (int i = 1; i <= list.Size(); ++i)
        texts.push_back(list[i].UTF8());
    return texts;
}

ReportWalk::ReportWalk(TarvelBasicNode* root) : _root(root)
{
    _done = root == nullptr;
}

// For a root with children A and C, where A holds B, the calls give A (path: root), B (path: root,
// A), C (path: root), then null. At the end the path is empty and _done keeps further calls at
// null.
TarvelBasicNode* ReportWalk::Next()
{
    if (_done)
        return nullptr;
    TarvelBasicNode* next = nullptr;
    if (_current == nullptr)
    {
        next = _root->ScanChildren(nullptr);
        if (next != nullptr)
            _path.push_back(_root);
    }
    else
    {
        if (!_skip)
            next = _current->ScanChildren(nullptr);
        if (next != nullptr)
            _path.push_back(_current);
        else
        {
            // Up until an ancestor has a next sibling.
            TarvelBasicNode* node = _current;
            while (next == nullptr && !_path.empty())
            {
                // Asks the father for the child after node; when there is none, the father becomes
                // the node whose sibling is sought one level up.
                next = _path.back()->ScanChildren(node);
                if (next == nullptr)
                {
                    node = _path.back();
                    _path.pop_back();
                }
            }
        }
    }
    _skip = false;
    _current = next;
    _done = next == nullptr;
    return next;
}

TarvelExecution* ReportWalk::Execution() const
{
    for (auto it = _path.rbegin(); it != _path.rend(); ++it)
        if (TarvelExecution* execution = AsExecution(*it))
            return execution;
    return nullptr;
}

TarvelObject* ReportWalk::Object() const
{
    for (auto it = _path.rbegin(); it != _path.rend(); ++it)
        if (TarvelObject* object = AsObject(*it))
            return object;
    return nullptr;
}

std::vector<std::string> ReportWalk::OwnerNames() const
{
    std::size_t first = 1;   // below the root, which stands for the report
    // Index 0, the root, is never tested or named, and an empty path gives no names. With the path
    // root, execution E, object O the result is E, O.
    for (std::size_t i = _path.size(); i-- > 1;)
        if (AsExecution(_path[i]) != nullptr)
        {
            first = i;
            break;
        }
    std::vector<std::string> names;
    for (std::size_t i = first; i < _path.size(); ++i)
        names.push_back(_path[i]->GetName().UTF8());
    return names;
}
} // namespace tarvel_report
