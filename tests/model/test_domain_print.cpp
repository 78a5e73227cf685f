// Debug print of the domain classes: the exact lines each class adds to the
// base lines of a named node, in the detailed and the one-line form.

#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelDataSource.h>
#include <TarvelModel/TarvelEngine.h>
#include <TarvelModel/TarvelEnum.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelMapping.h>
#include <TarvelModel/TarvelNotification.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelOptionSet.h>
#include <TarvelModel/TarvelSet.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "test_domain_support.h"

using namespace domain_test;

namespace
{

class DomainPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
        root = new TarvelNode();
        // Named because the detailed form of each child quotes its father's name.
        root->SetName("Root");
    }
    void TearDown() override { root->Delete(); }

    // What node prints with _print(prefix, null, mode).
    static std::string Printed(const TarvelNode* node, const char* prefix, int mode)
    {
        // _print writes to standard output and returns nothing to compare. A capture must be ended
        // before the next one starts, so each call here takes just one print.
        testing::internal::CaptureStdout();
        node->_print(prefix, nullptr, mode);
        return testing::internal::GetCapturedStdout();
    }

    // The first line of the detailed form of a named node under Root.
    static std::string Head(const TarvelNode* node, const char* typeName, int type)
    {
        // Ids are given out at run time, so the expected text is built from the node's own id. An
        // unnamed engine with id 5 gives "---> Engine (5) Name: <> Type: <14> Flag: 0x00000000".
        int id = 0;
        node->GetInstanceId(id);
        return "---> " + std::string(typeName) + " (" + std::to_string(id) + ") Name: <" + Text(node->GetName()) +
               "> Type: <" + std::to_string(type) + "> Flag: 0x00000000\n";
    }
    // The one-line form of a named node before the class's additions.
    static std::string Line(const TarvelNode* node, const char* typeName)
    {
        int id = 0;
        node->GetInstanceId(id);
        // The leading P is the prefix the tests pass to _print. No line end follows, since the
        // class adds its part to the same line.
        return "P (" + std::to_string(id) + ") " + typeName + " Name: <" + Text(node->GetName()) + ">";
    }

    TarvelNode* root = nullptr;
};

// Kept apart from Head because a class can print between the two: an object's Oid line comes
// before this one.
const char* const cChildOfRoot = "     . Child of ? <Root>\n";

}  // namespace

