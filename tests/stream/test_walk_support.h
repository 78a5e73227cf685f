#ifndef TEST_WALK_SUPPORT_H
#define TEST_WALK_SUPPORT_H

// Helpers of the walk tests: writers that keep the whole report in memory,
// and the JSON check by python3 -m json.tool.

#include <TarvelModel/QelString.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelDataSource.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelJsonStream.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelNotification.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelSet.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelXMLStream.h>

#include "test_writer_support.h"

#include <cstdlib>
#include <string>

namespace TarvelTest
{

inline std::string HeldText(const TarvelStreamBuffer& buffer)
{
    const char* bytes = nullptr;
    unsigned int length = 0;
    buffer.AccessToUTF8Buffer(bytes, length);
    return bytes ? std::string(bytes, length) : std::string();
}

// Report writers in grow mode: the options of report files plus bit 2.
class MemoryXml : public TarvelXMLStream
{
public:
    MemoryXml() : TarvelXMLStream(QelUnicodeString(), cReportOption | cGrowMode, cReportBufferSize) {}
    std::string Text() const { return HeldText(*this); }
};

class MemoryJson : public TarvelJsonStream
{
public:
    MemoryJson() : TarvelJsonStream(QelUnicodeString(), cReportOption | cGrowMode | cLineBreaks, cReportBufferSize) {}
    std::string Text() const { return HeldText(*this); }
};

// True when python3 -m json.tool reads text, and no NaN or Infinity literal
// (which Python takes but JSON has not) is in it; error gets the message.
inline bool JsonToolAccepts(const std::string& text, std::string& error)
{
    char directory[] = "/tmp/tarvel_jsontool_XXXXXX";
    if (mkdtemp(directory) == nullptr)
    {
        error = "no scratch directory";
        return false;
    }
    const std::string base = directory;
    WriteFile(base + "/in.json", text);
    const std::string command =
        "python3 -m json.tool " + base + "/in.json > /dev/null 2> " + base + "/err.txt && python3 -c \"import json,sys;"
        "json.load(open(sys.argv[1],encoding='utf-8'),parse_constant=lambda c: sys.exit('literal '+c))\" " +
        base + "/in.json 2>> " + base + "/err.txt";
    const int status = std::system(command.c_str());
    error = ReadFile(base + "/err.txt");
    unlink((base + "/in.json").c_str());
    unlink((base + "/err.txt").c_str());
    rmdir(base.c_str());
    return status == 0;
}

// The tree of the report example: a root, an execution holding the object
// set, the default data source with one object class, and a metric; the set
// holds one object with one attribute and one notification. Ids follow the
// creation order: Root 1, Import 2, ObjectSet 3, DefaultDataSource 4, class
// Part 5, object Part 6, Weight 7, W001 8, Duration 9.
struct ExampleTree
{
    ExampleTree()
    {
        root = new TarvelNode(2, nullptr);
        root->SetName(QelUnicodeString("Root"));
        execution = new TarvelExecution(root);
        execution->SetName(QelUnicodeString("Import"));
        execution->SetStatus(1);
        objectSet = new TarvelSet(execution);
        objectSet->SetName(QelUnicodeString("ObjectSet"));
        dataSource = new TarvelDataSource(execution);
        dataSource->SetName(QelUnicodeString("DefaultDataSource"));
        dataSource->SetRepositoryType(QelUnicodeString("Rendal"));
        objectClass = new TarvelClassObject(dataSource);
        objectClass->SetName(QelUnicodeString("Part"));
        objectClass->SetObjectType(TarvelNode::Reference);
        object = new TarvelObject(objectSet);
        object->SetName(QelUnicodeString("Part"));
        object->SetOid(QelString("00AB"), 1);
        object->SetObjectClass(objectClass, 0);
        object->SetProperty(TarvelBaseObject::PublishProperty, 1);
        object->SetObjectType(TarvelNode::Reference);
        weight = new TarvelAttribute(object);
        weight->SetName(QelUnicodeString("Weight"));
        weight->SetValue(2.5);
        notification = new TarvelNotification(object);
        notification->SetNotification(8, QelUnicodeString("W001"), QelUnicodeString("Weight rounded"));
        duration = new TarvelMetric(execution);
        duration->SetName(QelUnicodeString("Duration"));
        duration->SetValue(12);
    }
    ~ExampleTree() { root->Delete(); }
    ExampleTree(const ExampleTree&) = delete;
    ExampleTree& operator=(const ExampleTree&) = delete;

    TarvelNode* root;
    TarvelExecution* execution;
    TarvelSet* objectSet;
    TarvelDataSource* dataSource;
    TarvelClassObject* objectClass;
    TarvelObject* object;
    TarvelAttribute* weight;
    TarvelNotification* notification;
    TarvelMetric* duration;
};

} // namespace TarvelTest

#define EXPECT_JSON_TOOL_ACCEPTS(text)                                   \
    do                                                                   \
    {                                                                    \
        std::string jsonToolError;                                       \
        EXPECT_TRUE(TarvelTest::JsonToolAccepts((text), jsonToolError))  \
            << jsonToolError << "\n" << (text);                          \
    } while (0)

#endif
