// The report examples come out byte for byte: the tree of the example saved
// as XML with a style sheet and as JSON, its metric with two values, and the
// listing of an open transaction.

#include <TarvelModel/QelString.h>
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelTransaction.h>

#include "test_walk_support.h"

#include <gtest/gtest.h>

#include <string>

using TarvelTest::ExampleTree;

namespace
{

using U = QelUnicodeString;

// Expected XML from the root element on, without header lines, so each test puts its own header in
// front. Elements follow the tree, not their ids: Object 6 lies inside Set 3 and comes before
// DataSource 4. Its class="5" is the Id of the ClassObject further down. The blank at the end of
// "Publish " is part of the expected text.
const std::string cExampleXmlBody = "<Node Id=\"1\" Name=\"Root\">\n"
                                    "<Execution Id=\"2\" Name=\"Import\" version=\"0.1\" status=\"Succeeded\">\n"
                                    "<Set Id=\"3\" Name=\"ObjectSet\">\n"
                                    "<Object Id=\"6\" Name=\"Part\" Oid=\"00AB\" class=\"5\" prop=\"Publish \" "
                                    "type=\"Reference\">\n"
                                    "<Attribute Id=\"7\" Name=\"Weight\" type=\"float\" isSet=\"T\" value=\"2.5\"/>\n"
                                    "<Notification Id=\"8\" Name=\"W001\" Sev=\"Warning\" msg=\"Weight rounded\"/>\n"
                                    "</Object>\n"
                                    "</Set>\n"
                                    "<DataSource Id=\"4\" Name=\"DefaultDataSource\" type=\"Rendal\">\n"
                                    "<ClassObject Id=\"5\" Name=\"Part\" type=\"Reference\"/>\n"
                                    "</DataSource>\n"
                                    "<Metric Id=\"9\" Name=\"Duration\" type=\"integer\" isSet=\"T\" value=\"12\"/>\n"
                                    "</Execution>\n"
                                    "</Node>\n";

// The document without its second line (the notice comment), which is
// checked to be a comment.
std::string WithoutNotice(const std::string& document)
{
    // When the text has no line break, first is npos and first + 1 wraps to 0. The second search
    // then starts at the beginning and finds nothing either, so both results can be tested
    // together afterwards.
    const std::size_t first = document.find('\n');
    const std::size_t second = document.find('\n', first + 1);
    // A text with fewer than two line breaks comes back whole, and the caller's comparison then
    // shows what was really written.
    if (first == std::string::npos || second == std::string::npos)
        return document;
    // The length second - first takes in the closing line break. With the XML declaration of 38
    // characters first is 38, so the notice starts at 39 and ends with the character at second.
    const std::string notice = document.substr(first + 1, second - first);
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_EQ(0u, notice.find("<!-- ")) << notice;
    // The 5 is the length of " -->\n": the comment must close at the very end of its line.
    EXPECT_EQ(notice.size() - 5, notice.rfind(" -->\n")) << notice;
    return document.substr(0, first + 1) + document.substr(second + 1);
}

} // namespace

// Saves the example tree to a scratch file and compares all of it except the notice. A style sheet
// line, when there is one, stands third in the file and so follows the declaration directly once
// the notice is cut out.
TEST(ReportExamples, TheTreeAsXmlWithAStyleSheet)
{
    TarvelTest::ScratchDirectory directory;
    ExampleTree tree;
    const std::string file = directory.File("example.xml");
    // The last argument selects the format, 1 for XML and 2 for JSON. The mask 30 is 2 + 4 + 8 +
    // 16. A failed save ends the test here, before the file is read.
    ASSERT_EQ(0, tree.root->SaveStreamAsFile(U(file.c_str()), 30, U("TarvelReport.xsl"), 1));
    const std::string document = TarvelTest::ReadFile(file);
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<?xml-stylesheet type=\"text/xsl\" href=\"TarvelReport.xsl\"?>\n" +
                  cExampleXmlBody,
              WithoutNotice(document));
    // The parser gets the document as saved, notice included.
    EXPECT_TRUE(TarvelTest::ReadXml(document).WellFormed);
}