TEST_F(DomainPrintTest, Containers)
{
    struct Row
    {
        const char* name;
        // Builds the node under the father it is given, so a row can hold whatever set-up its
        // class needs before printing.
        std::function<TarvelNode*(TarvelNode*)> make;
        const char* typeName;
        int type;
        const char* detailed;  // after the base lines
        const char* oneLine;   // after the base part
    };
    const Row rows[] = {
        {"execution",
         [](TarvelNode* f) -> TarvelNode* {
             TarvelExecution* e = new TarvelExecution(f);
             e->SetName("Run");
             // Statuses are printed as words: 8 is Abort, 1 is Succeeded, and the 0 of a new
             // execution is Unknown.
             e->SetStatus(8);
             return e;
         },
         "Execution", 22, "     . Version: <0.1>\n     . Status:  Abort\n", " / (Version) <0.1> / Status: <Abort>"},
        {"new execution", [](TarvelNode* f) -> TarvelNode* { return new TarvelExecution(f); }, "Execution", 22,
         "     . Version: <0.1>\n     . Status:  Unknown\n", " / (Version) <0.1> / Status: <Unknown>"},
        {"engine",
         [](TarvelNode* f) -> TarvelNode* {
             TarvelEngine* e = new TarvelEngine(f);
             e->SetStatus(1);
             return e;
         },
         "Engine", 14, "     . Status:  Succeeded\n", " Status: <Succeeded>"},
        {"data source",
         [](TarvelNode* f) -> TarvelNode* {
             TarvelDataSource* d = new TarvelDataSource(f);
             d->SetName("DefaultDataSource");
             d->SetRepositoryType("Rendal");
             return d;
         },
         "DataSource", 130, "     . Repository type <Rendal>\n", " / Type: <Rendal>"},
        {"option set",
         [](TarvelNode* f) -> TarvelNode* {
             TarvelOptionSet* o = new TarvelOptionSet(f);
             // Only the key is set, yet it is printed as the NLS name, because SetKey fills the
             // label too.
             o->SetKey("General");
             return o;
         },
         "OptionSet", 38, "     . NLS name: <General>\n", " / NLS name [General]"},
        {"option set with a tag",
         [](TarvelNode* f) -> TarvelNode* {
             TarvelOptionSet* o = new TarvelOptionSet(f);
             // No key is given, so the NLS name is printed empty. The tag part appears only when
             // there is a tag, as the row above shows.
             o->SetFilteringTag("Expert");
             return o;
         },
         "OptionSet", 38, "     . NLS name: <>\n     . Filtering tag set to <Expert>\n",
         " / NLS name [] / Filtering tag <Expert>"},
        {"notification",
         [](TarvelNode* f) -> TarvelNode* {
             TarvelNotification* n = new TarvelNotification(f);
             // Severity 8 is printed as Warning. With no severity set, as in the next row, the
             // word is left empty but its line or brackets stay.
             n->SetNotification(8, "W001", "Weight rounded");
             return n;
         },
         "Notification", 66, "     . Notification <W001>\n     . Warning\n     . Message <Weight rounded>\n",
         " / (Warning) <W001> [Weight rounded]"},
        {"notification without severity", [](TarvelNode* f) -> TarvelNode* { return new TarvelNotification(f); },
         "Notification", 66, "     . Notification <>\n     . \n     . Message <>\n", " / () <> []"},
        {"class",
         [](TarvelNode* f) -> TarvelNode* {
             TarvelClassObject* c = new TarvelClassObject(f);
             c->SetName("Part");
             // For a class this is the core type, printed by its word and not its number.
             c->SetObjectType(TarvelNode::Relation);
             return c;
         },
         "ClassObject", 2050, "     . Core Type <Relation>\n", " / Core Type <Relation>"},
        {"set", [](TarvelNode* f) -> TarvelNode* { return new TarvelSet(f); }, "Set", 6, "", ""},
        {"enumeration",
         [](TarvelNode* f) -> TarvelNode* {
             TarvelEnum* e = new TarvelEnum(f);
             // The integer passed here fixes the value type that is printed ahead of the value.
             e->SetValue(3);
             return e;
         },
         "Enum", 0x10002, "     . integer\n     . One value set to <3>\n", " / integer / sets one unique value to <3>"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TarvelNode* node = row.make(root);
        // The detailed form is mode 0 and is compared whole, so an additional line, a changed
        // order or a lost line end fails the row.
        EXPECT_EQ(Printed(node, nullptr, 0), Head(node, row.typeName, row.type) + cChildOfRoot + row.detailed);
        EXPECT_EQ(Printed(node, "P", 1), Line(node, row.typeName) + row.oneLine);
        // Modes 1 and 2 give the same text for these classes.
        EXPECT_EQ(Printed(node, "P", 2), Line(node, row.typeName) + row.oneLine);
        // Other modes show the base part alone.
        EXPECT_EQ(Printed(node, "P", 3), Line(node, row.typeName));
    }
}

TEST_F(DomainPrintTest, Objects)
{
    TarvelClassObject* cls = new TarvelClassObject(root);
    cls->SetName("PartClass");
    TarvelObject* owner = new TarvelObject(root);
    owner->SetName("Owner");
    TarvelObject* model = new TarvelObject(root);
    model->SetName("Model");
    TarvelObject* object = new TarvelObject(root);
    object->SetObjectClass(cls, 0);
    object->SetName("Part");
    object->SetOid("00AB", 1);
    object->SetObjectType(TarvelNode::Reference);
    // Publish is 0x4 and Waived 0x1000, which together give the 0x00001004 of the one-line form.
    object->SetProperty(TarvelBaseObject::PublishProperty, 1);
    object->SetProperty(TarvelBaseObject::WaivedProperty, 1);
    object->SetOperation("Create");
    // The from link is printed as the owner ("aggregate in", "Owned by"), the to link on the next
    // line as the model ("instance of").
    object->SetFromObject(owner);
    object->SetToObject(model);
    // The waived property has no line of its own in this form; it can be seen only in the
    // hexadecimal value of the one-line form.
    EXPECT_EQ(Printed(object, nullptr, 0), Head(object, "Object", 1282) +
                                               "     . Oid <00AB>\n" + cChildOfRoot +
                                               "     . Core Type <Reference>\n"
                                               "     . Publish\n"
                                               "     . Operation <Create>\n"
                                               "     . Object class <PartClass>\n"
                                               "     . Object aggregate in <Owner>\n"
                                               "     . Object instance of <Model>\n");
    // The text is matched to the blank: the parts for owner and model follow without a space
    // before their slash, unlike the others.
    EXPECT_EQ(Printed(object, "P", 1), Line(object, "Object") +
                                           " / Oid <00AB> / Core Type <Reference> / class <PartClass>"
                                           " / Properties 0x00001004 / Operation <Create>"
                                           "/ Owned by <Owner>/ Instance of <Model>");

    // Nothing set: the defaults, and no link lines.
    EXPECT_EQ(Printed(owner, nullptr, 0), Head(owner, "Object", 1282) + cChildOfRoot +
                                              "     . Core Type <Unknown>\n"
                                              "     . No Operation set\n"
                                              "     . No Object class defined\n");
    // The one-line form leaves out an operation or class that is not set, where the detailed form
    // says so in words. Core type and properties are printed in any case. Being the target of a
    // link adds nothing to the owner's print.
    EXPECT_EQ(Printed(owner, "P", 1), Line(owner, "Object") + " / Core Type <Unknown> / Properties 0x00000000");

    // A mapping prints the same core type, operation and class lines as an object, under its own
    // type name and code.
    TarvelMapping* mapping = new TarvelMapping(root);
    mapping->SetObjectType(TarvelNode::Port);
    EXPECT_EQ(Printed(mapping, nullptr, 0), Head(mapping, "Mapping", 770) + cChildOfRoot +
                                                "     . Core Type <Port>\n"
                                                "     . No Operation set\n"
                                                "     . No Object class defined\n");
    EXPECT_EQ(Printed(mapping, "P", 1), Line(mapping, "Mapping") + " / Core Type <Port> / Properties 0x00000000");
    EXPECT_EQ(Printed(mapping, "P", 3), Line(mapping, "Mapping"));
}

TEST_F(DomainPrintTest, PropertyLines)
{
    TarvelObject* object = new TarvelObject(root);
    // Sets thirteen properties, the bits 0x1 to 0x1000, but twelve lines are expected: the lines
    // follow the bits upward, and the last, Waived, prints none.
    for (unsigned int bit = 1; bit <= 0x1000; bit <<= 1)
        object->SetProperty(static_cast<TarvelBaseObject::TarvelObjectProperty>(bit), 1);
    testing::internal::CaptureStdout();
    object->PrintProperty();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "     . by selection\n"
              "     . by completion\n"
              "     . Publish\n"
              "     . Filtered\n"
              "     . Import\n"
              "     . Create\n"
              "     . Update\n"
              "     . Delete\n"
              "     . Ignore\n"
              "     . with ownership\n"
              "     . with delegation\n"
              "     . Only for reference\n");
    // Clears all bits, so that Waived is then the only one set and the empty output can be put
    // down to it.
    object->ResetProperty();
    object->SetProperty(TarvelBaseObject::WaivedProperty, 1);
    testing::internal::CaptureStdout();
    object->PrintProperty();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(DomainPrintTest, TextsArePrintedAsArguments)
{
    TarvelNotification* notification = new TarvelNotification(root);
    // If the name or message were used as a printf format, %s and %n would reach for arguments
    // that do not exist. They must come out letter for letter, with 16 shown as Error.
    notification->SetNotification(16, "%s%n", "100% %d");
    EXPECT_EQ(Printed(notification, "P", 1), Line(notification, "Notification") + " / (Error) <%s%n> [100% %d]");
}
