// Every state that public operations make is a save -> load -> save fixed
// point, or the operation refuses it (0x80070057, nothing changed): one row
// per state, saved as XML, loaded into a fresh root and saved again.

#include "test_load_support.h"

#include <TarvelModel/QelBinary.h>
#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/QelResult.h>
#include <TarvelModel/QelTime.h>

#include <functional>
#include <string>

using namespace loadtest;

namespace
{
const long cInvalidArgument = QEL_E_INVALIDARG;

// The metric starts without a value, so a row's own calls alone decide its type and values.
TarvelMetric* NewMetric(TarvelNode* father, const char* name)
{
    TarvelMetric* metric = new TarvelMetric(father);
    metric->SetName(name);
    return metric;
}

// Midnight on 1 January of the year: Date(1000) is written as 1000.01.01 00:00:00, the text its
// row looks for.
QelTime Date(int year)
{
    QelTime time;
    time.SetDate(year, 1, 1, 1);
    time.SetTime(0, 0, 0, 1);
    return time;
}

// States that are fixed points: each row builds its state under the root.
struct FixedRow
{
    const char* Name;
    // Gets a fresh root and must hang what it makes under it, because the test deletes only the
    // root.
    std::function<void(TarvelNode*)> Build;
    // Matched as one piece, line ends included, so it also fixes the order of neighbouring values.
    // Without it, a state that never came about could still pass as a fixed point.
    const char* Written;   // a piece of the report that shows the state
};

const FixedRow cFixedPoints[] = {
    {"empty binary value among others",
     [](TarvelNode* root) {
         TarvelMetric* m = NewMetric(root, "m");
         m->SetValue(1, QelBinary());
         // The length of 1 leaves out the literal's closing zero, so a single byte is stored and
         // written as AB.
         m->SetValue(2, QelBinary(1, reinterpret_cast<const unsigned char*>("\xAB")));
     },
     "<value value=\"\"/>\n<value value=\"AB\"/>"},
    {"skipped position of a string metric",
     [](TarvelNode* root) {
         // Position 2 is never set. It is written as a bare value element, which keeps "c" at
         // position 3 on loading; an empty string has value="" instead, as a later row shows.
         TarvelMetric* m = NewMetric(root, "m");
         m->SetValue(1, QelUnicodeString("a"));
         m->SetValue(3, QelUnicodeString("c"));
     },
     "<value value=\"a\"/>\n<value/>\n<value value=\"c\"/>"},
    {"empty string value among others",
     [](TarvelNode* root) {
         TarvelMetric* m = NewMetric(root, "m");
         m->SetValue(1, QelUnicodeString(""));
         m->SetValue(2, QelUnicodeString("b"));
     },
     "<value value=\"\"/>\n<value value=\"b\"/>"},
    {"null value of a Node metric",
     [](TarvelNode* root) {
         TarvelMetric* m = NewMetric(root, "m");
         // A node value is written as the node's Id, here 1 for the root. The casts make both
         // calls take the node form of SetValue, which a plain nullptr would not say.
         m->SetValue(1, static_cast<TarvelNode*>(root));
         m->SetValue(2, static_cast<TarvelNode*>(nullptr));
     },
     "<value value=\"1\"/>\n<value/>"},
    {"skipped position of a Node metric",
     [](TarvelNode* root) {
         TarvelMetric* m = NewMetric(root, "m");
         // Setting only position 2 leaves position 1 skipped, and it is written just as a null
         // node is.
         m->SetValue(2, static_cast<TarvelNode*>(root));
     },
     "<value/>\n<value value=\"1\"/>"},
    {"single empty binary value", [](TarvelNode* root) { NewMetric(root, "m")->SetValue(QelBinary()); },
     "type=\"binary\" isSet=\"T\" value=\"\""},
    {"dates of four-digit years",
     [](TarvelNode* root) {
         // The first and last years a report can keep; the last test of this file has years 999
         // and 10000 refused.
         TarvelMetric* m = NewMetric(root, "m");
         m->SetValue(1, Date(1000));
         m->SetValue(2, Date(9999));
     },
     "<value value=\"1000.01.01 00:00:00\"/>"},
    {"SetValueAndType to Node over a boolean",
     [](TarvelNode* root) {
         TarvelMetric* m = NewMetric(root, "m");
         m->SetValue(static_cast<unsigned char>(1));
         // The text names no node, so the metric ends as set, of type Node and with an empty
         // value, and nothing of the boolean may remain.
         m->SetValueAndType(2048, QelUnicodeString("F"));
     },
     "type=\"Node\" isSet=\"T\" value=\"\""},
    {"SetValueAndType to timestamp", [](TarvelNode* root) {
         // As with the Node type, a text that is no date leaves a set timestamp with an empty
         // value.
         NewMetric(root, "m")->SetValueAndType(64, QelUnicodeString("x"));
     },
     "type=\"timestamp\" isSet=\"T\" value=\"\""},
    {"InitializeObjectValue over an integer",
     [](TarvelNode* root) {
         TarvelMetric* m = NewMetric(root, "m");
         m->SetValue(5);
         // The integer gives way to an object written inside the metric's element, so the piece
         // looked for runs on into the child.
         m->InitializeObjectValue();
     },
     "type=\"Object\" isSet=\"T\">\n<Object"},
    {"object class replaced by a node of another class",
     [](TarvelNode* root) {
         // Ids follow the order of creation: root 1, class 2, object 3, target 4, set 5. The set
         // can be neither a class nor an end of the object's link, so class, from and to all go
         // and object 3 is written bare.
         TarvelClassObject* cls = new TarvelClassObject(root);
         cls->SetName("C");
         TarvelObject* o = new TarvelObject(root);
         o->SetObjectClass(cls, 0);
         TarvelObject* target = new TarvelObject(root);
         o->SetFromObject(target);
         o->SetToObject(target);
         TarvelSet* set = new TarvelSet(root);
         TarvelNode::ReplaceOneNodebyAnother(cls, set);
         TarvelNode::ReplaceOneNodebyAnother(target, set);
     },
     "<Object Id=\"3\"/>"},
    {"mapping class replaced by a data source",
     [](TarvelNode* root) {
         TarvelClassObject* cls = new TarvelClassObject(root);
         TarvelMapping* mapping = new TarvelMapping(root);
         mapping->SetObjectClass(cls, 0);
         // Unlike the set in the row before, a data source is kept as a mapping's class, so the
         // link moves from node 2 to node 4.
         TarvelNode::ReplaceOneNodebyAnother(cls, new TarvelDataSource(root));
     },
     "<Mapping Id=\"3\" class=\"4\"/>"},
    {"attribute class replaced by an option set",
     [](TarvelNode* root) {
         TarvelClassAttribute* cls = new TarvelClassAttribute(root);
         // The inner object is made first and takes Id 3, so the attribute has Id 4. The option
         // set that replaces its class is not accepted as one, and no class is written.
         TarvelAttribute* attribute = new TarvelAttribute(new TarvelObject(root));
         attribute->SetAttributeClass(cls, 0);
         TarvelNode::ReplaceOneNodebyAnother(cls, new TarvelOptionSet(root));
     },
     "<Attribute Id=\"4\" type=\"string\" isSet=\"F\"/>"},
};

// Builds the state, saves it, loads the report into a second root and saves that; the two texts
// must be equal to the byte, Ids included.
TEST(StoredStates, EveryRowIsAFixedPoint)
{
    Folder folder;
    for (const FixedRow& row : cFixedPoints)
    {
        SCOPED_TRACE(row.Name);
        TarvelNode* root = FreshRoot();
        row.Build(root);
        // Bits 4 and 16 are needed because some rows hold classes and data sources, which are left
        // out without them.
        const int mask = 2 | 4 | 8 | 16;
        const std::string first = SaveText(folder, root, mask, "first.xml");
        EXPECT_NE(first.find(row.Written), std::string::npos) << first;
        TarvelNode* loaded = FreshRoot();
        ASSERT_EQ(0, loaded->LoadFromFile(QelUnicodeString(folder.File("first.xml").c_str()), 1));
        EXPECT_EQ(first, SaveText(folder, loaded, mask, "second.xml"));
        loaded->Delete();
        root->Delete();
    }
}

// A report of a class link that names a node of another class (written by
// another program, or by hand): the link is dropped as it is read, whether
// the node comes before or after it, so the next save is a fixed point.
TEST(StoredStates, LinksToNodesOfAnotherClassAreDroppedOnReading)
{
    Folder folder;
    // Here the links come before node 4 is read, so its class is not yet known and the links can
    // only be judged later. The second text puts the option set first, where it can be judged at
    // once.
    const std::string later = "<Node Id=\"1\" Name=\"Root\">\n<Object Id=\"2\">\n"
                              "<Attribute Id=\"3\" type=\"string\" isSet=\"F\" class=\"4\"/>\n</Object>\n"
                              "<Object Id=\"5\" class=\"4\" from=\"4\"/>\n<OptionSet Id=\"4\"/>\n</Node>\n";
    const std::string earlier = "<Node Id=\"1\" Name=\"Root\">\n<OptionSet Id=\"4\"/>\n<Object Id=\"2\">\n"
                                "<Attribute Id=\"3\" type=\"string\" isSet=\"F\" class=\"4\"/>\n</Object>\n"
                                "<Object Id=\"5\" class=\"4\" from=\"4\"/>\n</Node>\n";
    for (const std::string& body : {later, earlier})
    {
        TarvelNode* loaded = FreshRoot();
        ASSERT_EQ(0, LoadText(folder, loaded, Doc(body)));
        const std::string first = SaveText(folder, loaded, 2 | 4, "first.xml");
        // The attribute's name is part of the search, since the option set itself may still be
        // written with Id 4.
        EXPECT_EQ(first.find("class=\"4\""), std::string::npos) << first;
        EXPECT_EQ(first.find("from=\"4\""), std::string::npos) << first;
        TarvelNode* again = FreshRoot();
        ASSERT_EQ(0, again->LoadFromFile(QelUnicodeString(folder.File("first.xml").c_str()), 1));
        EXPECT_EQ(first, SaveText(folder, again, 2 | 4, "second.xml"));
        again->Delete();
        loaded->Delete();
    }
}

// States a report cannot keep are refused, and nothing changes.
TEST(StoredStates, SettersRefuseWhatAReportCannotKeep)
{
    Folder folder;
    TarvelNode* root = FreshRoot();
    TarvelMetric* m = NewMetric(root, "m");
    m->SetValue(1, 7);
    m->SetValue(2, 8);
    TarvelObject* object = new TarvelObject(root);
    object->SetObjectType(TarvelNode::Port);
    TarvelClassObject* cls = new TarvelClassObject(root);
    cls->SetObjectType(TarvelNode::Entity);
    // Taken after all the starting values are in place; the same save at the end must match it,
    // which shows that no refused call left a trace.
    const std::string before = SaveText(folder, root, 2 | 4, "before.xml");

    // Years 1 and 999, 10000 and one before the era (seconds since 1970).
    for (const long long seconds : {-62135596800LL, -30641760000LL, 253402300800LL, -62293363200LL})
    {
        QelTime date;
        // QelTime takes the seconds as they are, so the refusal must come from the metric and the
        // value. 253402300800, for example, is the first second of year 10000.
        date = seconds;
        EXPECT_EQ(cInvalidArgument, m->SetValue(date)) << seconds;
        // Position 2 already holds 8, so a date stored in spite of the refusal would show in the
        // last report.
        EXPECT_EQ(cInvalidArgument, m->SetValue(2, date)) << seconds;
        TarvelValue value;
        EXPECT_EQ(cInvalidArgument, value.SetValue(date)) << seconds;
        // Type 0 is that of a value never set: the refusal must not leave the timestamp type
        // behind.
        EXPECT_EQ(0, value.GetValueType());
    }
    // Nor is a date read from a text with a year below 1000.
    TarvelValue fromText;
    EXPECT_LT(fromText.SetDateFromString(QelUnicodeString("0999.01.05 09:07:03")), 0);
    QelListValQelUnicodeString texts;
    texts.Append(QelUnicodeString("1"));
    // 64 and 2048 are the types written as timestamp and Node above; a list of texts is refused
    // for them even where the text, "1", looks like an Id.
    for (const int kind : {64, 512, 2048})
        EXPECT_EQ(cInvalidArgument, m->SetValue(texts, kind)) << kind;
    // The result is not looked at here; the getters below show that both nodes keep the types they
    // had.
    object->SetObjectType(static_cast<TarvelNode::TarvelObjectType>(10));
    cls->SetObjectType(static_cast<TarvelNode::TarvelObjectType>(15));
    EXPECT_EQ(TarvelNode::Port, object->GetObjectType());
    EXPECT_EQ(TarvelNode::Entity, cls->GetObjectType());
    EXPECT_EQ(before, SaveText(folder, root, 2 | 4, "after.xml"));
    root->Delete();
}
}
