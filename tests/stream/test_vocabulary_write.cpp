// The report vocabulary as written: element names and validity under the
// filter mask, the attributes of every class in XML and JSON, and the values
// of multi-valued metrics in the children form.

#include <TarvelModel/TarvelModel.h>

#include "test_vocabulary_support.h"
#include "test_writer_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using TarvelVocabularyTest::WriteElement;
using TarvelVocabularyTest::WriteTree;
using TarvelVocabularyTest::Written;

namespace
{

using U = QelUnicodeString;

// Every test tree hangs under a root node of its own (Id 1) whose tree has
// a transaction, so ids are given in creation order from 2.
class Tree
{
public:
    // The root belongs to this object alone. Builders hang their nodes under it, and the first
    // node they create gets id 2.
    Tree() : Root(new TarvelNode(2, nullptr)) {}
    // Builders create nodes with new and never delete them, so this one call on the root is the
    // whole teardown. It runs when a row's tree leaves scope, after the row's checks have read the
    // nodes.
    ~Tree() { Root->Delete(); }
    // A copy would hold the same root pointer, and both destructors would then call Delete on it.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    TarvelNode* Root;
};

// One row of an attribute table: how to build a node, the mask to write it with, and the expected
// texts. Both texts stop before the closing of the element, which CheckElements appends, so a row
// ends right after its last attribute.
struct ElementCase
{
    const char* Label;
    // Runs on a fresh tree and returns the node to write, which need not be the first one created.
    // Helper nodes made before it take the lower ids, so the order of the new expressions is part
    // of the expected text.
    std::function<TarvelBasicNode*(TarvelNode* root)> Build;
    // The same mask goes to the validity call that supplies the element name and to the attribute
    // write. Single bits are tested, so 6 means bits 2 and 4, and 30 means bits 2, 4, 8 and 16.
    int Filter;
    std::string Xml;
    std::string Json;
};

// Every JSON text of a table, parsed at once as the items of one array.
void CheckJson(const std::vector<std::string>& texts)
{
    // The opening bracket is what makes the size test below work: a size of 1 means that no item
    // has been added yet, so the first text gets no comma. Two texts a and b give [a,b], and an
    // empty list gives [].
    std::string all = "[";
    for (const std::string& text : texts)
        all += (all.size() > 1 ? "," : "") + text;
    all += "]";
    // ReadJson needs this argument, but its contents are not examined here. Only the verdict and
    // the error text count.
    std::vector<std::string> strings;
    std::string error;
    // The whole array is printed on failure, because the parse covers all rows at once and the
    // error alone would not name the row.
    EXPECT_TRUE(TarvelTest::ReadJson(all, strings, error)) << error << "\n" << all;
}

// Runs each row on its own tree, compares both texts exactly, then reads the XML back row by row
// and the JSON once at the end. The exact comparison pins attribute order as well as content.
void CheckElements(const std::vector<ElementCase>& cases)
{
    std::vector<std::string> json;
    for (const ElementCase& row : cases)
    {
        // Adds the row label to any failure in this pass of the loop, since every row fails at the
        // same source lines.
        SCOPED_TRACE(row.Label);
        // Declared inside the loop so that ids start again at 2 for each row. With one tree for
        // the table, every expected id would depend on the rows before it.
        Tree tree;
        TarvelBasicNode* node = row.Build(tree.Root);
        // A fatal check returns from this function, so the remaining rows and the final JSON parse
        // are skipped. The function has to return void for that.
        ASSERT_NE(node, nullptr);
        const Written written = WriteElement(*node, row.Filter);
        // The result is the sum of opening, attributes and closing, so a nonzero value does not
        // tell which of the three steps reported it.
        EXPECT_EQ(written.XmlResult, 0);
        EXPECT_EQ(written.JsonResult, 0);
        // The closing is added here, so an attribute written beyond those in the row fails the
        // comparison. The XML ends with a line break and the JSON does not.
        EXPECT_EQ(written.Xml, row.Xml + "/>\n");
        EXPECT_EQ(written.Json, row.Json + "}");
        const TarvelTest::XmlReading reading = TarvelTest::ReadXml(written.Xml);
        EXPECT_TRUE(reading.WellFormed) << reading.Error;
        json.push_back(written.Json);
    }
    CheckJson(json);
}

} // namespace

