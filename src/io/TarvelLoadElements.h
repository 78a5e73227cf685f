#ifndef TARVEL_LOAD_ELEMENTS_H
#define TARVEL_LOAD_ELEMENTS_H

class TarvelBasicNode;
class TarvelNode;

// The element names the loader knows, and the node each one makes.
enum class TarvelLoadElement
{
    Unknown,
    Object,
    Mapping,
    Attribute,
    ClassAttr,
    ClassObject,
    Notification,
    Metric,
    Engine,
    DataSource,
    Option,
    Execution,
    Set,
    Node,
    OptionSet,
    Enum,
    BaseObject,
    Basic,
    Value,   // one value of the enclosing metric
    Data     // an encoded block
};

// The element of a local name (exact, case-sensitive); Unknown for others.
TarvelLoadElement TarvelLoadElementOf(const char* localName);
// 1 for the elements that stand for a node of their own (not "value" or
// "Data").
int TarvelLoadElementIsNode(TarvelLoadElement element);
// 1 when node is of the class that element names: the node's own element
// name is the element's.
int TarvelLoadElementMatches(TarvelLoadElement element, const TarvelNode* node);
// A new node of the element's class, the last child of father; null for the
// elements without a node of their own or when it cannot be allocated.
TarvelNode* TarvelLoadCreateNode(TarvelLoadElement element, TarvelNode* father);

#endif
