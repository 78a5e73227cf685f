#ifndef TARVEL_VOCABULARY_H
#define TARVEL_VOCABULARY_H

// Shared pieces of the report vocabulary of the domain and metric classes:
// the filter mask bits they test, the attribute names they write and read,
// and the reading and writing of references between nodes.

#include <TarvelModel/QelUnicodeString.h>

#include "TarvelStreamTags.h"

class TarvelBasicNode;
class TarvelNode;
class TarvelStreamBuffer;

namespace TarvelVocabulary
{

// Filter mask bits tested by the classes themselves (the status-flag bits
// are tested by the base rule of TarvelBasicNode).
enum TarvelFilterBit
{
    cFilterAttributes = 2,           // attributes and enumerations
    cFilterClasses = 4,              // object classes, class attributes, "class" links
    cFilterOids = 8,                 // the OIDs of objects
    cFilterDataSources = 16,         // data sources
    cFilterNotifiedObjects = 0x10000,// objects only with a notification below them
    cFilterSetMetrics = 0x20000,     // metrics only when set
    // The library's own: objects in the full form (attribute children as
    // elements) whatever the option word, as journal files are written.
    cFilterFullForm = 0x40000000
};

// Attribute names of the report (shared by several classes).
extern const QelUnicodeString cTypeAttribute;        // "type"
extern const QelUnicodeString cClassAttribute;       // "class"
extern const QelUnicodeString cValueAttribute;       // "value": also the element of one value
// What a metric's GetFromStream is given for a "value" element without its
// attribute (an empty position); no attribute of a document has this name.
extern const QelUnicodeString cEmptyPositionName;    // "#empty"
extern const QelUnicodeString cLocalAttribute;       // "local"
extern const QelUnicodeString cNlsAttribute;         // "nls"
extern const QelUnicodeString cFilteringAttribute;   // "filtering"
extern const QelUnicodeString cStatusAttribute;      // "status"

// The same names as written by the vocabulary (see TarvelStreamTags.h).
extern const TarvelAttributeTag cTypeTag;    // "type"
extern const TarvelAttributeTag cClassTag;   // "class"
extern const TarvelAttributeTag cValueTag;   // "value"
extern const TarvelAttributeTag cLocalTag;   // "local"
// The class link of objects and mappings and the attribute-class link of
// attributes: "class" in XML; in JSON "classRef", since the member "class"
// of every object already names its element.
extern const TarvelAttributeTag cClassRefTag;   // "classRef"
const TarvelAttributeTag& ClassLinkTag(TarvelStreamBuffer& writer);

// Reads a decimal integer the way a report writes ids ("%d", leading blanks
// and a sign allowed, reading stops at the first other character). 1 with
// number set when one was read, else 0 with number untouched.
int ReadDecimal(const QelUnicodeString& text, int& number);

// The node that a reference read from a report designates: the node
// registered under that id in the transaction of node's tree, or a
// placeholder made there when no node holds the id yet. Null when the text
// does not read as an id or the tree has no transaction (or no id table).
// The answer may be a node of any class.
TarvelNode* ResolveReference(const TarvelBasicNode& node, const QelUnicodeString& text);

// Writes a reference to target as a text attribute holding its decimal
// instance id; answers the writer's result.
int PutReference(TarvelStreamBuffer& writer, const TarvelAttributeTag& name, const TarvelNode& target);

// The status names of executions and engines: 1 "Succeeded", 2 "Warning",
// 4 "Error", 8 "Abort"; any other text gives 0.
int StatusFromName(const QelUnicodeString& name);

} // namespace TarvelVocabulary

#endif
