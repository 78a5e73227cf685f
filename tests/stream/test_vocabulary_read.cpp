// The report vocabulary as read back: GetFromStream of every class for every
// attribute name it knows, references (placeholders included), unknown
// names, texts that do not read, and write -> read -> write of every class.

#include <TarvelModel/TarvelModel.h>

#include "test_vocabulary_support.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using TarvelVocabularyTest::WriteElement;
using TarvelVocabularyTest::Written;

namespace
{

using U = QelUnicodeString;

// A root node (Id 1) in a tree whose transaction has its id table, so that
// references resolve as they do while a report is loaded.
class Tree
{
public:
    // Root is initialised before the body runs, since Transaction() goes through it. At this
    // moment the id table can know just the root, so nodes added later need Register() before a
    // text id can find them.
    Tree() : Root(new TarvelNode(2, nullptr)) { Transaction()->InitIdHashList(); }
    // The placeholders made while reading hang beside the root, under the
    // transaction: the whole tree goes with it.
    ~Tree() { Transaction()->Delete(); }
    // The destructor deletes the whole transaction, so a copied Tree would delete it a second
    // time.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    // Goes through Root on every call, so Root has to stay alive as long as the Tree does. The
    // destructor depends on this too.
    TarvelTransaction* Transaction() const { return Root->GetCurrentTransaction(); }
    // Registers the nodes made since the last call under their ids.
    void Register() const { Transaction()->InitIdHashList(); }
    // Goes away with the transaction in the destructor. Tests may delete nodes below it but must
    // leave the root itself alone.
    TarvelNode* Root;
};

// Feeds one attribute to a node as text and hands back the node's answer. The rows below expect 0
// for values that are taken, for links that are dropped and for unknown names, and 1 when a value
// is refused.
int Read(TarvelBasicNode& node, const char* name, const char* value)
{
    // The value is held in a named variable for the length of the call, as in the direct
    // GetFromStream calls further down.
    U text(value);
    return node.GetFromStream(U(name), text);
}

// The id comes back through an output parameter. It starts at 0, so a node that fills in nothing
// yields 0, which is not an id any of these trees expects.
int Id(const TarvelNode* node)
{
    int id = 0;
    node->GetInstanceId(id);
    return id;
}

// Gives the id in the decimal form that reference attributes such as "class" take, for targets
// whose id the test does not spell out.
std::string IdText(const TarvelNode* node)
{
    return std::to_string(Id(node));
}

// The attributes of the first start tag of an XML text, in document order.
std::vector<std::pair<std::string, std::string>> Attributes(const std::string& xml)
{
    std::vector<std::pair<std::string, std::string>> attributes;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &attributes);
    // Expat takes a plain function pointer, so the lambda cannot capture anything. The result
    // vector reaches it as the user data set just above.
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char** pairs) {
        auto* out = static_cast<std::vector<std::pair<std::string, std::string>>*>(data);
        // Once attributes have been collected, the start tags of child elements must not add
        // theirs to the list.
        if (!out->empty())
            return;
        // Expat passes names and values alternately and ends the array with a null pointer. For
        // Id="3" type="date" it holds Id, 3, type, date, null, so steps of two give two pairs. The
        // strings are copied because the pointers hold for the length of the callback.
        for (int i = 0; pairs[i] != nullptr; i += 2)
            out->emplace_back(pairs[i], pairs[i + 1]);
    });
    // The last argument, 1, tells expat that this buffer is the whole document and no further
    // piece follows.
    XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1);
    XML_ParserFree(parser);
    return attributes;
}

// One row of a reading table: Build makes the node, Name and Value are read into it, Result is the
// expected answer and Check looks at the state afterwards.
struct ReadCase
{
    // The three text members point at string literals in the tables, so the row neither copies nor
    // frees them.
    const char* Label;
    // Receives a tree that holds just the root and returns the node to read into. Whatever it
    // makes must hang in that tree, which frees it. Ids follow creation order from 2, so adding or
    // reordering nodes here changes the ids that Value refers to.
    std::function<TarvelBasicNode*(Tree& tree)> Build;
    const char* Name;
    const char* Value;
    int Result;
    // Gets the same pointer that Build returned, after the read. The tree gives access to the
    // other nodes of the row, such as the target of a link.
    std::function<void(TarvelBasicNode* node, Tree& tree)> Check;
};

// Each row gets a tree of its own, so ids start over at 2 and link counters are not disturbed by
// earlier rows.
void CheckReads(const std::vector<ReadCase>& cases)
{
    for (const ReadCase& row : cases)
    {
        // The rows share the same assertion lines, so the trace is what tells which row failed.
        SCOPED_TRACE(std::string(row.Label) + ": " + row.Name + "=" + row.Value);
        Tree tree;
        TarvelBasicNode* node = row.Build(tree);
        // Has to come after Build and before Read. The table made by the Tree constructor does not
        // know the nodes of this row, and an id such as "3" would then be treated as a reference
        // to something not read yet.
        tree.Register();
        // A wrong answer is reported without stopping, so Check still shows what the read did to
        // the node.
        EXPECT_EQ(Read(*node, row.Name, row.Value), row.Result);
        row.Check(node, tree);
    }
}

// Returns a Build function for rows that need no more than one node of class T under the root.
// That node gets Id 2.
template <class T>
std::function<TarvelBasicNode*(Tree&)> Make()
{
    return [](Tree& tree) { return new T(tree.Root); };
}

// An unchecked cast: T must be the class that the row built or one of its bases. Several rows use
// a base on purpose, for example TarvelBasicMetric for a TarvelMetric.
template <class T>
T* As(TarvelBasicNode* node)
{
    return static_cast<T*>(node);
}

} // namespace