// Containers write Id first, then Name if set, then flags, then the attributes of their own class.
// Status words are chosen by value: the rows use 1 for Succeeded, 2 for Warning, 4 for Error and 8
// for Abort, while 0 writes no status attribute.
TEST(VocabularyWrite, ContainerAttributes)
{
    CheckElements({
        {"set", [](TarvelNode* root) {
             TarvelSet* set = new TarvelSet(root);
             set->SetName("ObjectSet");
             return set;
         },
         30, "<Set Id=\"2\" Name=\"ObjectSet\"", "{\"class\":\"Set\",\"Id\":2,\"Name\":\"ObjectSet\""},
        {"execution, status 0", [](TarvelNode* root) {
             TarvelExecution* execution = new TarvelExecution(root);
             execution->SetName("Import");
             return execution;
         },
         0, "<Execution Id=\"2\" Name=\"Import\" version=\"0.1\"",
         "{\"class\":\"Execution\",\"Id\":2,\"Name\":\"Import\",\"version\":\"0.1\""},
        {"execution, each status", [](TarvelNode* root) {
             // No name is set here, so the Name attribute is left out altogether instead of being
             // written empty.
             TarvelExecution* execution = new TarvelExecution(root);
             execution->SetStatus(2);
             return execution;
         },
         0, "<Execution Id=\"2\" version=\"0.1\" status=\"Warning\"",
         "{\"class\":\"Execution\",\"Id\":2,\"version\":\"0.1\",\"status\":\"Warning\""},
        {"execution, empty version", [](TarvelNode* root) {
             // A new execution already carries version 0.1, as the rows above show. Reading an
             // empty version replaces it, and an empty version is then not written, so status
             // directly follows Id.
             TarvelExecution* execution = new TarvelExecution(root);
             U empty;
             execution->GetFromStream("version", empty);
             execution->SetStatus(8);
             return execution;
         },
         0, "<Execution Id=\"2\" status=\"Abort\"", "{\"class\":\"Execution\",\"Id\":2,\"status\":\"Abort\""},
        {"engine, status 0", [](TarvelNode* root) { return new TarvelEngine(root); }, 0, "<Engine Id=\"2\"",
         "{\"class\":\"Engine\",\"Id\":2"},
        {"engine", [](TarvelNode* root) {
             TarvelEngine* engine = new TarvelEngine(root);
             engine->SetStatus(4);
             return engine;
         },
         0, "<Engine Id=\"2\" status=\"Error\"", "{\"class\":\"Engine\",\"Id\":2,\"status\":\"Error\""},
        {"data source, empty type", [](TarvelNode* root) { return new TarvelDataSource(root); }, 16,
         "<DataSource Id=\"2\" type=\"\"", "{\"class\":\"DataSource\",\"Id\":2,\"type\":\"\""},
        {"data source", [](TarvelNode* root) {
             // The type of a data source is written even when empty, as the row above expects,
             // unlike the name, which is left out when unset. The mask is 16 because a data source
             // is not valid for writing without that bit.
             TarvelDataSource* source = new TarvelDataSource(root);
             source->SetName("DefaultDataSource");
             source->SetRepositoryType("Rendal");
             return source;
         },
         16, "<DataSource Id=\"2\" Name=\"DefaultDataSource\" type=\"Rendal\"",
         "{\"class\":\"DataSource\",\"Id\":2,\"Name\":\"DefaultDataSource\",\"type\":\"Rendal\""},
        {"option set, nothing set", [](TarvelNode* root) { return new TarvelOptionSet(root); }, 0,
         "<OptionSet Id=\"2\"", "{\"class\":\"OptionSet\",\"Id\":2"},
        {"option set", [](TarvelNode* root) {
             // The key supplies two attributes: it is written as Name, and the text found for it
             // as nls. The filtering tag shows the difference in escaping: a<b needs an entity in
             // XML and stays as it is in JSON.
             TarvelOptionSet* options = new TarvelOptionSet(root);
             options->SetKey("Units.Length");
             options->SetFilteringTag("a<b");
             return options;
         },
         0, "<OptionSet Id=\"2\" Name=\"Units.Length\" nls=\"Length in metres\" filtering=\"a&lt;b\"",
         "{\"class\":\"OptionSet\",\"Id\":2,\"Name\":\"Units.Length\",\"nls\":\"Length in metres\",\"filtering\":\"a<b\""},
        {"notification, severity 0", [](TarvelNode* root) { return new TarvelNotification(root); }, 0,
         "<Notification Id=\"2\"", "{\"class\":\"Notification\",\"Id\":2"},
        {"notification", [](TarvelNode* root) {
             // The number is the severity, and 16 is written as the word Error. The quotes in the
             // message become entities in XML and backslash escapes in JSON.
             TarvelNotification* notification = new TarvelNotification(root);
             notification->SetNotification(16, "E001", "Weight \"rounded\"");
             return notification;
         },
         0, "<Notification Id=\"2\" Name=\"E001\" Sev=\"Error\" msg=\"Weight &quot;rounded&quot;\"",
         "{\"class\":\"Notification\",\"Id\":2,\"Name\":\"E001\",\"Sev\":\"Error\",\"msg\":\"Weight \\\"rounded\\\"\""},
        {"notification with a severity read outside the table", [](TarvelNode* root) {
             // A word that is not a known severity leaves no Sev attribute behind, so the output
             // equals that of a new notification with severity 0.
             TarvelNotification* notification = new TarvelNotification(root);
             U severity("Severe");
             notification->GetFromStream("Sev", severity);
             return notification;
         },
         0, "<Notification Id=\"2\"", "{\"class\":\"Notification\",\"Id\":2"},
        {"flags before the container's own attributes", [](TarvelNode* root) {
             // Flags come between the common attributes and those of the class. The hide flag is
             // the letter T in XML but a bare true in JSON.
             TarvelEngine* engine = new TarvelEngine(root);
             engine->SetHideStatus(1);
             engine->SetStatus(1);
             return engine;
         },
         0, "<Engine Id=\"2\" Hidden=\"T\" status=\"Succeeded\"",
         "{\"class\":\"Engine\",\"Id\":2,\"Hidden\":true,\"status\":\"Succeeded\""},
    });
}

