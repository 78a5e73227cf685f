#ifndef TEST_VOCABULARY_SUPPORT_H
#define TEST_VOCABULARY_SUPPORT_H

// Helpers of the report vocabulary tests: one element written alone or a
// subtree written by the walk, in XML and in JSON, into memory.

#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelJsonStream.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelXMLStream.h>

#include <string>

namespace TarvelVocabularyTest
{

inline std::string Held(const TarvelStreamBuffer& buffer)
{
    const char* bytes = nullptr;
    unsigned int length = 0;
    buffer.AccessToUTF8Buffer(bytes, length);
    return bytes != nullptr ? std::string(bytes, length) : std::string();
}

// Both texts of one write, with the sum of the writer results of each.
struct Written
{
    std::string Xml;
    std::string Json;
    int XmlResult = 0;
    int JsonResult = 0;
};

// The element of node alone: opened under its element name, its attributes,
// closed empty. JSON without line breaks.
inline Written WriteElement(TarvelBasicNode& node, int filter)
{
    Written written;
    QelUnicodeString name;
    node.IsValidForPutToStream(filter, name);
    TarvelXMLStream xml(QelUnicodeString(), 2, 64);
    written.XmlResult = xml.OpenNode(name) + node.PutAttributeToStream(xml, filter) + xml.CloseNode();
    written.Xml = Held(xml);
    TarvelJsonStream json(QelUnicodeString(), 2, 64);
    written.JsonResult = json.OpenNode(name) + node.PutAttributeToStream(json, filter) + json.CloseNode();
    written.Json = Held(json);
    return written;
}

// The subtree of node as the walk writes it. JSON without line breaks.
inline Written WriteTree(TarvelBasicNode& node, int filter)
{
    Written written;
    TarvelXMLStream xml(QelUnicodeString(), 2, 64);
    written.XmlResult = node.PutToStream(xml, filter);
    written.Xml = Held(xml);
    TarvelJsonStream json(QelUnicodeString(), 2, 64);
    written.JsonResult = node.PutToStream(json, filter);
    written.Json = Held(json);
    return written;
}

} // namespace TarvelVocabularyTest

#endif