TEST(VocabularyRead, Containers)
{
    // Builds a row for one status name and its code. The code is captured by value because the row
    // outlives this call. Names match by exact case: "Error" gives 4, but "error" falls to 0, and
    // the answer of the read is 0 in both cases.
    const auto status = [](const char* name, int code) {
        return ReadCase{"execution", Make<TarvelExecution>(), "status", name, 0,
                        [code](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelExecution>(node)->GetStatus(), code); }};
    };
    // Builds a row for one severity name. The output variable starts at -1 because 0 is a real
    // expectation here, for "Severe", and a call that wrote nothing would otherwise pass.
    const auto severity = [](const char* name, int code) {
        return ReadCase{"notification", Make<TarvelNotification>(), "Sev", name, 0, [code](TarvelBasicNode* node, Tree&) {
                            int read = -1;
                            U codeName, message;
                            As<TarvelNotification>(node)->GetNotification(read, codeName, message);
                            EXPECT_EQ(read, code);
                        }};
    };
    CheckReads({
        {"execution", Make<TarvelExecution>(), "version", "2.1", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelExecution>(node)->GetVersion().UTF8(), "2.1"); }},
        status("Succeeded", 1), status("Warning", 2), status("Error", 4), status("Abort", 8), status("Unknown", 0),
        status("error", 0),
        {"execution with a status: a name outside the table gives 0",
         [](Tree& tree) {
             // The execution starts with status 4. On a fresh one a result of 0 could just be the
             // initial value; from 4 it proves that an unmatched name overwrites the old status.
             TarvelExecution* execution = new TarvelExecution(tree.Root);
             execution->SetStatus(4);
             return execution;
         },
         "status", "", 0, [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelExecution>(node)->GetStatus(), 0); }},
        {"engine", Make<TarvelEngine>(), "status", "Abort", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelEngine>(node)->GetStatus(), 8); }},
        {"engine", Make<TarvelEngine>(), "status", "Unknown", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelEngine>(node)->GetStatus(), 0); }},
        {"data source", Make<TarvelDataSource>(), "type", "Rendal", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelDataSource>(node)->GetRepositoryType().UTF8(), "Rendal"); }},
        {"option set", Make<TarvelOptionSet>(), "filtering", "expert", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelOptionSet>(node)->GetFilteringTag().UTF8(), "expert"); }},
        {"option set", Make<TarvelOptionSet>(), "nls", "Label", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelOptionSet>(node)->GetNlsLabel().UTF8(), "Label"); }},
        {"option set: the key as written", Make<TarvelOptionSet>(), "Name", " Units.Length ", 0,
         [](TarvelBasicNode* node, Tree&) {
             // Blanks at both ends belong to the key and must survive. The label stays empty, so
             // reading a key does not fill it in.
             EXPECT_EQ(As<TarvelOptionSet>(node)->GetKey().UTF8(), " Units.Length ");
             EXPECT_EQ(As<TarvelOptionSet>(node)->GetNlsLabel().UTF8(), "");
         }},
        {"notification", Make<TarvelNotification>(), "msg", "Weight rounded", 0, [](TarvelBasicNode* node, Tree&) {
             int read = -1;
             U name, message;
             As<TarvelNotification>(node)->GetNotification(read, name, message);
             EXPECT_EQ(message.UTF8(), "Weight rounded");
         }},
        severity("Trace", 1), severity("Debug", 2), severity("Info", 4), severity("Warning", 8), severity("Error", 16),
        severity("Fatal", 32), severity("Severe", 0),
    });
}