// Objects refer to other nodes by id, so these rows depend on creation order. In JSON the
// reference to the class is named classRef, because the member class already holds the element
// name.
TEST(VocabularyWrite, ObjectAttributes)
{
    // An object with every attribute, its class (id 2) and its from and to
    // objects (ids 4 and 5).
    const auto fullObject = [](TarvelNode* root) -> TarvelBasicNode* {
        // The four nodes are created before any is linked, and the object under test is the
        // second, so it gets id 3. Swapping two of these lines would change the ids expected in
        // both rows that use this builder.
        TarvelClassObject* objectClass = new TarvelClassObject(root);
        TarvelObject* object = new TarvelObject(root);
        TarvelObject* from = new TarvelObject(root);
        TarvelObject* to = new TarvelObject(root);
        object->SetName("Part");
        object->SetOid("00AB", 1);
        object->SetObjectClass(objectClass, 0);
        // Create is set before Publish, yet the text reads Publish Create. The words follow a
        // fixed order, the one seen in the row with every property, and not the order of the
        // calls.
        object->SetProperty(TarvelBaseObject::CreateProperty, 1);
        object->SetProperty(TarvelBaseObject::PublishProperty, 1);
        object->SetOperation("Update");
        object->SetObjectType(TarvelNode::Relation);
        object->SetFromObject(from);
        object->SetToObject(to);
        return object;
    };
    // The full object is written under two masks. Under 30 all attributes appear; under 2 the Oid
    // and the class reference drop out, while properties, operation, type and the from and to ids
    // stay.
    CheckElements({
        {"base object, nothing set", [](TarvelNode* root) { return new TarvelBaseObject(root); }, 30,
         "<BaseObject Id=\"2\"", "{\"class\":\"BaseObject\",\"Id\":2"},
        {"object, mask 30", fullObject, 30,
         "<Object Id=\"3\" Name=\"Part\" Oid=\"00AB\" class=\"2\" prop=\"Publish Create \" oper=\"Update\" "
         "type=\"Relation\" from=\"4\" to=\"5\"",
         "{\"class\":\"Object\",\"Id\":3,\"Name\":\"Part\",\"Oid\":\"00AB\",\"classRef\":\"2\",\"prop\":\"Publish "
         "Create \",\"oper\":\"Update\",\"type\":\"Relation\",\"from\":\"4\",\"to\":\"5\""},
        {"object without mask bits 4 and 8", fullObject, 2,
         "<Object Id=\"3\" Name=\"Part\" prop=\"Publish Create \" oper=\"Update\" type=\"Relation\" from=\"4\" "
         "to=\"5\"",
         "{\"class\":\"Object\",\"Id\":3,\"Name\":\"Part\",\"prop\":\"Publish Create \",\"oper\":\"Update\","
         "\"type\":\"Relation\",\"from\":\"4\",\"to\":\"5\""},
        {"every property word", [](TarvelNode* root) {
             // 0x1FFF has the 13 low bits set, one for each of the 13 words expected. The cast is
             // needed because the combined value is passed where a single property is declared.
             // The last word, Waived, has no space after it, whereas Create in the rows above
             // does.
             TarvelObject* object = new TarvelObject(root);
             object->SetProperty(static_cast<TarvelBaseObject::TarvelObjectProperty>(0x1FFF), 1);
             return object;
         },
         0,
         "<Object Id=\"2\" prop=\"BySelection ByCompletion Publish Filtered Import Create Update Delete Ignore "
         "WithOwnership WithDelegation OnlyReference Waived\"",
         "{\"class\":\"Object\",\"Id\":2,\"prop\":\"BySelection ByCompletion Publish Filtered Import Create "
         "Update Delete Ignore WithOwnership WithDelegation OnlyReference Waived\""},
        {"mapping linked to a data source", [](TarvelNode* root) {
             new TarvelDataSource(root); // id 2, the target of the link
             // Created after the data source, so the mapping gets id 3 and the id text read below
             // points back to 2.
             TarvelMapping* mapping = new TarvelMapping(root);
             mapping->SetOid("7F", 1);
             // The link is read as the text of an id, which has to be resolved to a node. The list
             // is set up after both nodes exist and before the id is read.
             root->GetCurrentTransaction()->InitIdHashList();
             U id("2");
             mapping->GetFromStream("class", id);
             return mapping;
         },
         12, "<Mapping Id=\"3\" Oid=\"7F\" class=\"2\"",
         "{\"class\":\"Mapping\",\"Id\":3,\"Oid\":\"7F\",\"classRef\":\"2\""},
        {"object class of type 0", [](TarvelNode* root) { return new TarvelClassObject(root); }, 4,
         "<ClassObject Id=\"2\" type=\"Unknown\"", "{\"class\":\"ClassObject\",\"Id\":2,\"type\":\"Unknown\""},
        {"object class", [](TarvelNode* root) {
             // The type of an object class is written in every case: type 0 gives the word Unknown
             // instead of leaving the attribute out. The mask needs bit 4 for this class to be
             // valid.
             TarvelClassObject* objectClass = new TarvelClassObject(root);
             objectClass->SetName("Part");
             objectClass->SetObjectType(TarvelNode::Reference);
             return objectClass;
         },
         4, "<ClassObject Id=\"2\" Name=\"Part\" type=\"Reference\"",
         "{\"class\":\"ClassObject\",\"Id\":2,\"Name\":\"Part\",\"type\":\"Reference\""},
        {"deleted object: negative id and the flag", [](TarvelNode* root) {
             // The deleted state arrives through the reading side here. It shows twice in the
             // output: the id 2 is written as -2, and the flag Deleted follows it.
             TarvelObject* object = new TarvelObject(root);
             object->SetObjectType(TarvelNode::Port);
             U flag("T");
             object->GetFromStream("Deleted", flag);
             return object;
         },
         0, "<Object Id=\"-2\" Deleted=\"T\" type=\"Port\"",
         "{\"class\":\"Object\",\"Id\":-2,\"Deleted\":true,\"type\":\"Port\""},
    });
}