TEST(ReportExamples, TheTreeAsJson)
{
    TarvelTest::ScratchDirectory directory;
    ExampleTree tree;
    const std::string file = directory.File("example.json");
    // The style sheet name is passed here too, but the JSON text must show no trace of it.
    ASSERT_EQ(0, tree.root->SaveStreamAsFile(U(file.c_str()), 30, U("TarvelReport.xsl"), 2));
    const std::string document = TarvelTest::ReadFile(file);
    // JSON has neither header nor notice, so the whole file is compared. "class" already holds the
    // element's kind, which is why the object's class attribute appears as "classRef". An element
    // without children is followed by \r, while one with children ends in "]\r}" with no break
    // after it.
    EXPECT_EQ("{\"class\":\"Node\",\"Id\":1,\"Name\":\"Root\",\"children\":\r"
              "[{\"class\":\"Execution\",\"Id\":2,\"Name\":\"Import\",\"version\":\"0.1\",\"status\":\"Succeeded\","
              "\"children\":\r"
              "[{\"class\":\"Set\",\"Id\":3,\"Name\":\"ObjectSet\",\"children\":\r"
              "[{\"class\":\"Object\",\"Id\":6,\"Name\":\"Part\",\"Oid\":\"00AB\",\"classRef\":\"5\",\"prop\":\"Publish \","
              "\"type\":\"Reference\",\"children\":\r"
              "[{\"class\":\"Attribute\",\"Id\":7,\"Name\":\"Weight\",\"type\":\"float\",\"isSet\":true,\"value\":\"2.5\"}"
              "\r"
              ",{\"class\":\"Notification\",\"Id\":8,\"Name\":\"W001\",\"Sev\":\"Warning\",\"msg\":\"Weight rounded\"}\r"
              "]\r"
              "}]\r"
              "},{\"class\":\"DataSource\",\"Id\":4,\"Name\":\"DefaultDataSource\",\"type\":\"Rendal\",\"children\":\r"
              "[{\"class\":\"ClassObject\",\"Id\":5,\"Name\":\"Part\",\"type\":\"Reference\"}\r"
              "]\r"
              "},{\"class\":\"Metric\",\"Id\":9,\"Name\":\"Duration\",\"type\":\"integer\",\"isSet\":true,\"value\":\"12\"}"
              "\r"
              "]\r"
              "}]\r"
              "}",
              document);
    EXPECT_JSON_TOOL_ACCEPTS(document);
}

TEST(ReportExamples, TheMetricWithTwoValues)
{
    TarvelTest::ScratchDirectory directory;
    ExampleTree tree;
    // Positions count from 1: the 12 stays as the first value and 15 becomes the second. With two
    // values the value attribute gives way to one value element for each.
    tree.duration->SetValue(2, 15);
    const std::string file = directory.File("two.xml");
    ASSERT_EQ(0, tree.root->SaveStreamAsFile(U(file.c_str()), 30, U(), 1));
    const std::string document = TarvelTest::ReadFile(file);
    std::string body = cExampleXmlBody;
    const std::string single = "<Metric Id=\"9\" Name=\"Duration\" type=\"integer\" isSet=\"T\" value=\"12\"/>\n";
    // The single-value line must match cExampleXmlBody exactly. If it isn't found, find gives npos
    // and replace throws out_of_range.
    body.replace(body.find(single), single.size(),
                 "<Metric Id=\"9\" Name=\"Duration\" type=\"integer\" isSet=\"T\">\n"
                 "<value value=\"12\"/>\n"
                 "<value value=\"15\"/>\n"
                 "</Metric>\n");
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body, WithoutNotice(document));

    // In JSON the values come before the children member.
    const std::string jsonFile = directory.File("two.json");
    ASSERT_EQ(0, tree.root->SaveStreamAsFile(U(jsonFile.c_str()), 30, U(), 2));
    const std::string json = TarvelTest::ReadFile(jsonFile);
    // The array holds bare numbers, whereas a single value is written as the string "12". The
    // metric has no child nodes, yet an empty children array is expected after the values.
    EXPECT_NE(std::string::npos,
              json.find("{\"class\":\"Metric\",\"Id\":9,\"Name\":\"Duration\",\"type\":\"integer\",\"isSet\":true,"
                        "\"value\":[12,15]\r,\"children\":\r[]\r}"))
        << json;
    EXPECT_JSON_TOOL_ACCEPTS(json);
}