TEST(VocabularyRead, Objects)
{
    // An object, then (ids 3, 4) a class and a set to link to.
    const auto objectAndTargets = [](Tree& tree) -> TarvelBasicNode* {
        // Creation order fixes the ids used in the rows: object 2, class 3, set 4. Link rows name
        // 3 for a fitting target and 4 for one of the wrong class.
        TarvelObject* object = new TarvelObject(tree.Root);
        new TarvelClassObject(tree.Root);
        new TarvelSet(tree.Root);
        return object;
    };
    const auto linked = [](Tree& tree) -> TarvelBasicNode* {
        // Object 2, class 3, other 4. The from and to links both point at node 4, so its counter
        // starts at 2 and the class's at 1. The rows below follow how these numbers change.
        TarvelObject* object = new TarvelObject(tree.Root);
        TarvelClassObject* objectClass = new TarvelClassObject(tree.Root);
        TarvelObject* other = new TarvelObject(tree.Root);
        object->SetObjectClass(objectClass, 0);
        object->SetFromObject(other);
        object->SetToObject(other);
        return object;
    };
    const auto classOf = [](TarvelBasicNode* node) { return As<TarvelBaseObject>(node)->GetObjectClass(); };
    CheckReads({
        {"object", Make<TarvelObject>(), "type", "Entity", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelObject>(node)->GetObjectType(), TarvelNode::Entity); }},
        {"object", Make<TarvelObject>(), "type", "entity", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelObject>(node)->GetObjectType(), TarvelNode::Unknown); }},
        {"object", Make<TarvelObject>(), "prop", "Publish Create ", 0, [](TarvelBasicNode* node, Tree&) {
             // The two words together give the bits of 0x24, and the trailing blank does no harm.
             // The second mask is the rest of the thirteen bits, 0x1FDB, and fails a reader that
             // simply sets everything.
             EXPECT_EQ(As<TarvelObject>(node)->IsAllPropertiesSet(0x24), 1);
             EXPECT_EQ(As<TarvelObject>(node)->IsAllPropertiesSet(0x1FFF & ~0x24), 0);
         }},
        {"object: properties are only added",
         [](Tree& tree) {
             // One property is set beforehand, so the row can tell adding from replacing.
             TarvelObject* object = new TarvelObject(tree.Root);
             object->SetProperty(TarvelBaseObject::ImportProperty, 1);
             return object;
         },
         "prop", "Waived", 0, [](TarvelBasicNode* node, Tree&) {
             // 0x1010 joins the bit set beforehand and the one just read, so both must be present.
             // 0x0FEF is what is left of 0x1FFF without them.
             EXPECT_EQ(As<TarvelObject>(node)->IsAllPropertiesSet(0x1010), 1);
             EXPECT_EQ(As<TarvelObject>(node)->IsAllPropertiesSet(0x0FEF), 0);
         }},
        {"object", objectAndTargets, "class", "3", 0,
         [classOf](TarvelBasicNode* node, Tree&) {
             // The next lines use the pointer, so a missing link has to stop the check here.
             ASSERT_NE(classOf(node), nullptr);
             EXPECT_EQ(Id(classOf(node)), 3);
             // Counter 2 follows the links that point at a node. One class link has been made, so
             // it is 1.
             EXPECT_EQ(classOf(node)->GetObjectCounter(2), 1);
         }},
        {"object: a class link to a node of another class is dropped", objectAndTargets, "class", "4", 0,
         [](TarvelBasicNode* node, Tree& tree) {
             // A wrong target is not an error for the reader, which still answers 0. The link must
             // leave no trace: not in the getter, not in the target's counter and not in the
             // written element.
             EXPECT_EQ(As<TarvelObject>(node)->GetObjectClass(), nullptr);
             TarvelNode* set = tree.Root->ScanChildren(TarvelBasicNode::SetCode, nullptr);
             EXPECT_EQ(set->GetObjectCounter(2), 0);
             EXPECT_EQ(WriteElement(*node, 4).Xml.find(" class="), std::string::npos);
         }},
        {"object: a class text that is no id clears the link", linked, "class", "x", 0,
         [classOf](TarvelBasicNode* node, Tree& tree) {
             // Clearing must also give back the count on the old target. The class had 1 from the
             // setup and has to end at 0.
             EXPECT_EQ(classOf(node), nullptr);
             TarvelNode* objectClass = tree.Root->ScanChildren(TarvelBasicNode::ClassObjectCode, nullptr);
             EXPECT_EQ(objectClass->GetObjectCounter(2), 0);
         }},
        {"object: the OID enters the index",
         [](Tree& tree) { return new TarvelObject(new TarvelExecution(tree.Root)); }, "Oid", "00AB", 0,
         [](TarvelBasicNode* node, Tree&) {
             EXPECT_EQ(std::string(As<TarvelObject>(node)->GetOid().CastToCharPtr()), "00AB");
             // The search is asked of the father, the execution made for this row, so reading the
             // OID has to enter the object there as well as store the text.
             EXPECT_EQ(As<TarvelObject>(node)->GetFather()->SearchByOid(QelString("00AB")), node);
         }},
        {"object", Make<TarvelObject>(), "oper", "Update", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelObject>(node)->GetOperation().UTF8(), "Update"); }},
        {"object: a from link to a node that is no object is dropped", objectAndTargets, "from", "4", 0,
         [](TarvelBasicNode* node, Tree& tree) {
             // Here 4 is the set. It is a valid id in the table, so what rejects it is its class
             // and not a failed lookup.
             EXPECT_EQ(As<TarvelObject>(node)->GetFromObject(), nullptr);
             EXPECT_EQ(tree.Root->ScanChildren(TarvelBasicNode::SetCode, nullptr)->GetObjectCounter(2), 0);
             EXPECT_EQ(WriteElement(*node, 0).Xml.find(" from="), std::string::npos);
         }},
        {"object", linked, "from", "x", 0, [](TarvelBasicNode* node, Tree&) {
             // The from and to links share one target but are released one by one: its counter
             // drops from 2 to 1 and the to link stays.
             EXPECT_EQ(As<TarvelObject>(node)->GetFromObject(), nullptr);
             ASSERT_NE(As<TarvelObject>(node)->GetToObject(), nullptr);
             EXPECT_EQ(As<TarvelObject>(node)->GetToObject()->GetObjectCounter(2), 1);
         }},
        {"object", linked, "to", "4", 0, [](TarvelBasicNode* node, Tree&) {
             // Reading the id that is already linked must come out even: the old link is released
             // and the new one counted, so 2 stays 2. If the old one were not released it would be
             // 3.
             TarvelObject* object = As<TarvelObject>(node);
             ASSERT_NE(object->GetToObject(), nullptr);
             EXPECT_EQ(object->GetToObject(), object->GetFromObject());
             EXPECT_EQ(object->GetToObject()->GetObjectCounter(2), 2);
         }},
        {"object", linked, "to", "", 0, [](TarvelBasicNode* node, Tree&) {
             // The empty text clears a link just as "x" does, and touches the to link alone.
             EXPECT_EQ(As<TarvelObject>(node)->GetToObject(), nullptr);
             EXPECT_EQ(As<TarvelObject>(node)->GetFromObject()->GetObjectCounter(2), 1);
         }},
        {"mapping linked to its data source",
         [](Tree& tree) {
             // The mapping is node 2 and the source node 3. The OID is set before the link, so the
             // link itself has to enter the mapping in the source's index under "7F".
             TarvelMapping* mapping = new TarvelMapping(tree.Root);
             mapping->SetOid("7F", 1);
             new TarvelDataSource(tree.Root);
             return mapping;
         },
         "class", "3", 0, [](TarvelBasicNode* node, Tree& tree) {
             TarvelNode* source = tree.Root->ScanChildren(TarvelBasicNode::DataSourceCode, nullptr);
             QelListPtrTarvelNode found;
             static_cast<TarvelDataSource*>(source)->SearchMappingByOid("7F", found);
             // The list counts from 1, so found[1] is its first entry. The size is checked before
             // it is used.
             ASSERT_EQ(found.Size(), 1);
             EXPECT_EQ(found[1], node);
         }},
        {"mapping", Make<TarvelMapping>(), "oper", "Import", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelMapping>(node)->GetOperation().UTF8(), "Import"); }},
        {"base object", Make<TarvelBaseObject>(), "type", "Port", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelBaseObject>(node)->GetObjectType(), TarvelNode::Port); }},
        {"object class", Make<TarvelClassObject>(), "type", "Instance", 0, [](TarvelBasicNode* node, Tree&) {
             EXPECT_EQ(As<TarvelClassObject>(node)->GetObjectType(), TarvelNode::Instance);
         }},
    });
}