// Metrics write type and isSet even when nothing has been set, with string as the type at the
// start. A single value becomes the value attribute, quoted in JSON for every type, and several
// values are left to the children form.
TEST(VocabularyWrite, MetricAttributes)
{
    CheckElements({
        {"basic metric, not set", [](TarvelNode* root) {
             TarvelBasicMetric* metric = new TarvelBasicMetric(root);
             metric->SetName("B");
             return metric;
         },
         0, "<Basic Id=\"2\" Name=\"B\" type=\"string\" isSet=\"F\"",
         "{\"class\":\"Basic\",\"Id\":2,\"Name\":\"B\",\"type\":\"string\",\"isSet\":false"},
        {"metric with one value and a label", [](TarvelNode* root) {
             // Setting an int makes the type integer. In JSON the attribute is still the text "12"
             // and not a number, unlike the members of the children form.
             TarvelMetric* metric = new TarvelMetric(root);
             metric->SetKey("Units.Weight");
             metric->SetValue(12);
             return metric;
         },
         0, "<Metric Id=\"2\" Name=\"Units.Weight\" type=\"integer\" isSet=\"T\" value=\"12\" nls=\"Weight in kilograms\"",
         "{\"class\":\"Metric\",\"Id\":2,\"Name\":\"Units.Weight\",\"type\":\"integer\",\"isSet\":true,\"value\":\"12\","
         "\"nls\":\"Weight in kilograms\""},
        {"metric with values carries no value attribute", [](TarvelNode* root) {
             // Positions count from 1. With two of them filled there is no single value to show,
             // so the element carries only type and isSet.
             TarvelMetric* metric = new TarvelMetric(root);
             metric->SetValue(1, 12);
             metric->SetValue(2, 15);
             return metric;
         },
         0, "<Metric Id=\"2\" type=\"integer\" isSet=\"T\"",
         "{\"class\":\"Metric\",\"Id\":2,\"type\":\"integer\",\"isSet\":true"},
        {"value kept while the set flag is off", [](TarvelNode* root) {
             // Only the flag is switched off after the value was set. The type stays float, which
             // shows that the metric was not reset, but the value is held back from the output.
             TarvelMetric* metric = new TarvelMetric(root);
             metric->SetValue(2.5);
             U off("F");
             metric->GetFromStream("isSet", off);
             return metric;
         },
         0, "<Metric Id=\"2\" type=\"float\" isSet=\"F\"", "{\"class\":\"Metric\",\"Id\":2,\"type\":\"float\",\"isSet\":false"},
        {"option", [](TarvelNode* root) {
             TarvelOption* option = new TarvelOption(root);
             option->SetName("Mode");
             // The cast selects the boolean form of SetValue; a plain 1 would be taken as an
             // integer. The value is then written as the letter T, in JSON too.
             option->SetValue(static_cast<unsigned char>(1));
             option->SetDefaultValue("F");
             option->SetFilteringTag("expert");
             return option;
         },
         0, "<Option Id=\"2\" Name=\"Mode\" type=\"boolean\" isSet=\"T\" value=\"T\" default=\"F\" filtering=\"expert\"",
         "{\"class\":\"Option\",\"Id\":2,\"Name\":\"Mode\",\"type\":\"boolean\",\"isSet\":true,\"value\":\"T\","
         "\"default\":\"F\",\"filtering\":\"expert\""},
        {"attribute with its class, mask 6", [](TarvelNode* root) {
             // The class attribute is created first and takes id 2, the number the attribute later
             // writes as its class. Mask 6 joins bit 2, which makes the attribute valid, and bit
             // 4, which lets the class reference through.
             TarvelClassAttribute* attributeClass = new TarvelClassAttribute(root);
             TarvelAttribute* attribute = new TarvelAttribute(root);
             attribute->SetAttributeClass(attributeClass, 0);
             attribute->SetName("Weight");
             attribute->SetValue(2.5);
             return attribute;
         },
         6, "<Attribute Id=\"3\" Name=\"Weight\" type=\"float\" isSet=\"T\" value=\"2.5\" class=\"2\"",
         "{\"class\":\"Attribute\",\"Id\":3,\"Name\":\"Weight\",\"type\":\"float\",\"isSet\":true,\"value\":\"2.5\","
         "\"classRef\":\"2\""},
        {"attribute with its class, mask 2", [](TarvelNode* root) {
             // The same link as in the row above, but mask 2 lacks bit 4, so the reference is left
             // out although it is set. The attribute itself is still valid.
             TarvelClassAttribute* attributeClass = new TarvelClassAttribute(root);
             TarvelAttribute* attribute = new TarvelAttribute(root);
             attribute->SetAttributeClass(attributeClass, 0);
             return attribute;
         },
         2, "<Attribute Id=\"3\" type=\"string\" isSet=\"F\"",
         "{\"class\":\"Attribute\",\"Id\":3,\"type\":\"string\",\"isSet\":false"},
        {"enumeration", [](TarvelNode* root) {
             TarvelEnum* enumeration = new TarvelEnum(root);
             enumeration->SetValue(U("red"));
             return enumeration;
         },
         2, "<Enum Id=\"2\" type=\"string\" isSet=\"T\" value=\"red\"",
         "{\"class\":\"Enum\",\"Id\":2,\"type\":\"string\",\"isSet\":true,\"value\":\"red\""},
        {"class attribute of kind 0", [](TarvelNode* root) { return new TarvelClassAttribute(root); }, 4,
         "<ClassAttr Id=\"2\" type=\"string\"", "{\"class\":\"ClassAttr\",\"Id\":2,\"type\":\"string\""},
        {"class attribute", [](TarvelNode* root) {
             // Value type 4 is written as float, while the kind 0 of a new class attribute is
             // written as string. The ampersand of the alias is escaped in XML only.
             TarvelClassAttribute* attributeClass = new TarvelClassAttribute(root);
             attributeClass->SetName("Weight");
             attributeClass->SetValueType(4);
             attributeClass->SetAlias("W&");
             return attributeClass;
         },
         4, "<ClassAttr Id=\"2\" Name=\"Weight\" type=\"float\" alias=\"W&amp;\"",
         "{\"class\":\"ClassAttr\",\"Id\":2,\"Name\":\"Weight\",\"type\":\"float\",\"alias\":\"W&\""},
        {"nls_string value with its text", [](TarvelNode* root) {
             // The key itself stays the value, and the text found for it goes into a separate
             // local attribute. This differs from SetKey, whose text is written as nls.
             TarvelMetric* metric = new TarvelMetric(root);
             metric->SetNlsValue(QelString("Units.Length"));
             return metric;
         },
         0, "<Metric Id=\"2\" type=\"nls_string\" isSet=\"T\" value=\"Units.Length\" local=\"Length in metres\"",
         "{\"class\":\"Metric\",\"Id\":2,\"type\":\"nls_string\",\"isSet\":true,\"value\":\"Units.Length\","
         "\"local\":\"Length in metres\""},
        {"nls_string value with an empty text", [](TarvelNode* root) {
             // An empty key still counts as a set value: isSet is T and value is written empty.
             // Only the local attribute is dropped, as there is no text for it.
             TarvelMetric* metric = new TarvelMetric(root);
             metric->SetNlsValue(QelString(""));
             return metric;
         },
         0, "<Metric Id=\"2\" type=\"nls_string\" isSet=\"T\" value=\"\"",
         "{\"class\":\"Metric\",\"Id\":2,\"type\":\"nls_string\",\"isSet\":true,\"value\":\"\""},
        {"node value: the id of the node", [](TarvelNode* root) {
             // The target takes id 2 and the metric id 3, so the value 2 in the output can only be
             // the id of the target.
             TarvelSet* target = new TarvelSet(root);
             TarvelMetric* metric = new TarvelMetric(root);
             metric->SetValue(target);
             return metric;
         },
         0, "<Metric Id=\"3\" type=\"Node\" isSet=\"T\" value=\"2\"",
         "{\"class\":\"Metric\",\"Id\":3,\"type\":\"Node\",\"isSet\":true,\"value\":\"2\""},
    });
}

