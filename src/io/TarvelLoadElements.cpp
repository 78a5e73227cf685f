/*
 * Maps the element names of a report to TarvelLoadElement values and those values to new node
 * objects. One constant table serves both directions, name to value and value to name, and the
 * functions keep no other state, so they can be called in any order. An element passes through as
 * text, then as a value, then as a node built under its father. The table, the node test and the
 * creating switch must agree on which elements exist.
 */
#include "TarvelLoadElements.h"

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelBaseObject.h>
#include <TarvelModel/TarvelBasicMetric.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelDataSource.h>
#include <TarvelModel/TarvelEngine.h>
#include <TarvelModel/TarvelEnum.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelMapping.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelNotification.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelOption.h>
#include <TarvelModel/TarvelOptionSet.h>
#include <TarvelModel/TarvelSet.h>

#include <cstring>
#include <new>

namespace
{
struct ElementName
{
    const char* Name;
    TarvelLoadElement Element;
};

// Names match by case: "value" is found, "Value" is not. A new node element needs a row here and a
// case in TarvelLoadCreateNode.
const ElementName cElements[] = {
    {"Object", TarvelLoadElement::Object},
    {"Mapping", TarvelLoadElement::Mapping},
    {"Attribute", TarvelLoadElement::Attribute},
    {"ClassAttr", TarvelLoadElement::ClassAttr},
    {"ClassObject", TarvelLoadElement::ClassObject},
    {"Notification", TarvelLoadElement::Notification},
    {"Metric", TarvelLoadElement::Metric},
    {"Engine", TarvelLoadElement::Engine},
    {"DataSource", TarvelLoadElement::DataSource},
    {"Option", TarvelLoadElement::Option},
    {"Execution", TarvelLoadElement::Execution},
    {"Set", TarvelLoadElement::Set},
    {"Node", TarvelLoadElement::Node},
    {"OptionSet", TarvelLoadElement::OptionSet},
    {"Enum", TarvelLoadElement::Enum},
    {"BaseObject", TarvelLoadElement::BaseObject},
    {"Basic", TarvelLoadElement::Basic},
    {"value", TarvelLoadElement::Value},
    {"Data", TarvelLoadElement::Data},
};

// A value without a row, such as Unknown, gives an empty text rather than null, so the result can
// go straight to strcmp.
const char* NameOf(TarvelLoadElement element)
{
    for (const ElementName& entry : cElements)
        if (entry.Element == element)
            return entry.Name;
    return "";
}
}

TarvelLoadElement TarvelLoadElementOf(const char* localName)
{
    if (!localName)
        return TarvelLoadElement::Unknown;
    // The first letter spares most rows the full comparison. "OptionSet" passes the letter test at
    // "Object" and "Option", fails strcmp on both and stops at its own row. An empty name equals
    // no row's first letter and ends as Unknown.
    for (const ElementName& entry : cElements)
        if (entry.Name[0] == localName[0] && std::strcmp(entry.Name, localName) == 0)
            return entry.Element;
    return TarvelLoadElement::Unknown;
}

// Works by exclusion: an enumerator added later counts as a node unless it is named here.
int TarvelLoadElementIsNode(TarvelLoadElement element)
{
    return element != TarvelLoadElement::Unknown && element != TarvelLoadElement::Value &&
           element != TarvelLoadElement::Data;
}

int TarvelLoadElementMatches(TarvelLoadElement element, const TarvelNode* node)
{
    // Unknown must be turned away before the comparison: its empty name would equal that of a node
    // that leaves name empty.
    if (!node || !TarvelLoadElementIsNode(element))
        return 0;
    QelUnicodeString name;
    // The answer is not used; only the text left in name counts.
    node->IsValidForPutToStream(0, name);
    return std::strcmp(name.CastToCharPtr(), NameOf(element)) == 0;
}

// Null means either no memory or an element that is no node; TarvelLoadElementIsNode tells the two
// apart. The nothrow form covers the allocation only: an exception from a constructor still
// reaches the caller.
TarvelNode* TarvelLoadCreateNode(TarvelLoadElement element, TarvelNode* father)
{
    switch (element)
    {
    case TarvelLoadElement::Object:
        return new (std::nothrow) TarvelObject(father);
    case TarvelLoadElement::Mapping:
        return new (std::nothrow) TarvelMapping(father);
    case TarvelLoadElement::Attribute:
        return new (std::nothrow) TarvelAttribute(father);
    case TarvelLoadElement::ClassAttr:
        return new (std::nothrow) TarvelClassAttribute(father);
    case TarvelLoadElement::ClassObject:
        return new (std::nothrow) TarvelClassObject(father);
    case TarvelLoadElement::Notification:
        return new (std::nothrow) TarvelNotification(father);
    case TarvelLoadElement::Metric:
        return new (std::nothrow) TarvelMetric(father, 12290);
    case TarvelLoadElement::Engine:
        return new (std::nothrow) TarvelEngine(father);
    case TarvelLoadElement::DataSource:
        return new (std::nothrow) TarvelDataSource(father);
    case TarvelLoadElement::Option:
        return new (std::nothrow) TarvelOption(father);
    case TarvelLoadElement::Execution:
        return new (std::nothrow) TarvelExecution(father);
    case TarvelLoadElement::Set:
        return new (std::nothrow) TarvelSet(father, 6);
    case TarvelLoadElement::Node:
        // The number comes before the father here, the reverse of Metric, Set, BaseObject and
        // Basic.
        return new (std::nothrow) TarvelNode(2, father);
    case TarvelLoadElement::OptionSet:
        return new (std::nothrow) TarvelOptionSet(father);
    case TarvelLoadElement::Enum:
        return new (std::nothrow) TarvelEnum(father);
    case TarvelLoadElement::BaseObject:
        return new (std::nothrow) TarvelBaseObject(father, 258);
    case TarvelLoadElement::Basic:
        return new (std::nothrow) TarvelBasicMetric(father, 4098);
    default:
        return nullptr;
    }
}
