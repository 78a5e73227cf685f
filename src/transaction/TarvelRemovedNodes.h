#ifndef TARVEL_REMOVED_NODES_H
#define TARVEL_REMOVED_NODES_H

// The nodes that left a transaction's tree with their subtree during the
// current opening (cut out, moved under another transaction's tree, or
// given to another tree by a replacement). The tree does not hold them, so
// no operation record can stand for them; the listing of the opening writes
// each as a deletion entry, so that a replay of the journal removes it too.

#include <TarvelModel/QelUnicodeString.h>

#include <vector>

struct TarvelRemovedNode
{
    int Id;                    // its instance id in the tree it left
    QelUnicodeString Element;  // the element name of its class
};

class TarvelRemovedNodes
{
public:
    std::vector<TarvelRemovedNode> Nodes;
};

#endif
