#ifndef TARVEL_OID_INDEX_COUNT_H
#define TARVEL_OID_INDEX_COUNT_H

// The number of OID indexes of named nodes alive in the process (made by
// InitOidAccess and not yet destroyed). While it is 0 no node is entered in
// any index, so a move of a subtree has no OID entries to carry and costs
// no walk up to the index that serves it. Not thread-safe (one model is
// driven from one thread at a time).
int TarvelOidIndexesAlive();

// Which OID index serves which nodes has changed (an index made or gone, a
// subtree moved under another one): the serving indexes noted in nodes are
// then out of date.
void TarvelOidIndexServingChanged();

#endif
