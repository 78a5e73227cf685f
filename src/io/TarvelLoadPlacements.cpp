/*
 * Collects pairs of ids while a document is read and reorders siblings from them afterwards. Add
 * stores ids alone, so neither node need exist yet; Apply resolves them through the transaction's
 * id table, so it must run before that table is freed.
 */
#include "TarvelLoadPlacements.h"

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelTransaction.h>

#include <cstddef>
#include <unordered_map>

namespace
{
TarvelNode* _held(TarvelTransaction& transaction, int id)
{
    TarvelNode* node = nullptr;
    if (transaction.SearchOneNodeId(id, node, 0) != QEL_S_OK || !node || node->IsDummy())
        return nullptr;
    return node;
}
} // namespace

void TarvelLoadPlacements::Add(int node, int before)
{
    if (node < 1 || before < 1 || node == before)
        return;
    try
    {
        _placements.push_back(Placement{node, before});
    }
    catch (...)
    {
    }
}

void TarvelLoadPlacements::Apply(TarvelTransaction& transaction, const TarvelNode* target)
{
    const std::size_t count = _placements.size();
    if (count == 0)
        return;
    try
    {
        // A node's placement, and the placement of the node preceding it.
        std::unordered_map<int, std::size_t> byNode, byBefore;
        for (std::size_t i = 0; i < count; ++i)
        {
            // If an id is noted twice, the later entry replaces the earlier one in the map.
            byNode[_placements[i].Node] = i;
            byBefore[_placements[i].Before] = i;
        }
        std::vector<char> done(count, 0);
        // A ring, such as 1 before 2 and 2 before 1, has no start and stays unmoved.
        for (std::size_t i = 0; i < count; ++i)
        {
            // Chains start where the sibling is not placed itself.
            if (done[i] || byNode.count(_placements[i].Before))
                continue;
            // With 5 before 6 and 6 before 7, 6 moves first, then 5, giving 5, 6, 7. A pair that
            // fails the checks is passed over and the walk goes on.
            for (std::size_t k = i; !done[k];)
            {
                done[k] = 1;
                TarvelNode* node = _held(transaction, _placements[k].Node);
                TarvelNode* before = _held(transaction, _placements[k].Before);
                TarvelBasicNode* father = node ? node->GetAllFather() : nullptr;
                if (node && before && node != target && father && before->GetAllFather() == father)
                    father->InsertBefore(node, before);
                const auto preceding = byBefore.find(_placements[k].Node);
                if (preceding == byBefore.end())
                    break;
                k = preceding->second;
            }
        }
    }
    catch (...)
    {
    }
    // Also reached after an exception; moves already made stay.
    _placements.clear();
}