// The listing of an open transaction: the creation of an object under the
// set with id 3, a change of a metric's value and the deletion of an
// attribute. The nodes take the ids of the example the way a report read
// back gives them ("Id" through GetFromStream).
TEST(ReportExamples, TheListingOfAnOpenTransaction)
{
    // The tree is built before the transaction opens, so none of these creations may appear in the
    // listing. The set and the class object are the third and fifth nodes created, which gives
    // them the example's ids 3 and 5.
    TarvelNode* root = new TarvelNode(2, nullptr);
    root->SetName(U("Root"));
    TarvelExecution* execution = new TarvelExecution(root);
    execution->SetName(U("Import"));
    TarvelSet* objectSet = new TarvelSet(execution);
    objectSet->SetName(U("ObjectSet"));
    TarvelDataSource* dataSource = new TarvelDataSource(execution);
    TarvelClassObject* objectClass = new TarvelClassObject(dataSource);
    objectClass->SetName(U("Part"));
    TarvelAttribute* weight = new TarvelAttribute(objectSet);
    weight->SetName(U("Weight"));
    weight->SetValue(2.5);
    TarvelMetric* duration = new TarvelMetric(execution);
    duration->SetName(U("Duration"));
    duration->SetValue(12);
    U id7("7"), id9("9");
    weight->GetFromStream(TarvelBasicNode::cIdTag, id7);
    duration->GetFromStream(TarvelBasicNode::cIdTag, id9);

    TarvelTransaction* transaction = root->GetCurrentTransaction();
    ASSERT_EQ(0, transaction->OpenTransaction());
    // Created inside the transaction. The name, Oid, class, property and type set below show up in
    // its one Create record, not as separate Modify records.
    TarvelObject* object = new TarvelObject(objectSet);
    U id6("6");
    object->GetFromStream(TarvelBasicNode::cIdTag, id6);
    object->SetName(U("Part"));
    object->SetOid(QelString("00AB"), 1);
    object->SetObjectClass(objectClass, 0);
    object->SetProperty(TarvelBaseObject::PublishProperty, 1);
    object->SetObjectType(TarvelNode::Reference);
    duration->SetValue(15);
    // The listing must still be able to write the deleted attribute: it appears with its value
    // 2.5, marked Deleted and with its id negated to -7.
    weight->Delete();

    TarvelTest::MemoryXml xml;
    EXPECT_EQ(0, transaction->PutToStream(xml, 127));
    // Records stand in the order of the operations. Create="3" is the id of the set that holds the
    // object, and the metric shows the new value 15, not the earlier 12.
    EXPECT_EQ("<Transaction Transaction=\"1\" NextOper=\"3\" status=\"Open\">\n"
              "<Object Id=\"6\" Name=\"Part\" Oid=\"00AB\" class=\"5\" prop=\"Publish \" type=\"Reference\" "
              "Create=\"3\"/>\n"
              "<Metric Id=\"9\" Name=\"Duration\" type=\"integer\" isSet=\"T\" value=\"15\" Modify=\"1\"/>\n"
              "<Attribute Id=\"-7\" Name=\"Weight\" Deleted=\"T\" type=\"float\" isSet=\"T\" value=\"2.5\" "
              "Delete=\"1\"/>\n"
              "</Transaction>\n",
              xml.Text());

    // A multi-valued metric's record carries its values.
    duration->SetValue(2, 16);
    // A fresh writer, so that its text holds just the second listing. The transaction is still
    // open and can be listed again.
    TarvelTest::MemoryXml again;
    EXPECT_EQ(0, transaction->PutToStream(again, 127));
    EXPECT_NE(std::string::npos, again.Text().find("<Metric Id=\"9\" Name=\"Duration\" type=\"integer\" isSet=\"T\" "
                                                   "Modify=\"1\">\n"
                                                   "<value value=\"15\"/>\n"
                                                   "<value value=\"16\"/>\n"
                                                   "</Metric>\n"))
        << again.Text();
    TarvelTest::MemoryJson json;
    EXPECT_EQ(0, transaction->PutToStream(json, 127));
    // The same order as in the saved report: attributes first, here ending with Modify, then the
    // values, then the empty children array.
    EXPECT_NE(std::string::npos, json.Text().find("\"Modify\":1,\"value\":[15,16]\r,\"children\":\r[]\r}")) << json.Text();
    EXPECT_JSON_TOOL_ACCEPTS(json.Text());

    // The transaction was obtained from root, so it is closed while the tree still exists.
    transaction->CloseTransaction(0);
    root->Delete();
}
