/*
 * Turns the notifications of a report into groups. GroupNotifications walks the tree, finds the
 * object above each notification and hands both to ProblemGroups::Add, which gets the group from
 * _group and calls ExampleOf only for an object it will list. Sorted then copies the groups out in
 * the order of GroupComesFirst.
 */
#include "ProblemGroups.h"

#include "ReportWalk.h"

#include <TarvelModel/TarvelModel.h>

#include <algorithm>

namespace tarvel_report
{
int SeverityRank(int severity)
{
    switch (severity)
    {
    case 32:
        return 0;
    case 16:
        return 1;
    case 8:
        return 2;
    case 4:
        return 3;
    case 2:
        return 4;
    case 1:
        return 5;
    default:
        return 6;
    }
}

TarvelBaseObject* ConcernedObject(const TarvelBasicNode* notification)
{
    // The search starts at the father, so the notification itself is never the answer. An ancestor
    // with the right type code but another class is passed over and the climb goes on.
    for (TarvelBasicNode* father = notification ? notification->GetAllFather() : nullptr; father;
         father = father->GetAllFather())
        if (father->IsOfType(TarvelBasicNode::BaseObjectCode))
            if (TarvelBaseObject* object = dynamic_cast<TarvelBaseObject*>(father))
                return object;
    return nullptr;
}

bool GroupComesFirst(const ProblemGroup& a, const ProblemGroup& b)
{
    const int rankA = SeverityRank(a.severity), rankB = SeverityRank(b.severity);
    if (rankA != rankB)
        return rankA < rankB;
    if (a.count != b.count)
        return a.count > b.count;
    return a.code < b.code;
}

ProblemGroups::Group& ProblemGroups::_group(int severity, std::string_view code, std::string_view message)
{
    ++_notifications;
    const int rank = SeverityRank(severity);
    // One digit of rank, then the code: severity 16 with "E12" gives "1E12". Severities without a
    // rank of their own all give '6', so 3 and 64 with the same code share a group, stored with
    // severity 0.
    _key.assign(1, static_cast<char>('0' + rank));
    _key.append(code.data(), code.size());
    auto found = _index.find(_key);
    if (found == _index.end())
    {
        found = _index.emplace(_key, static_cast<std::uint32_t>(_groups.size())).first;
        _groups.emplace_back();
        Group& group = _groups.back();
        group.index = found->second;
        group.severity = rank == 6 ? 0 : severity;
        group.code.assign(code.data(), code.size());
        group.message.assign(message.data(), message.size());
    }
    // The reference holds only until the next new group, since growing _groups may move its
    // elements.
    Group& group = _groups[found->second];
    ++group.count;
    return group;
}

std::vector<ProblemGroup> ProblemGroups::Sorted() const
{
    std::vector<ProblemGroup> sorted(_groups.begin(), _groups.end());
    // No two groups share both rank and code, so the comparison never ties and the order is the
    // same on each run.
    std::sort(sorted.begin(), sorted.end(), GroupComesFirst);
    return sorted;
}

GroupExample ExampleOf(const TarvelBaseObject& object)
{
    GroupExample example;
    int id = 0;
    // The id stays empty unless GetInstanceId returns 0, which keeps a failed read from showing as
    // id 0.
    if (object.GetInstanceId(id) == 0)
        example.id = std::to_string(id);
    example.name = object.GetName().UTF8();
    const QelString oid = object.GetOid();
    if (!oid.IsNull())
        example.oid.assign(oid.CastToCharPtr(), static_cast<std::size_t>(oid.GetLengthInChar()));
    if (const TarvelNode* objectClass = object.GetObjectClass())
        example.className = objectClass->GetName().UTF8();
    return example;
}

ProblemGroups GroupNotifications(TarvelBasicNode* root)
{
    ProblemGroups groups;
    ReportWalk walk(root);
    while (TarvelBasicNode* node = walk.Next())
    {
        TarvelNotification* notification =
            node->GetType() == TarvelBasicNode::NotificationCode ? AsNotification(node) : nullptr;
        if (!notification)
            continue;
        int severity = 0;
        QelUnicodeString code, message;
        notification->GetNotification(severity, code, message);
        const TarvelBaseObject* object = ConcernedObject(notification);
        // The object's address serves as its identity. A null object becomes 0, for which Add
        // returns before it calls the lambda, so null is not dereferenced.
        groups.Add(severity, code.View(), message.View(), reinterpret_cast<std::uintptr_t>(object),
                   [object] { return ExampleOf(*object); });
    }
    return groups;
}
} // namespace tarvel_report
