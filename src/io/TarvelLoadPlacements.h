#ifndef TARVEL_LOAD_PLACEMENTS_H
#define TARVEL_LOAD_PLACEMENTS_H

// The places among their siblings that journal entries give the nodes they
// create or move: "Before" names the sibling that the node preceded when the
// partial file was written. Entries come in any order, and the sibling may
// be placed by a later entry, so the places are taken once the document is
// read: each chain of nodes that precede each other is put from its end,
// whose sibling no entry places, back to its start.

#include <vector>

class TarvelNode;
class TarvelTransaction;

class TarvelLoadPlacements
{
public:
    // Notes that the node with instance id node precedes the node with
    // instance id before. Nothing is noted when memory runs out.
    void Add(int node, int before);
    // Puts every noted node before its sibling, when both are held by the
    // transaction's id table (placeholders excluded) and share their
    // father; target is never moved.
    void Apply(TarvelTransaction& transaction, const TarvelNode* target);

private:
    struct Placement
    {
        int Node;
        int Before;
    };
    std::vector<Placement> _placements;
};

#endif
