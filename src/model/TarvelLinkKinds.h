#ifndef TARVEL_LINK_KINDS_H
#define TARVEL_LINK_KINDS_H

// The kinds of node that each link between nodes may designate: an object's
// class link a class object (a mapping's also a data source), its from and
// to links objects, an attribute's class link a class attribute. A link that
// cannot be of its kind is dropped wherever it would arise (the replacement
// of its target, the reading of a report), the same way everywhere, so that
// every link a report writes loads back. A placeholder, which stands for a
// node not read yet, may be designated by any link until it is replaced.

#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelDataSource.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelObject.h>

// target, or null when owner's class link cannot designate it.
inline TarvelNode* TarvelClassLinkOf(const TarvelNode& owner, TarvelNode* target)
{
    if (!target || target->IsDummy() || dynamic_cast<TarvelClassObject*>(target))
        return target;
    if (owner.IsOfType(TarvelBasicNode::MappingCode) && dynamic_cast<TarvelDataSource*>(target))
        return target;
    return nullptr;
}

// target, or null when a from or to link cannot designate it.
inline TarvelNode* TarvelObjectLinkOf(TarvelNode* target)
{
    if (!target || target->IsDummy() || dynamic_cast<TarvelObject*>(target))
        return target;
    return nullptr;
}

// target, or null when an attribute's class link cannot designate it.
inline TarvelNode* TarvelAttributeClassLinkOf(TarvelNode* target)
{
    if (!target || target->IsDummy() || dynamic_cast<TarvelClassAttribute*>(target))
        return target;
    return nullptr;
}

#endif