TEST(VocabularyRead, Metrics)
{
    // Giving an int value fixes the kind as integer (code 2) and sets the value flag, so these
    // rows start from a metric that already holds one position.
    const auto integers = [](Tree& tree) -> TarvelBasicNode* {
        TarvelMetric* metric = new TarvelMetric(tree.Root);
        metric->SetValue(12);
        return metric;
    };
    // The metric is node 2 and the set node 3. The kind is read while the metric is still empty,
    // because a metric that holds values refuses another kind.
    const auto nodeMetric = [](Tree& tree) -> TarvelBasicNode* {
        TarvelMetric* metric = new TarvelMetric(tree.Root);
        U kind("Node");
        metric->GetFromStream("type", kind);
        new TarvelSet(tree.Root);
        return metric;
    };
    // The attribute is node 2 and starts linked to class attribute 3. Class attribute 4 is free,
    // so a row can move the link to it.
    const auto linkedAttribute = [](Tree& tree) -> TarvelBasicNode* {
        TarvelAttribute* attribute = new TarvelAttribute(tree.Root);
        attribute->SetAttributeClass(new TarvelClassAttribute(tree.Root), 0);
        new TarvelClassAttribute(tree.Root);
        return attribute;
    };
    // Kinds are checked by code: boolean 1, float 4, date 32, and 8 for string, which also takes
    // names outside the list such as "Integer". For the flag "T" counts as set, while "true" turns
    // it off even on a metric that has a value.
    CheckReads({
        {"basic metric", Make<TarvelBasicMetric>(), "isSet", "T", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_NE(As<TarvelBasicMetric>(node)->IsValueSet(), 0); }},
        {"basic metric", integers, "isSet", "true", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelBasicMetric>(node)->IsValueSet(), 0); }},
        {"basic metric", Make<TarvelBasicMetric>(), "type", "float", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelBasicMetric>(node)->GetValueType(), 4); }},
        {"basic metric: a kind outside the list gives string", Make<TarvelBasicMetric>(), "type", "Integer", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelBasicMetric>(node)->GetValueType(), 8); }},
        {"basic metric: values keep their kind", integers, "type", "float", 1,
         [](TarvelBasicNode* node, Tree&) {
             // A change of kind is refused with 1 once there are values, and both the kind 2 and
             // the value 12 stay as they were.
             EXPECT_EQ(As<TarvelBasicMetric>(node)->GetValueType(), 2);
             EXPECT_EQ(As<TarvelBasicMetric>(node)->GetValue().UTF8(), "12");
         }},
        {"basic metric: a value not set holds no positions", integers, "isSet", "F", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelBasicMetric>(node)->GetNumberOfValues(), 0); }},
        {"metric: a value is appended", integers, "value", "15", 0, [](TarvelBasicNode* node, Tree&) {
             // Reading adds a position behind the existing ones and replaces nothing. Positions
             // count from 1, and GetValue answers 0 when the position holds a value.
             TarvelBasicMetric* metric = As<TarvelBasicMetric>(node);
             ASSERT_EQ(metric->GetNumberOfValues(), 2);
             int first = 0, second = 0;
             EXPECT_EQ(metric->GetValue(1, first), 0);
             EXPECT_EQ(metric->GetValue(2, second), 0);
             EXPECT_EQ(first, 12);
             EXPECT_EQ(second, 15);
         }},
        {"metric: a text that does not read leaves an empty position", integers, "value", "twelve", 1,
         [](TarvelBasicNode* node, Tree&) {
             // The text is refused with 1 but still takes a position, so later values do not move
             // up. Asking for it answers 1 and leaves the output alone, which is why number is
             // still -1.
             TarvelBasicMetric* metric = As<TarvelBasicMetric>(node);
             EXPECT_EQ(metric->GetNumberOfValues(), 2);
             EXPECT_NE(metric->IsValueSet(), 0);
             int number = -1;
             EXPECT_EQ(metric->GetValue(2, number), 1);
             EXPECT_EQ(number, -1);
         }},
        {"metric: the empty text is an empty position", integers, "value", "", 0, [](TarvelBasicNode* node, Tree&) {
             // The position ends up as empty as after "twelve", but an empty text is legal for an
             // integer, so the read answers 0.
             TarvelBasicMetric* metric = As<TarvelBasicMetric>(node);
             EXPECT_EQ(metric->GetNumberOfValues(), 2);
             int number = -1;
             EXPECT_EQ(metric->GetValue(2, number), 1);
         }},
        {"string metric: the empty text is an empty string", Make<TarvelMetric>(), "value", "", 0,
         [](TarvelBasicNode* node, Tree&) {
             // The variable starts as "x", so finding it empty proves that a value was handed out.
             // For strings the empty text is a value, and GetValue answers 0 instead of 1.
             QelUnicodeString text("x");
             EXPECT_EQ(As<TarvelBasicMetric>(node)->GetValue(1, text), 0);
             EXPECT_EQ(text.UTF8(), "");
         }},
        {"metric: the first value sets the flag", Make<TarvelMetric>(), "value", "some text", 0,
         [](TarvelBasicNode* node, Tree&) {
             // No "isSet" has been read here, so the flag can come from the value alone.
             TarvelBasicMetric* metric = As<TarvelBasicMetric>(node);
             EXPECT_NE(metric->IsValueSet(), 0);
             EXPECT_EQ(metric->GetValue().UTF8(), "some text");
         }},
        {"metric: local is not read", Make<TarvelMetric>(), "local", "x", 0, [](TarvelBasicNode* node, Tree&) {
             // The writer puts "local" beside translated values, so the reader will meet it. It
             // must answer 0 and add no position.
             EXPECT_EQ(As<TarvelBasicMetric>(node)->GetNumberOfValues(), 0);
         }},
        {"metric of nodes", nodeMetric, "value", "3", 0, [](TarvelBasicNode* node, Tree& tree) {
             // The id text has to become a link to the very node with that id. A metric value
             // counts as a link on its target like a class or from link does.
             TarvelNode* target = nullptr;
             EXPECT_EQ(As<TarvelBasicMetric>(node)->GetValue(target), 0);
             EXPECT_EQ(target, tree.Root->ScanChildren(TarvelBasicNode::SetCode, nullptr));
             ASSERT_NE(target, nullptr);
             EXPECT_EQ(target->GetObjectCounter(2), 1);
         }},
        {"metric of nodes: the empty text", nodeMetric, "value", "", 0, [](TarvelBasicNode* node, Tree&) {
             EXPECT_EQ(As<TarvelBasicMetric>(node)->GetNumberOfValues(), 1);
         }},
        {"metric of nodes: a text that is no id", nodeMetric, "value", "three", 1, [](TarvelBasicNode* node, Tree&) {
             // The refused text still uses up a position, as for integers, but there is no node
             // behind it.
             EXPECT_EQ(As<TarvelBasicMetric>(node)->GetNumberOfValues(), 1);
             TarvelNode* target = nullptr;
             As<TarvelBasicMetric>(node)->GetValue(target);
             EXPECT_EQ(target, nullptr);
         }},
        {"metric", Make<TarvelMetric>(), "nls", "Duration in seconds", 0, [](TarvelBasicNode* node, Tree&) {
             EXPECT_EQ(As<TarvelMetric>(node)->GetNlsLabel().UTF8(), "Duration in seconds");
         }},
        {"option", Make<TarvelOption>(), "default", "12", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelOption>(node)->GetDefaultValue().UTF8(), "12"); }},
        {"option", Make<TarvelOption>(), "filtering", "expert", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelOption>(node)->GetFilteringTag().UTF8(), "expert"); }},
        {"option", Make<TarvelOption>(), "nls", "Mode", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelOption>(node)->GetNlsLabel().UTF8(), "Mode"); }},
        {"option", Make<TarvelOption>(), "type", "boolean", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelOption>(node)->GetValueType(), 1); }},
        {"attribute", linkedAttribute, "class", "4", 0, [](TarvelBasicNode* node, Tree&) {
             // The link moves from node 3 to node 4, and the new target is counted once.
             TarvelClassAttribute* attributeClass = As<TarvelAttribute>(node)->GetAttributeClass();
             ASSERT_NE(attributeClass, nullptr);
             EXPECT_EQ(Id(attributeClass), 4);
             EXPECT_EQ(attributeClass->GetObjectCounter(2), 1);
         }},
        {"attribute: a class text that is no id clears the link", linkedAttribute, "class", "-", 0,
         [](TarvelBasicNode* node, Tree& tree) {
             EXPECT_EQ(As<TarvelAttribute>(node)->GetAttributeClass(), nullptr);
             EXPECT_EQ(tree.Root->ScanChildren(TarvelBasicNode::ClassAttributeCode, nullptr)->GetObjectCounter(2), 0);
         }},
        {"attribute: a class link to a node of another class is dropped", linkedAttribute, "class", "1", 0,
         [](TarvelBasicNode* node, Tree&) {
             // Id 1 is the root, a plain node. The alias must stay empty too, since there is no
             // class attribute to take it from.
             EXPECT_EQ(As<TarvelAttribute>(node)->GetAttributeClass(), nullptr);
             EXPECT_EQ(As<TarvelAttribute>(node)->GetAlias().UTF8(), "");
             EXPECT_EQ(WriteElement(*node, 6).Xml.find(" class="), std::string::npos);
         }},
        {"attribute", Make<TarvelAttribute>(), "value", "2.5", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelAttribute>(node)->GetValue().UTF8(), "2.5"); }},
        {"enumeration", Make<TarvelEnum>(), "value", "red", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelEnum>(node)->GetValue().UTF8(), "red"); }},
        {"class attribute", Make<TarvelClassAttribute>(), "type", "date", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelClassAttribute>(node)->GetValueType(), 32); }},
        {"class attribute", Make<TarvelClassAttribute>(), "alias", "W", 0,
         [](TarvelBasicNode* node, Tree&) { EXPECT_EQ(As<TarvelClassAttribute>(node)->GetAlias().UTF8(), "W"); }},
    });
}