// Checks the validity call alone, without writing anything. It answers two questions at once: the
// element name through its second argument and the mode through its result.
TEST(VocabularyWrite, ElementNamesAndModes)
{
    struct Case
    {
        const char* Label;
        std::function<TarvelBasicNode*(TarvelNode* root)> Build;
        int Filter;
        // Expected in every row, including those with mode 0: the name is filled in even when the
        // filter rejects the node.
        const char* Element;
        // 0 means the node is not written, 1 that it is written as an ordinary element, and 2 that
        // it is a metric whose values need the children form.
        int Mode;
    };
    const auto attribute = [](TarvelNode* root) { return new TarvelAttribute(root); };
    // Shared by three rows, which differ only in what they do to the metric afterwards. Unchanged,
    // it gives mode 2.
    const auto twoValues = [](TarvelNode* root) {
        TarvelMetric* metric = new TarvelMetric(root);
        metric->SetValue(1, 1);
        metric->SetValue(2, 2);
        return metric;
    };
    // Returns a builder for an object with the given flags. The number is captured by value
    // because the builder runs later, in the loop, when this call is long over.
    const auto notified = [](int summary) {
        return [summary](TarvelNode* root) {
            TarvelObject* object = new TarvelObject(root);
            object->SetFlag(summary);
            return object;
        };
    };
    // Masks such as 0xFFEF, 0xFFFB and 0xFFFD set the low 16 bits except one, so they show that no
    // other low bit can stand in for the missing one. The two notified rows differ by 0x542 -
    // 0x502 = 0x40, the bit that counts as a notification below.
    const std::vector<Case> cases = {
        {"set", [](TarvelNode* root) { return new TarvelSet(root); }, 0, "Set", 1},
        {"execution", [](TarvelNode* root) { return new TarvelExecution(root); }, 0, "Execution", 1},
        {"engine", [](TarvelNode* root) { return new TarvelEngine(root); }, 0, "Engine", 1},
        {"option set", [](TarvelNode* root) { return new TarvelOptionSet(root); }, 0, "OptionSet", 1},
        {"notification", [](TarvelNode* root) { return new TarvelNotification(root); }, 0, "Notification", 1},
        {"data source without bit 16", [](TarvelNode* root) { return new TarvelDataSource(root); }, 0xFFEF,
         "DataSource", 0},
        {"data source", [](TarvelNode* root) { return new TarvelDataSource(root); }, 16, "DataSource", 1},
        {"object class without bit 4", [](TarvelNode* root) { return new TarvelClassObject(root); }, 0xFFFB,
         "ClassObject", 0},
        {"object class", [](TarvelNode* root) { return new TarvelClassObject(root); }, 4, "ClassObject", 1},
        {"class attribute without bit 4", [](TarvelNode* root) { return new TarvelClassAttribute(root); },
         0xFFFB, "ClassAttr", 0},
        {"class attribute", [](TarvelNode* root) { return new TarvelClassAttribute(root); }, 4, "ClassAttr", 1},
        {"base object", [](TarvelNode* root) { return new TarvelBaseObject(root); }, 0, "BaseObject", 1},
        {"object", [](TarvelNode* root) { return new TarvelObject(root); }, 0, "Object", 1},
        {"mapping", [](TarvelNode* root) { return new TarvelMapping(root); }, 0, "Mapping", 1},
        {"object without a notification below, bit 0x10000", notified(0x502), 0x10000, "Object", 0},
        {"object with a notification below, bit 0x10000", notified(0x542), 0x10000, "Object", 1},
        {"mapping without a notification below, bit 0x10000",
         [](TarvelNode* root) { return new TarvelMapping(root); }, 0x10000, "Mapping", 0},
        {"private object without bit 64", [](TarvelNode* root) {
             // Being private adds a condition to an object that is otherwise valid under mask 0,
             // as the plain object row shows.
             TarvelObject* object = new TarvelObject(root);
             object->SetPrivate(1);
             return object;
         },
         0, "Object", 0},
        {"basic metric", [](TarvelNode* root) { return new TarvelBasicMetric(root); }, 0, "Basic", 1},
        {"metric", [](TarvelNode* root) { return new TarvelMetric(root); }, 0, "Metric", 1},
        {"option", [](TarvelNode* root) { return new TarvelOption(root); }, 0, "Option", 1},
        {"attribute without bit 2", attribute, 0xFFFD, "Attribute", 0},
        {"attribute", attribute, 2, "Attribute", 1},
        {"enumeration without bit 2", [](TarvelNode* root) { return new TarvelEnum(root); }, 0, "Enum", 0},
        {"enumeration", [](TarvelNode* root) { return new TarvelEnum(root); }, 2, "Enum", 1},
        {"metric not set, bit 0x20000", [](TarvelNode* root) { return new TarvelMetric(root); }, 0x20000,
         "Metric", 0},
        {"metric with two values", twoValues, 0x20000, "Metric", 2},
        {"hidden metric with two values, bit 0x40000", [twoValues](TarvelNode* root) {
             // Bit 0x40000 excludes hidden nodes. Without it this metric would give mode 2, so the
             // 0 also shows that hiding wins over having several values.
             TarvelBasicNode* metric = twoValues(root);
             metric->SetHideStatus(1);
             return metric;
         },
         0x40000, "Metric", 0},
        {"values kept while the set flag is off", [twoValues](TarvelNode* root) {
             // Both values are still stored, but with the flag off the mode falls from 2 to 1: the
             // metric is written as an element without values.
             TarvelBasicNode* metric = twoValues(root);
             U off("F");
             metric->GetFromStream("isSet", off);
             return metric;
         },
         0, "Metric", 1},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.Label);
        Tree tree;
        TarvelBasicNode* node = row.Build(tree.Root);
        U element;
        // This call fills the element name as a side effect, so it has to come before the
        // comparison of the name.
        EXPECT_EQ(node->IsValidForPutToStream(row.Filter, element), row.Mode);
        EXPECT_EQ(element.UTF8(), row.Element);
    }
}

