#ifndef TARVEL_MODEL_DUMP_H
#define TARVEL_MODEL_DUMP_H

class TarvelNode;

// Prints the model of root on the standard output, one line per named node
// in pre-order behind a prefix that shows its depth (the root has none).
void TarvelPrintModelTree(const TarvelNode* root);

#endif
