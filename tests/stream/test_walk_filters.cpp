// Every bit of the filter mask on one tree, saved through the report file
// operations (which compute the subtree type summaries for bit 0x10000); and
// the compact object form of option bit 1 with its unsafe names left out.

#include <TarvelModel/QelString.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelClassAttribute.h>
#include <TarvelModel/TarvelEnum.h>
#include <TarvelModel/TarvelMapping.h>
#include <TarvelModel/TarvelOption.h>
#include <TarvelModel/TarvelOptionSet.h>

#include "test_walk_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using U = QelUnicodeString;

template <class Node>
Node* Make(const char* name, TarvelBasicNode* father)
{
    Node* node = new Node(father);
    node->SetName(U(name));
    return node;
}

TarvelNode* MakeNode(const char* name, TarvelBasicNode* father)
{
    TarvelNode* node = new TarvelNode(2, father);
    node->SetName(U(name));
    return node;
}

// One node of each kind that a bit selects.
struct FilterTree
{
    FilterTree()
    {
        root = MakeNode("Root", nullptr);
        TarvelExecution* execution = Make<TarvelExecution>("Exec", root);
        TarvelOptionSet* options = Make<TarvelOptionSet>("Opts", execution);
        Make<TarvelOption>("Mode", options)->SetValue(U("fast"));
        TarvelSet* objects = Make<TarvelSet>("ObjectSet", execution);
        TarvelDataSource* source = Make<TarvelDataSource>("DS", execution);
        objectClass = Make<TarvelClassObject>("Cls", source);
        Make<TarvelClassAttribute>("CWeight", objectClass)->SetValueType(4);
        TarvelObject* noted = Make<TarvelObject>("Noted", objects);
        noted->SetOid(QelString("N1"), 1);
        noted->SetObjectClass(objectClass, 0);
        Make<TarvelAttribute>("Weight", noted)->SetValue(2.5);
        Make<TarvelNotification>("W1", noted)->SetNotification(8, U("W1"), U("rounded"));
        TarvelObject* plain = Make<TarvelObject>("Plain", objects);
        plain->SetOid(QelString("P1"), 1);
        Make<TarvelAttribute>("Unset", plain);
        Make<TarvelMapping>("Map", objects);
        TarvelMetric* setMetric = Make<TarvelMetric>("SetMetric", execution);
        setMetric->SetValue(3);
        Make<TarvelEnum>("Choices", setMetric);
        Make<TarvelMetric>("UnsetMetric", execution);
        MakeNode("HiddenNode", execution)->SetHideStatus(1);
        MakeNode("InactiveNode", execution)->SetInactiveStatus(1);
        MakeNode("PrivateNode", execution)->SetPrivate(1);
    }
    ~FilterTree() { root->Delete(); }
    TarvelNode* root;
    TarvelClassObject* objectClass;
};

std::string Name(const char* name)
{
    return std::string("Name=\"") + name + "\"";
}

} // namespace

TEST(WalkFilters, EveryBitOfTheMask)
{
    FilterTree tree;
    int classId = 0;
    tree.objectClass->GetInstanceId(classId);
    const std::string classLink = " class=\"" + std::to_string(classId) + "\"";

    // Written whatever the mask (no bit below removes them).
    const std::vector<std::string> always = {Name("Exec"),      Name("ObjectSet"), Name("Opts"),
                                             Name("Mode"),      Name("SetMetric"),
                                             Name("Noted"),     Name("W1")};
    const std::vector<std::string> base = {Name("Plain"), Name("Map"), Name("HiddenNode"), Name("InactiveNode"),
                                           Name("UnsetMetric")};
    const std::vector<std::string> selected = {Name("Weight"), Name("Unset"),       Name("Choices"),
                                               Name("DS"),     Name("Cls"),         Name("CWeight"),
                                               Name("PrivateNode"), "Oid=\"",       classLink,
                                               "<Data encoding=\"1\" value=\""};
    struct Row
    {
        int Mask;
        std::vector<std::string> Present;   // of the selected texts
        std::vector<std::string> Absent;    // of the base texts
    };
    const std::vector<Row> rows = {
        {0, {}, {}},
        {1, {}, {}},
        {32, {}, {}},
        {0x80, {}, {}},
        {2, {Name("Weight"), Name("Unset"), Name("Choices")}, {}},
        {4, {classLink}, {}},
        {8, {"Oid=\""}, {}},
        {16, {Name("DS")}, {}},
        {4 | 16, {Name("DS"), Name("Cls"), Name("CWeight"), classLink}, {}},
        {64, {"<Data encoding=\"1\" value=\""}, {}},
        {64 | 0x100, {Name("PrivateNode")}, {}},
        {0x10000, {}, {Name("Plain"), Name("Map")}},
        {0x20000, {}, {Name("UnsetMetric")}},
        {0x20000 | 2, {Name("Weight")}, {Name("UnsetMetric")}},
        {0x40000, {}, {Name("HiddenNode")}},
        {0x80000, {}, {Name("InactiveNode")}},
    };
    TarvelTest::ScratchDirectory directory;
    for (const Row& row : rows)
    {
        SCOPED_TRACE("mask " + std::to_string(row.Mask));
        const std::string xmlFile = directory.File("filter.xml");
        const std::string jsonFile = directory.File("filter.json");
        ASSERT_EQ(0, tree.root->SaveStreamAsFile(U(xmlFile.c_str()), row.Mask, U(), 1));
        ASSERT_EQ(0, tree.root->SaveStreamAsFile(U(jsonFile.c_str()), row.Mask, U(), 2));
        const std::string xml = TarvelTest::ReadFile(xmlFile);
        EXPECT_TRUE(TarvelTest::ReadXml(xml).WellFormed);
        EXPECT_JSON_TOOL_ACCEPTS(TarvelTest::ReadFile(jsonFile));

        for (const std::string& text : always)
            EXPECT_NE(std::string::npos, xml.find(text)) << text;
        for (const std::string& text : base)
        {
            const bool absent = std::find(row.Absent.begin(), row.Absent.end(), text) != row.Absent.end();
            EXPECT_EQ(absent, xml.find(text) == std::string::npos) << text;
        }
        for (const std::string& text : selected)
        {
            const bool present = std::find(row.Present.begin(), row.Present.end(), text) != row.Present.end();
            EXPECT_EQ(present, xml.find(text) != std::string::npos) << text;
        }
    }
}