// The children form of a metric with several positions, per value kind.
TEST(VocabularyWrite, MultiValuedMetrics)
{
    // One row for each kind of value, with the expected values given apart from the text around
    // them. The loop builds the surrounding element from Kind, so a row holds only what differs.
    struct Case
    {
        const char* Label;
        // Receives a metric that already exists as id 2. The root is passed as well because node
        // values need other nodes of the same tree.
        std::function<void(TarvelMetric& metric, TarvelNode* root)> Fill;
        const char* Kind;
        std::string XmlValues;
        // Holds whole JSON members, names included, since an nls_string metric adds a second
        // array, local, beside value.
        std::string JsonValues;
    };
    // In JSON the values keep their own type here: booleans and numbers stand bare, and the other
    // kinds are strings. In XML each value is a separate value element on its own line.
    const std::vector<Case> cases = {
        {"boolean", [](TarvelMetric& m, TarvelNode*) {
             m.SetValue(1, static_cast<unsigned char>(1));
             m.SetValue(2, static_cast<unsigned char>(0));
         },
         "boolean", "<value value=\"T\"/>\n<value value=\"F\"/>\n", "\"value\":[true,false]"},
        {"integer", [](TarvelMetric& m, TarvelNode*) {
             m.SetValue(1, 12);
             m.SetValue(2, -5);
         },
         "integer", "<value value=\"12\"/>\n<value value=\"-5\"/>\n", "\"value\":[12,-5]"},
        {"float", [](TarvelMetric& m, TarvelNode*) {
             // The second value checks the exponent form: 1e20 is written as 1e+20, which is a
             // valid JSON number too.
             m.SetValue(1, 2.5);
             m.SetValue(2, 1e20);
         },
         "float", "<value value=\"2.5\"/>\n<value value=\"1e+20\"/>\n", "\"value\":[2.5,1e+20]"},
        {"string", [](TarvelMetric& m, TarvelNode*) {
             // The quote is escaped in both formats. The bar comes through unchanged, so a value
             // containing one is not split into two.
             m.SetValue(1, U("a\"b"));
             m.SetValue(2, U("x|y"));
         },
         "string", "<value value=\"a&quot;b\"/>\n<value value=\"x|y\"/>\n", "\"value\":[\"a\\\"b\",\"x|y\"]"},
        {"binary", [](TarvelMetric& m, TarvelNode*) {
             // Each byte becomes two uppercase hex digits, so the leading zero byte is kept as 00.
             // The second value starts one byte later with length 1 and gives AB.
             const unsigned char bytes[] = {0x00, 0xAB};
             m.SetValue(1, QelBinary(2, bytes));
             m.SetValue(2, QelBinary(1, bytes + 1));
         },
         "binary", "<value value=\"00AB\"/>\n<value value=\"AB\"/>\n", "\"value\":[\"00AB\",\"AB\"]"},
        {"date", [](TarvelMetric& m, TarvelNode*) {
             // The seconds are shown as UTC: 1357376823 is 32823 seconds into 5 January 2013,
             // which is 09:07:03. Time 0 is written as a date and is not treated as an empty
             // position.
             m.SetValue(1, QelTime(1357376823));
             m.SetValue(2, QelTime(0));
         },
         "date", "<value value=\"2013.01.05 09:07:03\"/>\n<value value=\"1970.01.01 00:00:00\"/>\n",
         "\"value\":[\"2013.01.05 09:07:03\",\"1970.01.01 00:00:00\"]"},
        {"file", [](TarvelMetric& m, TarvelNode*) {
             // The JSON writer escapes the slash as well, so /tmp/a.xml appears with a backslash
             // before each slash. XML leaves it alone.
             m.SetFileName(1, "/tmp/a.xml");
             m.SetFileName(2, "b");
         },
         "file", "<value value=\"/tmp/a.xml\"/>\n<value value=\"b\"/>\n", "\"value\":[\"\\/tmp\\/a.xml\",\"b\"]"},
        {"folder", [](TarvelMetric& m, TarvelNode*) {
             m.SetDirectoryPath(1, "/tmp");
             m.SetDirectoryPath(2, "c");
         },
         "folder", "<value value=\"/tmp\"/>\n<value value=\"c\"/>\n", "\"value\":[\"\\/tmp\",\"c\"]"},
        {"node: ids as text", [](TarvelMetric& m, TarvelNode* root) {
             // The root has id 1. The set is created here, after the metric took id 2, and so gets
             // 3. Ids are written as strings in JSON, not as numbers.
             m.SetValue(1, root);
             m.SetValue(2, static_cast<TarvelNode*>(new TarvelSet(root)));
         },
         "Node", "<value value=\"1\"/>\n<value value=\"3\"/>\n", "\"value\":[\"1\",\"3\"]"},
        {"nls_string: a local text where there is one", [](TarvelMetric& m, TarvelNode*) {
             // The two JSON arrays run in parallel, one entry per position, so the missing text is
             // filled with an empty string. In XML the local attribute is simply left out.
             m.SetNlsValue(1, QelString("Units.Length"));
             m.SetNlsValue(2, QelString(""));
         },
         "nls_string", "<value value=\"Units.Length\" local=\"Length in metres\"/>\n<value value=\"\"/>\n",
         "\"value\":[\"Units.Length\",\"\"],\"local\":[\"Length in metres\",\"\"]"},
        {"integer: empty positions keep their places", [](TarvelMetric& m, TarvelNode*) {
             // Filling positions 2 and 4 gives four entries, with 1 and 3 empty. They are written
             // as empty value elements and as null, so a reader can restore the positions by
             // counting.
             m.SetValue(2, 7);
             m.SetValue(4, 8);
         },
         "integer", "<value/>\n<value value=\"7\"/>\n<value/>\n<value value=\"8\"/>\n", "\"value\":[null,7,null,8]"},
        {"nls_string: empty first position", [](TarvelMetric& m, TarvelNode*) {
             // An empty position is null in both arrays, which keeps it apart from a position set
             // to an empty key, written as an empty string in the row above.
             m.SetNlsValue(2, QelString("Units.Weight"));
         },
         "nls_string", "<value/>\n<value value=\"Units.Weight\" local=\"Weight in kilograms\"/>\n",
         "\"value\":[null,\"Units.Weight\"],\"local\":[null,\"Weight in kilograms\"]"},
    };
    std::vector<std::string> json;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.Label);
        Tree tree;
        // Created before Fill runs, so the metric is always id 2, the id built into the expected
        // texts below.
        TarvelMetric* metric = new TarvelMetric(tree.Root);
        row.Fill(*metric, tree.Root);
        // The children form applies only in mode 2, so a row that gives another mode ends the test
        // here, before misleading text differences and before the common JSON parse.
        ASSERT_EQ(metric->IsValidForPutToStream(0), 2);
        const Written written = WriteTree(*metric, 0);
        const std::string head = std::string("Id=\"2\" type=\"") + row.Kind + "\" isSet=\"T\"";
        EXPECT_EQ(written.XmlResult, 0);
        EXPECT_EQ(written.Xml, "<Metric " + head + ">\n" + row.XmlValues + "</Metric>\n");
        EXPECT_EQ(written.JsonResult, 0);
        // The children array is present even though the metric has no children, and it follows the
        // value members. The XML has no counterpart for an empty list.
        EXPECT_EQ(written.Json, std::string("{\"class\":\"Metric\",\"Id\":2,\"type\":\"") + row.Kind +
                                    "\",\"isSet\":true," + row.JsonValues + ",\"children\":[]}");
        const TarvelTest::XmlReading reading = TarvelTest::ReadXml(written.Xml);
        EXPECT_TRUE(reading.WellFormed) << reading.Error;
        json.push_back(written.Json);
    }
    CheckJson(json);
}

