// Report containers: type codes and initial fields, statuses and severities
// (refused values still record an event), option set keys, data sources and
// their mappings, copies and assignments.

#include <TarvelModel/QelListPtrTarvelNode.h>
#include <TarvelModel/QelResult.h>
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

#include "test_domain_support.h"

using namespace domain_test;

namespace
{

// Gives a test its own root with a transaction already open, because EventsOf reads what a node
// recorded in that transaction. Nodes are made with new below the root, and the tests leave them
// to the root's Delete in TearDown.
class ContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument makes setenv replace a value already in the environment, so resources
        // come from the source tree whatever the caller has set.
        setenv("QelInstallPath", TARVEL_SOURCE_DIR, 1);
        root = new TarvelNode();
        root->OpenTransaction();
    }
    void TearDown() override
    {
        // Closes the transaction from SetUp or, where a test called Reopen, the one opened last.
        root->CloseTransaction(0);
        root->Delete();
    }

    TarvelNode* root = nullptr;
};

}  // namespace

TEST_F(ContainerTest, TypeCodes)
{
    struct Row
    {
        const char* name;
        TarvelNode* node;
        int type;
        const char* typeName;
    };
    // All nine nodes become siblings below the root while the table is built. The checks after the
    // loop pick rows by position, so a new row belongs at the end.
    const Row rows[] = {
        {"set", new TarvelSet(root), 6, "Set"},
        {"execution", new TarvelExecution(root), 22, "Execution"},
        {"engine", new TarvelEngine(root), 14, "Engine"},
        {"option set", new TarvelOptionSet(root), 38, "OptionSet"},
        {"data source", new TarvelDataSource(root), 130, "DataSource"},
        {"notification", new TarvelNotification(root), 66, "Notification"},
        {"mapping", new TarvelMapping(root), 770, "Mapping"},
        {"enumeration", new TarvelEnum(root), 0x10002, "Enum"},
        {"base object", new TarvelBaseObject(root), 258, "BaseObject"},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.node->GetType(), row.type) << row.name;
        EXPECT_EQ(Text(row.node->GetTypeName()), row.typeName) << row.name;
        EXPECT_EQ(row.node->GetAllFather(), root) << row.name;
    }
    // Read as bits, 22 is 16 + 4 + 2 and so contains the 6 of a set: an execution counts as a set.
    // It lacks the 8 in 14, so it is no engine.
    EXPECT_EQ(rows[1].node->IsOfType(6), 1);
    EXPECT_EQ(rows[1].node->IsOfType(14), 0);
    EXPECT_EQ(rows[7].node->IsOfType(4098), 0);
    // A type code handed to the constructor takes the place of the set's usual 6, so a plain
    // TarvelSet can answer with the code of an engine.
    TarvelSet* refined = new TarvelSet(root, 14);
    EXPECT_EQ(refined->GetType(), 14);
}

TEST_F(ContainerTest, NewExecution)
{
    TarvelExecution* execution = new TarvelExecution(root);
    EXPECT_EQ(Text(execution->GetVersion()), "0.1");
    // SetStatus refuses 0, as the next test shows, so this value means that no status was accepted
    // yet and SetStatus cannot bring it back.
    EXPECT_EQ(execution->GetStatus(), 0);
}

TEST_F(ContainerTest, StatusesOfExecutionsAndEngines)
{
    struct Row
    {
        int status;
        long result;
    };
    // Just the single bits 1, 2, 4 and 8 are accepted. The refused values cover none (0),
    // combinations (3, 5, 7), the next bit (16) and a negative number.
    const Row rows[] = {{1, QEL_S_OK},   {2, QEL_S_OK},   {4, QEL_S_OK},   {8, QEL_S_OK},  {0, QEL_E_FAIL},
                        {3, QEL_E_FAIL}, {5, QEL_E_FAIL}, {7, QEL_E_FAIL}, {16, QEL_E_FAIL}, {-1, QEL_E_FAIL}};
    // Lets one loop drive two classes whose SetStatus and GetStatus are reached through different
    // types. The casts in set and get hold only for a node that make of the same entry created.
    struct StatusHolder
    {
        const char* name;
        std::function<TarvelNode*(TarvelNode*)> make;
        std::function<long(TarvelNode*, int)> set;
        std::function<int(TarvelNode*)> get;
    };
    const StatusHolder holders[] = {
        {"execution", [](TarvelNode* f) -> TarvelNode* { return new TarvelExecution(f); },
         [](TarvelNode* n, int s) { return static_cast<TarvelExecution*>(n)->SetStatus(s); },
         [](TarvelNode* n) { return static_cast<TarvelExecution*>(n)->GetStatus(); }},
        {"engine", [](TarvelNode* f) -> TarvelNode* { return new TarvelEngine(f); },
         [](TarvelNode* n, int s) { return static_cast<TarvelEngine*>(n)->SetStatus(s); },
         [](TarvelNode* n) { return static_cast<TarvelEngine*>(n)->GetStatus(); }},
    };
    for (const StatusHolder& holder : holders)
    {
        TarvelNode* node = holder.make(root);
        // The rows share this node, so a status carries over from row to row. After the accepted
        // 8, the six refused values that follow must all leave 8 in place.
        ASSERT_EQ(holder.set(node, 2), QEL_S_OK);
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(holder.name) + " " + std::to_string(row.status));
            const int before = holder.get(node);
            // Drops the event of the previous row; otherwise the 4 expected below could be left
            // over from an earlier SetStatus.
            Reopen(root);
            EXPECT_EQ(holder.set(node, row.status), row.result);
            EXPECT_EQ(holder.get(node), row.result == QEL_S_OK ? row.status : before);
            EXPECT_EQ(EventsOf(node), 4);
        }
    }
}