// Links to ids not read yet go to placeholders, which the nodes read later
// replace.
TEST(VocabularyRead, ReferencesBeforeTheirTargets)
{
    // The object is node 2, the attribute 3 and the metric 4. Ids 20, 21 and 22 belong to no node
    // yet, so each first mention of one needs a placeholder.
    Tree tree;
    TarvelObject* object = new TarvelObject(tree.Root);
    TarvelAttribute* attribute = new TarvelAttribute(object);
    TarvelMetric* metric = new TarvelMetric(tree.Root);
    tree.Register();
    EXPECT_EQ(Read(*object, "class", "20"), 0);
    EXPECT_EQ(Read(*object, "from", "21"), 0);
    EXPECT_EQ(Read(*object, "to", "21"), 0);
    EXPECT_EQ(Read(*attribute, "class", "22"), 0);
    // The kind has to be read before the values, as otherwise "21" and "20" would be stored as
    // text.
    EXPECT_EQ(Read(*metric, "type", "Node"), 0);
    EXPECT_EQ(Read(*metric, "value", "21"), 0);
    EXPECT_EQ(Read(*metric, "value", "20"), 0);
    // Placeholders stand in, but are not handed out as their classes.
    EXPECT_EQ(object->GetObjectClass(), nullptr);
    EXPECT_EQ(object->GetFromObject(), nullptr);
    EXPECT_EQ(attribute->GetAttributeClass(), nullptr);
    // The getters give null, but the ids are still written, so a report with unresolved links does
    // not lose them when it is written.
    EXPECT_EQ(WriteElement(*object, 4).Xml, "<Object Id=\"2\" class=\"20\" from=\"21\" to=\"21\"/>\n");
    EXPECT_EQ(WriteElement(*attribute, 6).Xml, "<Attribute Id=\"3\" type=\"string\" isSet=\"F\" class=\"22\"/>\n");

    // The targets are made with automatic ids first and take over 20, 21 and 22 when their "Id" is
    // read. That read is the moment at which the placeholders are replaced.
    TarvelClassObject* objectClass = new TarvelClassObject(tree.Root);
    TarvelObject* other = new TarvelObject(tree.Root);
    TarvelClassAttribute* attributeClass = new TarvelClassAttribute(objectClass);
    EXPECT_EQ(Read(*objectClass, "Id", "20"), 0);
    EXPECT_EQ(Read(*other, "Id", "21"), 0);
    EXPECT_EQ(Read(*attributeClass, "Id", "22"), 0);
    EXPECT_EQ(object->GetObjectClass(), objectClass);
    EXPECT_EQ(object->GetFromObject(), other);
    EXPECT_EQ(object->GetToObject(), other);
    EXPECT_EQ(attribute->GetAttributeClass(), attributeClass);
    TarvelNode* value = nullptr;
    // The metric's positions keep their order through the replacement: 21 was read first and 20
    // second.
    EXPECT_EQ(metric->GetValue(1, value), 0);
    EXPECT_EQ(value, other);
    EXPECT_EQ(metric->GetValue(2, value), 0);
    EXPECT_EQ(value, objectClass);
    // The links move over with their counts. Node 21 has three: from, to and the first metric
    // value. Node 20 has two: the object's class and the second metric value. Node 22 has the
    // attribute alone.
    EXPECT_EQ(other->GetObjectCounter(2), 3);
    EXPECT_EQ(objectClass->GetObjectCounter(2), 2);
    EXPECT_EQ(attributeClass->GetObjectCounter(2), 1);
    EXPECT_EQ(WriteElement(*object, 4).Xml, "<Object Id=\"2\" class=\"20\" from=\"21\" to=\"21\"/>\n");

    // Deleting the targets leaves no link behind.
    other->Delete();
    // The class attribute is a child of this class and goes with it, which is why the attribute
    // below loses its class link as well.
    objectClass->Delete();
    EXPECT_EQ(WriteElement(*object, 4).Xml, "<Object Id=\"2\"/>\n");
    EXPECT_EQ(WriteElement(*attribute, 6).Xml, "<Attribute Id=\"3\" type=\"string\" isSet=\"F\"/>\n");
    // Positions whose node has been deleted disappear from the metric; they do not stay behind as
    // empty ones.
    EXPECT_EQ(metric->GetNumberOfValues(), 0);
}