// The values come before the children: the enumeration constraint of a
// metric follows its "value" elements, and in JSON the members stay outside
// the "children" array.
TEST(VocabularyWrite, ValuesBeforeChildren)
{
    Tree tree;
    TarvelMetric* metric = new TarvelMetric(tree.Root);
    metric->SetValue(1, U("red"));
    metric->SetValue(2, U("blue"));
    // AddEnumConstraint hands back the new node through this pointer. It starts as null so that
    // the check below can tell whether a node was created before it is used.
    TarvelEnum* constraint = nullptr;
    metric->AddEnumConstraint(constraint);
    ASSERT_NE(constraint, nullptr);
    // A single value, so the enumeration writes it as an attribute while its parent uses the
    // children form.
    constraint->SetValue(U("red"));
    // Mask 2 is needed for the child: an enumeration is not valid without that bit, and under mask
    // 0 it would be missing from the output.
    const Written written = WriteTree(*metric, 2);
    EXPECT_EQ(written.Xml, "<Metric Id=\"2\" type=\"string\" isSet=\"T\">\n"
                           "<value value=\"red\"/>\n<value value=\"blue\"/>\n"
                           "<Enum Id=\"3\" type=\"string\" isSet=\"T\" value=\"red\"/>\n"
                           "</Metric>\n");
    EXPECT_EQ(written.Json, "{\"class\":\"Metric\",\"Id\":2,\"type\":\"string\",\"isSet\":true,"
                            "\"value\":[\"red\",\"blue\"],\"children\":[{\"class\":\"Enum\",\"Id\":3,"
                            "\"type\":\"string\",\"isSet\":true,\"value\":\"red\"}]}");
}

