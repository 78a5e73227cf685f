#ifndef TARVEL_OID_INDEX_COUNT_H
#define TARVEL_OID_INDEX_COUNT_H

#include <TarvelModel/TarvelTransaction.h>

// The state of the OID indexes that belongs to one tree, kept in the
// transaction at its root, so that trees driven by different threads share
// nothing. A tree without a transaction (below an unnamed root) keeps no
// state: it is taken to hold indexes, and its nodes note no serving index.
//
// - The indexes owned by named nodes of the tree (made by InitOidAccess and
//   not yet destroyed, counted into the tree they stand in and moved with
//   their subtree). While a tree has none, its nodes are entered in no
//   index, so a move of a subtree within it or out of it carries no OID
//   entries and costs no walk up to a serving index.
// - The generation of the serving indexes noted in the tree's nodes: which
//   index serves which nodes has changed (an index made or gone, a move the
//   notes cannot follow) when it moves on, and the notes are then out of
//   date. A subtree that changes tree drops its notes on the way.
// - The moves of the tree's nodes in progress (TarvelOidIndexMove guards).
class TarvelOidTreeState
{
public:
    // Whether the tree of transaction may hold OID indexes.
    static bool MayHoldIndexes(const TarvelTransaction* transaction)
    {
        return !transaction || transaction->_oidIndexes > 0;
    }
    // An index owned by a node of the tree was made or moved in; moved out
    // or destroyed.
    static void IndexIn(TarvelTransaction* transaction)
    {
        if (transaction)
            ++transaction->_oidIndexes;
    }
    static void IndexOut(TarvelTransaction* transaction)
    {
        if (transaction)
            --transaction->_oidIndexes;
    }

    // The generation against which notes of the tree's nodes are read; 0
    // (no note is to be trusted or made) for a tree without a transaction.
    static unsigned int Generation(const TarvelTransaction* transaction)
    {
        return transaction ? transaction->_oidServingGeneration : 0;
    }
    // Which index serves which nodes of the tree has changed.
    static void ServingChanged(TarvelTransaction* transaction)
    {
        if (transaction && ++transaction->_oidServingGeneration == 0)
            transaction->_oidServingGeneration = 1;
    }

    // A move of nodes of the tree starts (answers how many were in progress
    // before) or ends.
    static int MoveStarts(TarvelTransaction* transaction)
    {
        return transaction ? transaction->_oidOpenMoves++ : 0;
    }
    static void MoveEnds(TarvelTransaction* transaction)
    {
        if (transaction)
            --transaction->_oidOpenMoves;
    }
};

#endif