// Without a transaction id table no reference resolves.
TEST(VocabularyRead, ReferencesWithoutIdTable)
{
    // Tree is not used here because its constructor sets up the id table.
    TarvelNode* root = new TarvelNode(2, nullptr);
    TarvelObject* object = new TarvelObject(root);
    TarvelMetric* metric = new TarvelMetric(root);
    // Id 1 exists, it is the root, yet without the table it cannot be found. An object link then
    // answers 0 and is left out when writing, whereas a metric value answers 1.
    EXPECT_EQ(Read(*object, "from", "1"), 0);
    EXPECT_EQ(WriteElement(*object, 0).Xml, "<Object Id=\"2\"/>\n");
    EXPECT_EQ(Read(*metric, "type", "Node"), 0);
    EXPECT_EQ(Read(*metric, "value", "1"), 1);
    // There is no Tree to clean up, so the test deletes the transaction itself, and the nodes with
    // it.
    root->GetCurrentTransaction()->Delete();
}

// Names that no class knows, and the names of the other classes, change
// nothing and answer 0.
TEST(VocabularyRead, UnknownNamesAreIgnored)
{
    struct Case
    {
        std::function<TarvelBasicNode*(Tree&)> Make;
        // Names to skip for this class, because reading them may rightly change the node. A class
        // that learns a new attribute needs it added here, or the comparison below can fail.
        std::vector<std::string> Known;
    };
    const std::vector<std::string> metricNames = {"isSet", "type", "value"};
    // Both lists are taken by value, so the shared metricNames stays unchanged while each class
    // gets its extended copy.
    const auto with = [](std::vector<std::string> names, std::vector<std::string> more) {
        names.insert(names.end(), more.begin(), more.end());
        return names;
    };
    // Just the names tried in the loop below matter here. Name and Id are not among them, which is
    // why an option set can leave out Name although it reads it.
    const std::vector<Case> cases = {
        {Make<TarvelSet>(), {}},
        {Make<TarvelExecution>(), {"version", "status"}},
        {Make<TarvelEngine>(), {"status"}},
        {Make<TarvelDataSource>(), {"type"}},
        {Make<TarvelOptionSet>(), {"filtering", "nls"}},
        {Make<TarvelNotification>(), {"msg", "Sev"}},
        {Make<TarvelBaseObject>(), {"type", "prop", "class", "Oid", "oper"}},
        {Make<TarvelObject>(), {"type", "prop", "class", "Oid", "oper", "from", "to"}},
        {Make<TarvelMapping>(), {"type", "prop", "class", "Oid", "oper"}},
        {Make<TarvelClassObject>(), {"type"}},
        {Make<TarvelBasicMetric>(), metricNames},
        {Make<TarvelMetric>(), with(metricNames, {"nls"})},
        {Make<TarvelOption>(), with(metricNames, {"nls", "default", "filtering"})},
        {Make<TarvelAttribute>(), with(metricNames, {"class"})},
        {Make<TarvelEnum>(), metricNames},
        {Make<TarvelClassAttribute>(), {"type", "alias"}},
    };
    // Every name of the vocabulary that a class may or may not know, and
    // names that none knows ("local", "Delete" and "Modify" are never read).
    const std::vector<std::string> names = {"version", "status", "type", "filtering", "nls", "msg", "Sev",
                                            "prop", "class", "Oid", "oper", "from", "to", "isSet", "value",
                                            "default", "alias", "local", "Delete", "Modify", "encoding",
                                            "children", "bogus", "", "ID", "Type", "value "};
    for (const Case& row : cases)
    {
        Tree tree;
        TarvelBasicNode* node = row.Make(tree);
        tree.Register();
        U element;
        // Called for the element name it fills in, which labels the trace. Its answer is not
        // needed.
        node->IsValidForPutToStream(0, element);
        SCOPED_TRACE(element.UTF8());
        // A wide filter, so that attributes which a narrower one holds back are part of the
        // comparison too.
        const Written before = WriteElement(*node, 0xFFFF);
        for (const std::string& name : names)
        {
            bool known = false;
            for (const std::string& k : row.Known)
                known = known || k == name;
            if (known)
                continue;
            // Both values would count if a name were wrongly accepted: "1" is the root's id and
            // "T" a valid flag. A text that no attribute can read might hide such a mistake.
            EXPECT_EQ(Read(*node, name.c_str(), "1"), 0) << name;
            EXPECT_EQ(Read(*node, name.c_str(), "T"), 0) << name;
        }
        // Compared once after all names, so the node has to withstand the whole series and not
        // just a single read.
        const Written after = WriteElement(*node, 0xFFFF);
        EXPECT_EQ(after.Xml, before.Xml);
        EXPECT_EQ(after.Json, before.Json);
    }
}