TEST(WalkFilters, ClassesLeftOutStillGiveTheChildrenForm)
{
    // The form is chosen on the status flags alone: a data source whose
    // only child is a class left out by the mask is written with children.
    TarvelNode* root = MakeNode("Root", nullptr);
    TarvelDataSource* source = Make<TarvelDataSource>("DS", root);
    Make<TarvelClassObject>("Cls", source);
    TarvelTest::MemoryXml xml;
    EXPECT_EQ(0, source->PutToStream(xml, 16));
    EXPECT_EQ("<DataSource Id=\"2\" Name=\"DS\" type=\"\">\n</DataSource>\n", xml.Text());
    root->Delete();
}

// Option bit 1: attribute children become attributes of the object's
// element; a name that could not stand there is left out.
TEST(WalkFilters, TheCompactObjectForm)
{
    struct OptionWord
    {
        OptionWord() : Saved(TarvelBasicNode::GetOptions()) { TarvelBasicNode::SetOptions(Saved | 1); }
        ~OptionWord() { TarvelBasicNode::SetOptions(Saved); }
        int Saved;
    } compact;

    TarvelTest::ExampleTree tree;
    const struct
    {
        const char* Name;
        const char* Value;
    } attributes[] = {
        {"Colour", "red & \"blue\""},   // written, escaped
        {"Weight", "3"},                // repeats the first Weight: left out
        {"Id", "99"},                   // a name the element carries: left out
        {"type", "Port"},               // read back as the object type: left out
        {"Create", "1"},                // read back as a move: left out
        {"Before", "1"},                // read back as a place: left out
        {"two words", "x"},             // not an XML name: left out in XML
        {"1st", "x"},                   // not an XML name either
        {"xmlLang", "x"},               // reserved by XML
        {"Gr\xC3\xB6\xC3\x9F" "e", "9"},// Latin-1 letters: an XML name
    };
    for (const auto& a : attributes)
        Make<TarvelAttribute>(a.Name, tree.object)->SetValue(U(a.Value));
    Make<TarvelAttribute>("NotSet", tree.object);

    TarvelTest::MemoryXml xml;
    EXPECT_EQ(0, tree.object->PutToStream(xml, 2 | 4 | 8));
    EXPECT_EQ("<Object Id=\"6\" Name=\"Part\" Oid=\"00AB\" class=\"5\" prop=\"Publish \" type=\"Reference\" "
              "Weight=\"2.5\" Colour=\"red &amp; &quot;blue&quot;\" Gr\xC3\xB6\xC3\x9F" "e=\"9\">\n"
              "<Notification Id=\"8\" Name=\"W001\" Sev=\"Warning\" msg=\"Weight rounded\"/>\n"
              "</Object>\n",
              xml.Text());
    EXPECT_TRUE(TarvelTest::ReadXml(xml.Text()).WellFormed) << TarvelTest::ReadXml(xml.Text()).Error;

    // JSON takes any member name that is not a repeat.
    TarvelTest::MemoryJson json;
    EXPECT_EQ(0, tree.object->PutToStream(json, 2 | 4 | 8));
    EXPECT_EQ("{\"class\":\"Object\",\"Id\":6,\"Name\":\"Part\",\"Oid\":\"00AB\",\"classRef\":\"5\",\"prop\":\"Publish \","
              "\"type\":\"Reference\",\"Weight\":\"2.5\",\"Colour\":\"red & \\\"blue\\\"\",\"two words\":\"x\","
              "\"1st\":\"x\",\"xmlLang\":\"x\",\"Gr\xC3\xB6\xC3\x9F" "e\":\"9\",\"children\":\r"
              "[{\"class\":\"Notification\",\"Id\":8,\"Name\":\"W001\",\"Sev\":\"Warning\",\"msg\":\"Weight rounded\"}\r"
              "]\r}",
              json.Text());
    EXPECT_JSON_TOOL_ACCEPTS(json.Text());

    // An object whose only children are attributes is an empty element.
    tree.notification->Delete();
    TarvelTest::MemoryXml empty;
    EXPECT_EQ(0, tree.object->PutToStream(empty, 2));
    EXPECT_EQ(std::string::npos, empty.Text().find("<Attribute"));
    EXPECT_EQ(empty.Text().size() - 3, empty.Text().find("/>\n"));
}