TEST_F(ContainerTest, Severities)
{
    struct Row
    {
        int severity;
        long result;
    };
    // Severities are single bits too, but reach up to 32. Refused are 0, the combination 3, the
    // next bit 64 and the negative of an accepted value.
    const Row rows[] = {{1, QEL_S_OK},   {2, QEL_S_OK},  {4, QEL_S_OK},   {8, QEL_S_OK},
                        {16, QEL_S_OK},  {32, QEL_S_OK}, {0, QEL_E_FAIL}, {3, QEL_E_FAIL},
                        {64, QEL_E_FAIL}, {-8, QEL_E_FAIL}};
    TarvelNotification* notification = new TarvelNotification(root);
    // Starts at -1 to show that the getter writes it: a new notification answers 0, a severity
    // that SetNotification itself refuses.
    int severity = -1;
    QelUnicodeString name;
    QelUnicodeString message;
    EXPECT_EQ(notification->GetNotification(severity, name, message), QEL_S_OK);
    EXPECT_EQ(severity, 0);
    ASSERT_EQ(notification->SetNotification(4, "W000", "start"), QEL_S_OK);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.severity);
        notification->GetNotification(severity, name, message);
        const int oldSeverity = severity;
        const std::string oldName = Text(name);
        Reopen(root);
        // The name differs per row, such as N16 or N-8, so a name left by another row cannot pass
        // for the new one.
        const std::string newName = "N" + std::to_string(row.severity);
        EXPECT_EQ(notification->SetNotification(row.severity, newName.c_str(), "text"), row.result);
        EXPECT_EQ(EventsOf(notification), 4);
        notification->GetNotification(severity, name, message);
        if (row.result == QEL_S_OK)
        {
            EXPECT_EQ(severity, row.severity);
            EXPECT_EQ(Text(name), newName);
            // The notification's name is the node's own name, not a separate field.
            EXPECT_EQ(Text(notification->GetName()), newName);
            EXPECT_EQ(Text(message), "text");
            // Puts the known state back for the next row. Without it the message would stay "text"
            // after severity 32, and the refused rows, which expect "start", would fail.
            notification->SetNotification(4, "W000", "start");
        }
        else
        {
            // A refused severity rejects the whole call: the name and message passed with it are
            // not stored either.
            EXPECT_EQ(severity, oldSeverity);
            EXPECT_EQ(Text(name), oldName);
            EXPECT_EQ(Text(message), "start");
        }
    }
}

TEST_F(ContainerTest, OptionSetKeyAndTag)
{
    TarvelOptionSet* options = new TarvelOptionSet(root);
    // Starts a new record, so the creation of the option set does not count among the events
    // checked below.
    Reopen(root);
    // Blanks around the key are cut off, and the result serves as name, key and label at once. The
    // answer is QEL_S_FALSE although the key was taken, so callers must not read it as a refusal.
    EXPECT_EQ(options->SetKey("  Transfer  "), QEL_S_FALSE);
    EXPECT_EQ(Text(options->GetName()), "Transfer");
    EXPECT_EQ(Text(options->GetKey()), "Transfer");
    EXPECT_EQ(Text(options->GetNlsLabel()), "Transfer");
    EXPECT_EQ(EventsOf(options), 4);
    Reopen(root);
    EXPECT_EQ(options->SetFilteringTag("Advanced"), QEL_S_OK);
    EXPECT_EQ(Text(options->GetFilteringTag()), "Advanced");
    EXPECT_EQ(EventsOf(options), 4);
}

TEST_F(ContainerTest, DataSourceRepositoryType)
{
    TarvelDataSource* source = new TarvelDataSource(root);
    EXPECT_TRUE(source->GetRepositoryType().IsNull());
    Reopen(root);
    source->SetRepositoryType("Rendal");
    EXPECT_EQ(Text(source->GetRepositoryType()), "Rendal");
    EXPECT_EQ(EventsOf(source), 4);
}