// Calls the value writer directly, outside the walk, for the cases with fewer than two values. The
// result separates a metric without storage, 1, from one that has storage, 0, even when nothing is
// written.
TEST(VocabularyWrite, PutNodeToStreamOnOneOrNoValue)
{
    // One metric and one XML stream serve several steps, so each step builds on the state left by
    // the one before and their order matters.
    Tree tree;
    TarvelMetric* metric = new TarvelMetric(tree.Root);
    TarvelXMLStream xml(U(), 2, 64);
    TarvelJsonStream json(U(), 2, 64);
    // No value storage yet.
    EXPECT_EQ(metric->PutNodeToStream(xml, 0), 1);
    // One value: the "value" attribute in its typed form.
    metric->SetValue(12);
    EXPECT_EQ(metric->PutNodeToStream(xml, 0), 0);
    // The text starts with a space because it continues a start tag. No element was opened on this
    // stream, so nothing else is in the buffer.
    EXPECT_EQ(TarvelVocabularyTest::Held(xml), " value=\"12\"");
    EXPECT_EQ(json.OpenNode("Metric") + metric->PutNodeToStream(json, 0), 0);
    // The value is the bare number 12, whereas the attribute write gives the text "12". The brace
    // stays open because the node is not closed.
    EXPECT_EQ(TarvelVocabularyTest::Held(json), "{\"class\":\"Metric\",\"value\":12");
    // Storage without values.
    metric->RemoveAllValues();
    // Clears the value text of the earlier step, which would otherwise still be in the buffer and
    // hide that nothing new was written.
    xml.Reset();
    EXPECT_EQ(metric->PutNodeToStream(xml, 0), 0);
    EXPECT_EQ(TarvelVocabularyTest::Held(xml), "");

    // Object metrics keep their values as object children: no value form.
    TarvelMetric* objects = new TarvelMetric(tree.Root);
    U kind("Object"), empty;
    // The type is read before the values, so that the two reads below are taken as values of an
    // object metric. Each read of an empty value adds one position.
    objects->GetFromStream("type", kind);
    objects->GetFromStream("value", empty);
    objects->GetFromStream("value", empty);
    // Makes sure that the metric really holds two values, so the empty output below comes from its
    // type and not from a lack of values.
    ASSERT_EQ(objects->GetNumberOfValues(), 2);
    xml.Reset();
    EXPECT_EQ(objects->PutNodeToStream(xml, 0), 0);
    EXPECT_EQ(TarvelVocabularyTest::Held(xml), "");
}