// Every class writes its attributes, reads them into a fresh node of its
// class and writes the same element again.
TEST(VocabularyRead, WriteReadWrite)
{
    Tree tree;
    TarvelNode* root = tree.Root;
    // The two vectors run in parallel: makers[i] creates an empty node of the same class as
    // nodes[i].
    std::vector<TarvelBasicNode*> nodes;
    std::vector<std::function<TarvelBasicNode*(TarvelNode* father)>> makers;
    // Adds to both vectors at once so that they cannot get out of step. The nodes remain part of
    // the tree, and the vector just points at them.
    const auto add = [&](TarvelBasicNode* node, std::function<TarvelBasicNode*(TarvelNode*)> make) {
        nodes.push_back(node);
        makers.push_back(std::move(make));
        return node;
    };

    TarvelExecution* execution = new TarvelExecution(root);
    execution->SetName("Import");
    execution->SetStatus(2);
    add(execution, [](TarvelNode* f) { return new TarvelExecution(f); });
    TarvelSet* set = new TarvelSet(execution);
    set->SetName("ObjectSet");
    set->SetHideStatus(1);
    add(set, [](TarvelNode* f) { return new TarvelSet(f); });
    TarvelEngine* engine = new TarvelEngine(execution);
    engine->SetStatus(8);
    engine->SetLockStatus(1);
    add(engine, [](TarvelNode* f) { return new TarvelEngine(f); });
    TarvelDataSource* source = new TarvelDataSource(execution);
    source->SetName("DefaultDataSource");
    source->SetRepositoryType("Rendal");
    add(source, [](TarvelNode* f) { return new TarvelDataSource(f); });
    TarvelOptionSet* options = new TarvelOptionSet(execution);
    options->SetKey("Units.Length");
    options->SetFilteringTag("expert");
    add(options, [](TarvelNode* f) { return new TarvelOptionSet(f); });
    TarvelClassObject* objectClass = new TarvelClassObject(source);
    objectClass->SetName("Part");
    objectClass->SetObjectType(TarvelNode::Entity);
    add(objectClass, [](TarvelNode* f) { return new TarvelClassObject(f); });
    TarvelClassAttribute* attributeClass = new TarvelClassAttribute(objectClass);
    attributeClass->SetName("Weight");
    attributeClass->SetValueType(4);
    // The quotes have to be escaped inside an XML attribute and come back as plain quotes. The
    // ampersand in the object's name below tests the same.
    attributeClass->SetAlias("W \"kg\"");
    add(attributeClass, [](TarvelNode* f) { return new TarvelClassAttribute(f); });
    // Serves as the target of the from and to links and is not added to the list itself.
    TarvelObject* other = new TarvelObject(set);
    TarvelObject* object = new TarvelObject(set);
    object->SetName("Part & co");
    object->SetOid("00AB", 1);
    object->SetObjectClass(objectClass, 0);
    // 0x1A05 sets five bits in one call: 0x1000, 0x0800, 0x0200, 0x0004 and 0x0001. The cast is
    // needed because an int does not convert to the enumeration by itself.
    object->SetProperty(static_cast<TarvelBaseObject::TarvelObjectProperty>(0x1A05), 1);
    object->SetOperation("Create");
    object->SetObjectType(TarvelNode::Relation);
    object->SetFromObject(other);
    object->SetToObject(other);
    object->SetSensitiveStatus(1);
    add(object, [](TarvelNode* f) { return new TarvelObject(f); });
    TarvelMapping* mapping = new TarvelMapping(set);
    mapping->SetOid("7F", 1);
    U sourceId(IdText(source).c_str());
    // The table must be rebuilt after the data source was made and before its id is read.
    // Otherwise the mapping would be linked to a placeholder instead of the source.
    mapping->GetCurrentTransaction()->InitIdHashList();
    mapping->GetFromStream("class", sourceId);
    add(mapping, [](TarvelNode* f) { return new TarvelMapping(f); });
    TarvelBaseObject* baseObject = new TarvelBaseObject(set);
    baseObject->SetObjectType(TarvelNode::Port);
    add(baseObject, [](TarvelNode* f) { return new TarvelBaseObject(f); });
    TarvelAttribute* attribute = new TarvelAttribute(object);
    attribute->SetAttributeClass(attributeClass, 1);
    attribute->SetValue(2.5);
    add(attribute, [](TarvelNode* f) { return new TarvelAttribute(f); });
    TarvelNotification* notification = new TarvelNotification(object);
    // An XML parser turns a raw line break in an attribute value into a blank, so this message
    // survives just if the break is written as a character reference.
    notification->SetNotification(8, "W001", "Weight\nrounded");
    add(notification, [](TarvelNode* f) { return new TarvelNotification(f); });
    TarvelMetric* metric = new TarvelMetric(execution);
    metric->SetKey("Units.Weight");
    metric->SetValue(12);
    metric->SetInactiveStatus(1);
    add(metric, [](TarvelNode* f) { return new TarvelMetric(f); });
    TarvelMetric* nls = new TarvelMetric(execution);
    nls->SetNlsValue(QelString("Units.Length"));
    add(nls, [](TarvelNode* f) { return new TarvelMetric(f); });
    TarvelMetric* nodes2 = new TarvelMetric(execution);
    nodes2->SetValue(object);
    add(nodes2, [](TarvelNode* f) { return new TarvelMetric(f); });
    TarvelOption* option = new TarvelOption(execution);
    option->SetName("Mode");
    option->SetValue(U("fast"));
    option->SetDefaultValue("slow");
    option->SetFilteringTag("basic");
    add(option, [](TarvelNode* f) { return new TarvelOption(f); });
    TarvelBasicMetric* basic = new TarvelBasicMetric(execution);
    // The cast selects the overload for unsigned char; a bare 0 would be an int like the 12 above.
    // It also covers a value that is false but still set.
    basic->SetValue(static_cast<unsigned char>(0));
    add(basic, [](TarvelNode* f) { return new TarvelBasicMetric(f); });
    TarvelEnum* enumeration = nullptr;
    // The enumeration is made by the option and returned through the reference, so the pointer is
    // null before the call and usable after it.
    option->AddEnumConstraint(enumeration);
    enumeration->SetValue(U("fast"));
    add(enumeration, [](TarvelNode* f) { return new TarvelEnum(f); });
    // A metric that was given no value, so the unset state makes the round trip as well.
    add(new TarvelBasicMetric(execution), [](TarvelNode* f) { return new TarvelBasicMetric(f); });

    const int filter = 0xFFFF;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        const Written written = WriteElement(*nodes[i], filter);
        SCOPED_TRACE(written.Xml);
        // The copy holds nothing but its root, so links to other nodes of the first tree find
        // placeholders here. They must still be written with the same ids, or the comparison
        // fails.
        Tree copy;
        TarvelBasicNode* read = makers[i](copy.Root);
        // Reading in document order matters: a metric's type stands before its value, and a value
        // read first would fix the wrong kind.
        for (const auto& writtenAttribute : Attributes(written.Xml))
        {
            U value(writtenAttribute.second.c_str());
            // Everything that the writer puts out must be answered with 0, including names that
            // the reader takes no data from.
            EXPECT_EQ(read->GetFromStream(U(writtenAttribute.first.c_str()), value), 0) << writtenAttribute.first;
        }
        // Equal text after reading and writing shows that nothing was lost, and JSON is compared
        // too because it is a second writer over the same data.
        const Written again = WriteElement(*read, filter);
        EXPECT_EQ(again.Xml, written.Xml);
        EXPECT_EQ(again.Json, written.Json);
    }
}