TEST_F(ContainerTest, SearchMappingByOid)
{
    TarvelDataSource* source = new TarvelDataSource(root);
    QelListPtrTarvelNode found;
    // The list starts with an unrelated node to show that a search empties it first. Finding
    // nothing still answers QEL_S_OK, so the size is what tells.
    found.Append(root);
    EXPECT_EQ(source->SearchMappingByOid("M1", found), QEL_S_OK);
    EXPECT_EQ(found.Size(), 0);

    // A report links mappings to their data source through the class
    // reference; a stand-in class replaced by the data source does the same
    // (an object's class link cannot hold a data source: it is dropped).
    TarvelClassObject* standIn = new TarvelClassObject(root);
    // Two mappings share the OID M1, one has M2, and a plain object also has M1. Only the two
    // mappings may be found, in spite of the object's matching OID.
    TarvelMapping* first = new TarvelMapping(root);
    TarvelMapping* other = new TarvelMapping(root);
    TarvelMapping* second = new TarvelMapping(root);
    TarvelObject* object = new TarvelObject(root);
    first->SetOid("M1", 1);
    other->SetOid("M2", 1);
    second->SetOid("M1", 1);
    object->SetOid("M1", 1);
    // The casts give the braced list one element type, which the range loop needs to deduce it.
    for (TarvelBaseObject* user : {static_cast<TarvelBaseObject*>(first), static_cast<TarvelBaseObject*>(other),
                                   static_cast<TarvelBaseObject*>(second), static_cast<TarvelBaseObject*>(object)})
        user->SetObjectClass(standIn, 0);
    ASSERT_EQ(TarvelNode::ReplaceOneNodebyAnother(standIn, source), QEL_S_OK);
    ASSERT_EQ(source->GetObjectCounter(2), 3);
    EXPECT_EQ(object->GetObjectClass(), nullptr);
    EXPECT_EQ(first->GetObjectClass(), nullptr);  // the link holds a node that is not a class

    EXPECT_EQ(source->SearchMappingByOid("M1", found), QEL_S_OK);
    // The list counts from 1, and the matches come in the order in which the mappings were made
    // and linked.
    ASSERT_EQ(found.Size(), 2);
    EXPECT_EQ(found[1], first);
    EXPECT_EQ(found[2], second);
    // The two earlier hits must be gone, so a list can be reused between searches.
    EXPECT_EQ(source->SearchMappingByOid("none", found), QEL_S_OK);
    EXPECT_EQ(found.Size(), 0);

    // Deleting the data source clears the links it held.
    source->Delete();
    // Unlinks a mapping whose data source is already deleted. Nothing is compared here; the call
    // itself has to cope with the vanished target.
    first->SetObjectClass(nullptr, 0);
}

TEST_F(ContainerTest, CopiesAndAssignments)
{
    TarvelExecution* execution = new TarvelExecution(root);
    execution->SetName("Run");
    execution->SetStatus(8);
    // The copy constructor takes over status and version but not the name, so a copy has to be
    // named again.
    TarvelExecution* copy = new TarvelExecution(*execution);
    EXPECT_EQ(copy->GetStatus(), 8);
    EXPECT_EQ(Text(copy->GetVersion()), "0.1");
    EXPECT_TRUE(copy->GetName().IsNull());

    TarvelEngine* engine = new TarvelEngine(root);
    engine->SetStatus(4);
    TarvelEngine* engine2 = new TarvelEngine(root);
    *engine2 = *engine;
    EXPECT_EQ(engine2->GetStatus(), 4);

    TarvelNotification* notification = new TarvelNotification(root);
    notification->SetNotification(16, "E1", "broken");
    // Severity and message are copied, but the name given to SetNotification is lost, because it
    // is stored as the node name.
    TarvelNotification* notification2 = new TarvelNotification(*notification);
    int severity = 0;
    QelUnicodeString name;
    QelUnicodeString message;
    notification2->GetNotification(severity, name, message);
    EXPECT_EQ(severity, 16);
    EXPECT_EQ(Text(message), "broken");
    EXPECT_TRUE(name.IsNull());

    TarvelOptionSet* options = new TarvelOptionSet(root);
    options->SetKey("Key");
    options->SetFilteringTag("Tag");
    TarvelOptionSet* options2 = new TarvelOptionSet(root);
    *options2 = *options;
    // Assignment carries the key together with the label that SetKey derived from it, so SetKey
    // need not be called on the target.
    EXPECT_EQ(Text(options2->GetKey()), "Key");
    EXPECT_EQ(Text(options2->GetFilteringTag()), "Tag");
    EXPECT_EQ(Text(options2->GetNlsLabel()), "Key");

    TarvelDataSource* source = new TarvelDataSource(root);
    source->SetRepositoryType("Rendal");
    TarvelDataSource* source2 = new TarvelDataSource(*source);
    EXPECT_EQ(Text(source2->GetRepositoryType()), "Rendal");
}
