/*
 * Passes construction, copying and assignment straight on to the node base, adding only the type
 * code callers supply.
 */
#include <TarvelModel/TarvelSet.h>

TarvelSet::TarvelSet(TarvelBasicNode* father, int type) : TarvelNode(type, father)
{
}

TarvelSet::TarvelSet(const TarvelSet& source) : TarvelNode(source)
{
}

TarvelSet& TarvelSet::operator=(const TarvelSet& source)
{
    if (this != &source)
        TarvelNode::operator=(source);
    return *this;
}

TarvelSet::~TarvelSet()
{
}