// The values of a multi-valued metric come back in document order, empty
// positions included, and are written again the same way.
TEST(VocabularyRead, MultiValuedMetricsReadBack)
{
    struct Case
    {
        // Used twice: as the text read for "type" and as the type expected in the start tag.
        const char* Kind;
        std::vector<const char*> Values;   // "" for the empty text
        std::string Xml;
    };
    // Integers, booleans, dates and nodes write an empty position as an element without a value.
    // The translated strings get their "local" text while writing, since just the keys are read.
    // In the last row "1" is the root and "2" the metric itself.
    const std::vector<Case> cases = {
        {"integer", {"", "7", "", "8"}, "<value/>\n<value value=\"7\"/>\n<value/>\n<value value=\"8\"/>\n"},
        {"boolean", {"T", "", "F"}, "<value value=\"T\"/>\n<value/>\n<value value=\"F\"/>\n"},
        {"float", {"2.5", "-1e-07"}, "<value value=\"2.5\"/>\n<value value=\"-1e-07\"/>\n"},
        {"date", {"2013.01.05 09:07:03", ""}, "<value value=\"2013.01.05 09:07:03\"/>\n<value/>\n"},
        // The empty text is the empty value of the kinds that have one.
        {"binary", {"", "00AB"}, "<value value=\"\"/>\n<value value=\"00AB\"/>\n"},
        {"string", {"a", "", "c"}, "<value value=\"a\"/>\n<value value=\"\"/>\n<value value=\"c\"/>\n"},
        {"nls_string", {"Units.Length", "Units.Weight"},
         "<value value=\"Units.Length\" local=\"Length in metres\"/>\n"
         "<value value=\"Units.Weight\" local=\"Weight in kilograms\"/>\n"},
        {"Node", {"1", "", "2"}, "<value value=\"1\"/>\n<value/>\n<value value=\"2\"/>\n"},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.Kind);
        Tree tree;
        TarvelMetric* metric = new TarvelMetric(tree.Root);
        tree.Register();
        // The kind comes first because it decides how the later texts are read, and it can no
        // longer change once values are present.
        EXPECT_EQ(Read(*metric, "type", row.Kind), 0);
        EXPECT_EQ(Read(*metric, "isSet", "T"), 0);
        for (const char* value : row.Values)
            EXPECT_EQ(Read(*metric, "value", value), 0) << value;
        // Empty texts count as positions: the integer row gives 4 although just two numbers were
        // read.
        EXPECT_EQ(metric->GetNumberOfValues(), static_cast<int>(row.Values.size()));
        const std::string head = std::string("<Metric Id=\"2\" type=\"") + row.Kind + "\" isSet=\"T\">\n";
        EXPECT_EQ(TarvelVocabularyTest::WriteTree(*metric, 0).Xml, head + row.Xml + "</Metric>\n");
    }
}

// A hostile report may link nodes to themselves; writing and deleting them
// stays safe.
TEST(VocabularyRead, LinksToThemselves)
{
    // The object is node 2, its attribute 3 and the metric 4, so each read below names the id of
    // the node that is being read.
    Tree tree;
    TarvelObject* object = new TarvelObject(tree.Root);
    TarvelAttribute* attribute = new TarvelAttribute(object);
    TarvelMetric* metric = new TarvelMetric(tree.Root);
    tree.Register();
    for (const char* name : {"class", "from", "to"})
        EXPECT_EQ(Read(*object, name, "2"), 0);
    EXPECT_EQ(Read(*attribute, "class", "3"), 0);
    EXPECT_EQ(Read(*metric, "type", "Node"), 0);
    EXPECT_EQ(Read(*metric, "value", "4"), 0);
    // The same node may fill several positions. They are not merged, and the output below shows
    // both.
    EXPECT_EQ(Read(*metric, "value", "4"), 0);
    EXPECT_EQ(object->GetObjectClass(), nullptr);
    EXPECT_EQ(object->GetFromObject(), object);
    // An object is no class, an attribute no class attribute: those links
    // are dropped; an object may be its own from and to object.
    EXPECT_EQ(WriteElement(*object, 4).Xml, "<Object Id=\"2\" from=\"2\" to=\"2\"/>\n");
    EXPECT_EQ(WriteElement(*attribute, 6).Xml, "<Attribute Id=\"3\" type=\"string\" isSet=\"F\"/>\n");
    EXPECT_EQ(TarvelVocabularyTest::WriteTree(*metric, 0).Xml,
              "<Metric Id=\"4\" type=\"Node\" isSet=\"T\">\n<value value=\"4\"/>\n<value value=\"4\"/>\n</Metric>\n");
    // The metric goes while its own two values point at it, so removing links to a deleted node
    // has to cope with that node being their holder.
    metric->Delete();
    // Takes the attribute along as its child. With the metric already gone, the root must then
    // have no children left.
    object->Delete();
    EXPECT_EQ(tree.Root->ScanChildren(nullptr), nullptr);
}
