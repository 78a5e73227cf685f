#ifndef TARVEL_OID_INDEX_MOVE_H
#define TARVEL_OID_INDEX_MOVE_H

#include <TarvelModel/TarvelBaseObject.h>

class QelHashTableMultiple;
class TarvelBasicNode;
class TarvelNode;
class TarvelTransaction;

// Keeps the OID entries of a subtree in the index that serves it while the
// subtree changes place in the tree.
//
// An object's OID entry lives in the index of its nearest index owner (an
// execution or an engine). When a subtree moves under another owner, or out
// of any owner's reach, its objects must leave the old index and enter the
// new one, or the old index would keep pointers to objects that it no longer
// serves and that may be freed. The tree's move operations place one guard
// around the change of links:
//
//     {
//         TarvelOidIndexMove guard(child, newFather, oldTree, newTree);
//         ... cut and link child ...      // the guard's end moves entries
//     }
//
// oldTree and newTree are the transactions of the trees the subtree leaves
// and enters (the same one for a move within a tree, null for a tree
// without one); both must outlive the guard. Only the outermost guard of
// those trees acts. A move among the children of one father costs nothing;
// any other move costs one look-up of the serving index before and one
// after, and a walk of the subtree only when the two differ. The state a
// guard keeps lives in the trees (TarvelOidIndexCount.h): moves in
// different trees never meet; one tree is used from one thread at a time.
class TarvelOidIndexMove
{
public:
    // moved is about to be linked under newFather (null: cut out).
    TarvelOidIndexMove(TarvelBasicNode* moved, const TarvelBasicNode* newFather, TarvelTransaction* oldTree,
                       TarvelTransaction* newTree);
    ~TarvelOidIndexMove();
    TarvelOidIndexMove(const TarvelOidIndexMove&) = delete;
    TarvelOidIndexMove& operator=(const TarvelOidIndexMove&) = delete;

    // Moves the entries of the objects of root's subtree that are served by
    // the index above root from index from to index to (either may be null).
    // Objects below a nested index owner keep their entries. The serving
    // index noted in the nodes walked is dropped (found again when asked).
    static void MoveEntries(TarvelNode* root, QelHashTableMultiple* from, QelHashTableMultiple* to);
    // owner has just been given an index of its own: the objects of its
    // subtree (owner included) that the index above it served, or that no
    // index reached, now belong in owner's.
    static void IndexCreated(TarvelNode* owner);
    // The OID an object is filed under, without a copy; null for a node
    // that is not a TarvelBaseObject.
    static const QelString* HeldOid(const TarvelNode* node)
    {
        return node->_holdsOid() ? &static_cast<const TarvelBaseObject*>(node)->_oid : nullptr;
    }

private:
    // The index serving node from above it, or null. own is 1 when node has
    // an index of its own, which then serves its whole subtree.
    static QelHashTableMultiple* _indexAbove(const TarvelNode* node, int& own);

    TarvelTransaction* _oldTree;
    TarvelTransaction* _newTree;
    TarvelNode* _moved;
    QelHashTableMultiple* _before;
};

#endif
